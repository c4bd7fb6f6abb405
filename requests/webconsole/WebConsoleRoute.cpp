#include "requests/webconsole/WebConsoleRoute.h"

#include <atomic>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <vector>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "message/messages/MessageValueSets.h"
#include "message/messages/TMMsgMessages.h"
#include "message/xmlutils/RequestReaders.h"
#include "platform/gateway/OxInternetGateway.h"
#include "platform/log/EvDebug.h"
#include "platform/log/OXSimLog.h"
#include "platform/log/OxSecretMask.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/state/RegistrationState.h"
#include "requests/webconsole/WebConsoleRouteTestHooks.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::VLClientInfo;

namespace {

// The web-route switch of ConnectUsingWebService: -1 until the first call
// reads the registry, then 1 (the route is switched off) or 0.
std::atomic<int> nDisableWebConsoleURLConnect{-1};

using oxlog::kLogModule;

const char kConnectLabel[] =
    "bool ConnectUsingWebService(std::string*, OXInstallManager::ClientSetup*, std::string)";
const char kInvokeLabel[] =
    "int InvokeRESTApi(const string&, OXInstallManager::ClientSetup*, std::string&)";

const char kWebConsoleDirectory[] = "/webconsole/";
const char kContentType[] = "Content-Type";
const char kXmlContent[] = "application/xml; charset=utf-8";

const int kInvalidXml = -10;
// Covers failures of initialising, connecting and posting alike, so the log tells which step
// failed. It is also the value given to the guard of InvokeRESTApi.
const int kHttpClientFailed = -1000;

// Reads the registry while the state is still -1 and afterwards answers from the atomic alone. A
// missing value counts as 0, which leaves the web route on.
bool WebRouteSwitchedOff() {
  int state = nDisableWebConsoleURLConnect.load();
  if (state < 0) {
    OXPlatformInfo registry;
    unsigned long value = 0;
    if (registry.getNumber("Session", "dDisableWebConsoleURLConnect", &value) == 0) value = 0;
    int read = value != 0 ? 1 : 0;
    // The first reader in the process decides; later readers keep its answer.
    nDisableWebConsoleURLConnect.compare_exchange_strong(state, read);
    // Loaded again because another thread may have stored its reading first. If that thread stored
    // 1 while this one read 0, the exchange fails and both answer 1.
    state = nDisableWebConsoleURLConnect.load();
  }
  return state > 0;
}

// Tells a URL that is present but empty from one that is absent. VelmorInfo is tested first
// because it is then fetched without being created.
bool ConnectionUrlPresent(ClientSetup& request) {
  if (!oxmsg::IsSet(request, ClientSetup::VelmorInfo)) return false;
  auto& velmor = oxmsg::Object<VLClientInfo>(request, ClientSetup::VelmorInfo, false);
  return oxmsg::IsSet(velmor, VLClientInfo::connectionURL);
}

bool DecideRoute(std::string* urlOut, ClientSetup* request, const std::string& xmlFile) {
  OXSimLog log(kLogModule);
  if (WebRouteSwitchedOff()) {
    log.LogMessage(kConnectLabel, 2, "Connecting via web console URL is disabled");
    return false;
  }
  if (IsClientRegistered(false)) {
    log.LogMessage(kConnectLabel, 2, "This is a registered client");
    return false;
  }

  oxmsg::MessagePtr loaded;
  if (request == nullptr) {
    if (xmlFile.empty()) {
      log.LogMessage(kConnectLabel, -1, "Use OxSession with no XML request provided");
      return false;
    }
    loaded.reset(new ClientSetup());
    std::string path = xmlFile;
    std::string error;
    if (PopulateClientSetupFromXmlFile(loaded.get(), path, error) != 0) {
      log.LogMessageV(kConnectLabel, -1, "Failed to get data from [%s]: %s", xmlFile.c_str(),
                      error.c_str());
      return false;
    }
    request = loaded.get();
  }

  std::string url;
  // An empty URL is "found" too: the caller is told it is empty.
  if (XmlUtils::GetConnectionUrl(request, url) != 0 && !ConnectionUrlPresent(*request)) {
    log.LogMessage(kConnectLabel, 2, "Connect to VL by OxSession");
    return false;
  }
  if (urlOut != nullptr) *urlOut = url;
  if (url.empty()) {
    log.LogMessage(kConnectLabel, 2, "Connect to VL by OxSession");
    return false;
  }
  log.LogMessageV(kConnectLabel, 2, "Use URL [%s] to send requests", url.c_str());
  return true;
}

// The response as it may be logged: secrets masked, nothing when it is not XML.
std::string LoggableResponse(const std::string& response) {
  if (response.empty()) return response;
  std::string masked;
  if (oxlog::MaskSecretsInXml(response, masked)) return masked;
  return "(" + std::to_string(response.size()) + " bytes that are not XML, not shown)";
}

// Runs in a fixed order: adjust the request, render it, check it, then connect, post and
// disconnect. Nothing is opened until the XML has been produced and checked.
int Post(const std::string& connectionUrl, ClientSetup* request, std::string& response) {
  OXSimLog log(kLogModule);
  const std::string postUrl = oxwebconsole::RegisterClientUrl(connectionUrl);

  // These settings are made on the caller's own message and remain there after the call. They must
  // come before the request is put into the wrapper, or the posted body would lack them.
  oxmsg::SetInt(*request, ClientSetup::RemoteClient, 1);
  if (!IsClientRegistered(false))
    XmlUtils::UpdateRequestFlags(request, OXInstallManager::REQUEST_FLAG_BUILTIN_CERT);
  XmlUtils::UpdateRequestFlags(request, OXInstallManager::REQUEST_FLAG_PUSH);

  TMMsg::ProcessClientSetupMsg wrapper;
  oxmsg::SetObject(wrapper, TMMsg::ProcessClientSetupMsg::client, *request);
  std::string body;
  int serialized = wrapper.serialize(body, false);
  if (serialized != 0) {
    log.LogMessageV(kInvokeLabel, -1, "Failed to serial XML. error %d", serialized);
    return serialized;
  }
  // Besides logging, this call checks the XML, and a nonzero return ends the request before any
  // connection is made.
  if (log.LogXML("", request, 0, OXSimLog::kCheckXml) != 0) {
    log.LogMessage(kInvokeLabel, -1, "Failed to process request due to invalid XML format");
    return kInvalidXml;
  }

  EvDebug debug;
  boost::shared_ptr<LIBCURL::OxInternetGateway> gateway(new LIBCURL::OxInternetGateway(debug));
  if (gateway->initialize(LIBCURL::OxInternetGateway::kProtocolHttp,
                          LIBCURL::OxInternetGateway::kJobRequest) != 0) {
    log.LogMessageV(kInvokeLabel, -1,
                    "Internet Gateway (Lib curl wrapper) initialization failed with error [%s]",
                    gateway->getErrorMsg().c_str());
    return kHttpClientFailed;
  }
  gateway->setSecured(false);
  gateway->setURL(postUrl);
  if (gateway->connect() != 0) {
    log.LogMessageV(kInvokeLabel, -1, "oxInternetGateway connect failed with error [%s]",
                    gateway->getErrorMsg().c_str());
    return kHttpClientFailed;
  }

  std::vector<OxCURL::commandInfo> headers;
  headers.emplace_back(kContentType, kXmlContent);
  log.LogMessageV(kInvokeLabel, 0, "Posting the registration request to [%s] (%zu bytes)",
                  postUrl.c_str(), body.size());
  // A failed post is remembered rather than returned at once, so that the disconnect below still
  // runs.
  int result = 0;
  if (gateway->doPostOperation(postUrl, body, response, headers) != 0) {
    log.LogMessageV(kInvokeLabel, -1, "oxInternetGateway post failed with error [%s]",
                    gateway->getErrorMsg().c_str());
    result = kHttpClientFailed;
  } else {
    log.LogMessageV(kInvokeLabel, 2, "Response [%s]", LoggableResponse(response).c_str());
  }
  // A failed disconnect is only logged. The result still tells whether the post went through.
  if (gateway->disConnet() != 0) {
    log.LogMessageV(kInvokeLabel, -1, "Error: Disconnect failed with error [%s] ",
                    gateway->getErrorMsg().c_str());
  }
  return result;
}

}  // namespace

