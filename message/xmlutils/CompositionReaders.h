// Readers of the clients inside an install request or answer: the elements of
// ClientSetup.clientComposition and what hangs under them.
//
// Most readers come as overloads on different starting points: the message
// and a composition index, a composition, and for some a client or a
// components object. An outer overload finds the object (a failed lookup
// gives -1 and writes nothing) and returns the inner one's result. The family
// rule of the request-level readers holds (RequestReaders.h): presence at
// every level, 0 with the output written or -1 with it untouched; pointers
// handed out are the message's own objects, valid while the message lives
// and its lists are not changed.
#pragma once

#include <string>
#include <vector>

#include "message/messages/InstallMessages.h"

namespace XmlUtils {

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;

// The message's element at index, or null (null message, no list, index not
// below the list's size).
OX_API ClientsComposition* GetClientComposition(ClientSetup* message, unsigned long index);

// Objects of the message.
OX_API Components* GetComponents(ClientsComposition* composition);
OX_API OxEntities::ClientEntity* GetClientEntity(ClientsComposition* composition);
// components -> packageInfo; the output points at the message's own list.
OX_API int GetPackageList(ClientSetup* message, unsigned long index,
                          std::vector<PackageInformation>*& packages);
OX_API int GetPackageList(ClientsComposition* composition,
                          std::vector<PackageInformation>*& packages);
OX_API int GetPatchInformation(ClientsComposition* composition,
                               OXInstallManager::PatchInformation*& patch);
OX_API int GetReassociateLaptop(ClientSetup* message, unsigned long index,
                                OxEntities::ClientEntity*& laptop);

// clientInfo -> client -> clientEntity -> clientId (id: low 32 bits widened),
// clientName and hostName (tested first).
OX_API int GetClientID(ClientSetup* message, unsigned long index, unsigned long& id);
OX_API int GetClientID(ClientsComposition* composition, unsigned long& id);
OX_API int GetClientName(ClientSetup* message, unsigned long index, std::string& name);
OX_API int GetClientName(ClientsComposition* composition, std::string& name);
OX_API int GetClientHostName(ClientSetup* message, unsigned long index, std::string& hostName);
OX_API int GetClientHostName(ClientsComposition* composition, std::string& hostName);
// ... -> clientEntity -> newName (tested first).
OX_API int GetSourceClientForClient(ClientSetup* message, unsigned long index,
                                    std::string& sourceClient);
// client -> clientEntity -> GUID (assigned first).
OX_API int GetClientGUID(ClientSetup* message, unsigned long index, std::string& guid);
OX_API int GetClientGUID(App::Client* client, std::string& guid);
// client -> clientPassword (as stored; the encrypted text).
OX_API int GetClientPassword(ClientSetup* message, unsigned long index, std::string& password);
OX_API int GetClientPassword(ClientsComposition* composition, std::string& password);
OX_API int GetClientPassword(App::Client* client, std::string& password);
// client -> versionInfo -> releaseEntity -> ReleaseString (tested first).
OX_API int GetClientReleaseString(ClientSetup* message, unsigned long index, std::string& release);
// client -> oxdPort. The composition overload sets the port to 0 first.
OX_API int GetClientOXDPort(ClientSetup* message, unsigned long index, int& port);
OX_API int GetClientOXDPort(ClientsComposition* composition, int& port);
OX_API int GetClientOperationType(ClientSetup* message, unsigned long index,
                                  OXInstallManager::SIMOperationType& type);
OX_API int GetClientOperationType(ClientsComposition* composition,
                                  OXInstallManager::SIMOperationType& type);
OX_API int GetApplianceClient(ClientsComposition* composition, bool& appliance);
// patchInformation -> spVersion (as stored).
OX_API int GetClientSPVersion(ClientSetup* message, unsigned long index, std::string& spVersion);
OX_API int GetClientSPVersion(ClientsComposition* composition, std::string& spVersion);
// clientInfo -> clientGroups (not empty) -> first -> clientGroupName (as stored).
OX_API int GetClientGroup(ClientSetup* message, unsigned long index, std::string& group);
OX_API int GetClientGroup(ClientsComposition* composition, std::string& group);
// components -> commonInfo -> storagePolicy -> storagePolicyName (as stored).
OX_API int GetStoragePolicy(ClientSetup* message, unsigned long index, std::string& policy);
OX_API int GetStoragePolicy(ClientsComposition* composition, std::string& policy);
OX_API int GetStoragePolicy(Components* components, std::string& policy);
// components -> fileSystem -> subclientPolicy -> subclientPolicyName (as stored).
OX_API int GetSubclientPolicy(ClientSetup* message, unsigned long index, std::string& policy);
OX_API int GetSubclientPolicy(ClientsComposition* composition, std::string& policy);
OX_API int GetSubclientPolicy(Components* components, std::string& policy);
OX_API int GetVelmorMetricsReportingFlag(Components* components, bool& enabled);
// userActivationInfo -> reassociateLaptop -> clientId, the id read without a
// presence test of its own (an absent id reads as 0).
OX_API int GetUserCentricClient(ClientSetup* message, unsigned long index, unsigned long& clientId);
// clientError -> ErrorCode (all 64 bits); text = ErrorString when set, else
// untouched. GetPushJobStatus is the same reader.
OX_API int GetClientStatus(ClientSetup* message, unsigned long index, unsigned long& code,
                           std::string& text);
OX_API int GetClientStatus(ClientsComposition* composition, unsigned long& code, std::string& text);
OX_API int GetPushJobStatus(ClientSetup* message, unsigned long index, unsigned long& code,
                            std::string& text);
OX_API int GetPushJobStatus(ClientsComposition* composition, unsigned long& code,
                            std::string& text);
// clientInfo -> client -> osInfo must be present; Type and SubType, each
// empty when absent.
OX_API int GetClientOS(ClientSetup* message, unsigned long index, std::string& type,
                       std::string& subType);
// components -> commonInfo -> subclientPlan must be present; planId (0 when
// absent) and planName (empty when absent).
OX_API int GetSubclientPlan(ClientsComposition* composition, int& planId, std::string& planName);
OX_API int GetSubclientPlan(Components* components, int& planId, std::string& planName);
// patchInformation must be present; each output its field, 0 or empty when absent.
OX_API int GetClientSPFullVersion(ClientSetup* message, unsigned long index, std::string& spVersion,
                                  int& transactionID, std::string& versionField7,
                                  int& versionField8, int& versionField9, int& revisionID);
OX_API int GetClientSPFullVersion(ClientsComposition* composition, std::string& spVersion,
                                  int& transactionID, std::string& versionField7,
                                  int& versionField8, int& versionField9, int& revisionID);

// Shortcuts on the message's first client.
OX_API int GetActivateClientDetails(ClientSetup* message, std::string& details);  // as stored
OX_API int GetCustomRolesProp(ClientSetup* message, std::string& roles);          // tested first
OX_API int GetVMInstanceID(ClientSetup* message, unsigned int& instanceId);
// Writes only true: -1 and the output untouched when the role is absent or 0.
OX_API int GetNetworkProxyRole(ClientSetup* message, bool& proxy);
// The number of packages of the first client.
OX_API int GetComponentCount(ClientSetup* message, int& count);

// clientRoles -> laptopBackupRole, else components -> fileSystem ->
// laptopBackup; writes only true.
OX_API int GetLaptopBackupRole(ClientSetup* message, unsigned long index, bool& laptopBackup);
OX_API int GetLaptopBackupRole(ClientsComposition* composition, bool& laptopBackup);
// clientInfo -> clientProps -> virtualDiscoveredClient is present and not 0.
OX_API bool IsVirtualDiscoveredClient(ClientSetup* message, unsigned long index);
OX_API bool IsVirtualDiscoveredClient(ClientsComposition* composition);
// restoreOnly = false first; true when every package has consumeLicense set
// and 0. -1 when the client has no package list.
OX_API int IsRestoreOnlyClient(ClientSetup* message, unsigned long index, bool& restoreOnly);
// True when a package id lies in 802..899, or is 24 and withId24 is true.
OX_API bool IsDBPackageSelected(ClientSetup* message, unsigned long index, bool withId24);
// Appends each package id of at least 1 to ids, in list order.
OX_API int GetPackageList(ClientSetup* message, unsigned long index, std::vector<int>& ids);
// sharedInstallLocation -> silType, then mountName (as stored); the type is
// written even when the mount name is absent (-1).
OX_API int GetSharedInstallLocation(ClientsComposition* composition,
                                    OXInstallManager::SILType& type, std::string& mountName);
// Appends the non-empty client names of clientInfo ->
// associatedPhysicalMachines; 0 when names is not empty afterwards.
OX_API int GetPMAssociated(ClientSetup* message, unsigned long index,
                           std::vector<std::string>& names);
OX_API int GetPMAssociated(ClientsComposition* composition, std::vector<std::string>& names);
// metricsReportingInfo -> surveySite / surveyUploadSite, each written when set.
OX_API int GetVelmorSurveyURLs(Components* components, std::string& site, std::string& uploadSite);
// failoverVL: Focus and AssociatedClient written when set; active = IsActive
// not 0, false when absent.
OX_API int GetFailoverVL(ClientSetup* message, unsigned long index, std::string& focus,
                         std::string& associatedClient, bool& active);
OX_API int GetFailoverVL(ClientsComposition* composition, std::string& focus,
                         std::string& associatedClient, bool& active);

}  // namespace XmlUtils

// The first package of the list whose packageIdentifier is set and whose low
// 32 bits equal id; the list's end when there is none. A null list has no
// position: the result is a value-initialised iterator.
OX_API std::vector<OXInstallManager::PackageInformation>::iterator GetIterToPackageInVector(
    std::vector<OXInstallManager::PackageInformation>* packages, int id);
// True when the list holds such a package (false for a null list).
OX_API bool FindPackageInVector(std::vector<OXInstallManager::PackageInformation>* packages,
                                int id);
