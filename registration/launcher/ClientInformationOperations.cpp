// The client-information operations the management server pushes: time
// zone, this machine's addresses and the saved pre-image request.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <new>
#include <string>
#include <vector>

#include "message/CatalogueCodes.h"
#include "message/MessageFiles.h"
#include "message/ReplyError.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/sys/CRyIPAddr.h"
#include "platform/sys/OxProcess.h"
#include "registration/client/OXInstallClient.h"
#include "registration/launcher/ClientReplyErrors.h"
#include "registration/launcher/InterfaceListOutput.h"
#include "registration/state/RegistrationState.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace {

const char kPreimageLabel[] = "getPreimageModeFile";
const char kInterfaceLister[] = "get_iflist";
// Longest local host name looked up.
const size_t kMaxHostNameLength = 1023;

void SetReplyCode0(ClientSetup& reply) {
  auto& error = oxmsg::Object<SIMError>(reply, ClientSetup::SimError, true);
  oxmsg::SetInt(error, SIMError::ErrorCode, 0);
}

// The interface lister's addresses; none when it cannot run.
std::vector<std::string> ListerAddresses(const std::string& home) {
  std::string output;
  std::string errors;
  const int status =
      OxProcess::system(std::vector<std::string>{home + "/" + kInterfaceLister}, &output, &errors);
  if (status == OxProcess::kStartFailed) return {};
  return oxiflist::AddressesFromOutput(output);
}

// The IPv4 addresses the local host name resolves to, in the resolver's
// order.
std::vector<std::string> HostNameAddresses() {
  std::vector<std::string> addresses;
  CRyString name;
  if (CRyIPAddr::GetLocalHost(name).IsError()) return addresses;
  std::string host = name.c_str();
  if (host.size() > kMaxHostNameLength) host.resize(kMaxHostNameLength);
  if (host.empty()) return addresses;

  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
      addresses.emplace_back(text);
    }
  }
  ::freeaddrinfo(found);
  return addresses;
}

}  // namespace

bool OXInstallClient::getClientTimeZoneInfo() {
  SetReplyCode0(*clientSetup);
  return true;
}

bool OXInstallClient::getRemoteIpList() {
  try {
    ClientsComposition composition;
    std::vector<std::string> addresses;
    OXPI_Base base;
    const char* home = base.getHomeDirectory();
    if (home != nullptr) addresses = ListerAddresses(home);
    if (addresses.empty()) addresses = HostNameAddresses();

    auto& info = oxmsg::Object<App::ClientInfo>(composition, ClientsComposition::clientInfo, true);
    auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, true);
    oxmsg::SetTextList(client, App::Client::IPList, addresses);
    oxmsg::List<ClientsComposition>(*clientSetup, ClientSetup::clientComposition, true)
        ->push_back(std::move(composition));
  } catch (const std::bad_alloc&) {
    oxreply::SetReplyError(*clientSetup, oxcodes::kOutOfMemory, oxinstallclient::kReplyErrorLevel,
                           oxreply::RequestLocale(clientSetup));
    return false;
  }
  SetReplyCode0(*clientSetup);
  return true;
}

bool OXInstallClient::getPreimageModeFile() {
  std::string path;
  getPreimageModeFileFullPath(path);
  std::string error;
  lastResult = PopulateClientSetupFromXmlFile(clientSetup, path, error);
  if (lastResult == 0) {
    simLog.LogMessageV(kPreimageLabel, 0, "successfully got data from [%s]", path.c_str());
    return true;
  }
  oxreply::SetReplyError(*clientSetup, lastResult, oxinstallclient::kReplyErrorLevel,
                         oxreply::RequestLocale(clientSetup));
  simLog.LogMessageV(kPreimageLabel, -1, "Failed to get date from [%s]: %s", path.c_str(),
                     error.c_str());
  return false;
}
