// Operation 16: the installed packages, sent when their fingerprint changed.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/MessageValueSets.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxClock.h"
#include "registration/client/OXInstallClient.h"
#include "registration/state/AutoRegisterState.h"
#include "requests/sync/ClientSynchronisation.h"
#include "requests/sync/SyncAnswer.h"
#include "requests/sync/SyncRequest.h"
#include "requests/transport/ClientSetupTransport.h"

using OXInstallManager::ClientSetup;

namespace {

// Reports the installed packages to the Velmor when the sum of their ids differs from the one
// stored after the last good report. On the Velmor itself no sums are compared or stored and the
// report is sent on each call. Elsewhere a stored 0 forces a report, -1 switches reporting off and
// an equal sum ends the call. Before sending, WaitForPendingRegistration may hold the call for
// minutes; after a good answer the new sum is stored, so a failed report is repeated next time.
const char kLabel[] = "SynchInstalledPackages";
const char kSumKey[] = "Installer/Subsystems";
const char kSumName[] = "nPackageSum";
const int kPendingReads = 20;
// The first read needs no pause, so 20 reads mean at most 19 pauses of 30 s, 570 s in all.
const unsigned long kPauseMilliseconds = 30 * 1000;
// "nPackageSum" -1: the synchronisation is switched off.
const uint64_t kDisabled = static_cast<uint64_t>(-1);

// The stored fingerprint; 0 when missing or not a decimal number.
uint64_t StoredSum(OXPlatformInfo& registry) {
  std::string text;
  if (registry.getString(kSumKey, kSumName, &text) == 0 || text.empty()) return 0;
  // The conversions set errno on overflow but do not clear it on success, so an old value would
  // make a good number look bad.
  errno = 0;
  char* end = nullptr;
  uint64_t value = 0;
  // Negative text takes the signed conversion, so "-1" becomes the largest 64-bit value, which is
  // kDisabled.
  if (text[0] == '-') {
    value = static_cast<uint64_t>(std::strtoll(text.c_str(), &end, 10));
  } else {
    value = std::strtoull(text.c_str(), &end, 10);
  }
  // Overflow, no digits or trailing characters all give 0: "723" is accepted, "723x" is not. Since
  // 0 forces a report, a damaged value leads to a new one.
  if (errno != 0 || end == text.c_str() || *end != '\0') return 0;
  return value;
}

// The plain sum of the installed package ids.
uint64_t PackageSum(OXPlatformInfo& registry) {
  std::vector<int> ids;
  registry.GetListOfInstalledPackages(ids);
  // The 64-bit total leaves room for sums beyond the range of int. Ids 1, 20 and 702 give 723 in
  // whatever order they are listed; an empty list gives 0, which reads back as missing.
  int64_t sum = 0;
  for (int id : ids) sum += id;
  return static_cast<uint64_t>(sum);
}

unsigned int AutoRegisterValue(OXPlatformInfo& registry) {
  unsigned int value = 0;
  registry.getNumber("Session", "nAutoRegister", &value);
  return value;
}

// A pending pre-image registration goes first; after 20 reads the package
// report goes out whatever the state.
void WaitForPendingRegistration(OXPlatformInfo& registry, OXSimLog& log) {
  unsigned int state = AutoRegisterValue(registry);
  for (int reads = 1; state == AUTO_REGISTER_PREIMAGE && reads < kPendingReads;) {
    RYSLEEP_InTeRnAl(kPauseMilliseconds, __FILE__, __LINE__);
    state = AutoRegisterValue(registry);
    // Logged only when the last permitted read is reached; a state that changes sooner ends the
    // loop silently.
    if (++reads == kPendingReads) {
      log.LogMessageV(kLabel, 0, "Continue to package syncup request with nAutoRegister [%d].",
                      static_cast<int>(state));
    }
  }
}

int Synchronise() {
  OXSimLog log(oxlog::kLogModule);
  log.LogMessage(kLabel, 0, "Received a request to synchronize package information");
  const char* focus = OXPI_Focus::getFocus();
  const std::string instance = focus != nullptr && *focus != '\0' ? focus : "Instance001";
  OXPI_Base platform;
  platform.setFocus(instance.c_str());
  OXPlatformInfo registry(instance.c_str());

  const bool onVelmor = platform.isPlatformTypeVL() != 0;
  uint64_t stored = 0;
  uint64_t computed = 0;
  if (!onVelmor) {
    stored = StoredSum(registry);
    if (stored == 0) {
      log.LogMessage(kLabel, 2, "Package syncup is enforced");
    } else if (stored == kDisabled) {
      log.LogMessage(kLabel, 0, "Package syncup is disabled");
      return 0;
    } else {
      computed = PackageSum(registry);
      if (computed == stored) {
        log.LogMessage(kLabel, 0, "Skip package syncup");
        return 0;
      }
    }
  }
  log.LogMessageV(kLabel, 0,
                  "Doing package sync as registry and client side dont match, registry = [%lu], "
                  "clientSide = [%lu]",
                  static_cast<unsigned long>(stored), static_cast<unsigned long>(computed));
  WaitForPendingRegistration(registry, log);

  OXInstallClient installClient;
  const oxmsg::MessagePtr request(installClient.GetClientSetup());
  if (!installClient.RetrievePhysicalClientAndPackagesFromLocalRegistry(false, true)) {
    log.LogMessage(kLabel, -1, "Failed to get client and package information from registry");
    return -1;
  }
  oxmsg::SetInt(*request, ClientSetup::operationType, OXInstallManager::SIM_OP_SYNC_PACKAGES);
  oxsync::SetRequestFocus(*request);
  log.LogMessage(kLabel, 0, "Sending client/package information to VL");
  oxmsg::MessagePtr answer;
  const int result = ProcessClientSetupRequest(request.get(), oxmsg::Out(answer));
  const bool good = oxsync::IsGoodAnswer(result, answer.get(), false);
  if (!good) {
    log.LogMessage(kLabel, 0, "Failed to update client information in VL. Error code is missing");
  } else if (!onVelmor) {
    if (computed == 0) computed = PackageSum(registry);
    const std::string text = std::to_string(static_cast<unsigned long>(computed));
    // An unstored fingerprint only makes the next call send again.
    (void)registry.setString(kSumKey, kSumName, text.c_str(), text.size());
  }
  log.LogMessage(kLabel, 0, "Processed request to synchronize package information");
  return 0;
}

}  // namespace

int SynchInstalledPackages() {
  return oxguard::Guarded(kLabel, -1, [] { return Synchronise(); });
}
