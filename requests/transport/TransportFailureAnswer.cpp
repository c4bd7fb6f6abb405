// The answer a caller gets when the exchange with the Velmor failed: its
// SimError says why, in the request's locale.
#include <string>

#include "message/ReplyError.h"
#include "requests/transport/ClientSetupTransport.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SimLicenseResponse;

namespace oxtransport {

void SetTransportFailureAnswer(ClientSetup** answer, long long sessionError, int locale) {
  if (answer == nullptr) return;
  long long code = kExchangeFailed;
  std::string text = oxreply::CatalogueTextIn(static_cast<unsigned long>(kExchangeFailed), locale);
  if (sessionError == kSessionUnreachable) {
    code = kSessionUnreachable;
  } else if (sessionError == kSessionTimedOut) {
    code = kSessionTimedOut;
    text = oxreply::CatalogueTextIn(kTimedOutTextCode, locale);
  }
  if (*answer == nullptr) *answer = new ClientSetup();
  oxreply::SetReplyErrorText(**answer, code, kSynthesisedErrorLevel, text);
}

void SetQueryFailureAnswer(SimLicenseResponse** answer, int locale) {
  if (answer == nullptr) return;
  if (*answer == nullptr) *answer = new SimLicenseResponse();
  oxreply::SetReplyError(**answer, kExchangeFailed, kSynthesisedErrorLevel, locale);
}

}  // namespace oxtransport
