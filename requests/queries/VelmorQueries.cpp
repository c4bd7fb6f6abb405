// The queries to the Velmor: which question, which answer field.
#include "requests/queries/VelmorQueries.h"

#include <atomic>
#include <cwchar>
#include <string>

#include "message/OxCast.h"
#include "message/messages/FieldAccess.h"
#include "requests/queries/QueryRunner.h"
#include "requests/queries/SimQueryChannel.h"

using oxcast::Low32;
using OXInstallManager::SimLicenseRequest;
using OXInstallManager::SimLicenseResponse;
using oxquery::QueryCall;

namespace {

// Only the log texts go through this. The QueryCall itself keeps the null pointer, so a missing
// name and an empty one stay distinct there.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Tests a single bit and ignores the others: a statusFlag of 0x9 is true for
// SIM_STATUS_JOB_RUNNING (0x1) and SIM_STATUS_CUSTOMER_DB_MODE (0x8), false for
// SIM_STATUS_FRESHLY_INSTALLED (0x2).
bool HasStatus(SimLicenseResponse& answer, long long bit) {
  return (oxmsg::GetInt(answer, SimLicenseResponse::statusFlag) & bit) != 0;
}

// The local multibyte text as a wide text of at most `limit` characters; a
// byte that is no character of the locale is taken as it is.
std::wstring Widen(const std::string& text, size_t limit) {
  std::wstring wide;
  // Kept across the loop because mbrtowc records shift states in it; a zeroed state is the initial
  // one.
  std::mbstate_t state{};
  const char* at = text.c_str();
  size_t left = text.size();
  // The limit counts wide characters, not bytes: in a UTF-8 locale a two-byte letter takes 2 from
  // left but adds only 1 to wide. Text beyond the limit is dropped.
  while (left > 0 && wide.size() < limit) {
    wchar_t c = 0;
    size_t used = std::mbrtowc(&c, at, left, &state);
    // mbrtowc reports an invalid sequence as -1 and one cut off at the end as -2. Both are huge as
    // size_t, so they must be caught before used moves the pointer. In a UTF-8 locale a lone byte
    // 0xE9 becomes the character 0x00E9 and decoding resumes at the next byte.
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
      // The step through unsigned char prevents sign extension, which would turn 0xE9 into a
      // negative or very large value where char is signed.
      c = static_cast<wchar_t>(static_cast<unsigned char>(*at));
      used = 1;
      // After an error the state is unspecified or holds half a character; reusing it would spoil
      // the decoding of the next byte.
      state = std::mbstate_t{};
    } else if (used == 0) {
      // A result of 0 means a null character, which ends the text even when bytes follow it.
      break;
    }
    wide.push_back(c);
    at += used;
    left -= used;
  }
  return wide;
}

// Shared body of the two job queries, which differ only in request type and texts and read the
// same status bit. With a null running the query is still sent, and the result tells only whether
// it succeeded.
int JobRunningQuery(const char* label, int type, const char* received, const char* sending,
                    const char* failed, const char* processed, bool* running) {
  QueryCall call;
  call.label = label;
  call.queryType = type;
  call.received = received;
  call.sending = sending;
  call.failed = failed;
  call.processed = processed;
  call.read = [running](SimLicenseResponse& answer) {
    if (running != nullptr) *running = HasStatus(answer, SIM_STATUS_JOB_RUNNING);
  };
  return oxquery::RunQuery(call);
}

}  // namespace

