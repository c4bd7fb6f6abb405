// The functions of the query family that answer without asking the Velmor:
// the client database lookups, the release comparison, the connection
// probe, the focus and catalogue texts.
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "platform/log/EvEvent.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/ClientProperties.h"
#include "platform/registry/OXClient.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "requests/queries/SimDLLConnect.h"
#include "requests/queries/VelmorQueries.h"

namespace {

using oxlog::kLogModule;
// The session time-out of the probe's disconnect.
const int kDisconnectTimeout = 120;

// The decimal number at the start of the text before its first ".", as atoi
// reads it (0 without leading digits), kept within int.
long long MajorRelease(const std::string& release) {
  // Without a dot, find gives npos and substr keeps the whole text, so "11.20" and "11" both give
  // 11.
  std::string major = release.substr(0, release.find('.'));
  // strtoll stops at the limits of its type instead of overflowing, so an overlong number still
  // reaches the clamps below with the right sign.
  long long value = std::strtoll(major.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return value;
}

// Orders two major releases. Against a Velmor on 11, a client on 11 is the same, 12 is newer, 10
// and 9 are older, and 8 is too old. The long long arguments keep the subtraction from overflowing
// even between INT_MIN and INT_MAX.
int CompareReleases(long long client, long long velmor) {
  if (client == velmor) return RELEASE_SUPPORT_SAME;
  if (client > velmor) return RELEASE_SUPPORT_NEWER;
  return velmor - client <= 2 ? RELEASE_SUPPORT_OLDER : RELEASE_SUPPORT_TOO_OLD;
}

// A wide text in the local multibyte encoding, at most 1023 bytes; empty
// when it has no such form.
std::string Narrow(const wchar_t* text) {
  if (text == nullptr) return std::string();
  char buffer[1024] = {0};
  // One byte is held back so the zeroed buffer stays terminated; longer text is cut at a whole
  // character. The result depends on the C locale in force, and a character without a multibyte
  // form, met before the cut, rejects the entire text.
  size_t length = std::wcstombs(buffer, text, sizeof buffer - 1);
  if (length == static_cast<size_t>(-1)) return std::string();
  return std::string(buffer, length);
}

// ---- The work of the exported functions below.

int OsIdOfPhysicalClient(int* osId) {
  OXSimLog log(kLogModule);
  const char label[] = "GetOSID";
  OXPlatformInfo registry;
  const char* physical = registry.getPhysicalMachine();
  if (physical == nullptr) {
    log.LogMessage(label, -1, "Failed to get client name from registry");
    return -1;
  }
  std::string name = physical;
  OXClient client(name.c_str(), false, 0);
  int result = client.getOSID(osId, nullptr);
  log.LogMessageV(label, 0, "Client [%s]: OS ID = [%d]. iRet = [%d]", name.c_str(),
                  osId != nullptr ? *osId : 0, result);
  return result;
}

// Fetches three values in turn: the directory from the client, then the user and the password from
// the properties under the client's id. The first of these to fail ends the work and its code is
// returned, so a later failure leaves the earlier outputs filled; 0 means all three were read.
int JobResultsDirOf(const char* clientName, std::string& directory, std::string& user,
                    std::string& password) {
  OXSimLog log(kLogModule);
  const char label[] = "GetClientJobResultsDir";
  OXClient client(clientName, false, 0);
  // Cleared before the first lookup, so a failure does not leave the caller's old text in the
  // outputs.
  directory.clear();
  user.clear();
  password.clear();
  int code = client.getjobResultDirectory(directory, nullptr);
  if (code != 0) {
    log.LogMessageV(label, -1, "GetJobResultDirectory failed: %s", client.getErrorString(code));
    return code;
  }
  log.LogMessageV(label, 0, "GetJobResultDirectory returned: %s", directory.c_str());
  unsigned long clientId = 0;
  client.getClientId(clientId, nullptr);  // an unknown id finds no properties below
  ClientProperties properties(clientId);
  code = properties.getJobResultsDirUserName(user, nullptr);
  if (code != 0) {
    log.LogMessageV(label, -1, "getJobResultsDirUserName failed: %s",
                    properties.getErrorString(code));
    return code;
  }
  log.LogMessageV(label, 0, "getJobResultsDirUserName returned: %s", user.c_str());
  // Unlike the directory and the user, the password is not written to the log.
  code = properties.getJobResultsDirUserPassword(password, nullptr);
  if (code != 0) {
    log.LogMessageV(label, -1, "getJobResultsDirUserPassword failed: %s",
                    client.getErrorString(code));
  }
  return code;
}

// The return code tells only whether the Velmor's release was obtained; the verdict goes to
// *support. A client that is too old therefore still gives 0. When the release is not obtained,
// *support keeps the caller's value.
int CompareWithVelmorRelease(const std::string& clientRelease, int* support, const char* vlName) {
  OXSimLog log(kLogModule);
  const char label[] = "IsClientReleaseSupported";
  std::string velmorVersion;
  int result = GetVLReleaseVersion(velmorVersion, vlName);
  if (result != 0) {
    log.LogMessageV(label, -1, "Failed to get VL release. Error : [%d]", result);
  } else if (support != nullptr) {
    *support = CompareReleases(MajorRelease(clientRelease), MajorRelease(velmorVersion));
  }
  log.LogMessageV(label, 0, "nIsSupported: [%d], nRetCode: [%d] ",
                  support != nullptr ? *support : 0, result);
  return result;
}

// Answers by opening a real connection and closing it again. The outcome of the closing is
// dropped, since the result is only whether the connection was made.
bool ProbeVelmor(unsigned int platform, bool preInstall) {
  SimDLLConnect connection;
  bool connected = connection.getVelmorConnection(preInstall, platform);
  if (connected) {
    bool closed = false;
    connection.Disconnect(kDisconnectTimeout, closed);
  }
  return connected;
}

// The focus moves before the logger is initialised, the same order as in the query transport. An
// empty focus keeps the current one, but the logger is still initialised again.
void MoveFocus(const std::string& focus) {
  if (!focus.empty()) OXPI_Focus::setFocus(focus.c_str());
  OXSimLog log(kLogModule);
  log.InitializeLogger();
}

int StoreGuid(const wchar_t* clientName, const wchar_t* guid) {
  OXSimLog log(kLogModule);
  const char label[] = "CommitGUID";
  std::string name = Narrow(clientName);
  std::string guidText = Narrow(guid);
  OXClient client(name.c_str(), true, 0);
  unsigned long clientId = 0;
  int code = client.getClientId(clientId, nullptr);
  // Unlike the job results lookup, a missing id ends the call here: this is a write, and it must
  // not go to id 0.
  if (code != 0) {
    log.LogMessageV(label, -1, "getClientId failed: %s", client.getErrorString(code));
    return code;
  }
  ClientProperties properties(clientId);
  code = properties.setGUID(guidText, nullptr);
  if (code == 0) {
    log.LogMessageV(label, 0, "setGuid returned: %s", guidText.c_str());
  } else {
    log.LogMessageV(label, -1, "GUID failed: %s", properties.getErrorString(code));
  }
  return code;
}

}  // namespace

// Answers a fixed 2 without any lookup, and returns 0 even when there is no place for it.
int GetHalvornID(int* id) {
  if (id != nullptr) *id = 2;
  return 0;
}

int GetOSID(int* osId) {
  return oxguard::Guarded("GetOSID", -1, [&] { return OsIdOfPhysicalClient(osId); });
}

int GetClientJobResultsDir(const char* clientName, std::string& directory, std::string& user,
                           std::string& password) {
  return oxguard::Guarded("GetClientJobResultsDir", -1,
                          [&] { return JobResultsDirOf(clientName, directory, user, password); });
}

int IsClientReleaseSupported(const std::string& clientRelease, int* support, const char* vlName) {
  return oxguard::Guarded("IsClientReleaseSupported", -1,
                          [&] { return CompareWithVelmorRelease(clientRelease, support, vlName); });
}

bool VerifyVelmorInfo(unsigned int platform, bool preInstall) {
  return oxguard::Guarded("VerifyVelmorInfo", false,
                          [&] { return ProbeVelmor(platform, preInstall); });
}

void simSetFocus(std::string focus) {
  oxguard::GuardedVoid("simSetFocus", [&] { MoveFocus(focus); });
}

// The first argument is ignored; the client is found by clientName alone.
int CommitGUID(const wchar_t*, const wchar_t* clientName, const wchar_t* guid) {
  return oxguard::Guarded("CommitGUID", -1, [&] { return StoreGuid(clientName, guid); });
}

int GetEventMessage(unsigned long id, char* buffer, unsigned long length, unsigned long argument) {
  EvEvent event;
  if (buffer == nullptr) return 0;
  return event.evPrintf(id, buffer, length, argument);
}
