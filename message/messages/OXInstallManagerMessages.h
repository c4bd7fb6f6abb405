// Message classes of the namespace OXInstallManager (number 8): one field table a class.
// Columns: field name, kind, presence index, slot index, field key, sub-object class.
#pragma once

#include "message/messages/MessageClassIds.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace OXInstallManager {

// The two index columns drift apart because a Text field takes four slots where the other kinds
// take one. In SIMError, ErrorString has presence 2 and slot 2, so errorLevel follows with
// presence 3 but slot 6. The rows also skip positions: here restoreOnlyAgents has presence 34 and
// slot 52, straight after upgradeMode at 12 and 12. A row's numbers therefore can't be worked out
// by counting the rows above it. In SimLicenseResponse the rows with presence 1001, 1003 and 1005
// hold slots 1, 3 and 5, the slot plus 1000, and stand after rows with higher slots.
#define OX_FIELDS_OXInstallManager_InstallFlags(FIELD) \
  FIELD(upgradeMode, Int64, 12, 12, 0x0ad9df, kNoClass) \
  FIELD(restoreOnlyAgents, Int64, 34, 52, 0x100e08, kNoClass) \
  FIELD(firewallInstall, Object, 38, 56, 0xbaa07b, ::OXInstallManager::ClassIds::FirewallInstall) \
  FIELD(userAuthenticationRequested, Int64, 62, 92, 0xf04409, kNoClass) \
  FIELD(rolesManagerProperties, Text, 71, 101, 0x1814e2, kNoClass)
// The table goes in as a macro name, and the class macro supplies the FIELD that each row expands
// through. A row refers to its sub-object by class id, so InstallFlags can point to
// FirewallInstall, whose table comes further down. Equal field names carry equal keys whatever
// their kind: osType is Text in PackageInformation and Int64 in SimLicenseResponse, both with
// 0xe67f3e. Case counts, as requestType and RequestType have different keys. A key doesn't settle
// the sub-object class either: VelmorInfo is a VLClientInfo in ClientSetup but a ClientEntity in
// SimLicenseRequest.
OX_MESSAGE_CLASS(InstallFlags, OX_FIELDS_OXInstallManager_InstallFlags)

#define OX_FIELDS_OXInstallManager_SIMError(FIELD) \
  FIELD(ErrorCode, Int64, 1, 1, 0x0ecff5, kNoClass) \
  FIELD(ErrorString, Text, 2, 2, 0x352019, kNoClass) \
  FIELD(errorLevel, Int64, 3, 6, 0x73de5c, kNoClass)
OX_MESSAGE_CLASS(SIMError, OX_FIELDS_OXInstallManager_SIMError)

#define OX_FIELDS_OXInstallManager_ClientSetup(FIELD) \
  FIELD(RemoteClient, Int64, 1, 1, 0x685fd1, kNoClass) \
  FIELD(requestType, Int64, 2, 2, 0x8d1669, kNoClass) \
  FIELD(User, Object, 3, 3, 0x285feb, ::OxEntities::ClassIds::UserEntity) \
  FIELD(LocaleID, Int64, 4, 4, 0x264d15, kNoClass) \
  FIELD(JobID, Int64, 7, 7, 0x46b978, kNoClass) \
  FIELD(operationType, Int64, 8, 8, 0x298901, kNoClass) \
  FIELD(Focus, Text, 9, 9, 0x0e64b8, kNoClass) \
  FIELD(VelmorHostName, Text, 10, 13, 0xbf7cb6, kNoClass) \
  FIELD(VelmorInfo, Object, 11, 17, 0x91ba91, ::OXInstallManager::ClassIds::VLClientInfo) \
  FIELD(ClientAuthentication, Object, 12, 18, 0x1ed743, ::OXInstallManager::ClassIds::ClientAuthentication) \
  FIELD(clientComposition, ObjectList, 14, 20, 0xee00df, ::OXInstallManager::ClassIds::ClientsComposition) \
  FIELD(installFlags, Object, 16, 22, 0xed21ac, ::OXInstallManager::ClassIds::InstallFlags) \
  FIELD(requestFlags, Int64, 17, 23, 0x4a4d38, kNoClass) \
  FIELD(SimError, Object, 18, 24, 0x71f791, ::OXInstallManager::ClassIds::SIMError) \
  FIELD(forceSyncUp, Int64, 19, 25, 0x1267cb, kNoClass) \
  FIELD(organizationProperties, Object, 21, 27, 0xefb2c6, ::OXInstallManager::ClassIds::OrganizationProperties) \
  FIELD(XMLRequestID, Int64, 22, 28, 0x76e5b3, kNoClass) \
  FIELD(subscriptionID, Int64, 23, 29, 0x248ef8, kNoClass)
