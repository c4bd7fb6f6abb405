/*
 * Reads the focus instance's session settings from the registry afresh on each call, turning a
 * failed lookup into a default port, a cleared flag or a null folder.
 */
#include "platform/registry/OXPI_Session.h"

OXPI_Session::OXPI_Session(int /*reserved*/, int /*openMode*/) {}

int OXPI_Session::IsAntiChatterFlagOn() {
  unsigned long flag = 0;
  return (registry.getNumber("Session", "nChatterFlag", &flag) != 0 && flag != 0) ? 1 : 0;
}

int OXPI_Session::getOXDPort() {
  // getNumber writes its result only on success, so a missing or non-numeric value leaves this
  // default.
  unsigned long port = kDefaultOXDPort;
  registry.getNumber("Session", "nOXDPORT", &port);
  return static_cast<int>(port);
}

int OXPI_Session::getEMCPort() {
  unsigned long port = kDefaultEMCPort;
  registry.getNumber("Session", "nEVMGRCPORT", &port);
  return static_cast<int>(port);
}

const char* OXPI_Session::getFileXferDirectory() {
  std::string text;
  if (registry.getString("Session", "dFILEXFERDIR", &text) == 0 || text.empty()) return nullptr;
  fileXfer = text;
  return fileXfer.c_str();
}
