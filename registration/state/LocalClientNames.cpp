// The local client names of a machine that registers itself.
#include <cctype>
#include <string>

#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"
#include "platform/sys/CRyIPAddr.h"
#include "registration/state/RegistrationState.h"

namespace {

const char* const kModule = oxlog::kLogModule;
const char kLabel[] = "bool GetLocalClientNames(std::string&, std::string&)";
// A first label of at most this many digits (an address piece such as "10")
// names no machine.
const size_t kShortNumberLength = 3;

bool IsShortNumber(const std::string& label) {
  if (label.size() > kShortNumberLength) return false;
  for (char c : label) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The display name for a host name: its first label, unless that is the
// whole name or a short number.
std::string DisplayNameOf(const CRyString& host) {
  CRyString label = host;
  const int dot = label.Find('.', 0);
  if (dot >= 0) label.ChopAt(dot);
  const std::string first = label.str();
  if (first == host.str() || IsShortNumber(first)) return host.str();
  return first;
}

}  // namespace

bool GetLocalClientNames(std::string& displayName, std::string& hostName) {
  OXSimLog log(kModule);
  if (!displayName.empty() && !hostName.empty()) {
    log.LogMessage(kLabel, 2, "Skip local client names.");
    return true;
  }
  log.LogMessage(kLabel, 2, "Get local client names.");
  CRyString localHost;
  const CRyError error = CRyIPAddr::GetLocalHost(localHost);
  if (error.IsError()) {
    log.LogMessageV(kLabel, -1, "Failed to get local host with error code [%d]: %s",
                    static_cast<int>(error.GetErrorCode()), error.AsString());
    return false;
  }
  if (hostName.empty()) hostName = localHost.str();
  if (displayName.empty()) displayName = DisplayNameOf(localHost);
  log.LogMessageV(kLabel, 2, "Found local client names: display name = %s, host name = %s",
                  displayName.c_str(), hostName.c_str());
  return true;
}
