// What the management-server switch asks of other parts of the system, as
// settable functions, so that this folder never reaches into the layers above
// it and each outside call has one place where it is made.
//
// Upward hook: sendAsyncRequest, set by requests/autoregister when the
// library is loaded. The switch calls the auto-registration driver, whose
// answer comes back to this layer (registration -> requests -> registration).
//
// The others default to the firewall daemon's name change
// (OxFwClient::changeClientNameInFiles), the server side's rename service for
// the console's properties file (OxNameChange::_updateGUIOEMPropertiesFile),
// and the firewall configuration updater and finder
// (UpdateFirewallConfigFiles, GetFWConfigFile). Tests may replace any of them;
// a replacement stays until it is replaced again. Calls() is not exported:
// tests reach it by linking the layers' object code.
#pragma once

#include <functional>
#include <string>

namespace oxswitch {

struct SwitchCalls {
  // Sends the saved pre-image request: type (an AutoRegisterState) and
  // re-register; 0 when sent.
  std::function<int(long long type, bool reregister)> sendAsyncRequest;
  // Replaces a Velmor name in the firewall daemon's files; no result.
  std::function<void(const std::string& oldName, const std::string& newName)>
      changeClientNameInFiles;
  // Makes the console's properties file in consoleDirectory name newHost;
  // non-zero when it does.
  std::function<int(const std::string& consoleDirectory, const std::string& newHost)>
      updateConsoleServerName;
  // Appends a firewall configuration block and reloads the daemon; true
  // when the block was written.
  std::function<bool(const std::string& block)> updateFirewallConfigFiles;
  // Finds the first firewall configuration file (deleting it with remove);
  // true when one exists.
  std::function<bool(bool remove)> getFirewallConfigFile;
};

// The process-wide set, made with the defaults on first use.
SwitchCalls& Calls();

}  // namespace oxswitch
