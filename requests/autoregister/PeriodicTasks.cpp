// The callbacks of the service-pack status task and of the auto-registration
// task, with the auto-registration task's retry schedule.
#include <string>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/state/AutoRegisterState.h"
#include "registration/state/RegistrationState.h"
#include "registration/switch/ServerSwitchPending.h"
#include "registration/switch/ServerSwitchUndo.h"
#include "requests/autoregister/AutoRegistration.h"
#include "requests/autoregister/DriverCalls.h"

bool g_bQuitServicePackUpdateCheck = false;

namespace {

const char kServicePackLabel[] = "CheckForServicePackUpdate_OnTimer";
const char kInstallLabel[] = "ProcessInstallRequest_OnTimer";

const int kHour = 3600;
const int kDay = 86400;
const int kTenMinutes = 600;
const int kFirstRetry = 120;
// A frequency below an hour.
const int kUnderAnHour = 3599;

unsigned int ReadSessionNumber(OXPlatformInfo& registry, const char* name) {
  // Starts at 0, so a read that stores nothing counts as 0.
  unsigned int value = 0;
  registry.getNumber("Session", name, &value);
  return value;
}

// The interval of an unregistered client by the number of attempts made.
int RetryInterval(int attempts, int frequency) {
  // Attempts 0 to 2 keep the current frequency, 3 and 4 give ten minutes, 5 and 6 an hour, and 7
  // or more a day.
  if (attempts <= 2) return frequency;
  if (attempts <= 4) return kTenMinutes;
  if (attempts <= 6) return kHour;
  return kDay;
}

}  // namespace

int CheckForServicePackUpdate_OnStart(OxPeriodicTaskStatus* status) {
  return oxguard::Guarded("CheckForServicePackUpdate_OnStart", 0, [status] {
    if (status != nullptr) status->refUserData() = new WendrelUpdateStaticStorage();
    return 0;
  });
}

int CheckForServicePackUpdate_OnStop(OxPeriodicTaskStatus* status) {
  if (status != nullptr) {
    // The cast must name the type that OnStart allocated, because delete relies on it. Clearing
    // the pointer afterwards means a second stop deletes a null pointer, which does nothing.
    delete static_cast<WendrelUpdateStaticStorage*>(status->refUserData());
    status->refUserData() = nullptr;
  }
  g_bQuitServicePackUpdateCheck = true;
  return 1;
}

