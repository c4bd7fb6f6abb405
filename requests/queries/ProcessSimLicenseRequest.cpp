// The query transport: the lighter twin of the request entry. No uploads, no
// long time-out, the route taken from RemoteClient alone, and every failed
// exchange answered with 0x040000BB.
#include <string>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/OxCast.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "message/xmlutils/FieldPath.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/session/OXInstallConnectionInfo.h"
#include "platform/session/OXInstallNetwork.h"
#include "requests/queries/SimQueryChannel.h"
#include "requests/transport/ClientSetupTransport.h"
#include "utilities/SystemUtils.h"

using OxEntities::ClientEntity;
using OXInstallManager::SimLicenseRequest;
using OXInstallManager::SimLicenseResponse;
using XmlUtils::path::ReadText;
using XmlUtils::path::TextKind;
using XmlUtils::path::ValueOr;

namespace {

const char kLabel[] = "ProcessSimLicenseRequest";

// Only an entity with both names sets the address; else the session finds
// the Velmor in the registry.
void ApplyVelmorAddress(SimLicenseRequest& request, OXInstallConnectionInfo& info, OXSimLog& log) {
  std::string clientName;
  std::string hostName;
  if (ReadText(&request, {SimLicenseRequest::VelmorInfo, ClientEntity::clientName},
               TextKind::AsStored, clientName) != 0 ||
      ReadText(&request, {SimLicenseRequest::VelmorInfo, ClientEntity::hostName},
               TextKind::AsStored, hostName) != 0)
    return;
  log.LogMessage(kLabel, 2, "VL client and host name is given");
  info.hostName = hostName;
  info.clientName = clientName;
}

int SendQuery(SimLicenseRequest* request, SimLicenseResponse** answer) {
  OXSimLog log(oxlog::kLogModule);
  OXInstallConnectionInfo info;
  OXInstallNetwork session(&info, 0);
  session.SetLogFileName(oxlog::kLogModule);
  if (answer == nullptr) {
    // Nowhere to put an answer: the caller could never learn the outcome.
    log.LogMessage(kLabel, -1, "No place for the answer was given");
    return oxtransport::kMalformedRequest;
  }
  if (request == nullptr) {
    log.LogMessage(kLabel, -1, "Failed to process request due to invalid XML format");
    return oxtransport::kMalformedRequest;
  }

  std::string focus;
  if (ReadText(request, {SimLicenseRequest::Focus}, TextKind::TestedFirst, focus) == 0 &&
      IsFocusExist(focus.c_str())) {
    log.LogMessageV(kLabel, 2, "Focus is %s", focus.c_str());
    OXPI_Focus::setFocus(focus.c_str());
    log.InitializeLogger();
  } else {
    session.SetCalledByInstaller(true);
  }

  if (log.LogXML(kLabel, request, 0, OXSimLog::kCheckXml | OXSimLog::kWriteXml) != 0) {
    log.LogMessage(kLabel, -1, "Failed to process request due to invalid XML format");
    return oxtransport::kMalformedRequest;
  }
  if (!oxmsg::IsSet(*request, SimLicenseRequest::RequestType)) {
    log.LogMessage(kLabel, -1, "Request type is missing from the given XML blob");
    return oxtransport::kMalformedRequest;
  }
  std::string clientName;
  if (ReadText(request, {SimLicenseRequest::ClientInfo, ClientEntity::clientName},
               TextKind::TestedFirst, clientName) != 0) {
    log.LogMessage(kLabel, -1, "ClientInfo is missing from the given XML blob");
    return oxtransport::kMalformedRequest;
  }

  ApplyVelmorAddress(*request, info, log);

  // An absent flag reads as 0: the query is for this host's own server.
  if (ValueOr(request, {SimLicenseRequest::RemoteClient}, 0) == 0) {
    log.LogMessage(kLabel, 2, "We are running on VL, bypass OxNetwork");
    return InvokeProcessSimLicenseRequestOnServer(request, answer);
  }

  if (session.SendAndReceiveXMLObject(request, *answer, SimLicenseRequest::kClassKey) == 0) {
    log.LogMessage(kLabel, 2, "Successfully sent/received data");
    return 0;
  }
  log.LogMessage(kLabel, -1, "Failed to send/receive data over network");
  int locale = oxcast::Low32(ValueOr(request, {SimLicenseRequest::LocaleID}, 0));
  oxtransport::SetQueryFailureAnswer(answer, locale);
  return 0;
}

}  // namespace

int InvokeProcessSimLicenseRequestOnServer(SimLicenseRequest*, SimLicenseResponse**) { return -1; }

int ProcessSimLicenseRequest(SimLicenseRequest* request, SimLicenseResponse** answer) {
  // The caller owns whatever answer was already handed over.
  return oxguard::Guarded(kLabel, -1, [&] { return SendQuery(request, answer); });
}
