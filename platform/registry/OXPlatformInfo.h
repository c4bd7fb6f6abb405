// The local registry of one product instance: keys of named, typed values,
// kept on disk and shared by every process of the instance.
//
// Keys are "/"-separated paths below the instance ("Installer/Subsystems");
// the empty key is the instance's top level. A leading "~" is ignored and
// repeated "/" count as one, so "~Machines/c", "Machines//c" and
// "Machines/c" are one key. Key components "." and ".." are refused, as is
// a key that starts with "/". Value names are matched ignoring ASCII case;
// a write keeps the spelling it was given. The first letter of a value name
// names its type by convention only: it is never checked, and any value
// reads as text or, when its text is a number, as a number.
//
// Storage (see docs/registry.md): a root folder (environment variable
// OX_REGISTRY_ROOT, default "/etc/OxRegistry"), one folder per instance, one
// folder per key, and the values of a key in one text file. Each write
// replaces that file atomically under an instance-wide advisory lock, so
// writers in several processes never lose each other's values and a reader
// always sees a complete file.
//
// Results are ints, non-zero = success, unless stated. A failed call leaves
// its outputs untouched and records an errno-style code and a text, read
// with getLastError / getLastErrorMsg (kept until the next failure).
//
// One object is not thread-safe; separate objects may be used from separate
// threads and processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/OxExport.h"

class OXPassword;

class OX_API OXPlatformInfo {
 public:
  // The instance of the process focus (OXPI_Focus), "Instance001" when none.
  OXPlatformInfo();
  // The named instance (null or empty: as the default constructor).
  explicit OXPlatformInfo(const char* instance);

  // Rebinds to another instance (null or empty: the process focus, else
  // "Instance001"). 0 when the name cannot be an instance name (empty after
  // defaulting, holds "/", starts with "."); the object is then unusable and
  // every call fails with EINVAL.
  [[nodiscard]] int setFocus(const char* instance);
  const char* getInstanceName() const { return instance.c_str(); }

  // ---- Reading. A miss returns 0 and leaves the output as it was.
  // 1 found, 0 missing. Numbers read as their decimal text.
  int getString(const char* key, const char* name, std::string* value);
  // 1 found (the value's text is a number), 0 otherwise.
  int getNumber(const char* key, const char* name, unsigned long* value);
  // The low 32 bits, written on success only.
  int getNumber(const char* key, const char* name, unsigned int* value) {
    unsigned long wide = 0;
    if (getNumber(key, name, &wide) == 0) return 0;
    *value = static_cast<unsigned int>(wide & 0xFFFFFFFFUL);
    return 1;
  }
  // The value as a signed int (low 32 bits of the stored number).
  int getRegInt(const char* key, const char* name, int* value);
  // In: *size = capacity of buffer. Success: the text and its terminator are
  // copied and *size becomes the text's length. When the text does not fit,
  // 0 is returned (ERANGE), buffer is untouched and *size becomes the
  // capacity needed (length + 1).
  int getDirectory(const char* key, const char* name, char* buffer, int* size);
  // Hands the stored enciphered text to the password object (which checks
  // it). Non-zero = a password is stored and was accepted.
  int getPassword(const char* key, const char* name, OXPassword& password);

  // ---- Writing. 1 = stored durably; 0 = nothing changed.
  // length bytes of text (any bytes, including line feeds and NULs). A
  // text that ends in NUL padding is a terminated text in a fixed buffer
  // ("2" in a zeroed 100-byte buffer with length 100): the padding is not
  // stored, so the value reads back as "2". The same holds for setDirectory.
  [[nodiscard]] int setString(const char* key, const char* name, const char* text, size_t length);
  [[nodiscard]] int setNumber(const char* key, const char* name, unsigned long value);
  [[nodiscard]] int setRegInt(const char* key, const char* name, int value);
  [[nodiscard]] int setRegString(const char* key, const char* name, const char* text);
  [[nodiscard]] int setDirectory(const char* key, const char* name, const char* text,
                                 size_t length);
  [[nodiscard]] int setLongLong(const char* key, const char* name, long long value);
  // Stores the password object's enciphered (V8) text.
  [[nodiscard]] int setPassword(const char* key, const char* name, const OXPassword& password);
  // Stores an already enciphered text as V8 (a V3 text is converted first).
  [[nodiscard]] int setEncryptedPasswordAsV8(const char* key, const char* name,
                                             const char* encrypted);

