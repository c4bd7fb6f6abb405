// The request entry: checks the request, moves the process to its instance,
// picks the Velmor's address, uploads the listed files and takes the network
// or the in-process route.
#include <cstdint>
#include <string>
#include <vector>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/OxCast.h"
#include "message/ReplyError.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "message/xmlutils/FieldPath.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/log/EvDebug.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/session/OXInstallConnectionInfo.h"
#include "platform/session/OXInstallNetwork.h"
#include "registration/state/RegistrationState.h"
#include "requests/transport/ClientSetupTransport.h"
#include "utilities/SystemUtils.h"

using OxEntities::ClientEntity;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;
using OXInstallManager::VLClientInfo;

namespace {

// Takes a request from the caller to the Velmor and brings back an answer. SendRequest does the
// work in a fixed order: focus, XML and operation checks, Velmor address, file upload, choice of
// route, then the exchange or the in-process entry. Unusable requests and failed uploads show in
// the result, while a failed exchange is written into the answer and still returns 0. Callers
// therefore have to look at both the result and the answer.
const char kLabel[] = "ProcessClientSetupRequest";
const unsigned long kDebugLogCode = 0x537B4DE9;

using XmlUtils::path::FirstOf;
using XmlUtils::path::ReachList;
using XmlUtils::path::ReadInt;
using XmlUtils::path::ReadText;
using XmlUtils::path::TextKind;

// The request's instance becomes the process focus, and the logs follow it.
void ApplyFocus(ClientSetup& request, OXSimLog& log, EvDebug& debug) {
  std::string focus;
  if (ReadText(&request, {ClientSetup::Focus}, TextKind::TestedFirst, focus) != 0) return;
  // A missing or unknown instance leaves the process focus and the logs as they are.
  if (!IsFocusExist(focus.c_str())) return;
  log.LogMessageV(kLabel, 2, "Focus given by installer is %s", focus.c_str());
  // The focus has to change before the two logs are set up again, or they would not follow the new
  // instance. It is process-wide and is not put back when the request is done.
  OXPI_Focus::setFocus(focus.c_str());
  log.InitializeLogger();
  debug.initialize(kDebugLogCode, 0, false, "");
}

// The Velmor's names from VelmorInfo, else its host from VelmorHostName;
// else the session finds the Velmor itself.
void ApplyVelmorAddress(ClientSetup& request, OXInstallConnectionInfo& info, OXSimLog& log) {
  std::string clientName;
  std::string hostName;
  // The pair is taken over only if both names can be read. With just one of them info is not
  // touched here and VelmorHostName is tried instead.
  if (ReadText(&request,
               {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo, ClientEntity::clientName},
               TextKind::AsStored, clientName) == 0 &&
      ReadText(&request,
               {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo, ClientEntity::hostName},
               TextKind::AsStored, hostName) == 0) {
    log.LogMessage(kLabel, 2, "VL client and host name is given");
    info.hostName = hostName;
    info.clientName = clientName;
    return;
  }
  // Only the host name is set on this path. If this field is missing too, info keeps the values it
  // was built with.
  if (ReadText(&request, {ClientSetup::VelmorHostName}, TextKind::AsStored, hostName) == 0) {
    info.hostName = hostName;
    log.LogMessageV(kLabel, 2, "VL name given by installer is %s", info.hostName.c_str());
  }
}

// Whether the request carries the integer field, and its low 32 bits.
bool ReadLow32(ClientSetup& request, const FieldRef& field, int& value) {
  return ReadInt(&request, {field}, oxcast::Low32, value) == 0;
}

// Packages 702 for "Windows" of the first composition, on operations 6 and 7,
// would (un)register the stub recaller; the outcome never changes the result.
void RunStubRecallerStep(ClientSetup& request, OXSimLog& log) {
  int operation = 0;
  if (!ReadLow32(request, ClientSetup::operationType, operation)) return;
  // Null when a step on the path is missing, for example a request without components; there is
  // nothing to do then.
  std::vector<PackageInformation>* packages = ReachList<PackageInformation>(
      &request, {FirstOf<ClientsComposition>(ClientSetup::clientComposition),
                 ClientsComposition::components, Components::packageInfo});
  if (packages == nullptr) return;
  for (PackageInformation& package : *packages) {
    std::string osType;
    // The default 0 keeps a package without an identifier from matching 702, and osType is read
    // only for packages that do match.
    bool stubPackage =
        XmlUtils::path::ValueOr(&package, {PackageInformation::packageIdentifier}, 0) == 702 &&
        ReadText(&package, {PackageInformation::osType}, TextKind::AsStored, osType) == 0 &&
        osType == "Windows";
    if (stubPackage && (operation == OXInstallManager::SIM_OP_INSTALL ||
                        operation == OXInstallManager::SIM_OP_UNINSTALL)) {
      // Every match ends in this log entry, because the function returns -1 for each operation.
      // The loop goes on with the next package.
      if (StubRecallerRegisterOrUnRegister(operation) != 0)
        log.LogMessage(kLabel, -1, "Failed to executed stubrecaller process");
    }
  }
}

bool HasLongTimeoutFlag(ClientSetup& request) {
  return (XmlUtils::GetRequestFlags(&request) & OXInstallManager::REQUEST_FLAG_LONG_TIMEOUT) != 0;
}

// The exchange with the Velmor. A failure leaves an answer that carries it.
void ExchangeWithVelmor(ClientSetup& request, OXInstallNetwork& session, ClientSetup** answer,
                        OXSimLog& log) {
  // The longer wait has to be set before the exchange starts; without the flag the session keeps
  // its own timeout.
  if (HasLongTimeoutFlag(request)) session.SetTimeoutVal(oxtransport::kLongTimeoutSeconds);
  if (session.SendAndReceiveXMLObject(&request, *answer, oxtransport::kInstallRequestKey) == 0) {
    log.LogMessage(kLabel, 2, "Successfully sent/received data");
    return;
  }
  log.LogMessage(kLabel, -1, "Failed to send/receive data over network");
  // The session's last error picks the code: unreachable and timed out keep their own, anything
  // else becomes kExchangeFailed. If the session left an answer object, it is reused and its error
  // record overwritten.
  oxtransport::SetTransportFailureAnswer(answer, session.GetLastOXSessionError(),
                                         oxreply::RequestLocale(&request));
}

// The request goes over the network when it says so (RemoteClient), else
// when this process is not on the Velmor for a request of its source.
bool NetworkRoute(ClientSetup& request, bool hasRequestType, int requestType, OXSimLog& log) {
  bool remoteClient = false;
  if (XmlUtils::GetRemoteClient(&request, remoteClient) == 0 && remoteClient) {
    log.LogMessage(kLabel, 0, "OXSession override flag found");
    return true;
  }
  bool localSource = hasRequestType && requestType == OXInstallManager::REQUEST_SOURCE_LOCAL;
  return IsRemoteClient(localSource);
}

// Serves the request in this process on the Velmor, else exchanges it with
// the Velmor. 0, or kMalformedRequest for a network request of no source.
int TakeRoute(ClientSetup& request, OXInstallNetwork& session, ClientSetup** answer,
              OXSimLog& log) {
  int requestType = 0;
  const bool hasRequestType = ReadLow32(request, ClientSetup::requestType, requestType);
  if (!NetworkRoute(request, hasRequestType, requestType, log)) {
    oxmsg::SetInt(request, ClientSetup::RemoteClient, 0);
    log.LogMessage(kLabel, 2, "We are running on VL, bypass OXSession");
    InvokeProcessClientSetupRequestOnServer(&request, answer);
    return 0;
  }
  oxmsg::SetInt(request, ClientSetup::RemoteClient, 1);
  if (!hasRequestType) {
    log.LogMessage(kLabel, -1, "Information about RequestFromInstaller is missing from XML input");
    return oxtransport::kMalformedRequest;
  }
  ExchangeWithVelmor(request, session, answer, log);
  RunStubRecallerStep(request, log);
  return 0;
}

int SendRequest(ClientSetup* request, ClientSetup** answer) {
  OXSimLog log(oxlog::kLogModule);
  OXInstallConnectionInfo info;
  OXInstallNetwork session(&info, 0);
  EvDebug debug;
  if (answer == nullptr) {
    // Nowhere to put an answer: the caller could never learn the outcome.
    log.LogMessage(kLabel, -1, "No place for the answer was given");
    return oxtransport::kMalformedRequest;
  }
  *answer = nullptr;
  session.SetLogFileName("OxInstallClient");
  if (request == nullptr) {
    log.LogMessage(kLabel, -1, "Failed to process request due to invalid XML format");
    return oxtransport::kMalformedRequest;
  }

  ApplyFocus(*request, log, debug);

  if (log.LogXML("", request, 0, OXSimLog::kCheckXml) != 0) {
    log.LogMessage(kLabel, -1, "Failed to process request due to invalid XML format");
    return oxtransport::kMalformedRequest;
  }
  int operation = 0;
  if (!ReadLow32(*request, ClientSetup::operationType, operation)) {
    log.LogMessage(kLabel, -1, "Operation type is missing from the given XML blob");
    return oxtransport::kMalformedRequest;
  }

  ApplyVelmorAddress(*request, info, log);
  session.SetCalledByInstaller(true);

  OXInstallManager::SIMError uploadError;
  if (!PerformPreInstallActivity(request, &session, uploadError)) return oxtransport::kUploadFailed;

  const int routed = TakeRoute(*request, session, answer, log);
  if (routed != 0) return routed;
  if (*answer != nullptr) log.LogXML(kLabel, *answer, 0, OXSimLog::kWriteXml);
  return 0;
}

}  // namespace

// The guard adds -1 to the results of SendRequest, which are 0, kMalformedRequest and
// kUploadFailed.
extern "C" int ProcessClientSetupRequest(ClientSetup* request, ClientSetup** answer) {
  // Whatever fails unexpectedly on the way is logged and reported as a failed
  // call; the caller owns whatever answer was already handed over.
  return oxguard::Guarded(kLabel, -1, [&] { return SendRequest(request, answer); });
}
