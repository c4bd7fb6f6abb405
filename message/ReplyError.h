// The one way a handler writes the error record of its reply.
//
// Every reply to the Velmor carries its failure in the reply's SimError: the
// event-catalogue code, the error level and the code's text in the locale the
// request asked for.
#pragma once

#include <string>

#include "message/messages/OXInstallManagerMessages.h"

namespace oxreply {

// Sets the reply's SimError: ErrorCode = code, errorLevel = level and
// ErrorString = the catalogue text of code in locale (empty when the
// catalogue has none).
void SetReplyError(OXInstallManager::ClientSetup& reply, long long code, long long level,
                   int locale);

// The same with a text of the caller's.
void SetReplyErrorText(OXInstallManager::ClientSetup& reply, long long code, long long level,
                       const std::string& text);

// The same for the answer to a query: its simError.
void SetReplyError(OXInstallManager::SimLicenseResponse& reply, long long code, long long level,
                   int locale);

// The locale the request asks its texts in: its LocaleID, 0 when the request
// is null or has none.
int RequestLocale(const OXInstallManager::ClientSetup* request);

// The catalogue text of code in locale, as SetReplyError writes it.
std::string CatalogueTextIn(unsigned long code, int locale);

}  // namespace oxreply
