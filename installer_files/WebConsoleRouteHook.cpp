/*
 * Keeps the hook in one process-wide atomic pointer, so setting and reading it from different
 * threads needs no lock.
 */
#include "installer_files/WebConsoleRouteHook.h"

#include <atomic>

namespace oxfwfiles {

namespace {
std::atomic<WebConsoleRouteQuery> routeQuery{nullptr};
}  // namespace

void SetWebConsoleRouteQuery(WebConsoleRouteQuery query) { routeQuery.store(query); }

WebConsoleRouteQuery GetWebConsoleRouteQuery() { return routeQuery.load(); }

}  // namespace oxfwfiles
