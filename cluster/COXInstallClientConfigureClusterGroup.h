// The cluster group configurator: makes a clustered service of this node a
// client of its own (a virtual client beside the node's physical client),
// configured when the Velmor pushes operation 24 and removed on 25.
//
// One object serves one request: build it on the request, run
// ConfigureClusterGroup or DeConfigureClusterGroup, then take the answer with
// GetResponseMessage. The answer exists in every outcome; on failure its error
// records carry the code of the step that failed (kCluster* in
// message/CatalogueCodes.h). Whoever takes the answer owns it and frees it
// with FreeMessageObject; an answer nobody took is freed with the object.
// The request is never freed here.
//
// Everything runs on the caller's thread; ValidateXML moves the process focus
// to the request's instance. Registry layout, directories and the cluster
// utility programs: docs/cluster.md.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/log/OXSimLog.h"
#include "platform/sys/OxExport.h"
#include "registration/client/OXInstallClient.h"

// The bit of ClientSetup.requestFlags that asks for the cluster plug-in step
// alone.
constexpr long long REQUEST_FLAG_CLUSTER_SERVICE_ONLY = 0x10000;

class OX_API COXInstallClientConfigureClusterGroup : public OXInstallClient {
 public:
  // request must not be null; it is not owned.
  explicit COXInstallClientConfigureClusterGroup(OXInstallManager::ClientSetup* request);
  ~COXInstallClientConfigureClusterGroup();

  COXInstallClientConfigureClusterGroup(const COXInstallClientConfigureClusterGroup&) = delete;
  COXInstallClientConfigureClusterGroup& operator=(const COXInstallClientConfigureClusterGroup&) =
      delete;

  // ---- The two flows; false when a step failed (the answer tells which).
  bool ConfigureClusterGroup(bool noResponse);
  bool DeConfigureClusterGroup();

  // ---- Initialisation of a request.
  bool Initialize();
  // 0, or -10 when the request cannot be served.
  int ValidateXML();
  bool GetPackageListFromXML();

  // ---- Package predicates.
  bool IsPackageSelected(int packageId);
  bool IsMASelected();
  bool IsCDRSelected();
  bool IsAnyExchangePackageSelected();

  // The answer; the caller copies the pointer and owns the message from then on.
  OXInstallManager::ClientSetup*& GetResponseMessage();
  std::string GetServiceName() { return serviceName; }

  // ---- Package table and registry keys.
  void MapPackageIdWithInstallKeyNameAndOXPIName();
  bool GetInstallKey(int packageId, std::string& installKey);
  bool GetOXPIKeyName(int packageId, std::string& moduleName);
  std::string GetClientRegKey();
  std::string GetClientUnderInstallerRegKey();
  std::string GetClientInstallRegKey();

  // ---- Registry writers, removal and directories.
  bool SetRegistryForClusterGroupClient();
  bool SetCommonRegistryForClusterGroupClient();
  bool SetInstallRegistryForClusterGroupClient();
  bool SetPackageRegistryForClusterGroupClient();
  bool SetPackageSpecificRegistryForClusterGroupClient();
  bool SetPackageIDRegistryForClusterGroupClient();
  bool DeleteClusterGroupClientFromRegistry();
  bool CreateDirectoriesForClusterGroupClient();
  bool SetNPlatTypeRegistry();

  // ---- Answers to the Velmor.
  bool CreateResponseMessageForTheServer();
  void SetErrorResponse(int code);

  // ---- The cluster.
  bool CheckAndInitializeVeritasClusterServiceGroups();
  bool GetClusterGroupNameFromHostName();
  bool GetPhysicalNodeInformation();
  bool GetPhysicalClientAndHostName();
  bool CreateOXClusterPluginService();
  bool UninstallClusPlugInService();
  bool CreateDeleteUnixVeritasClusterPlugInResource(bool create);

  // ---- Nothing to do on this platform: each returns its constant.
  bool InstallClusPluginService(std::string& a, std::string& b, std::string& c, std::string& d,
                                std::string& e, std::string& f, int g, std::string& h);
  bool IsServiceExist(std::string& name, bool& exists, bool& running, std::string& state,
                      bool flag);
  bool ServiceQueryStatus(const std::string& name, unsigned long& status);
  bool InstallService(const std::string& name, const std::string& displayName,
                      unsigned long startType, const std::string& path,
                      const std::string& dependencies, bool flag, const std::string& account);
  bool AddDescriptionToService(std::string& a, std::string& b, std::string& c);
  bool MakeClusterServiceResources(std::string& a, std::string& b, std::string& c, std::string& d);
  bool AddDiskResourceDependency(std::string& resource);
  bool GetAllDiskResources();
  bool AddIPResourcesDependency(std::string& resource);
  bool GetAllIPResources();
  bool StartThisService(std::string& name);
  bool GetProductGUIDsForThePackages();
  bool GetNameOfNetworkNameResource(std::string& name);
  bool GetServiceNameFromClusterResourceName(std::string& resource, std::string& service);
  bool GetSvcDisplayName(std::string& name);
  bool GetServiceNameForVeritasCluster(std::string& name);
  bool GetDescForClusPluginSvc(std::string& description);
  bool RemoveService(const std::string& name);
  bool StopService(const std::string& name);
  bool StartTheService(const std::string& name);
  bool UpdateOXClusterPluginProperty(std::string& a, std::string& b, std::string& c,
                                     unsigned short d);
  // Marks the uninstall entries of productGUIDs as (not) changeable.
  void EnableChangeButtonForPackage(bool enable);

 protected:
  // Why the cluster group client's name cannot name its registry keys (empty
  // when it can): a removal must never reach a wider key or the physical
  // client's own.
  std::string ClusterClientNameProblem();
  // The request's first composition, or null.
  OXInstallManager::ClientsComposition* RequestComposition();

  OXInstallManager::ClientSetup* request;
  OXInstallManager::ClientSetup* response;
  OXSimLog log;
  std::string vlHostName;
  std::string vlClientName;
  std::string clusterClientName;
  std::string clusterClientHostName;
  std::string physicalClientName;
  std::string physicalClientHostName;
  std::string serviceGroupName;
  std::string clientVersion;
  std::string clientRelease;
  std::string clientBuild;
  std::string homeDirectory;
  std::string serviceGroupIP;
  std::string serviceName;
  std::vector<int> packageIds;
  bool isActiveNode = false;
  bool isConfigure = false;
  bool removeEntireClient = false;
  bool isVeritasCluster = false;
  bool forceSync = false;
  bool clusterServiceOnly = false;
  std::vector<std::pair<int, std::pair<std::string, std::string>>> packageTable;
  std::vector<std::pair<int, std::string>> productGUIDs;
  std::vector<std::pair<std::string, std::string>> serviceGroups;

 private:
  // The answer was handed out through GetResponseMessage.
  bool responseTaken = false;
};

// Runs only the cluster plug-in step for one cluster group client of the
// focus instance. nameBuffer (*length bytes) receives the plug-in service's
// name. 0: done, *length = the name's length; -1: the step failed or gave no
// name; -2: the buffer is too small. *length is 0 unless the result is 0.
extern "C" OX_API int ConfigureClusterService(const char* focus, const char* clientName,
                                              const char* hostName, char* nameBuffer, int* length);
