// The request entry: sends an install request to the Velmor over the install
// network session (or hands it to the in-process server entry when this host
// is the Velmor) and gives the caller the answer.
//
// A transport failure never shows in the result alone: the caller gets an
// answer whose SimError carries the failure (code, level 2, catalogue text).
// An exchange went well when the result is 0, the answer is not null, its
// SimError is present and that record's ErrorCode is 0.
#pragma once

#include <string>
#include <vector>

#include "message/CatalogueCodes.h"
#include "message/messages/MessageValueSets.h"
#include "message/messages/OXInstallManagerMessages.h"
#include "platform/session/OXInstallNetwork.h"
#include "platform/session/SessionErrors.h"
#include "platform/sys/OxExport.h"

namespace oxtransport {

// Results of ProcessClientSetupRequest besides 0.
constexpr int kMalformedRequest = -10;
constexpr int kUploadFailed = 0x040000BB;

// Codes put into a synthesised answer's SimError.
constexpr long long kExchangeFailed = oxcodes::kRequestExchangeFailed;  // its own text
constexpr long long kSessionUnreachable = oxnet::kSessionErrConnect;    // text of kExchangeFailed
constexpr long long kSessionTimedOut = oxnet::kSessionErrTimeout;       // text of kTimedOutTextCode
constexpr unsigned long kTimedOutTextCode = oxcodes::kAnswerLostTimedOut;
constexpr long long kSynthesisedErrorLevel = 2;

// REQUEST_FLAG_LONG_TIMEOUT: the Velmor may take long; the session waits 3600 s.
constexpr int kLongTimeoutSeconds = 3600;

// The session's class key for an install request.
constexpr unsigned long kInstallRequestKey = OXInstallManager::ClientSetup::kClassKey;

// Writes the transport failure into the answer: a new empty ClientSetup when
// *answer is null, else the object the session left (its SimError is
// overwritten). sessionError is GetLastOXSessionError of the failed exchange;
// locale is the request's LocaleID.
void SetTransportFailureAnswer(OXInstallManager::ClientSetup** answer, long long sessionError,
                               int locale);

// The same for a query's answer: a new empty SimLicenseResponse when *answer
// is null, else the object the session left; its simError always carries
// kExchangeFailed, whatever the session's error was.
void SetQueryFailureAnswer(OXInstallManager::SimLicenseResponse** answer, int locale);

}  // namespace oxtransport

extern "C" {

// Sends request (owned by the caller) and stores the answer (owned by the
// caller, freed with FreeMessageObject) in *answer. Results: 0 the request
// went its route; -10 malformed request (answer null); 0x040000BB a listed
// file could not be uploaded (nothing sent, answer null).
OX_API int ProcessClientSetupRequest(OXInstallManager::ClientSetup* request,
                                     OXInstallManager::ClientSetup** answer);

}  // extern "C"

// Uploads the files the request lists (configuration requests only) on the
// session; false when an upload failed (later files are not tried). The error
// record is not written.
OX_API bool PerformPreInstallActivity(OXInstallManager::ClientSetup* request,
                                      OXInstallNetwork* session, OXInstallManager::SIMError& error);

// Appends every filesToSendToVL entry of every client composition, in order;
// false (nothing appended) when the request has no clientComposition.
OX_API bool GetListofFilesToSendToVL(OXInstallManager::ClientSetup* request,
                                     std::vector<std::string>* files);

// Registration of the stub recaller: not done on this platform, always -1.
OX_API int StubRecallerRegisterOrUnRegister(int operationType);