  // Removes one value; 0 when it does not exist (ENOENT) or on failure.
  [[nodiscard]] int delRegField(const char* key, const char* name);
  // Removes a key with its values and sub-keys. After false, getRegError()
  // is -2 when the key does not exist, -1 for any other failure.
  [[nodiscard]] bool delRegKey(const char* key);
  int getRegError() const { return regError; }
  // Removes every key and value of the instance; non-zero when the instance
  // is empty afterwards (also when it had nothing).
  [[nodiscard]] int deletePlatformInfo();

  // ---- Derived data (layout: docs/registry.md).
  // This node's client name (""/"sPhysicalNodeName"); null when unset or
  // empty. Valid until the next call on this object.
  const char* getPhysicalMachine();
  // The management server's own client name ("Velmor"/"sVLCLIENTNAME"
  // unless unassigned, else the physical machine when this host is the
  // management server). Non-zero when found and copied (size = capacity).
  int findVelmorClientName(char* buffer, int size = 256);
  // The client's management server names ("Tarvokin" values, falling back to
  // "Velmor"). On failure the buffer holds "" and 0 is returned.
  int getPellitVLClientName(char* buffer, int size = 1024);
  int getPellitVLHostName(char* buffer, int size = 1024);
  // "Machines/<client>"/"sGUID" and "sHOSTNAME"; 1 found, 0 missing
  // (output untouched).
  int getClientGUID(const char* client, std::string& guid);
  int getClientHostName(const char* client, std::string& hostName);
  [[nodiscard]] int setClientHostName(const char* client, const char* hostName);
  // The client names of the instance (sub-keys of "Machines"), sorted; empty
  // when there are none or on failure.
  std::vector<std::string> getClientList();
  // "Base"/"lBINARYSETID"; 0 when missing.
  long long getBinarySetId();
  // The numeric sub-keys of "Installer/Subsystems" (of
  // "Installer/Machines/<client>/Subsystems"), ascending. 1 = read (the list
  // is replaced, possibly by an empty one); 0 when the key does not exist
  // (list untouched).
  int GetListOfInstalledPackages(std::vector<int>& packageIds);
  int GetListOfInstalledPackagesOnVM(const char* client, std::vector<int>& packageIds);
  // Moves "Machines/<old>" and "Installer/Machines/<old>" to the new name and
  // updates ""/"sPhysicalNodeName" when it held the old name (ignoring
  // case). 0 when nothing had the old name, when the new name is taken, or
  // on failure; nothing is changed then.
  [[nodiscard]] int renameClientName(const char* oldName, const char* newName);

  // Code (errno value; EBADMSG for a damaged file) and text of the last
  // failure; 0 and "" before the first. An int, since callers log it with
  // "%d" and hand it back as their own int result.
  int getLastError() const { return lastError; }
  const char* getLastErrorMsg() const { return lastErrorMsg.c_str(); }

 private:
  void fail(int code, const std::string& text);
  // False (and the failure recorded) when the object names no usable
  // instance, or, for the second form, when no value name is given.
  bool checkUsable();
  bool checkUsable(const char* name);
  int readText(const char* key, const char* name, std::string* text);
  int writeValue(const char* key, const char* name, int type, const std::string& text);
  int copyOut(const std::string& text, char* buffer, int size);
  int readPackages(const std::string& key, std::vector<int>& packageIds);
  int pellitName(const char* name, char* buffer, int size);

  std::string instance;
  bool usable = false;
  int lastError = 0;
  std::string lastErrorMsg;
  int regError = 0;
  std::string physicalMachine;
};
