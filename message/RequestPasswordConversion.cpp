/*
 * Walks one request from its composition list through clientInfo and client to clientPassword and
 * replaces each text in the message itself. Each level is tested with IsSet before Object opens
 * it, because Object makes a missing sub-object and would leave empty ones in the request.
 */
#include "message/RequestPasswordConversion.h"

#include "message/CredentialHelpers.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"

int ReEncryptInputRequestNetPwdV8ToV3(OXInstallManager::ClientSetup*& request, std::string& error) {
  using OXInstallManager::ClientsComposition;
  if (request == nullptr) return 0;
  std::vector<ClientsComposition>* compositions = oxmsg::List<ClientsComposition>(
      *request, OXInstallManager::ClientSetup::clientComposition, false);
  if (compositions == nullptr || compositions->empty()) return 0;
  for (ClientsComposition& composition : *compositions) {
    if (!oxmsg::IsSet(composition, ClientsComposition::clientInfo)) continue;
    auto& info = oxmsg::Object<App::ClientInfo>(composition, ClientsComposition::clientInfo, false);
    if (!oxmsg::IsSet(info, App::ClientInfo::client)) continue;
    auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, false);
    if (!oxmsg::IsSet(client, App::Client::clientPassword)) continue;

    const std::string password = oxmsg::GetText(client, App::Client::clientPassword);
    char errorText[1024] = {};
    char* converted = nullptr;
    // The converter hands its text over in an array that is deleted here on both paths; on success
    // SetText comes first because it reads that array.
    if (OXPasswordConvert_V8ToV3(password.c_str(), &converted, errorText) == -1) {
      delete[] converted;
      error = errorText;
      return kReEncryptFailed;
    }
    oxmsg::SetText(client, App::Client::clientPassword, converted);
    delete[] converted;
  }
  return 0;
}
