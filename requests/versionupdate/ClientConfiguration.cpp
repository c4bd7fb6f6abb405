// The client's configuration as XML, and the configuration of an agent that
// was discovered on a client.
#include <string>
#include <vector>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/MessagePtr.h"
#include "message/messages/MessageValueSets.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/client/OXInstallClient.h"
#include "requests/transport/ClientSetupTransport.h"
#include "requests/versionupdate/ConfigurationRequest.h"
#include "requests/versionupdate/VersionUpdate.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;
using oxmsg::MessagePtr;

namespace {

using oxlog::kLogModule;

// The two labels name the entry point in its log lines and are also handed to the guard around
// that entry.
const char kXmlLabel[] = "GetClientConfigXMLByRegistry";
const char kAgentLabel[] = "ConfigAutoDiscoveredAgent";

// installedState of a package the Velmor is to configure.
const long long kInstalledStateToConfigure = 3;

// Fills xml only at the last step: if the configuration cannot be retrieved, the function returns
// false with xml as the caller passed it. The request built here is serialised and then freed, and
// nothing is sent.
bool BuildConfigXml(std::string& xml) {
  OXSimLog log(kLogModule);
  log.LogMessage(kXmlLabel, 0, "Received a request to build client config XML");
  OXInstallClient client;
  // The message is fetched before it is filled. The retrieval below works through client, and its
  // result is read through this same pointer. MessagePtr frees the message on every return path.
  MessagePtr request(client.GetClientSetup());
  if (!client.RetrieveClientConfigWithSPInfo(true)) return false;

  oxconfigrequest::SetFocusOfProcess(*request);
  oxmsg::SetInt(*request, ClientSetup::operationType, OXInstallManager::SIM_OP_CLIENT_CONFIG);
  oxmsg::SetInt(*request, ClientSetup::RemoteClient, 1);
  oxmsg::SetInt(*request, ClientSetup::requestType, OXInstallManager::REQUEST_SOURCE_INSTALLER);

  // serialize reports success as 0, so any other value is logged and turned into false.
  int result = request->serialize(xml, false);
  if (result != 0) {
    log.LogMessageV(kXmlLabel, -1, "Failed to serialize XML with error [%d]", result);
    return false;
  }
  log.LogMessageV(kXmlLabel, 2, "Built the client config XML (%zu bytes)", xml.size());
  return true;
}

// The package, installed but not yet configured, that the Velmor is to
// configure on the client.
void AddPackageToConfigure(ClientsComposition& composition, int packageId) {
  PackageInformation package;
  package.setXmlWriteFlag(true);
  oxmsg::SetInt(package, PackageInformation::packageIdentifier, packageId);
  oxmsg::SetInt(package, PackageInformation::consumeLicense, 0);
  oxmsg::SetInt(package, PackageInformation::packageInstalled, 0);
  oxmsg::SetInt(package, PackageInformation::installedState, kInstalledStateToConfigure);
  auto& components = oxmsg::Object<Components>(composition, ClientsComposition::components, true);
  oxmsg::List<PackageInformation>(components, Components::packageInfo, true)
      ->push_back(std::move(package));
}

bool ConfigureAgent(const char* clientName, int packageId) {
  OXSimLog log(kLogModule);
  if (clientName == nullptr) {
    log.LogMessage(kAgentLabel, -1, "Invalid input client name");
    return false;
  }
  OXPlatformInfo registry;
  std::string hostName;
  if (registry.getClientHostName(clientName, hostName) == 0) {
    log.LogMessageV(kAgentLabel, -1,
                    "Client [%s] cannot be found in the registry. Auto config SQL agent will be "
                    "retried later",
                    clientName);
    return false;
  }

  OXInstallClient client;
  MessagePtr request(client.GetClientSetup());
  if (!client.RetrieveClientConfigFromLocalRegistry(clientName, true)) {
    log.LogMessageV(kAgentLabel, -1, "Failed to retrieve client configuration for [%s]",
                    clientName);
    return false;
  }
  std::vector<ClientsComposition>* compositions = nullptr;
  if (oxmsg::IsSet(*request, ClientSetup::clientComposition)) {
    compositions = oxmsg::List<ClientsComposition>(*request, ClientSetup::clientComposition, false);
  }
  if (compositions == nullptr || compositions->empty()) {
    log.LogMessage(kAgentLabel, -1, "Physical client is missing from client config XML");
    return false;
  }

  oxconfigrequest::SetFocusOfProcess(*request);
  oxmsg::SetInt(*request, ClientSetup::operationType, OXInstallManager::SIM_OP_CLIENT_CONFIG);
  oxmsg::SetInt(*request, ClientSetup::RemoteClient, 1);

  AddPackageToConfigure(compositions->front(), packageId);

  log.LogMessageV(kAgentLabel, 0,
                  "Sending auto discovered agent config request [package ID: %d] to VL", packageId);
  MessagePtr answer;
  const int result = ProcessClientSetupRequest(request.get(), oxmsg::Out(answer));
  if (oxconfigrequest::GoodAnswer(result, answer.get())) {
    log.LogMessageV(kAgentLabel, 0,
                    "Processed request to config auto discovered agent [package ID: %d]",
                    packageId);
    return true;
  }
  log.LogMessage(kAgentLabel, -1, "Failed to config cluster group client. Error code is missing");
  return false;
}

}  // namespace

extern "C" bool GetClientConfigXMLByRegistry(std::string& xml) {
  return oxguard::Guarded(kXmlLabel, false, [&] { return BuildConfigXml(xml); });
}

extern "C" bool ConfigAutoDiscoveredAgent(const char* clientName, int packageId) {
  return oxguard::Guarded(kAgentLabel, false,
                          [&] { return ConfigureAgent(clientName, packageId); });
}