int GetOSInfo(int* osType) {
  // The first good answer holds for the life of the process. Callers on
  // several threads may each ask before one answer is kept; the atomic only
  // keeps that race well defined.
  static std::atomic<int> nLocalCopyofOSType{-1};
  // Loaded once, so the value tested is the value handed out. -1 marks that nothing is kept yet; a
  // failed query leaves it at -1, and the next call asks again.
  int kept = nLocalCopyofOSType.load();
  if (kept != -1) {
    if (osType != nullptr) *osType = kept;
    return 0;
  }
  QueryCall call;
  call.label = "GetOSInfo";
  call.queryType = SIM_QUERY_OS_INFO;
  call.received = "Received a request to get client OS information";
  call.sending = "Sending OS request to VL";
  call.failed = "Failed to get client OS information in VL. Error code is missing";
  call.processed = "Processed request to synchronize local client OS information";
  call.read = [osType](SimLicenseResponse& answer) {
    int type = Low32(oxmsg::GetInt(answer, SimLicenseResponse::osType));
    // A null osType skips only the output; the type is still kept for later callers.
    if (osType != nullptr) *osType = type;
    nLocalCopyofOSType = type;
  };
  return oxquery::RunQuery(call);
}

int GetClientJobStatus(int, bool* running) {
  return JobRunningQuery("RequestClientJobStatus", SIM_QUERY_CLIENT_JOB_STATUS,
                         "Received a request to get job status information",
                         "Sending get job status request to VL",
                         "Failed to get client job status information in VL",
                         "Processed request to get client job status", running);
}

// Reads the same answer bit as GetClientJobStatus; to the Velmor only the request type differs, 13
// here against 5 there.
int IsJobRunningForClient(int, bool* running) {
  return JobRunningQuery("IsJobRunningForClient", SIM_QUERY_JOBS_RUNNING_FOR_CLIENT,
                         "Received a request to check jobs running for client",
                         "Sending check jobs running for client request to VL",
                         "Failed to check jobs running for client in VL",
                         "Processed request to check jobs running for client", running);
}

int IsClientFreshlyInstalledOnOrBeforeRelease(const char* clientName, int release, bool* fresh,
                                              int* installTime) {
  QueryCall call;
  call.label = "IsClientFreshlyInstalledOnOrBeforeRelease";
  call.queryType = SIM_QUERY_FRESH_INSTALL_INFO;
  // The only use of release: the request carries none, so asking about release 9 or release 11
  // sends the same question.
  call.received =
      oxquery::Format("Received a request to get client release [%d] install information", release);
  call.sending = "Sending get release install request to VL";
  call.failed = "Failed to get client release install information in VL. Error code is missing";
  call.processed = "Processed request to get release install";
  // The client asked about is written straight into the request, while call.clientName stays
  // unset. The lambda holds the pointer, not a copy, so the text must stay valid until RunQuery
  // returns. Null leaves the field untouched.
  call.adjust = [clientName](SimLicenseRequest& request) {
    if (clientName != nullptr) oxmsg::SetText(request, SimLicenseRequest::clientName, clientName);
  };
  // The two outputs are independent; a caller may pass null for either.
  call.read = [fresh, installTime](SimLicenseResponse& answer) {
    if (fresh != nullptr) *fresh = HasStatus(answer, SIM_STATUS_FRESHLY_INSTALLED);
    if (installTime != nullptr)
      *installTime = Low32(oxmsg::GetInt(answer, SimLicenseResponse::installTime));
  };
  return oxquery::RunQuery(call);
}

int GetVLReleaseVersion(std::string& version, const char* vlName) {
  QueryCall call;
  call.label = "GetVLReleaseVersion";
  call.queryType = SIM_QUERY_VL_RELEASE_VERSION;
  call.velmorName = vlName;
  call.received = "Received a request to get VL release version string";
  call.sending = oxquery::Format("Sending GetVLReleaseVersion request to VL %s", OrEmpty(vlName));
  call.failed = "Failed to get VL release version string. Error code is missing";
  call.processed = "Processed request to VL release version string";
  call.read = [&version](SimLicenseResponse& answer) {
    version = oxmsg::GetText(answer, SimLicenseResponse::VLVersion);
  };
  return oxquery::RunQuery(call);
}

