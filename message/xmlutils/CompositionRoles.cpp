// Client-composition readers with logic of their own: roles, flags, shared
// install location, physical machines, survey sites and the failover Velmor.
#include "message/xmlutils/CompositionReaders.h"
#include "message/xmlutils/FieldPath.h"

namespace XmlUtils {

using namespace path;
using App::ClientInfo;
using OxEntities::ClientEntity;
using OXInstallManager::ClientRoles;
using OXInstallManager::FailoverVL;
using OXInstallManager::MetricsReportingInfo;
using OXInstallManager::SILInstall;

// The output is written only on success, and then only with true. A missing role and a stored 0
// both give -1 with proxy left as it was, so the caller must set it to false beforehand. Only the
// composition at index 0 is asked.
int GetNetworkProxyRole(ClientSetup* message, bool& proxy) {
  if (ValueOr(GetClientComposition(message, 0),
              {ClientsComposition::clientRoles, ClientRoles::networkProxyRole}, 0) == 0)
    return -1;
  proxy = true;
  return 0;
}

int GetLaptopBackupRole(ClientSetup* message, unsigned long index, bool& laptopBackup) {
  return GetLaptopBackupRole(GetClientComposition(message, index), laptopBackup);
}

// Either of two places is enough: the role under clientRoles, or the laptopBackup value under the
// file system component. A stored 0 in the first does not veto the second. When neither is nonzero
// the result is -1 and laptopBackup keeps the caller's value.
int GetLaptopBackupRole(ClientsComposition* composition, bool& laptopBackup) {
  if (composition == nullptr) return -1;
  if (ValueOr(composition, {ClientsComposition::clientRoles, ClientRoles::laptopBackupRole}, 0) !=
          0 ||
      ValueOr(composition,
              {ClientsComposition::components, Components::fileSystem,
               OXInstallManager::FileSystem::laptopBackup},
              0) != 0) {
    laptopBackup = true;
    return 0;
  }
  return -1;
}

bool IsVirtualDiscoveredClient(ClientSetup* message, unsigned long index) {
  return IsVirtualDiscoveredClient(GetClientComposition(message, index));
}

// A null composition, an absent level and a stored 0 all come out as false, because ValueOr falls
// back to 0. That is why the overload above can hand on its lookup untested.
bool IsVirtualDiscoveredClient(ClientsComposition* composition) {
  return ValueOr(composition,
                 {ClientsComposition::clientInfo, ClientInfo::clientProps,
                  App::ClientProps::virtualDiscoveredClient},
                 0) != 0;
}

int GetSharedInstallLocation(ClientsComposition* composition, OXInstallManager::SILType& type,
                             std::string& mountName) {
  SILInstall* location =
      Reach<SILInstall>(composition, {ClientsComposition::sharedInstallLocation});
  if (location == nullptr || !oxmsg::IsSet(*location, SILInstall::silType)) return -1;
  // The type is written before the mount name is read, so a -1 caused by an absent mount name
  // still leaves type changed. An empty stored mount name succeeds.
  type =
      static_cast<OXInstallManager::SILType>(Low32(oxmsg::GetInt(*location, SILInstall::silType)));
  return ReadText(location, {SILInstall::mountName}, TextKind::AsStored, mountName);
}

int GetPMAssociated(ClientSetup* message, unsigned long index, std::vector<std::string>& names) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetPMAssociated(composition, names);
}

int GetPMAssociated(ClientsComposition* composition, std::vector<std::string>& names) {
  std::vector<ClientEntity>* machines = ReachList<ClientEntity>(
      composition, {ClientsComposition::clientInfo, ClientInfo::associatedPhysicalMachines});
  // This fails even when the caller passed in names, unlike the test at the end, which looks at
  // the whole vector.
  if (machines == nullptr || machines->empty()) return -1;
  for (ClientEntity& machine : *machines) {
    std::string name = TextOr(&machine, {ClientEntity::clientName}, std::string());
    // Names are appended and nameless machines skipped: "a", "" and "b" add two entries.
    if (!name.empty()) names.push_back(std::move(name));
  }
  // Names the caller already held count too.
  return names.empty() ? -1 : 0;
}

// One of the two sites is enough for success, so 0 does not mean that both outputs were written;
// the absent one keeps the caller's value. Presence alone counts, so an empty stored site still
// overwrites its output.
int GetVelmorSurveyURLs(Components* components, std::string& site, std::string& uploadSite) {
  MetricsReportingInfo* metrics =
      Reach<MetricsReportingInfo>(components, {Components::metricsReportingInfo});
  if (metrics == nullptr) return -1;
  bool hasSite = oxmsg::IsSet(*metrics, MetricsReportingInfo::surveySite);
  bool hasUploadSite = oxmsg::IsSet(*metrics, MetricsReportingInfo::surveyUploadSite);
  if (!hasSite && !hasUploadSite) return -1;
  if (hasSite) site = oxmsg::GetText(*metrics, MetricsReportingInfo::surveySite);
  if (hasUploadSite) uploadSite = oxmsg::GetText(*metrics, MetricsReportingInfo::surveyUploadSite);
  return 0;
}

int GetFailoverVL(ClientSetup* message, unsigned long index, std::string& focus,
                  std::string& associatedClient, bool& active) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetFailoverVL(composition, focus, associatedClient, active);
}

// Only an absent failoverVL fails. The results of both text reads are dropped, so a missing client
// or focus leaves the caller's string in place, while active is overwritten on success, with false
// when the field is absent.
int GetFailoverVL(ClientsComposition* composition, std::string& focus,
                  std::string& associatedClient, bool& active) {
  FailoverVL* failover = Reach<FailoverVL>(composition, {ClientsComposition::failoverVL});
  if (failover == nullptr) return -1;
  ReadText(failover, {FailoverVL::AssociatedClient}, TextKind::AsStored, associatedClient);
  ReadText(failover, {FailoverVL::Focus}, TextKind::AsStored, focus);
  active = ValueOr(failover, {FailoverVL::IsActive}, 0) != 0;
  return 0;
}

}  // namespace XmlUtils
