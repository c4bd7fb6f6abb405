/*
 * Fills the error record of a reply. Both SetReplyError overloads look the code's text up through
 * CatalogueTextIn, and all the setters end in WriteError, which takes the reply as well as the
 * error object inside it. RequestLocale reads a locale from a request in the form those overloads
 * accept.
 */
#include "message/ReplyError.h"

#include "message/OxCast.h"
#include "message/messages/FieldAccess.h"
#include "platform/log/EvCatalogue.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;
using OXInstallManager::SimLicenseResponse;

namespace oxreply {

std::string CatalogueTextIn(unsigned long code, int locale) {
  // Zeroed so that the result is an empty string when the lookup writes nothing.
  char buffer[1024] = {0};
  EvGetLocText(code, buffer, sizeof buffer, locale);
  return buffer;
}

namespace {

void WriteError(CNMessageBase& reply, SIMError& error, long long code, long long level,
                const std::string& text) {
  // The flag goes on the reply itself, not on the nested error object.
  reply.setXmlWriteFlag(true);
  oxmsg::SetInt(error, SIMError::ErrorCode, code);
  oxmsg::SetInt(error, SIMError::errorLevel, level);
  oxmsg::SetText(error, SIMError::ErrorString, text);
}

}  // namespace

void SetReplyErrorText(ClientSetup& reply, long long code, long long level,
                       const std::string& text) {
  WriteError(reply, oxmsg::Object<SIMError>(reply, ClientSetup::SimError, true), code, level, text);
}

void SetReplyError(SimLicenseResponse& reply, long long code, long long level, int locale) {
  WriteError(reply, oxmsg::Object<SIMError>(reply, SimLicenseResponse::simError, true), code, level,
             CatalogueTextIn(static_cast<unsigned long>(code), locale));
}

void SetReplyError(ClientSetup& reply, long long code, long long level, int locale) {
  SetReplyErrorText(reply, code, level, CatalogueTextIn(static_cast<unsigned long>(code), locale));
}

int RequestLocale(const ClientSetup* request) {
  if (request == nullptr || !oxmsg::IsSet(*request, ClientSetup::LocaleID)) return 0;
  // Keeps the low 32 bits: 1033 stays 1033, while 4294967297 becomes 1.
  return oxcast::Low32(oxmsg::GetInt(*request, ClientSetup::LocaleID));
}

}  // namespace oxreply