OX_MESSAGE_CLASS(ClientSetup, OX_FIELDS_OXInstallManager_ClientSetup)

#define OX_FIELDS_OXInstallManager_CDRDriver(FIELD) \
  FIELD(logFileLocation, Text, 1, 1, 0xf8eeb5, kNoClass)
OX_MESSAGE_CLASS(CDRDriver, OX_FIELDS_OXInstallManager_CDRDriver)

#define OX_FIELDS_OXInstallManager_ClientRoles(FIELD) \
  FIELD(laptopBackupRole, Int64, 1, 1, 0x32ddbe, kNoClass) \
  FIELD(networkProxyRole, Int64, 2, 2, 0xf67e62, kNoClass) \
  FIELD(customRolesProp, Text, 3, 3, 0x83e34f, kNoClass)
OX_MESSAGE_CLASS(ClientRoles, OX_FIELDS_OXInstallManager_ClientRoles)

#define OX_FIELDS_OXInstallManager_CommonInfo(FIELD) \
  FIELD(storagePolicy, Object, 2, 2, 0x2ddd7f, ::OxEntities::ClassIds::StoragePolicyEntity) \
  FIELD(subclientPlan, Object, 16, 16, 0xf3b998, ::OxEntities::ClassIds::PlanEntity)
OX_MESSAGE_CLASS(CommonInfo, OX_FIELDS_OXInstallManager_CommonInfo)

#define OX_FIELDS_OXInstallManager_ClientAuthentication(FIELD) \
  FIELD(userAccountToLogin, Object, 7, 10, 0x6e2f6c, ::UserAccounts::ClassIds::UserPassword)
OX_MESSAGE_CLASS(ClientAuthentication, OX_FIELDS_OXInstallManager_ClientAuthentication)

#define OX_FIELDS_OXInstallManager_SimLicenseRequest(FIELD) \
  FIELD(RemoteClient, Int64, 1, 1, 0x685fd1, kNoClass) \
  FIELD(LocaleID, Int64, 2, 2, 0x264d15, kNoClass) \
  FIELD(Focus, Text, 3, 3, 0x0e64b8, kNoClass) \
  FIELD(ClientInfo, Object, 4, 7, 0x82cb39, ::OxEntities::ClassIds::ClientEntity) \
  FIELD(VelmorInfo, Object, 5, 8, 0x91ba91, ::OxEntities::ClassIds::ClientEntity) \
  FIELD(RequestType, Int64, 6, 9, 0xf6be49, kNoClass) \
  FIELD(clientName, Text, 7, 10, 0xb304f6, kNoClass) \
  FIELD(UpdateClientName, Int64, 11, 17, 0xf3b6bf, kNoClass) \
  FIELD(UpdateHostName, Int64, 12, 18, 0x37605c, kNoClass)
OX_MESSAGE_CLASS(SimLicenseRequest, OX_FIELDS_OXInstallManager_SimLicenseRequest)

#define OX_FIELDS_OXInstallManager_SIMServerInfo(FIELD) \
  FIELD(serverName, Text, 1, 1, 0x27c46e, kNoClass) \
  FIELD(version, Int64, 2, 5, 0xf51cd8, kNoClass)
OX_MESSAGE_CLASS(SIMServerInfo, OX_FIELDS_OXInstallManager_SIMServerInfo)

#define OX_FIELDS_OXInstallManager_MetricsReportingInfo(FIELD) \
  FIELD(surveySite, Text, 1, 1, 0x975c69, kNoClass) \
  FIELD(surveyUploadSite, Text, 2, 5, 0x7a13e2, kNoClass) \
  FIELD(metricsReportingEnabled, Int64, 6, 15, 0xfc2191, kNoClass)
OX_MESSAGE_CLASS(MetricsReportingInfo, OX_FIELDS_OXInstallManager_MetricsReportingInfo)

#define OX_FIELDS_OXInstallManager_FirewallInstall(FIELD) \
  FIELD(firewallConfigBlock, Text, 11, 26, 0x03154b, kNoClass)
OX_MESSAGE_CLASS(FirewallInstall, OX_FIELDS_OXInstallManager_FirewallInstall)

