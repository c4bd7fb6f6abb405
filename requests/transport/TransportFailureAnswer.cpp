// The answer a caller gets when the exchange with the Velmor failed: its
// SimError says why, in the request's locale.
#include <string>

#include "message/messages/FieldAccess.h"
#include "platform/log/EvCatalogue.h"
#include "requests/transport/ClientSetupTransport.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;
using OXInstallManager::SimLicenseResponse;

namespace oxtransport {

namespace {
std::string CatalogueTextOf(unsigned long code, int locale) {
  char buffer[1024] = {0};
  EvGetLocText(code, buffer, sizeof buffer, locale);
  return buffer;
}

void WriteFailureRecord(SIMError& error, long long code, const std::string& text) {
  oxmsg::SetInt(error, SIMError::ErrorCode, code);
  oxmsg::SetInt(error, SIMError::errorLevel, kSynthesisedErrorLevel);
  oxmsg::SetText(error, SIMError::ErrorString, text);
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
  WriteFailureRecord(oxmsg::Object<SIMError>(**answer, ClientSetup::SimError, true), code, text);
}

void SetQueryFailureAnswer(SimLicenseResponse** answer, int locale) {
  if (answer == nullptr) return;
  if (*answer == nullptr) *answer = new SimLicenseResponse();
  (*answer)->setXmlWriteFlag(true);
  WriteFailureRecord(oxmsg::Object<SIMError>(**answer, SimLicenseResponse::simError, true),
                     kExchangeFailed,
                     CatalogueTextOf(static_cast<unsigned long>(kExchangeFailed), locale));
}

}  // namespace oxtransport
