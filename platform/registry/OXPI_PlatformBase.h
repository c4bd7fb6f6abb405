// Platform information of one role of the focus instance: the management
// server (OXPI_Velmor, number 1), the MediaAgent (OXPI_MediaAgent, 2), the
// client (OXPI_Pellit, 4), or the instance as a whole (number 0, the default).
// Views over the registry (mapping in docs/registry.md).
//
// Returned texts stay valid until the same getter is called again on the
// object. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxExport.h"

class OXPassword;

class OX_API OXPI_PlatformBase {
 public:
  OXPI_PlatformBase() : OXPI_PlatformBase(0) {}
  explicit OXPI_PlatformBase(unsigned long platformNumber);
  virtual ~OXPI_PlatformBase();

  // Rebinds to another instance (null: the process focus).
  int setFocus(const char* instance);

  // The installed kinds of the instance ("Base"/"nPLATTYPE"); bit 1 set on
  // the management server.
  unsigned long getClassEnumPlatformType();
  // The platform number this object was built for.
  unsigned long getClassPIDPlatformType() const { return platformNumber; }

  // "Velmor"/"sVLCLIENTNAME" and "sVLHOSTNAME"; null when unset or empty.
  const char* getVelmorClientName();
  const char* getVelmorHostName();
  // "Base"/"dPEMBROHOME"; null when unset or empty.
  const char* getPembroDirectory();
  // The role's "dHOME" ("Velmor", "MediaAgent" or "Tarvokin"); for number 0
  // "Base"/"dBASEHOME". Null when unset or empty.
  const char* getHomeDirectory();
  // The role's "nINSTALL" for the client (this node when the client is null,
  // empty or the physical node; else "Machines/<client>/<role key>"); 0 when
  // unset or when the object has no role. 1 and 2 mean installed.
  int getInstallStatus(const char* clientName, bool refresh = false);
  // The instance's network password ("Session"/"pCntInfo"), owned by this
  // object and valid until the next call; null when none is stored.
  OXPassword* getNetworkPassword();
  // Non-zero when the object cannot be used: bad instance name or no
  // registry for the instance; getLastError tells why.
  int invalidOXPlatform();

  // The last failure's code (errno value), 0 when none.
  uint64_t getLastError() const { return lastError; }

 protected:
  // Registry key of the role ("Velmor", "MediaAgent", "Tarvokin"), "" for
  // the instance as a whole.
  const char* roleKey() const;
  const char* readText(const char* key, const char* name, std::string& cache);

  OXPlatformInfo registry;
  unsigned long platformNumber;
  uint64_t lastError = 0;

 private:
  std::string velmorClient;
  std::string velmorHost;
  std::string pembro;
  std::string home;
  std::shared_ptr<OXPassword> networkPassword;
};

class OX_API OXPI_Velmor : public OXPI_PlatformBase {
 public:
  OXPI_Velmor() : OXPI_PlatformBase(1) {}
};

class OX_API OXPI_MediaAgent : public OXPI_PlatformBase {
 public:
  OXPI_MediaAgent() : OXPI_PlatformBase(2) {}
};

class OX_API OXPI_Pellit : public OXPI_PlatformBase {
 public:
  OXPI_Pellit() : OXPI_PlatformBase(4) {}
  // "Machines/<client>"/"dJOBRESULTSDIR", else "Tarvokin"/"dJOBRESULTSDIR".
  // Non-zero when found and copied; otherwise the buffer holds "".
  int getJobResultsDirectory(const char* clientName, char* buffer, int size = 1024);
};

// Platform object of an application agent; the same getters as the base.
class OX_API OXPI_ApplicationAgentBase : public OXPI_PlatformBase {
 public:
  OXPI_ApplicationAgentBase() : OXPI_PlatformBase(0) {}
  explicit OXPI_ApplicationAgentBase(unsigned long platformNumber)
      : OXPI_PlatformBase(platformNumber) {}
};