namespace {

int ServicePackTick(OxPeriodicTaskStatus* status) {
  OXSimLog log(oxlog::kLogModule);
  log.InitializeLogger();
  log.LogMessage(kServicePackLabel, 9, "Updating release upgrade & SP update status");
  // Success ends the task, so the failure count never needs a reset.
  if (oxautoreg::Calls().synchClientConfigOnVL(nullptr)) {
    log.LogMessage(kServicePackLabel, 9,
                   "Successfully updated SP level. Removing SP syncup task..");
    return 1;
  }
  log.LogMessage(kServicePackLabel, 0, "Failed to update release upgrade & SP update status");
  // Without its status object the task cannot be scheduled again.
  if (status == nullptr) return 1;
  auto* storage = static_cast<WendrelUpdateStaticStorage*>(status->refUserData());
  // Without the record of OnStart the failures cannot be counted; each one
  // then counts as the first.
  const uint32_t failures = storage != nullptr ? ++storage->failureCount : 1;
  // The count is raised before this test: failures 1 and 2 give 3600 seconds, the third and later
  // ones 86400.
  status->setFrequency(failures > 2 ? kDay : kHour);
  return 0;
}

// What a tick does: send the request or not, and the task's next interval
// (0 keeps the current one).
struct TickPlan {
  bool send = true;
  int interval = 0;
};

TickPlan PlanForRegisteredClient(OXSimLog& log, int attempts, int frequency, bool pendingWork) {
  TickPlan plan;
  if (!pendingWork && attempts >= 1) {
    if (frequency <= kUnderAnHour) {
      plan.send = false;
      plan.interval = kHour;
      log.LogMessage(kInstallLabel, 0,
                     "SIM request message has been sent. Updated retry interval to 1 hour");
    } else if (attempts >= 2) {
      plan.interval = kDay;
    }
  } else if (attempts >= 3) {
    plan.interval = kHour;
  }
  return plan;
}

TickPlan PlanForUnregisteredClient(OXSimLog& log, OXPlatformInfo& registry, int attempts,
                                   int frequency, long long autoRegister) {
  TickPlan plan;
  log.LogMessage(kInstallLabel, 2, "Synchronous message will be sent");
  const unsigned int requestId = ReadSessionNumber(registry, "nXMLRequestID");
  if (requestId == 0 && autoRegister == AUTO_REGISTER_FAILED) {
    if (attempts >= 1 && frequency <= kUnderAnHour) {
      plan.send = false;
      plan.interval = kHour;
    } else if (attempts >= 2) {
      plan.interval = kDay;
    }
  } else {
    plan.interval = RetryInterval(attempts, frequency);
  }
  log.LogMessageV(kInstallLabel, 2,
                  "Attempt [%d]: retry interval = [%d] and new value = [%d] minute(s)", attempts,
                  frequency / 60, plan.interval / 60);
  return plan;
}

// Sends the request; an unregistered client then waits for the answer as long
// as the registry says (the first retry comes sooner). Returns the interval.
int SendInstallRequest(OXSimLog& log, OXPlatformInfo& registry, long long autoRegister,
                       int attempts, bool pendingWork, int interval, int& sentAttempts) {
  if (attempts == 0 && pendingWork) {
    // The reset is logged either way; the send below does not depend on it.
    (void)registry.setNumber("UpdateFlags", "bNeedUpdate", 0);
    log.LogMessage(kInstallLabel, 2, "Reset regkey [UpdateFlags/bNeedUpdate]");
  }
  SendAsyncRequestToVL(autoRegister, false);
  ++sentAttempts;
  if (!IsClientRegistered(false)) {
    const unsigned int requestId = ReadSessionNumber(registry, "nXMLRequestID");
    const unsigned int responseInterval = ReadSessionNumber(registry, "nGetResponseInterval");
    if (requestId != 0 && responseInterval != 0) interval = static_cast<int>(responseInterval);
    if (sentAttempts == 1) interval = kFirstRetry;
  }
  return interval;
}

int InstallRequestTick(OxPeriodicTaskStatus* status) {
  static int nAttempts = 0;
  OXSimLog log(oxlog::kLogModule);
  log.InitializeLogger();
  OXPlatformInfo registry;
  // An instance name the registry refuses leaves every read below missing,
  // which the tick treats as nothing pending.
  (void)registry.setFocus(OXPI_Focus::getFocus());
  // A move to another Velmor that a killed process left is undone before
  // anything is sent: its pre-image request may name the Velmor it gave up on.
  (void)oxswitch::RollBackInterruptedMove(log);
  // A switch of the answer path that a killed process left is finished.
  (void)oxswitch::FinishInterruptedSwitch(log);
  unsigned long state = 0;
  registry.getNumber("Session", "nAutoRegister", &state);
  const long long autoRegister = static_cast<long long>(state);
  const int attempts = nAttempts;

  log.LogMessageV(kInstallLabel, 0, "nAutoRegister = [%d]", static_cast<int>(autoRegister));
  if (autoRegister == AUTO_REGISTER_NONE) {
    log.LogMessage(kInstallLabel, 0, "No need to send install requests to VL");
    return 1;
  }
  // Without its status object the task cannot be scheduled.
  if (status == nullptr) return 1;
  const int frequency = status->getFrequency();
  const bool pendingWork =
      autoRegister == AUTO_REGISTER_PREIMAGE || autoRegister == AUTO_REGISTER_VERSION_UPDATE;

  TickPlan plan = IsClientRegistered(false)
                      ? PlanForRegisteredClient(log, attempts, frequency, pendingWork)
                      : PlanForUnregisteredClient(log, registry, attempts, frequency, autoRegister);
  if (plan.send) {
    plan.interval = SendInstallRequest(log, registry, autoRegister, attempts, pendingWork,
                                       plan.interval, nAttempts);
  }
  if (plan.interval != 0) status->setFrequency(plan.interval);
  log.LogMessageV(kInstallLabel, 0, "Will check auto register message status in [%d] minutes",
                  status->getFrequency() / 60);
  return 0;
}

}  // namespace

// A tick that fails by an exception keeps its task: the next tick tries again.
int CheckForServicePackUpdate_OnTimer(OxPeriodicTaskStatus* status) {
  return oxguard::Guarded(kServicePackLabel, 0, [status] { return ServicePackTick(status); });
}

int ProcessInstallRequest_OnTimer(OxPeriodicTaskStatus* status) {
  return oxguard::Guarded(kInstallLabel, 0, [status] { return InstallRequestTick(status); });
}
