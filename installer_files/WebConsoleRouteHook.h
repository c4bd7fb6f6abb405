// The tunnel probe's question to the request layer: does this request go to
// the management server's web console (so that no tunnel is needed)?
//
// The request layer answers it, and sets the hook when the library is loaded
// (requests/webconsole/WebConsoleRouteRegistration.cpp). While no hook is
// set, the web console is never the route and the probe opens a tunnel.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

namespace oxfwfiles {

// True when requests built from the request file xmlFile go to the web
// console.
using WebConsoleRouteQuery = bool (*)(const std::string& xmlFile);

// Sets (null: removes) the hook. Thread-safe.
OX_API void SetWebConsoleRouteQuery(WebConsoleRouteQuery query);
OX_API WebConsoleRouteQuery GetWebConsoleRouteQuery();

}  // namespace oxfwfiles
