// The installer's entry for the cluster plug-in step of one cluster group
// client.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cluster/COXInstallClientConfigureClusterGroup.h"
#include "message/EntryGuard.h"
#include "message/MessageFiles.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;

namespace {

// Lets a C caller run just the plug-in step for one cluster group client and get the resulting
// service name back. The exported function checks the pointers and runs the work under a guard;
// the inner one builds a small request, hands it to the configurator and copies the name out.
// length carries the buffer size in and the name's length out, and is 0 after a failure.
constexpr long long kConfigureClusterGroupOperation = 24;

int RunPluginStep(const char* focus, const char* clientName, const char* hostName, char* nameBuffer,
                  int* length) {
  // A negative size is no room at all.
  const size_t capacity = *length > 0 ? static_cast<size_t>(*length) : 0;
  // Cleared before any work, so the buffer reads as an empty string if a later step fails.
  if (nameBuffer != nullptr) std::memset(nameBuffer, 0, capacity);

  auto request = std::make_unique<ClientSetup>();
  request->setXmlWriteFlag(true);
  oxmsg::SetInt(*request, ClientSetup::operationType, kConfigureClusterGroupOperation);
  oxmsg::SetInt(*request, ClientSetup::requestFlags, REQUEST_FLAG_CLUSTER_SERVICE_ONLY);
  oxmsg::SetText(*request, ClientSetup::Focus, focus);

  auto composition = std::make_unique<ClientsComposition>();
  composition->setXmlWriteFlag(true);
  auto& info = oxmsg::Object<App::ClientInfo>(*composition, ClientsComposition::clientInfo, true);
  auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, true);
  auto& entity = oxmsg::Object<OxEntities::ClientEntity>(client, App::Client::clientEntity, true);
  oxmsg::SetText(entity, OxEntities::ClientEntity::clientName, clientName);
  oxmsg::SetText(entity, OxEntities::ClientEntity::hostName, hostName);
  oxmsg::List<ClientsComposition>(*request, ClientSetup::clientComposition, true)
      ->push_back(*composition);

  std::string name;
  bool configured = false;
  {
    // The configurator is given a plain pointer to request, so request is declared outside this
    // scope and outlives it. The name is saved in a string of the outer scope for the same reason.
    COXInstallClientConfigureClusterGroup configurator(request.get());
    configured = configurator.ConfigureClusterGroup(false);
    name = configurator.GetServiceName();
    // The answer is not needed: the configurator frees the answer nobody took.
  }

  // A step that succeeds without yielding a name counts as failed.
  if (!configured || name.empty()) {
    *length = 0;
    return -1;
  }
  // The step has already run here, so -2 says that the name could not be delivered, not that the
  // configuration failed.
  if (nameBuffer == nullptr || name.size() + 1 >= capacity) {
    *length = 0;
    return -2;
  }
  std::memcpy(nameBuffer, name.data(), name.size());
  nameBuffer[name.size()] = '\0';
  *length = static_cast<int>(name.size());
  return 0;
}

}  // namespace

extern "C" int ConfigureClusterService(const char* focus, const char* clientName,
                                       const char* hostName, char* nameBuffer, int* length) {
  if (length == nullptr) return -1;
  if (focus == nullptr || clientName == nullptr || hostName == nullptr) {
    *length = 0;
    return -1;
  }
  const int result = oxguard::Guarded("ConfigureClusterService", -1, [&] {
    return RunPluginStep(focus, clientName, hostName, nameBuffer, length);
  });
  // Also covers a result that comes from the guard itself, when RunPluginStep did not get to set
  // the length.
  if (result != 0) *length = 0;
  return result;
}
