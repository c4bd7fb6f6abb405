// Request flags, the renamed client and the login account of a request.
#include "message/xmlutils/FieldPath.h"
#include "message/xmlutils/RequestReaders.h"

namespace XmlUtils {

using namespace path;
using OXInstallManager::ClientsComposition;
using UserAccounts::UserPassword;

// The flag decides first: without it a name in the message is ignored. With it, an absent or empty
// name still gives false and leaves the output untouched.
bool GetUpdatedClientNames(ClientSetup* message, std::string& name) {
  if ((GetRequestFlags(message) & OXInstallManager::REQUEST_FLAG_CLIENT_NAMES_UPDATED) == 0)
    return false;
  return ReadText(message,
                  {FirstOf<ClientsComposition>(ClientSetup::clientComposition),
                   ClientsComposition::clientInfo, App::ClientInfo::client,
                   App::Client::clientEntity, OxEntities::ClientEntity::clientName},
                  TextKind::TestedFirst, name) == 0;
}

int GetUserAccountToLogin(ClientSetup* message, std::string& account, std::string& password) {
  UserPassword* login =
      Reach<UserPassword>(message, {ClientSetup::ClientAuthentication,
                                    OXInstallManager::ClientAuthentication::userAccountToLogin});
  std::string user;
  // A null login, an absent user name and an empty one all stop here, before the outputs are
  // cleared, so -1 leaves both as they were. Past this point login is known to be non-null.
  if (ReadText(login, {UserPassword::userName}, TextKind::TestedFirst, user) != 0) return -1;

  account.clear();
  password.clear();
  std::string domain = TextOr(login, {UserPassword::domainName}, std::string());
  if (!domain.empty()) account = domain + "\\";
  account += user;
  if (oxmsg::IsSet(*login, UserPassword::password)) {
    // Handed on encrypted, exactly as received.
    const pstring* held = oxmsg::Password(*login, UserPassword::password);
    // An absent or empty password is no failure: the result is 0 with password empty.
    if (held != nullptr && !held->empty()) password = held->str();
  }
  return 0;
}

// Bits are only added, never cleared: a stored 5 updated with 2 becomes 7. Absent flags start out
// as the given bits, and anything stored above the low 32 bits is dropped.
int UpdateRequestFlags(ClientSetup* message, int bits) {
  if (message == nullptr) return -1;
  uint32_t value = static_cast<uint32_t>(bits);
  if (oxmsg::IsSet(*message, ClientSetup::requestFlags))
    value |= static_cast<uint32_t>(oxmsg::GetInt(*message, ClientSetup::requestFlags));
  oxmsg::SetInt(*message, ClientSetup::requestFlags, static_cast<int32_t>(value));
  return 0;
}

}  // namespace XmlUtils
