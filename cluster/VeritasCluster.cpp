// What the configurator learns from and does to the cluster, through the
// cluster utility programs in the instance's home folder. Each program is
// started directly with its arguments as a list, so a group, host or folder
// name is always one argument, whatever characters it holds.
#include <string>
#include <vector>

#include "cluster/COXInstallClientConfigureClusterGroup.h"
#include "cluster/ClusterUtilityOutput.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxProcess.h"

namespace {

// Runs the cluster utilities and turns their exit status and printed text into the configurator's
// state. The group list is read first; the cluster client's host name is then resolved to an
// address, which picks one group from that list. The chosen group name is an argument both for the
// active node query and for adding or deleting the plug-in resource, so those steps come later. On
// clusters other than Veritas, the group and resource steps report success without running
// anything.
const char kVcsUtility[] = "ox_vcs_util";
const char kNameToAddress[] = "name2ip";
const char kVirtualHostProbe[] = "isvmactive";

// Result of one run. Callers judge by status; errors may hold text even when status is 0, which
// the resource step treats as warnings.
struct UtilityRun {
  int status = 0;
  std::string output;
  std::string errors;
};

// For the log only. Joining with blanks loses the argument boundaries: "a b" and "c" look the same
// as "a", "b" and "c", so the text must not be used to start a program.
std::string Joined(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& each : argv) {
    if (!text.empty()) text += ' ';
    text += each;
  }
  return text;
}

// Runs home/program with the arguments; logs the command line as
// "Launching '...'" unless quiet.
UtilityRun RunUtility(OXSimLog& log, const char* label, const std::string& home,
                      const char* program, const std::vector<std::string>& arguments,
                      bool announce = true) {
  UtilityRun run;
  if (home.empty()) {
    // Without the instance's home there is no utility to run; a bare
    // "/program" would start whatever lies at the root.
    log.LogMessageV(label, -1, "No home directory is known to run '%s' from", program);
    // Reported in the same form as a program that could not be started, so callers need just their
    // usual status test and get a text for their log line.
    run.status = OxProcess::kStartFailed;
    run.errors = "the instance has no home directory";
    return run;
  }
  std::vector<std::string> argv;
  // The first element is the program's full path, so the search path plays no part in choosing it.
  argv.push_back(home + "/" + program);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The two queries in GetPhysicalNodeInformation pass false and run without this line.
  if (announce) log.LogMessageV(label, 0, "Launching '%s'", Joined(argv).c_str());
  run.status = OxProcess::system(argv, &run.output, &run.errors);
  return run;
}

}  // namespace

// Fills serviceGroups with (group, address) pairs, which GetClusterGroupNameFromHostName searches
// afterwards. The result is false both when the utility fails and when no usable line remains, so
// true guarantees at least one pair.
bool COXInstallClientConfigureClusterGroup::CheckAndInitializeVeritasClusterServiceGroups() {
  const char* label = "CheckAndInitializeVeritasClusterServiceGroups";
  // Emptied before the run, so a failure cannot leave groups from an earlier call, and a repeated
  // call does not add them twice.
  serviceGroups.clear();
  const UtilityRun run = RunUtility(log, label, homeDirectory, kVcsUtility, {"listSGandIP"});
  if (run.status != 0) {
    log.LogMessageV(label, 0, "Failed to get the service group list. err [%s]", run.errors.c_str());
    return false;
  }
  for (const std::string& line : oxcluster::NonEmptyLines(run.output)) {
    log.LogMessageV(label, 0, "Veritas Cluster Service Group = [%s]", line.c_str());
    std::pair<std::string, std::string> group;
    // A line lacking either field is dropped without ending the scan; "sg1;" has no address and is
    // passed over.
    if (!oxcluster::ParseServiceGroupLine(line, group)) continue;
    // The de-configured list separates its entries with ",": such a name
    // would come back from it as several groups.
    if (group.first.find(',') != std::string::npos) {
      log.LogMessageV(label, -1, "Service group name [%s] holds \",\": the group is not used",
                      group.first.c_str());
      continue;
    }
    serviceGroups.push_back(group);
  }
  return !serviceGroups.empty();
}

// Maps the cluster client's host name to an address and the address to a service group. It needs
// the list from CheckAndInitializeVeritasClusterServiceGroups; with an empty list there is nothing
// to match. On another kind of cluster it returns true and leaves the group name and address
// untouched.
bool COXInstallClientConfigureClusterGroup::GetClusterGroupNameFromHostName() {
  const char* label = "GetClusterGroupNameFromHostName";
  if (!isVeritasCluster) {
    log.LogMessage(label, 0, "Not getting service group name for UNIX non-Veritas cluster.");
    return true;
  }
  const UtilityRun run =
      RunUtility(log, label, homeDirectory, kNameToAddress, {clusterClientHostName});
  if (run.status != 0) {
    log.LogMessageV(label, -1, "Failed to get the service group list. err [%s]",
                    run.errors.c_str());
    return false;
  }
  // A run can end with status 0 and still print nothing, so the output is tested separately from
  // the status.
  if (run.output.empty()) {
    log.LogMessageV(label, -1, "Failed to get the IP address for the hostname [%s]. err [%s]",
                    clusterClientHostName.c_str(), run.errors.c_str());
    return false;
  }
  // Only the first field counts: an output of "A B" gives "A", and blank lines before it are
  // passed over.
  const std::string address = oxcluster::FirstField(run.output);
  if (!address.empty()) {
    log.LogMessageV(label, 0, "Veritas Cluster Service Group IP = [%s]", address.c_str());
  }
  log.LogMessageV(label, 0, "The IP address [%s] found for the hostname [%s]", address.c_str(),
                  clusterClientHostName.c_str());
  if (!address.empty()) {
    for (const auto& group : serviceGroups) {
      // Addresses are compared as text, so both utilities must print them in the same form. If two
      // groups share an address, the one listed first is taken.
      if (group.second != address) continue;
      serviceGroupName = group.first;
      serviceGroupIP = group.second;
      break;
    }
  }
  if (serviceGroupName.empty()) {
    log.LogMessageV(label, -1,
                    "No Service Group found for IP address [%s] and for the hostname [%s]",
                    address.c_str(), clusterClientHostName.c_str());
    return false;
  }
  log.LogMessageV(label, 0,
                  "Found Service Group [%s] for the IP address [%s] and for the hostname [%s]",
                  serviceGroupName.c_str(), address.c_str(), clusterClientHostName.c_str());
  return true;
}

