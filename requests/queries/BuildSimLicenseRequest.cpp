// The query builder: who asks (the focus instance or the named client) and
// which Velmor is asked.
#include <string>

#include "message/EntryGuard.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/state/RegistrationState.h"
#include "requests/queries/SimQueryChannel.h"

using OxEntities::ClientEntity;
using OXInstallManager::SimLicenseRequest;

namespace {

bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

// Fills the query in three steps: the Velmor's names and the focus, the client asked about, then
// the type and flags. A null *request gets a new message that the caller must free; a message
// already there is kept and its fields are set again.
void Build(int queryType, SimLicenseRequest** request, const char* velmorName,
           const char* clientName, const char* hostName, int hostNameMode) {
  if (request == nullptr) return;
  std::string velmorHost;
  std::string velmorClient;
  std::string physicalClient;
  if (*request == nullptr) *request = new SimLicenseRequest();
  SimLicenseRequest& query = **request;

  // An instance without a name is no focus: its Focus defaults below.
  const char* focusName = OXPI_Focus::getFocus();
  bool haveFocus = HasText(focusName);
  std::string focus = haveFocus ? focusName : "";
  if (haveFocus) {
    OXPI_PlatformBase platform;
    OXPlatformInfo registry;
    if (const char* text = platform.getVelmorHostName()) velmorHost = text;
    if (const char* text = platform.getVelmorClientName()) velmorClient = text;
    if (const char* text = registry.getPhysicalMachine()) physicalClient = text;
  }
  // The registry wins over the argument: with a host name registered, velmorName is ignored. Only
  // a missing focus or an empty registered host name lets it through.
  if (velmorHost.empty() && velmorName != nullptr) {
    // Asking a Velmor this machine does not belong to: it has no client
    // name there.
    velmorHost = velmorName;
    velmorClient = velmorName;
    physicalClient = "DUMMY";
    focus.clear();
    // From here on the flag only picks the text for Focus: true writes the cleared text, where
    // false would write Instance001.
    haveFocus = true;
  }
  oxmsg::SetText(query, SimLicenseRequest::Focus, haveFocus ? focus : "Instance001");

  auto& velmorEntity = oxmsg::Object<ClientEntity>(query, SimLicenseRequest::VelmorInfo, true);
  oxmsg::SetText(velmorEntity, ClientEntity::hostName, velmorHost);
  oxmsg::SetText(velmorEntity, ClientEntity::clientName, velmorClient);

  auto& clientEntity = oxmsg::Object<ClientEntity>(query, SimLicenseRequest::ClientInfo, true);
  if (!HasText(clientName)) {
    // With no client named, the query is about this machine. The name is DUMMY when the Velmor
    // came from the argument, and empty when there is neither a focus nor a velmorName.
    oxmsg::SetText(clientEntity, ClientEntity::clientName, physicalClient);
  } else {
    oxmsg::SetText(query, SimLicenseRequest::Focus, "");
    oxmsg::SetText(clientEntity, ClientEntity::clientName, clientName);
  }
  // Independent of the client name: a host name alone replaces Focus too, but leaves the client
  // name set above in the entity beside it.
  if (HasText(hostName)) {
    oxmsg::SetText(query, SimLicenseRequest::Focus, "");
    oxmsg::SetText(clientEntity, ClientEntity::hostName, hostName);
  }

  oxmsg::SetInt(query, SimLicenseRequest::RequestType, queryType);
  oxmsg::SetInt(query, SimLicenseRequest::LocaleID, 0);
  // The transport picks its route by this flag: 0 goes to the server function of this host, other
  // values go over the network.
  oxmsg::SetInt(query, SimLicenseRequest::RemoteClient, IsRemoteClient(false) ? 1 : 0);
  // Any other mode leaves both update fields untouched.
  if (hostNameMode == kSimUpdateClientName) {
    oxmsg::SetInt(query, SimLicenseRequest::UpdateClientName, 1);
  } else if (hostNameMode == kSimUpdateHostName) {
    oxmsg::SetInt(query, SimLicenseRequest::UpdateHostName, 1);
  }
}

}  // namespace

void BuildSimLicenseRequestMessage(int queryType, SimLicenseRequest** request,
                                   const char* velmorName, const char* clientName,
                                   const char* hostName, int hostNameMode) {
  oxguard::GuardedVoid("BuildSimLicenseRequestMessage", [&] {
    Build(queryType, request, velmorName, clientName, hostName, hostNameMode);
  });
}
