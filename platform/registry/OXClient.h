// A client of the product's database, as this machine knows it: the values
// recorded for the client under "Machines/<client name>" in the local
// registry of the focus instance (layout in docs/registration.md).
//
// Not thread-safe; build one object per lookup.
#pragma once

#include <string>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxExport.h"

class OX_API OXClient {
 public:
  // Results of the lookups.
  static constexpr int kSuccess = 0;
  static constexpr int kBadClientName = 1;  // null, empty or not one key component
  static constexpr int kNoClientId = 2;     // no id recorded for the client
  static constexpr int kRegistryError = 3;  // the registry could not be read
  static constexpr int kNoValue = 4;        // the asked value is not recorded
  static constexpr int kBadArgument = 5;    // a null output

  // Registry value that holds the client's numeric id.
  static constexpr const char* kClientIdValue = "nCLIENTID";
  // Registry value that holds the client's operating-system identifier.
  static constexpr const char* kOSIdValue = "nOSID";

  // clientName: the client's name (copied). writable: whether the caller
  // means to change the client's record; lookups ignore it. reserved: 0.
  OXClient(const char* clientName, bool writable, int reserved);
  virtual ~OXClient();

  OXClient(const OXClient&) = delete;
  OXClient& operator=(const OXClient&) = delete;

  // The client's id. kSuccess with id written, else one of the codes above
  // and id untouched. reserved: null (kept for the callers' form).
  int getClientId(unsigned long& id, void* reserved);

  // The client's job results directory ("Machines/<name>"/"dJOBRESULTSDIR",
  // else "Tarvokin"/"dJOBRESULTSDIR"). kSuccess with it written, else
  // kBadClientName or kNoValue and the text untouched.
  int getjobResultDirectory(std::string& directory, void* reserved);

  // The client's operating-system identifier ("Machines/<name>"/"nOSID").
  // kSuccess with *osId written, else a code above and *osId untouched.
  virtual int getOSID(int* osId, void* reserved);

  // A text for a result code of this class.
  static const char* getErrorString(int code);

  const std::string& getClientName() const { return clientName_; }
  bool isWritable() const { return writable_; }

 private:
  std::string clientName_;
  bool writable_;
  OXPlatformInfo registry_;
};