// Two lookups in sequence: the machine name is read first and then forms the key that holds the
// host name. For "node1" the key is "Machines/node1".
bool COXInstallClientConfigureClusterGroup::GetPhysicalClientAndHostName() {
  const char* label = "GetPhysicalClientAndHostName";
  OXPlatformInfo registry;
  const char* machine = registry.getPhysicalMachine();
  // Null is tested before the text, since a std::string must not be assigned from a null pointer.
  if (machine == nullptr || *machine == '\0') {
    log.LogMessage(label, -1, "Failed to get physical client name from the registry");
    return false;
  }
  physicalClientName = machine;
  const std::string key = "Machines/" + physicalClientName;
  registry.getString(key.c_str(), "sHOSTNAME", &physicalClientHostName);
  if (physicalClientHostName.empty()) {
    log.LogMessage(label, -1, "Failed to get physical client hostname from the registry");
    return false;
  }
  return true;
}

// Determines whether this node currently runs the group, which decides whether the response names
// it as the active physical node. In the Veritas case serviceGroupName must already be known,
// because it is an argument of the query.
bool COXInstallClientConfigureClusterGroup::GetPhysicalNodeInformation() {
  const char* label = "GetPhysicalNodeInformation";
  if (!GetPhysicalClientAndHostName()) return false;
  if (isVeritasCluster) {
    // Reset first, so that a failed query does not leave an earlier true standing.
    isActiveNode = false;
    const UtilityRun run = RunUtility(log, label, homeDirectory, kVcsUtility,
                                      {"get_active_node", serviceGroupName}, false);
    if (run.status != 0) {
      log.LogMessageV(label, -1, "Failed to get the active node on this veritas cluster. err [%s]",
                      run.errors.c_str());
      return false;
    }
    const std::vector<std::string> lines = oxcluster::NonEmptyLines(run.output);
    // The first printed line need only occur within the physical host name, so a short node name
    // matches a host name that carries a domain. No output at all means not active, which is still
    // a successful query.
    if (!lines.empty() && physicalClientHostName.find(lines.front()) != std::string::npos) {
      log.LogMessageV(label, 0, "Active Node Name on this veritas cluster = [%s]",
                      lines.front().c_str());
      isActiveNode = true;
    }
    return true;
  }
  const UtilityRun run =
      RunUtility(log, label, homeDirectory, kVirtualHostProbe, {clusterClientHostName}, false);
  // The exit status is the answer here: 0 means active, and another value, including a failure to
  // start, means not active. That is why this branch has no error return.
  isActiveNode = run.status == 0;
  return true;
}

bool COXInstallClientConfigureClusterGroup::CreateDeleteUnixVeritasClusterPlugInResource(
    bool create) {
  const char* label = "CreateDeleteUnixVeritasClusterPlugInResource";
  OXPI_Base base;
  const char* pembro = base.getPembroDirectory();
  // A null directory becomes "" and keeps its place in the argument list, so the arguments after
  // it do not shift.
  const std::string installDirectory = pembro != nullptr ? pembro : "";
  std::vector<std::string> arguments;
  if (create) {
    // Adding takes the client name as a fourth argument; deleting needs just the group and the
    // directory.
    arguments = {"add", serviceGroupName, installDirectory, clusterClientName};
  } else {
    arguments = {"delete", serviceGroupName, installDirectory};
  }
  const UtilityRun run = RunUtility(log, label, homeDirectory, kVcsUtility, arguments);
  if (run.status != 0) {
    log.LogMessageV(label, -1, "Failed to create/delete the cluster plug-in resource. err [%s]",
                    run.errors.c_str());
    return false;
  }
  // The utility may write to its error stream and still succeed, so this text is logged without
  // changing the result.
  if (!run.errors.empty()) {
    log.LogMessageV(label, 0,
                    "Warnings received during create/delete of the cluster plug-in resource. [%s]",
                    run.errors.c_str());
  }
  return true;
}

// On a non-Veritas cluster there is no resource to add, and the answer is true so that the step
// does not count as a failure.
bool COXInstallClientConfigureClusterGroup::CreateOXClusterPluginService() {
  if (isVeritasCluster) return CreateDeleteUnixVeritasClusterPlugInResource(true);
  log.LogMessage("CreateOXClusterPluginService", 0,
                 "Not creating cluster plug-in resource for UNIX non-Veritas cluster.");
  return true;
}

// Counterpart of CreateOXClusterPluginService, with the same rule: a cluster that never got a
// resource has nothing to delete, and that is success.
bool COXInstallClientConfigureClusterGroup::UninstallClusPlugInService() {
  if (isVeritasCluster) return CreateDeleteUnixVeritasClusterPlugInResource(false);
  log.LogMessage("UninstallClusPlugInService", 0,
                 "skipping deletion of cluster plug-in resource for UNIX non-Veritas cluster.");
  return true;
}
