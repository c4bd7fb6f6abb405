// Starting, stopping and watching the services of one product instance,
// over the platform's services controller (UXService).
//
// Every call runs on the caller's thread and blocks it: StartPembroServices
// for up to about a minute of polling, restartServices for up to twelve
// attempts ten seconds apart. All waits go through the platform clock.
#pragma once

#include "platform/sys/OxExport.h"

// The share of the instance's resident services that run, in percent
// (integer division, 0 to 100); 0 when none is resident. Does not log.
OX_API int GetSvcStatus(const char* instance);

// Starts all services of the instance, then looks once a second, for up to
// 60 seconds, whether all resident services run. True once the start was
// asked for, whether or not all came up in time (the log says which); false
// when the services controller refused the start (its message is logged).
OX_API bool StartPembroServices(const char* instance);

// Stops all services of the instance; false, with the controller's message
// in the log, when it could not.
OX_API bool StopPembroServices(const char* instance);

extern "C" {

// Stops (stop = true) or starts the instance's services, up to 12 attempts
// with a 10-second wait after each failed one. False after 12 failures or
// on any unexpected exception.
OX_API bool restartServices(const char* instance, bool stop);

}  // extern "C"