int GetCustomerDBMode(bool* mode, const char* vlName) {
  QueryCall call;
  call.label = "GetCustomerDBMode";
  call.queryType = SIM_QUERY_CUSTOMER_DB_MODE;
  call.velmorName = vlName;
  call.received = "Received a request to get Customer DB Mode";
  call.sending = oxquery::Format("Sending Get Customer DB Mode request to VL %s", OrEmpty(vlName));
  call.failed = "Failed to get Customer DB Mode. Error code is missing";
  call.processed = "Processed request to get Customer DB Mode";
  call.read = [mode](SimLicenseResponse& answer) {
    if (mode != nullptr) *mode = HasStatus(answer, SIM_STATUS_CUSTOMER_DB_MODE);
  };
  return oxquery::RunQuery(call);
}

int getVLLogFileLocation(std::wstring& path, const char* vlName) {
  QueryCall call;
  call.label = "getVLLogFileLocation";
  call.queryType = SIM_QUERY_VL_INSTALL_LOCATION;
  call.velmorName = vlName;
  call.received = "Received a request to get VL log file location string";
  call.sending = "Sending getVLLogFileLocation request to VL";
  call.failed = "Failed to get VL log file location string. Error code is missing";
  call.processed = "Processed request to VL log file location string";
  call.read = [&path](SimLicenseResponse& answer) {
    // The limit applies before the suffix is added, so the result can reach 2047 + 10 = 2057
    // characters. The assignment replaces whatever path held; an empty location leaves just the
    // suffix.
    path = Widen(oxmsg::GetText(answer, SimLicenseResponse::VLInstallLocation), 2047);
    path += L"\\Log Files";
  };
  return oxquery::RunQuery(call);
}

int getVLMangledName(const std::string& vlName, std::string& vlClientName,
                     std::string& vlMangledName) {
  QueryCall call;
  call.label = "getVLMangledName";
  call.queryType = SIM_QUERY_VL_MANGLED_NAME;
  // Borrowed from vlName, which outlives the query. An empty vlName arrives as an empty text,
  // never as null, unlike in the queries that take a pointer.
  call.velmorName = vlName.c_str();
  call.received = "Received a request to get VL Mangled Name string";
  call.sending = "Sending getVLMangledName request to VL";
  call.failed = "Failed to get VL mangled name string. Error code is missing";
  call.processed = "Processed request to VL mangled name string";
  // Both names come from one answer, so they describe the same Velmor.
  call.read = [&vlClientName, &vlMangledName](SimLicenseResponse& answer) {
    vlClientName = oxmsg::GetText(answer, SimLicenseResponse::VLClientName);
    vlMangledName = oxmsg::GetText(answer, SimLicenseResponse::VLMangledName);
  };
  return oxquery::RunQuery(call);
}

int simSetClientHostNameInfo(const char* vlName, const char* shortName, const char* hostName,
                             const char* /*text*/, int mode) {
  QueryCall call;
  call.label = "simSetHostNameInfo";
  call.queryType = SIM_QUERY_SET_HOST_NAME_INFO;
  call.velmorName = vlName;
  call.clientName = shortName;
  call.hostName = hostName;
  // Both names travel in either mode; the mode says which one is to be recorded and which one
  // identifies the client. It is passed on unchecked, and a value other than 1 or 2 only leaves
  // the sending text unset.
  call.hostNameMode = mode;
  call.received = "Received a request to set Host Name in DB";
  if (mode == kSimUpdateHostName) {
    call.sending = oxquery::Format("Set the host name [%s] for the given short name [%s] to VL %s",
                                   OrEmpty(hostName), OrEmpty(shortName), OrEmpty(vlName));
  } else if (mode == kSimUpdateClientName) {
    // The name arguments swap places against the branch above, because here the short name is the
    // new value and the host name the key.
    call.sending = oxquery::Format("Set the short name [%s] for the given host name [%s] to VL %s",
                                   OrEmpty(shortName), OrEmpty(hostName), OrEmpty(vlName));
  }
  call.failed = "Failed to set Host name into VL DB. Error code is missing";
  call.processed = "Processed request to Set host name string";
  // No read is set, since this query has no output: the result alone tells whether the Velmor
  // accepted the change.
  return oxquery::RunQuery(call);
}
