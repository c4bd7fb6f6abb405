// The version-update, status and tunnel services that the auto-registration
// driver and its tasks call, as settable functions: each outside call has one
// place where it is made, and tests can script it.
//
// Defaults: CheckTunnelToConnect, SendUpdateVersionToVL and
// SynchClientConfigOnVL. A replacement stays until it is replaced again.
// Not exported: tests reach the set by linking the layers' object code.
#pragma once

#include <functional>

namespace oxautoreg {

struct DriverCalls {
  // True when the Velmor can be reached for the request in xmlFile.
  std::function<bool(const char* xmlFile, bool tryWeb)> checkTunnelToConnect;
  // Sends the client's version; true when the update was accepted.
  std::function<bool(bool async, const char* instance)> sendUpdateVersionToVL;
  // Sends the release and service-pack status when the registry asks for
  // it; true when nothing was to be sent or it was accepted.
  std::function<bool(const char* instance)> synchClientConfigOnVL;
};

// The process-wide set, made with the defaults on first use.
DriverCalls& Calls();

}  // namespace oxautoreg
