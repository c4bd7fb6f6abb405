// The web-console route: a client that is not yet registered may send its
// registration request to the management server's web console over HTTP(S)
// instead of the session protocol (docs/web-console.md).
#pragma once

#include <string>

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/sys/OxExport.h"

extern "C" {

// True when requests are to go to the web-console URL of the request (or,
// with no request, of the request file xmlFile); the URL is then stored in
// *url when url is not null. Never for a registered client, nor once
// "Session"/"dDisableWebConsoleURLConnect" was non-zero at the first call in
// the process (the value is read once per process).
OX_API bool ConnectUsingWebService(std::string* url, OXInstallManager::ClientSetup* request,
                                   std::string xmlFile);

// Posts the request (RemoteClient set to 1, the push flag and, for a client
// that is not registered, the built-in certificate flag added) to
// "<connection URL up to /webconsole/>/webconsole/api/RegisterClient".
// response receives the server's answer text. 0 posted; -10 the request
// cannot be rendered as XML; -1000 the HTTP client failed; else the
// serialiser's code.
OX_API int InvokeRESTApi(const std::string& connectionUrl, OXInstallManager::ClientSetup* request,
                         std::string& response);

}  // extern "C"

namespace oxwebconsole {

// The page the registration is posted to, below the web console's root.
constexpr char kRegisterPath[] = "/webconsole/api/RegisterClient";

// The posting URL of a connection URL.
std::string RegisterClientUrl(const std::string& connectionUrl);

}  // namespace oxwebconsole
