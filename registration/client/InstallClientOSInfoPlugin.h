// The refresh of the operating-system values of the local registry through
// the product's plug-in "OxPatchesUpdateDBClient.dll" (entry
// "fnOxComputeOSInfo", given the current instance name). Failures are logged
// at level -1 and never stop the caller. The plug-in stays loaded.
#pragma once

#include "platform/log/OXSimLog.h"

void RefreshOSInfoThroughPlugin(OXSimLog& simLog);