namespace oxwebconsole {

std::string RegisterClientUrl(const std::string& connectionUrl) {
  // Cuts at the first "/webconsole/", so "X/webconsole/login" becomes
  // "X/webconsole/api/RegisterClient". Without that directory find gives npos, substr keeps the
  // whole text, and the path is appended to it.
  return connectionUrl.substr(0, connectionUrl.find(kWebConsoleDirectory)) + kRegisterPath;
}

namespace testing {
// Storing -1 restores the unread state that WebRouteSwitchedOff tests for.
void ForgetWebRouteSwitch() { nDisableWebConsoleURLConnect.store(-1); }
}  // namespace testing

}  // namespace oxwebconsole

extern "C" bool ConnectUsingWebService(std::string* url, ClientSetup* request,
                                       std::string xmlFile) {
  return oxguard::Guarded(kConnectLabel, false, [&] { return DecideRoute(url, request, xmlFile); });
}

extern "C" int InvokeRESTApi(const std::string& connectionUrl, ClientSetup* request,
                             std::string& response) {
  return oxguard::Guarded(kInvokeLabel, kHttpClientFailed, [&]() -> int {
    // The null test comes first because Post dereferences the request without checking it. A null
    // request gives the same code as one that fails the XML check.
    if (request == nullptr) {
      OXSimLog log(kLogModule);
      log.LogMessage(kInvokeLabel, -1, "Failed to process request due to invalid XML format");
      return kInvalidXml;
    }
    return Post(connectionUrl, request, response);
  });
}
