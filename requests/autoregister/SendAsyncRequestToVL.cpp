// The auto-registration driver: one pending registration or version update.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/OxCast.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/log/OXSimLog.h"
#include "platform/log/RegistryWriteLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxClock.h"
#include "registration/client/OXInstallClient.h"
#include "registration/state/AutoRegisterState.h"
#include "registration/state/RegistrationState.h"
#include "registration/switch/ManagementServerSwitchCalls.h"
#include "requests/autoregister/AutoRegistration.h"
#include "requests/autoregister/DriverCalls.h"
#include "requests/services/ClientServicesRestart.h"
#include "requests/services/SimCallWrapperRunner.h"

using OXInstallManager::ClientSetup;

namespace {

const char kLabel[] = "SendAsyncRequestToVL";

// The switch reaches the driver through its hook, set once at load.
[[maybe_unused]] const bool kDriverHooked = [] {
  // The constant is there for its initialiser, which makes this assignment while the library
  // loads.
  oxswitch::Calls().sendAsyncRequest = [](long long type, bool reregister) {
    return SendAsyncRequestToVL(type, reregister);
  };
  return true;
}();

// F_OK tests existence and not access rights; a symbolic link whose target is gone counts as
// missing.
bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A double quote would end the quoted value early and let the rest of the
// value become arguments of its own.
bool Quotable(const std::string& value) { return value.find('"') == std::string::npos; }

// What one call works with.
struct DriverRun {
  OXSimLog log{oxlog::kLogModule};
  OXInstallClient installClient;
  // The install client's own message, which the client never frees.
  oxmsg::MessagePtr clientMessage{installClient.GetClientSetup()};
  oxmsg::MessagePtr request;
  oxmsg::MessagePtr answer;
  int result = -1;
  bool onVelmor = false;
  bool preImage = false;
  bool restart = false;
  bool namesGiven = false;
  int async = 0;
  std::string clientName, hostName, answerFile, preImagePath;
};

void SendVersionUpdate(DriverRun& run, bool registered) {
  // On a registered client a pre-image file is a leftover, removed before the version is sent. The
  // unlink comes last in the condition, so it runs only when all the other tests hold. A failed
  // delete is logged and does not stop the update. A re-registration arrives here with registered
  // false and so keeps the file.
  if (!run.onVelmor && registered && run.preImage && ::unlink(run.preImagePath.c_str()) != 0) {
    run.log.LogMessageV(kLabel, -1, "Failed to delete dangling file [%s]: %d",
                        run.preImagePath.c_str(), errno);
  }
  // A client sends asynchronously and the Velmor synchronously; a refused update leaves the result
  // at -1.
  if (oxautoreg::Calls().sendUpdateVersionToVL(!run.onVelmor, nullptr)) run.result = 0;
}

void RegisterOnVelmor(DriverRun& run) {
  if (!run.installClient.getPreimageModeFile()) {
    run.log.LogMessage(kLabel, -1, "Failed to get preImageMode XML for VL.");
    return;
  }
  // The request is taken from the install client, which no longer owns it.
  run.request = std::move(run.clientMessage);
  run.installClient.GetClientSetup() = nullptr;
  InvokeProcessClientSetupRequestOnServer(run.request.get(), oxmsg::Out(run.answer));
  unsigned long code = 0;
  std::string text;
  const int found =
      run.answer != nullptr ? XmlUtils::GetResponseInfo(run.answer.get(), code, text) : -1;
  if (found != 0 || code != 0) {
    run.log.LogMessageV(kLabel, -1, "Failed to process XML request for VL : %s", text.c_str());
    return;
  }
  run.result = 0;
  run.log.LogMessage(kLabel, 2, "Successfully process XML request for VL.");
}

// " -option value", the value in double quotes unless bare.
void AddOption(std::string& arguments, const char* option, const std::string& value, bool quote) {
  arguments += std::string(" ") + option + " " + (quote ? "\"" + value + "\"" : value);
}

void RegisterOnClient(DriverRun& run) {
  OXPlatformInfo registry;
  unsigned long useLocalNames = 0;
  registry.getNumber("Session", "nUseLocalHostName", &useLocalNames);
  if (useLocalNames != 0) GetLocalClientNames(run.clientName, run.hostName);

  if (!oxautoreg::Calls().checkTunnelToConnect(run.preImagePath.c_str(), true)) return;
  GetResponseXMLFileName(run.answerFile);

  for (const std::string* value :
       {&run.preImagePath, &run.answerFile, &run.clientName, &run.hostName}) {
    if (!Quotable(*value)) {
      run.log.LogMessageV(kLabel, -1, "Cannot pass [%s] to the helper program: it holds a quote",
                          value->c_str());
      return;
    }
  }
  std::string arguments;
  AddOption(arguments, "-input", run.preImagePath, true);
  AddOption(arguments, "-output", run.answerFile, true);
  if (!run.clientName.empty()) AddOption(arguments, "-ClientName", run.clientName, true);
  if (!run.hostName.empty()) AddOption(arguments, "-ClientHostName", run.hostName, true);
  if (run.async >= 0) AddOption(arguments, "-AsyncRequest", run.async > 0 ? "1" : "0", false);
  run.namesGiven = !run.clientName.empty() || !run.hostName.empty();

  if (RunSimCallWrapper(arguments.c_str(), true)) run.result = 0;
  // An asynchronous answer comes later, pushed by the Velmor.
  if (run.async > 0) return;

  run.answer.reset(new ClientSetup());
  std::string error;
  run.result = PopulateClientSetupFromXmlFile(run.answer.get(), run.answerFile, error);
  if (run.result != 0) {
    run.log.LogMessageV(kLabel, -1, "Failed to get data from [%s]: %s", run.answerFile.c_str(),
                        error.c_str());
  } else {
    run.log.LogMessageV(kLabel, 0, "Successfully got data from [%s]", run.answerFile.c_str());
  }
  const bool applied = run.installClient.ProcessClientInstallResponse(
      run.result == 0 ? run.answer.get() : nullptr, false, run.namesGiven, run.restart);
  run.result = applied ? 0 : -1;
}

void Finish(DriverRun& run) {
  if (run.result == 0) {
    if (run.onVelmor) {
      OXPlatformInfo registry;
      const int stored = registry.setNumber("Session", "nAutoRegister", AUTO_REGISTER_NONE);
      oxlog::LogWrite(run.log, kLabel, stored,
                      oxlog::Line(-1, "Failed to turn off nAutoRegister: [%d] %s",
                                  registry.getLastError(), registry.getLastErrorMsg()),
                      oxlog::Line(2, "Successfully turned off nAutoRegister"));
    } else {
      run.log.LogMessage(kLabel, 0,
                         run.async > 0 ? "Successfully submitted async request"
                                       : "Successfully processed SIM request");
    }
  }
  if (!run.answerFile.empty() && FileExists(run.answerFile) &&
      ::unlink(run.answerFile.c_str()) != 0) {
    run.log.LogMessageV(kLabel, 2, "Failed to delete temporary output file [%s]: %d",
                        run.answerFile.c_str(), errno);
  }
  if (run.restart) restartClientServices();
}

int Drive(long long type, bool reregister) {
  static int nRequestType = 0;
  DriverRun run;
  OXPI_Base platform;
  bool registered = IsClientRegistered(false);
  if (platform.isPlatformTypeVL() != 0) {
    run.onVelmor = true;
    run.log.LogMessageV(kLabel, 2, "Start to send local VL messages for autoRegister flag [%d]",
                        oxcast::Low32(type));
  }
  if (reregister) {
    // Setting registered to false skips the GUID lookup below, which would otherwise replace this
    // -1, and makes SendVersionUpdate leave the pre-image file in place.
    run.async = -1;
    nRequestType = oxcast::Low32(type);
    registered = false;
    run.log.LogMessageV(kLabel, 2,
                        "Start to send reregister client messages for autoRegister flag [%d]",
                        oxcast::Low32(type));
  }
  // A registered client with a GUID sends asynchronously; one without a GUID leaves the option
  // out. An unregistered client keeps the 0 and waits for its answer.
  if (registered) {
    OXPlatformInfo registry;
    const char* physical = registry.getPhysicalMachine();
    std::string guid;
    run.async = physical != nullptr && registry.getClientGUID(physical, guid) != 0 && !guid.empty()
                    ? 1
                    : -1;
  }
  if (run.async != 0) run.log.LogMessageV(kLabel, 2, "SIM async message flag = [%d]", run.async);

  getPreimageModeFileFullPath(run.preImagePath);
  run.preImage = FileExists(run.preImagePath);
  // Only the first call chooses here. If it brings some other type and no pre-image file exists,
  // the version update is latched, and a later call with the pre-image type still sends a version
  // update. A re-registration whose type is 0 also comes through this choice.
  if (nRequestType == 0) {
    if (type == AUTO_REGISTER_PREIMAGE || type == AUTO_REGISTER_VERSION_UPDATE) {
      nRequestType = static_cast<int>(type);
    } else {
      nRequestType = run.preImage ? AUTO_REGISTER_PREIMAGE : AUTO_REGISTER_VERSION_UPDATE;
    }
  }

  if (nRequestType == AUTO_REGISTER_VERSION_UPDATE) {
    SendVersionUpdate(run, registered);
  } else if (nRequestType == AUTO_REGISTER_PREIMAGE) {
    if (run.onVelmor) {
      RegisterOnVelmor(run);
    } else {
      RegisterOnClient(run);
    }
  } else {
    // Only a re-registration can latch a type other than the two above, and later plain calls then
    // end here too.
    run.log.LogMessageV(kLabel, -1, "Unsupported auto register type [%d]", oxcast::Low32(type));
  }
  // An exception skips this call; the destructor of run still frees the messages.
  Finish(run);
  return run.result;
}

}  // namespace

int SendAsyncRequestToVL(long long type, bool reregister) {
  return oxguard::Guarded(kLabel, -1, [&] { return Drive(type, reregister); });
}

void GetResponseXMLFileName(std::string& name) {
  OXPlatformInfo registry;
  std::string folder;
  registry.getString("EventManager", "dEVLOGDIR", &folder);
  if (folder.empty()) folder = "/tmp";
  name = folder + "/output_" +
         std::to_string(oxcast::lld(static_cast<long>(oxclock::WallSeconds()))) + ".xml";
}
