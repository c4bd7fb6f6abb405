// Questions about this client and its Velmor, exported for the product's
// other programs. Each query sends one SimLicenseRequest over the query
// channel (SimQueryChannel.h), reads one or two answer fields and frees both
// messages; results are 0 success, -1 failure, and outputs are written only
// on success. On the Velmor's own host every query fails.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

// Bits of the answer's statusFlag.
constexpr long long SIM_STATUS_JOB_RUNNING = 0x1;
constexpr long long SIM_STATUS_FRESHLY_INSTALLED = 0x2;
constexpr long long SIM_STATUS_CUSTOMER_DB_MODE = 0x8;

// How a client's major release stands to the Velmor's.
enum ReleaseSupport : int {
  RELEASE_SUPPORT_SAME = 0,     // the same major release
  RELEASE_SUPPORT_OLDER = 1,    // one or two major releases below
  RELEASE_SUPPORT_NEWER = 2,    // above the Velmor
  RELEASE_SUPPORT_TOO_OLD = 3,  // more than two below
};

extern "C" {

// ---- Queries to the Velmor.
// The client's operating-system type; asked once per process, then the
// first successful answer is given again without a query.
OX_API int GetOSInfo(int* osType);
// Whether jobs run for this client (the first argument is not read).
OX_API int GetClientJobStatus(int unused, bool* running);
OX_API int IsJobRunningForClient(int unused, bool* running);
// Whether the named client was freshly installed, and when. The release is
// only logged.
OX_API int IsClientFreshlyInstalledOnOrBeforeRelease(const char* clientName, int release,
                                                     bool* fresh, int* installTime);
OX_API int GetVLReleaseVersion(std::string& version, const char* vlName);
OX_API int GetCustomerDBMode(bool* mode, const char* vlName);
// The Velmor's install location followed by "\Log Files".
OX_API int getVLLogFileLocation(std::wstring& path, const char* vlName);
OX_API int getVLMangledName(const std::string& vlName, std::string& vlClientName,
                            std::string& vlMangledName);
// Asks the Velmor to record a host name (mode 1) or a short name (mode 2) in
// its database. `text` is not used.
OX_API int simSetClientHostNameInfo(const char* vlName, const char* shortName, const char* hostName,
                                    const char* text, int mode);

// ---- Predicates over GetOSInfo: its result; *out is always written (false
// when the query failed).
OX_API int IsNAS(bool* out);
OX_API int IsWindows(bool* out);
OX_API int IsWindows2008OrHigher(bool* out);  // exactly type 12
OX_API int IsNetware(bool* out);
OX_API int IsUnix(bool* out);  // 31 and above, the Linux types too
OX_API int IsHP(bool* out);
OX_API int IsSolaris(bool* out);
OX_API int IsAIX(bool* out);
OX_API int IsTRU64(bool* out);
OX_API int IsLinux(bool* out);
OX_API int IsLinuxIA64(bool* out);
OX_API int IsLinuxMainFrame(bool* out);

// ---- Local functions.
// Stores 2; 0.
OX_API int GetHalvornID(int* id);
// The physical client's operating-system identifier from the client
// database; -1 when no physical machine is known, else the lookup's code.
OX_API int GetOSID(int* osId);
// A client's job results directory and the account that reaches it (the
// password as stored, enciphered); 0, else the failing step's code.
OX_API int GetClientJobResultsDir(const char* clientName, std::string& directory, std::string& user,
                                  std::string& password);
// Compares the client's major release with the Velmor's (*support gets a
// ReleaseSupport); GetVLReleaseVersion's result.
OX_API int IsClientReleaseSupported(const std::string& clientRelease, int* support,
                                    const char* vlName);
// True when the Velmor's service library can be attached (and the
// connection is closed again).
OX_API bool VerifyVelmorInfo(unsigned int platform, bool preInstall);

}  // extern "C"

// Moves the process focus (when focus is not empty) and re-reads the log
// folder.
OX_API void simSetFocus(std::string focus);
// The catalogue text of an event into the caller's buffer; the event
// library's result, 0 for a null buffer.
OX_API int GetEventMessage(unsigned long id, char* buffer, unsigned long length,
                           unsigned long argument);
// Records a client's GUID in the client database; 0, else the failing
// step's code. The first argument is not read.
OX_API int CommitGUID(const wchar_t* unused, const wchar_t* clientName, const wchar_t* guid);
