// Restarting the client's services after its name has changed.
#pragma once

#include "platform/sys/OxExport.h"

extern "C" {

// Runs "<home>/Pembro -instance <current instance> restart" and waits for
// it; raises the event of a restart (0x44000119) or of a failed one
// (0x440001C7, then -1) with the physical machine's client name. On the
// management server nothing is run and 0 is returned. Without a current
// instance the default instance "Instance001" is restarted; without a home
// directory the restart fails.
OX_API int restartClientServices();

}  // extern "C"
