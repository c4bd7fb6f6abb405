// Tests only: lets a test read the web-route switch of ConnectUsingWebService
// again. Not exported by the library and not installed; tests reach it by
// linking the layer's object code. Not for production callers.
#pragma once

namespace oxwebconsole {
namespace testing {

// Forgets the once-per-process reading of the switch, so that the next
// ConnectUsingWebService reads the registry again.
void ForgetWebRouteSwitch();

}  // namespace testing
}  // namespace oxwebconsole
