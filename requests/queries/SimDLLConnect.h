// A connection from this machine to the SIM service library of the Velmor:
// an attach, over the session protocol, to the remote library "sLNSIMSERVER"
// or "sLNSIM" with the entry "sLPSIMCINST".
//
// Every connect call returns true when the attach succeeded; on false
// `lastError` holds why (codes below). After a successful connect the owner
// ends the connection with Disconnect(120, flag). One object, one thread.
#pragma once

#include <cstdint>
#include <string>

#include "message/CatalogueCodes.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/session/COxNetwork.h"
#include "platform/sys/OxExport.h"

class OX_API SimDLLConnect : public COxNetwork {
 public:
  // Codes kept in lastError.
  static constexpr uint64_t kNoVelmorHost = oxcodes::kNoVelmorHostGiven;
  static constexpr uint64_t kAttachRefused = oxcodes::kRemoteLibraryRefused;  // session 0x09000025
  static constexpr uint64_t kAttachFailed = oxcodes::kRequestExchangeFailed;  // any other error
  static constexpr uint64_t kNoVelmorConnection =
      oxcodes::kNoVelmorConnection;  // any failure of getVelmorConnection

  // The client name under which this machine attaches: with a process focus,
  // the Velmor's own client name on the Velmor itself, else the physical
  // machine's name; without a focus, empty.
  SimDLLConnect();
  ~SimDLLConnect();

  // Normal attach: library "sLNSIMSERVER" for kind 1, else "sLNSIM". The
  // platform type is not used.
  bool dllConnect(const char* host, unsigned long kind, unsigned long platformType);
  // Normal attach (kind 1) to the Velmor the platform object names.
  bool dllConnect(OXPI_PlatformBase* platform);
  bool dllConnect(OXPI_ApplicationAgentBase* platform);

  // Pre-install attach (authentication method 1): library "sLNSIM" for
  // platform type 1, else "sLNSIMSERVER".
  bool dllConnectPreInstall(const char* host, unsigned long platformType);
  // Pre-install attach with the library chosen as dllConnect chooses it.
  bool dllConnectPreInstall(const char* host, unsigned long unused, unsigned long kind);
  // Pre-install attach to the Velmor the platform object names.
  bool dllConnectPreInstall(OXPI_PlatformBase* platform);
  bool dllConnectPreInstall(OXPI_ApplicationAgentBase* platform);
  // The same as the two-argument dllConnectPreInstall.
  bool dllConnectPreInstallNetware(const char* host, unsigned long platformType);

  // The Velmor of the focus instance, seen through the platform object of
  // `platform`; any failure leaves kNoVelmorConnection.
  bool getVelmorConnection(bool preInstall, unsigned long platform);

  unsigned long getJobId() const;
  void setRemotePlatformType(unsigned long type);

  uint64_t jobId = 0;               // sent in every attach
  uint64_t remotePlatformType = 0;  // 1 once getVelmorConnection ran
  uint64_t lastError = 0;           // code of the last failure; kept on success
  std::string clientName;           // the name this machine attaches under
};
