// The answer a caller gets when the exchange with the Velmor failed: its
// SimError says why, in the request's locale.
#include <string>

#include "message/messages/FieldAccess.h"
#include "platform/log/EvCatalogue.h"
#include "requests/transport/ClientSetupTransport.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace oxtransport {

namespace {
std::string CatalogueTextOf(unsigned long code, int locale) {
  char buffer[1024] = {0};
  EvGetLocText(code, buffer, sizeof buffer, locale);
  return buffer;
}
}  // namespace

void SetTransportFailureAnswer(ClientSetup** answer, long long sessionError, int locale) {
  if (answer == nullptr) return;
  long long code = kExchangeFailed;
  std::string text = CatalogueTextOf(static_cast<unsigned long>(kExchangeFailed), locale);
  if (sessionError == kSessionUnreachable) {
    code = kSessionUnreachable;
  } else if (sessionError == kSessionTimedOut) {
    code = kSessionTimedOut;
    text = CatalogueTextOf(kTimedOutTextCode, locale);
  }
  if (*answer == nullptr) *answer = new ClientSetup();
  (*answer)->setXmlWriteFlag(true);
  SIMError& error = oxmsg::Object<SIMError>(**answer, ClientSetup::SimError, true);
  oxmsg::SetInt(error, SIMError::ErrorCode, code);
  oxmsg::SetInt(error, SIMError::errorLevel, kSynthesisedErrorLevel);
  oxmsg::SetText(error, SIMError::ErrorString, text);
}

}  // namespace oxtransport
