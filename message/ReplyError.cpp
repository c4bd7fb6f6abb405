#include "message/ReplyError.h"

#include "message/OxCast.h"
#include "message/messages/FieldAccess.h"
#include "platform/log/EvCatalogue.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace oxreply {

std::string CatalogueTextIn(unsigned long code, int locale) {
  char buffer[1024] = {0};
  EvGetLocText(code, buffer, sizeof buffer, locale);
  return buffer;
}

void SetReplyErrorText(ClientSetup& reply, long long code, long long level,
                       const std::string& text) {
  reply.setXmlWriteFlag(true);
  SIMError& error = oxmsg::Object<SIMError>(reply, ClientSetup::SimError, true);
  oxmsg::SetInt(error, SIMError::ErrorCode, code);
  oxmsg::SetInt(error, SIMError::errorLevel, level);
  oxmsg::SetText(error, SIMError::ErrorString, text);
}

void SetReplyError(ClientSetup& reply, long long code, long long level, int locale) {
  SetReplyErrorText(reply, code, level,
                    CatalogueTextIn(static_cast<unsigned long>(code), locale));
}

int RequestLocale(const ClientSetup* request) {
  if (request == nullptr || !oxmsg::IsSet(*request, ClientSetup::LocaleID)) return 0;
  return oxcast::Low32(oxmsg::GetInt(*request, ClientSetup::LocaleID));
}

}  // namespace oxreply
