// The auto-registration driver and the callbacks of the two periodic tasks
// that the product's scheduler runs: the service-pack status task and the
// auto-registration task of a pre-imaged machine.
//
// Process state, zero at load and never reset while the library stays
// loaded: the driver's latched request type (set by its first call, then
// changed only by a re-registration) and the auto-registration task's count
// of driver calls. Neither is synchronised; the scheduler calls one task's
// callbacks on one thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sys/OxExport.h"
#include "platform/sys/OxPeriodicTaskStatus.h"

// The service-pack status task's user data: its failures so far.
class OX_API WendrelUpdateStaticStorage {
 public:
  uint32_t failureCount = 0;
};

extern "C" {

// Carries out one pending piece of work: type 1 registers from the pre-image
// request (on a client through the registration helper program, whose answer
// is then applied), type 5 sends a version update. The first call latches
// the type (1 or 5 as given; any other type: 1 when the pre-image file
// exists, else 5) and later calls act on the latched type; reregister
// overwrites the latch and sends without "-AsyncRequest". 0 success, -1
// failure (logged).
OX_API int SendAsyncRequestToVL(long long type, bool reregister);

// Service-pack status task. OnStart stores a new WendrelUpdateStaticStorage
// in the user data (0); OnStop frees it, clears the pointer and sets
// g_bQuitServicePackUpdateCheck (1); OnTimer sends the status when the
// registry asks for it: 1 (task done) once it went well, else 0 with the
// next tick in an hour, or in a day after the third failure.
OX_API int CheckForServicePackUpdate_OnStart(OxPeriodicTaskStatus* status);
OX_API int CheckForServicePackUpdate_OnStop(OxPeriodicTaskStatus* status);
OX_API int CheckForServicePackUpdate_OnTimer(OxPeriodicTaskStatus* status);

// Auto-registration task: 1 (task done) when "Session"/"nAutoRegister" reads
// 0; else calls the driver when the schedule says so, sets the next
// frequency and returns 0.
OX_API int ProcessInstallRequest_OnTimer(OxPeriodicTaskStatus* status);

// Set by CheckForServicePackUpdate_OnStop; nothing in the library reads it.
OX_API extern bool g_bQuitServicePackUpdateCheck;

}  // extern "C"

// The helper program's answer file: "<log folder>/output_<seconds since the
// epoch>.xml", the log folder being "EventManager"/"dEVLOGDIR" ("/tmp" when
// empty or unset).
OX_API void GetResponseXMLFileName(std::string& name);
