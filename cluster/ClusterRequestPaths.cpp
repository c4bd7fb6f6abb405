/*
 * Reads single text values out of a request by walking down its nested objects one level at a
 * time. Each public function chains SetChild calls and ends in SetText, and both pass a null
 * parent on as "nothing there". A gap at any level therefore runs through the rest of the chain
 * and comes out as an empty string, with no checks needed in between.
 */
#include "cluster/ClusterRequestPaths.h"

#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::Components;

namespace oxcluster {

namespace {

// The sub-object at field when it is set, else null.
template <class T>
T* SetChild(CNMessageBase* parent, const FieldRef& field) {
  // The null test must come first, since IsSet is given the dereferenced parent. It also lets the
  // result of one SetChild be passed straight to the next.
  if (parent == nullptr || !oxmsg::IsSet(*parent, field)) return nullptr;
  return &oxmsg::Object<T>(*parent, field, false);
}

// A caller cannot tell an unset field from one set to empty text, as both give "".
std::string SetText(CNMessageBase* parent, const FieldRef& field) {
  if (parent == nullptr || !oxmsg::IsSet(*parent, field)) return "";
  return oxmsg::GetText(*parent, field);
}

// The shared start of the job results and GUID paths; null when the composition, its clientInfo or
// the client is missing.
App::Client* RequestClient(ClientsComposition* composition) {
  auto* info = SetChild<App::ClientInfo>(composition, ClientsComposition::clientInfo);
  return SetChild<App::Client>(info, App::ClientInfo::client);
}

}  // namespace

std::string JobResultsPath(ClientsComposition* composition) {
  auto* path =
      SetChild<App::FilePath>(RequestClient(composition), App::Client::jobResultsDirectory);
  return SetText(path, App::FilePath::path);
}

std::string ClientGUID(ClientsComposition* composition) {
  auto* entity =
      SetChild<OxEntities::ClientEntity>(RequestClient(composition), App::Client::clientEntity);
  return SetText(entity, OxEntities::ClientEntity::GUID);
}

// With components set but mediaAgent unset, agent is null, so path is null too and the result is
// "".
std::string IndexCachePath(ClientsComposition* composition) {
  auto* components = SetChild<Components>(composition, ClientsComposition::components);
  auto* agent = SetChild<OXInstallManager::MediaAgent>(components, Components::mediaAgent);
  auto* path = SetChild<App::FilePath>(agent, OXInstallManager::MediaAgent::indexCacheDirectory);
  return SetText(path, App::FilePath::path);
}

// One level shorter than the index cache path: the location is text on the driver itself, with no
// FilePath between.
std::string CDRLogLocation(ClientsComposition* composition) {
  auto* components = SetChild<Components>(composition, ClientsComposition::components);
  auto* driver = SetChild<OXInstallManager::CDRDriver>(components, Components::cdrDriver);
  return SetText(driver, OXInstallManager::CDRDriver::logFileLocation);
}

}  // namespace oxcluster
