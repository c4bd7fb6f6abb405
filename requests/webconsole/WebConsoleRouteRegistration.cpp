// Gives the tunnel probe of the installer files its answer to "does this
// request go to the web console?" when the library is loaded.
#include "installer_files/WebConsoleRouteHook.h"
#include "requests/webconsole/WebConsoleRoute.h"

namespace {

bool AskWebConsoleRoute(const std::string& xmlFile) {
  return ConnectUsingWebService(nullptr, nullptr, xmlFile);
}

[[maybe_unused]] const bool registered = [] {
  oxfwfiles::SetWebConsoleRouteQuery(AskWebConsoleRoute);
  return true;
}();

}  // namespace
