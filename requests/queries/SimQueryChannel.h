// The query channel: small questions to the Velmor (SimLicenseRequest) and
// its answers (SimLicenseResponse).
//
// A query counts as answered well when ProcessSimLicenseRequest returned 0,
// the answer is not null, its simError is present and that record's
// ErrorCode is 0. A transport failure shows only in the simError of an answer
// made up here (code 0x040000BB, level 2, the catalogue text).
#pragma once

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/sys/OxExport.h"

// The RequestType of a query: every type the library sends.
enum SimQueryType : int {
  SIM_QUERY_OS_INFO = 0,
  SIM_QUERY_CLIENT_JOB_STATUS = 5,
  SIM_QUERY_FRESH_INSTALL_INFO = 6,
  SIM_QUERY_VL_RELEASE_VERSION = 7,
  SIM_QUERY_CUSTOMER_DB_MODE = 8,
  SIM_QUERY_VL_INSTALL_LOCATION = 9,
  SIM_QUERY_VL_MANGLED_NAME = 10,
  SIM_QUERY_SET_HOST_NAME_INFO = 11,
  SIM_QUERY_JOBS_RUNNING_FOR_CLIENT = 13,
};

// hostNameMode of BuildSimLicenseRequestMessage.
constexpr int kSimUpdateHostName = 1;    // sets UpdateHostName
constexpr int kSimUpdateClientName = 2;  // sets UpdateClientName

extern "C" {

// Fills a query (made when *request is null; the caller owns and frees it)
// from the arguments and the registry of the process focus: Focus,
// VelmorInfo (host and client name), ClientInfo (client name, host name when
// given), RequestType, LocaleID 0, RemoteClient and the update flag of the
// host-name mode. Fields not named stay as they were.
OX_API void BuildSimLicenseRequestMessage(int queryType,
                                          OXInstallManager::SimLicenseRequest** request,
                                          const char* velmorName, const char* clientName,
                                          const char* hostName, int hostNameMode);

// Sends a query and stores the answer (owned by the caller) in *answer, which
// the caller passes as null. Results: 0 the query went over the network (the
// Velmor's answer or a made-up failure answer); -10 a malformed query (no
// query, no place for the answer, not renderable, no RequestType, no named
// client); with RemoteClient 0 the result of
// InvokeProcessSimLicenseRequestOnServer.
OX_API int ProcessSimLicenseRequest(OXInstallManager::SimLicenseRequest* request,
                                    OXInstallManager::SimLicenseResponse** answer);

}  // extern "C"

// The in-process route of a query on the Velmor's own host: not available on
// this platform. Always -1; the answer is left untouched.
OX_API int InvokeProcessSimLicenseRequestOnServer(OXInstallManager::SimLicenseRequest* request,
                                                  OXInstallManager::SimLicenseResponse** answer);
