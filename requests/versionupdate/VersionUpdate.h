// Reporting this client's software version and configuration to the Velmor,
// configuring a discovered agent, and small request helpers, exported for
// the product's programs (docs/version-update.md).
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

// Sends the client's full description with its release and update
// information as a version update; async adds the asynchronous flag, and an
// accepted asynchronous update moves "Session"/"nAutoRegister" from 5 to 2.
// instance: null or empty keeps the process's instance. True when accepted.
OX_API bool SendUpdateVersionToVL(bool async, const char* instance);

// Splits "<third>:-<first>:-<second>:-<fourth>" into the four outputs (see
// docs/version-update.md for texts with fewer or more separators). True when
// the text had at least three separators.
OX_API bool UtilSplitOsInformationOnClient(std::string text, std::string& first,
                                           std::string& second, std::string& third,
                                           std::string& fourth);

extern "C" {

// Sends the version update (synchronously) only when
// "UpdateFlags"/"bSendUpdateStatus2VL2" asks for it, and clears that value
// after an accepted send. True when nothing was to be sent or the update was
// accepted.
OX_API bool SynchClientConfigOnVL(const char* instance);

// The client's full description as request XML. True when built.
OX_API bool GetClientConfigXMLByRegistry(std::string& xml);

// Adds the package to the named client's description and sends it. True
// when the Velmor accepted the configuration.
OX_API bool ConfigAutoDiscoveredAgent(const char* clientName, int packageId);

// Moves the process to the instance when the name is not empty.
OX_API void OxInstallSetFocus(const std::string& instance);

// list: texts each ended by a zero byte, the list ended by an empty text.
// 1 when some text contains needle, else 0 (also for a null list or needle).
OX_API int CheckRebootFlagInPendingFileop(const char* list, const char* needle);

// Not used on this platform: always 0.
OX_API int GetAllClientsAndPackagesList(void* unused);
// Not used on this platform: always 1.
OX_API int AutoConfigClusterClient(void* unused1, void* unused2, void* unused3, void* unused4);

}  // extern "C"
