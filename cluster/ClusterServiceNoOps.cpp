// Steps of the configurator that only platforms with a cluster plug-in
// service of their own carry out; here each gives its fixed answer and
// touches nothing.
#include <string>

#include "cluster/COXInstallClientConfigureClusterGroup.h"
#include "platform/registry/OXPlatformInfo.h"

// Gives fixed answers for the service and resource steps, so that the configurator's common
// sequence can call them without a platform test. Most answer true, which lets a sequence
// continue; the existence query and the description step answer false. Strings, flags and numbers
// passed by reference keep the values the caller gave them, so true does not mean that an output
// was filled. The last method is different: it writes a registry mark for each known product.
bool COXInstallClientConfigureClusterGroup::InstallClusPluginService(std::string&, std::string&,
                                                                     std::string&, std::string&,
                                                                     std::string&, std::string&,
                                                                     int, std::string&) {
  return true;
}

// False reads as "no such service". The two flags and the strings are not written, so they tell a
// caller nothing beyond what it put there.
bool COXInstallClientConfigureClusterGroup::IsServiceExist(std::string&, bool&, bool&, std::string&,
                                                           bool) {
  return false;
}

// Success is reported without a status being stored: if the caller starts with 0 in the number, it
// still reads 0 afterwards.
bool COXInstallClientConfigureClusterGroup::ServiceQueryStatus(const std::string&, unsigned long&) {
  return true;
}

bool COXInstallClientConfigureClusterGroup::InstallService(const std::string&, const std::string&,
                                                           unsigned long, const std::string&,
                                                           const std::string&, bool,
                                                           const std::string&) {
  return true;
}

// Answers false, unlike the install step, so a caller that requires true from each step would stop
// here.
bool COXInstallClientConfigureClusterGroup::AddDescriptionToService(std::string&, std::string&,
                                                                    std::string&) {
  return false;
}

bool COXInstallClientConfigureClusterGroup::MakeClusterServiceResources(std::string&, std::string&,
                                                                        std::string&,
                                                                        std::string&) {
  return true;
}

bool COXInstallClientConfigureClusterGroup::AddDiskResourceDependency(std::string&) { return true; }

// True here does not mean that disks were found; no resource list is filled.
bool COXInstallClientConfigureClusterGroup::GetAllDiskResources() { return true; }

bool COXInstallClientConfigureClusterGroup::AddIPResourcesDependency(std::string&) { return true; }

bool COXInstallClientConfigureClusterGroup::GetAllIPResources() { return true; }

bool COXInstallClientConfigureClusterGroup::StartThisService(std::string&) { return true; }

// Adds nothing to productGUIDs, the collection that EnableChangeButtonForPackage walks.
bool COXInstallClientConfigureClusterGroup::GetProductGUIDsForThePackages() { return true; }

// The name is left as passed in, so a caller has to test the string itself and not just the
// result.
bool COXInstallClientConfigureClusterGroup::GetNameOfNetworkNameResource(std::string&) {
  return true;
}

bool COXInstallClientConfigureClusterGroup::GetServiceNameFromClusterResourceName(std::string&,
                                                                                  std::string&) {
  return true;
}

bool COXInstallClientConfigureClusterGroup::GetSvcDisplayName(std::string&) { return true; }

// Returns true without supplying a name; an empty string stays empty.
bool COXInstallClientConfigureClusterGroup::GetServiceNameForVeritasCluster(std::string&) {
  return true;
}

bool COXInstallClientConfigureClusterGroup::GetDescForClusPluginSvc(std::string&) { return true; }

bool COXInstallClientConfigureClusterGroup::RemoveService(const std::string&) { return true; }

bool COXInstallClientConfigureClusterGroup::StopService(const std::string&) { return true; }

bool COXInstallClientConfigureClusterGroup::StartTheService(const std::string&) { return true; }

bool COXInstallClientConfigureClusterGroup::UpdateOXClusterPluginProperty(std::string&,
                                                                          std::string&,
                                                                          std::string&,
                                                                          unsigned short) {
  return true;
}

// Windows reads NoModify under a product's Uninstall key: 1 takes the Change option away and 0
// allows it, hence the inversion of enable. With no products collected, the loop writes nothing.
void COXInstallClientConfigureClusterGroup::EnableChangeButtonForPackage(bool enable) {
  OXPlatformInfo registry;
  for (const auto& product : productGUIDs) {
    // The second member of each entry completes the key, so an entry holding "{A}" leads to the
    // subkey "Uninstall/{A}".
    const std::string key =
        std::string("SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall") + "/" + product.second;
    // Nothing calls this and nothing reads the mark back: a failed write is
    // not reported.
    (void)registry.setRegInt(key.c_str(), "NoModify", enable ? 0 : 1);
  }
}
