// The query transport: the lighter twin of the request entry. No uploads, no
// long time-out, the route taken from RemoteClient alone, and every failed
// exchange answered with 0x040000BB.
#include <cstdint>
#include <string>

#include "message/SystemUtils.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "platform/log/OXSimLog.h"
#include "platform/net/OXInstallConnectionInfo.h"
#include "platform/net/OXInstallNetwork.h"
#include "platform/registry/OXPI_Focus.h"
#include "requests/queries/SimQueryChannel.h"
#include "requests/transport/ClientSetupTransport.h"

using OxEntities::ClientEntity;
using OXInstallManager::SimLicenseRequest;
using OXInstallManager::SimLicenseResponse;

namespace {

const char kLabel[] = "ProcessSimLicenseRequest";

int Low32(long long value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Both names of the entity, or nothing: the session then finds the Velmor
// in the registry.
void ApplyVelmorAddress(SimLicenseRequest& request, OXInstallConnectionInfo& info,
                        OXSimLog& log) {
  if (!oxmsg::IsSet(request, SimLicenseRequest::VelmorInfo)) return;
  auto& velmor = oxmsg::Object<ClientEntity>(request, SimLicenseRequest::VelmorInfo, false);
  if (!oxmsg::IsSet(velmor, ClientEntity::clientName) ||
      !oxmsg::IsSet(velmor, ClientEntity::hostName))
    return;
  log.LogMessage(kLabel, 2, "VL client and host name is given");
  info.hostName = oxmsg::GetText(velmor, ClientEntity::hostName);
  info.clientName = oxmsg::GetText(velmor, ClientEntity::clientName);
}

bool NamesAClient(SimLicenseRequest& request) {
  if (!oxmsg::IsSet(request, SimLicenseRequest::ClientInfo)) return false;
  auto& client = oxmsg::Object<ClientEntity>(request, SimLicenseRequest::ClientInfo, false);
  return !oxmsg::GetText(client, ClientEntity::clientName).empty();
}

}  // namespace

int InvokeProcessSimLicenseRequestOnServer(SimLicenseRequest*, SimLicenseResponse**) { return -1; }

int ProcessSimLicenseRequest(SimLicenseRequest* request, SimLicenseResponse** answer) {
  OXSimLog log("OxInstallClient");
  OXInstallConnectionInfo info;
  OXInstallNetwork session(&info, 0);
  session.SetLogFileName("OxInstallClient");
  if (answer == nullptr) {
    // Nowhere to put an answer: the caller could never learn the outcome.
    log.LogMessage(kLabel, -1, "No place for the answer was given");
    return oxtransport::kMalformedRequest;
  }
  if (request == nullptr) {
    log.LogMessage(kLabel, -1, "Failed to process request due to invalid XML format");
    return oxtransport::kMalformedRequest;
  }

  std::string focus = oxmsg::IsSet(*request, SimLicenseRequest::Focus)
                          ? oxmsg::GetText(*request, SimLicenseRequest::Focus)
                          : std::string();
  if (!focus.empty() && IsFocusExist(focus.c_str())) {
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
  if (!NamesAClient(*request)) {
    log.LogMessage(kLabel, -1, "ClientInfo is missing from the given XML blob");
    return oxtransport::kMalformedRequest;
  }

  ApplyVelmorAddress(*request, info, log);

  if (oxmsg::GetInt(*request, SimLicenseRequest::RemoteClient) == 0) {
    log.LogMessage(kLabel, 2, "We are running on VL, bypass OxNetwork");
    return InvokeProcessSimLicenseRequestOnServer(request, answer);
  }

  if (session.SendAndReceiveXMLObject(request, *answer, SimLicenseRequest::kClassKey) == 0) {
    log.LogMessage(kLabel, 2, "Successfully sent/received data");
    return 0;
  }
  log.LogMessage(kLabel, -1, "Failed to send/receive data over network");
  int locale = Low32(oxmsg::GetInt(*request, SimLicenseRequest::LocaleID));
  oxtransport::SetQueryFailureAnswer(answer, locale);
  return 0;
}