#define OX_FIELDS_OXInstallManager_PatchInformation(FIELD) \
  FIELD(spVersion, Text, 1, 1, 0x6f33bb, kNoClass) \
  FIELD(packagePatches, ObjectList, 2, 5, 0x3463d0, ::OXInstallManager::ClassIds::PackagePatchInfo) \
  FIELD(transactionID, Int64, 3, 6, 0xb79c79, kNoClass) \
  FIELD(versionField7, Text, 4, 7, 0x8889d6, kNoClass) \
  FIELD(versionField8, Int64, 5, 11, 0xaa277e, kNoClass) \
  FIELD(versionField9, Int64, 6, 12, 0x8e0927, kNoClass) \
  FIELD(revisionID, Int64, 7, 13, 0x263636, kNoClass)
OX_MESSAGE_CLASS(PatchInformation, OX_FIELDS_OXInstallManager_PatchInformation)

#define OX_FIELDS_OXInstallManager_PackagePatchInfo(FIELD) \
  FIELD(pkgId, Int64, 1, 1, 0x5c7807, kNoClass) \
  FIELD(additionalPatches, TextList, 2, 2, 0xefb0cf, kNoClass) \
  FIELD(spVersion, Text, 4, 4, 0x6f33bb, kNoClass) \
  FIELD(transactionID, Int64, 5, 8, 0xb79c79, kNoClass)
OX_MESSAGE_CLASS(PackagePatchInfo, OX_FIELDS_OXInstallManager_PackagePatchInfo)

#define OX_FIELDS_OXInstallManager_FileSystem(FIELD) \
  FIELD(laptopBackup, Int64, 2, 2, 0xb20874, kNoClass) \
  FIELD(subclientPolicy, Object, 3, 3, 0x467b02, ::OxEntities::ClassIds::SubclientPolicyEntity)
OX_MESSAGE_CLASS(FileSystem, OX_FIELDS_OXInstallManager_FileSystem)

#define OX_FIELDS_OXInstallManager_MediaAgent(FIELD) \
  FIELD(indexCacheDirectory, Object, 1, 1, 0xaafe7d, ::App::ClassIds::FilePath)
OX_MESSAGE_CLASS(MediaAgent, OX_FIELDS_OXInstallManager_MediaAgent)

#define OX_FIELDS_OXInstallManager_ClientsComposition(FIELD) \
  FIELD(clientOperationType, Int64, 2, 2, 0x985716, kNoClass) \
  FIELD(overwriteClientInfo, Int64, 6, 6, 0xab3189, kNoClass) \
  FIELD(clientInfo, Object, 11, 11, 0xb0ef19, ::App::ClassIds::ClientInfo) \
  FIELD(components, Object, 12, 12, 0x548316, ::OXInstallManager::ClassIds::Components) \
  FIELD(filesToSendToVL, TextList, 13, 13, 0x779945, kNoClass) \
  FIELD(clientError, Object, 16, 16, 0x3694fd, ::OXInstallManager::ClassIds::SIMError) \
  FIELD(patchInformation, Object, 21, 30, 0x0a7fc4, ::OXInstallManager::ClassIds::PatchInformation) \
  FIELD(clientRoles, Object, 22, 31, 0xec51b2, ::OXInstallManager::ClassIds::ClientRoles) \
  FIELD(sharedInstallLocation, Object, 23, 32, 0xdf734b, ::OXInstallManager::ClassIds::SILInstall) \
  FIELD(userActivationInfo, Object, 24, 33, 0x5e978f, ::OXInstallManager::ClassIds::UserActivationInfo) \
  FIELD(applianceClient, Int64, 26, 35, 0xda8fd8, kNoClass) \
  FIELD(failoverVL, Object, 27, 36, 0xc5e8e2, ::OXInstallManager::ClassIds::FailoverVL)
OX_MESSAGE_CLASS(ClientsComposition, OX_FIELDS_OXInstallManager_ClientsComposition)

#define OX_FIELDS_OXInstallManager_PackageInformation(FIELD) \
  FIELD(packageIdentifier, Int64, 1, 1, 0xa582d8, kNoClass) \
  FIELD(removePackage, Int64, 3, 6, 0x26f722, kNoClass) \
  FIELD(installedState, Int64, 4, 7, 0xa63937, kNoClass) \
  FIELD(osType, Text, 7, 10, 0xe67f3e, kNoClass) \
  FIELD(consumeLicense, Int64, 8, 14, 0x59eca5, kNoClass) \
  FIELD(packageInstalled, Int64, 9, 15, 0x7a8624, kNoClass)
OX_MESSAGE_CLASS(PackageInformation, OX_FIELDS_OXInstallManager_PackageInformation)

