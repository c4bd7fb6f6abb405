// Pull install: asks the Velmor's job manager to install packages on this
// client, unless they are all installed already, a reboot is pending or
// this host is the Velmor itself. Each entry point reports an exit code for
// the calling program (PullInstallExitCode).
#pragma once

#include <string>
#include <vector>

#include "message/messages/JobManagerMessages.h"
#include "platform/log/OXSimLog.h"
#include "platform/sys/OxExport.h"

enum PullInstallExitCode : int {
  PULL_INSTALL_FAILED = 1,             // not serialised, or not accepted by the job manager
  PULL_INSTALL_BAD_INPUT = 2,          // no client name, no packages, a malformed request
  PULL_INSTALL_ALREADY_INSTALLED = 3,  // nothing sent
  PULL_INSTALL_REQUESTED = 4,          // handed to the job manager
  PULL_INSTALL_REBOOT_PENDING = 5,     // nothing sent
  PULL_INSTALL_ON_VELMOR = 6,          // nothing sent
};

class OX_API OXPullInstallClient {
 public:
  // The two packages with an entry point of their own.
  static constexpr int kVirtualServerAgentPackage = 1136;
  static constexpr int kMediaAgentPackage = 1301;

  OXPullInstallClient();
  ~OXPullInstallClient();

  void SetJobType(std::string jobType);
  void SetPackages(std::vector<int> packages);
  void SetClientName(const std::string& clientName);

  bool CheckAndInstallVSA(int& exitCode);
  bool CheckAndInstallMA(int& exitCode);
  // One package on this machine's physical client.
  bool CheckAndInstallPackage(int packageId, int& exitCode);
  bool CheckAndInstallPackages(std::string clientName, std::vector<int> packages, int& exitCode);
  // The first node of the request: its client's name and its packages (a
  // flagged package stays flagged in the request sent).
  bool CheckAndInstallPackages(JobManager::ClientPackageReqList& request, int& exitCode);

  // Removes the installed packages from the wanted ones; true when none is
  // left.
  bool CheckPackagesInstalled();
  // The client's id, 0 when it cannot be found.
  unsigned long GetClientId();
  // Hands the package request to the job manager; true when it accepted.
  bool PullInstall();
  // rebootRequired: "~Session"/"nRebootRequiredType" above 0. Always true.
  bool CheckRebootConditions(bool& rebootRequired);

 private:
  OXSimLog log;
  std::string clientName;
  std::vector<int> packages;
  std::vector<int> flaggedPackages;
  std::string jobType;
};