#define OX_FIELDS_OXInstallManager_VLClientInfo(FIELD) \
  FIELD(VelmorHostInfo, Object, 4, 4, 0x1e36f9, ::OxEntities::ClassIds::ClientEntity) \
  FIELD(connectionURL, Text, 7, 7, 0x68f5b1, kNoClass) \
  FIELD(networkGateway, Text, 8, 11, 0x2e5436, kNoClass)
OX_MESSAGE_CLASS(VLClientInfo, OX_FIELDS_OXInstallManager_VLClientInfo)

#define OX_FIELDS_OXInstallManager_SimLicenseResponse(FIELD) \
  FIELD(VLVersion, Text, 6, 6, 0x184e48, kNoClass) \
  FIELD(simError, Object, 7, 10, 0x979371, ::OXInstallManager::ClassIds::SIMError) \
  FIELD(VLInstallLocation, Text, 8, 11, 0xa51fe0, kNoClass) \
  FIELD(VLClientName, Text, 9, 15, 0x291d86, kNoClass) \
  FIELD(VLMangledName, Text, 10, 19, 0xa245b9, kNoClass) \
  FIELD(osType, Int64, 1001, 1, 0xe67f3e, kNoClass) \
  FIELD(statusFlag, Int64, 1003, 3, 0xc1fa7e, kNoClass) \
  FIELD(installTime, Int64, 1005, 5, 0xc3a708, kNoClass)
OX_MESSAGE_CLASS(SimLicenseResponse, OX_FIELDS_OXInstallManager_SimLicenseResponse)

#define OX_FIELDS_OXInstallManager_Components(FIELD) \
  FIELD(uninstallEntireClient, Int64, 1, 1, 0x3344d0, kNoClass) \
  FIELD(packageInfo, ObjectList, 2, 2, 0xb12f4b, ::OXInstallManager::ClassIds::PackageInformation) \
  FIELD(commonInfo, Object, 3, 3, 0x951539, ::OXInstallManager::ClassIds::CommonInfo) \
  FIELD(fileSystem, Object, 7, 7, 0xaa46cb, ::OXInstallManager::ClassIds::FileSystem) \
  FIELD(mediaAgent, Object, 8, 8, 0xf33181, ::OXInstallManager::ClassIds::MediaAgent) \
  FIELD(exchangeServer, Object, 12, 12, 0x984346, ::OXInstallManager::ClassIds::SIMServerInfo) \
  FIELD(cdrDriver, Object, 20, 20, 0x745bb9, ::OXInstallManager::ClassIds::CDRDriver) \
  FIELD(metricsReportingInfo, Object, 43, 43, 0xfc96b9, ::OXInstallManager::ClassIds::MetricsReportingInfo)
OX_MESSAGE_CLASS(Components, OX_FIELDS_OXInstallManager_Components)

#define OX_FIELDS_OXInstallManager_SILInstall(FIELD) \
  FIELD(silType, Int64, 3, 6, 0xb36530, kNoClass) \
  FIELD(mountName, Text, 4, 7, 0x92b191, kNoClass)
OX_MESSAGE_CLASS(SILInstall, OX_FIELDS_OXInstallManager_SILInstall)

#define OX_FIELDS_OXInstallManager_UserActivationInfo(FIELD) \
  FIELD(activationDetails, Text, 2, 2, 0x1dc44c, kNoClass) \
  FIELD(reassociateLaptop, Object, 3, 6, 0x710805, ::OxEntities::ClassIds::ClientEntity)
OX_MESSAGE_CLASS(UserActivationInfo, OX_FIELDS_OXInstallManager_UserActivationInfo)

#define OX_FIELDS_OXInstallManager_OrganizationProperties(FIELD) \
  FIELD(authCode, Text, 1, 1, 0x56ebb5, kNoClass)
OX_MESSAGE_CLASS(OrganizationProperties, OX_FIELDS_OXInstallManager_OrganizationProperties)

#define OX_FIELDS_OXInstallManager_FailoverVL(FIELD) \
  FIELD(Focus, Text, 1, 1, 0x0e64b8, kNoClass) \
  FIELD(AssociatedClient, Text, 2, 5, 0x9f9c91, kNoClass) \
  FIELD(IsActive, Int64, 3, 9, 0x36d4f0, kNoClass)
OX_MESSAGE_CLASS(FailoverVL, OX_FIELDS_OXInstallManager_FailoverVL)

}  // namespace OXInstallManager
// clang-format on
