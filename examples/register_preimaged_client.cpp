// The main job: a pre-imaged client registers itself.
//
//   register_preimaged_client --velmor-host HOST --velmor-port PORT
//                             --seed-home DIR --seed-log-dir DIR --helper PROGRAM
//
// Seeds the instance's registry (OX_REGISTRY_ROOT, instance OX_INSTANCE or
// "Instance001") with a client that the installer left pre-imaged: its
// description saved as the pre-image request (readable by its owner only),
// "Session"/"nAutoRegister" 1 (a registration pending) and the client not yet
// registered; PROGRAM becomes the instance's registration helper. Then it
// plays the periodic-task scheduler: it calls the auto-registration task's
// tick until the task ends (at most five ticks), which runs the driver, the
// helper and the application of the Velmor's answer. It prints the
// registration state before and after, each tick's result and frequency, and
// the install log (secrets masked). Exit status 0 when the client ends
// registered with nothing pending, 1 otherwise, 2 for bad arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPassword.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/OxPeriodicTaskStatus.h"
#include "registration/OXInstallClient.h"
#include "registration/RegistrationState.h"
#include "requests/autoregister/AutoRegistration.h"

namespace {

struct Options {
  std::string velmorHost, seedHome, seedLogDir, helper;
  long velmorPort = 0;
  std::string client = "preimaged-client";
};

bool SetText(OXPlatformInfo& registry, const char* key, const char* name, const std::string& v) {
  if (registry.setString(key, name, v.c_str(), v.size()) != 0) return true;
  std::cerr << "cannot write " << key << "/" << name << "\n";
  return false;
}

bool CopyExecutable(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.good() || in.eof() ? !bytes.empty() && oxfile::ReplaceFileAtomically(to, bytes, 0755)
                               : false;
}

// The instance as the installer leaves a pre-imaged machine.
bool SeedInstance(const Options& o) {
  const std::string home = o.seedHome + "/Base";
  ::mkdir(home.c_str(), 0755);
  ::mkdir((home + "/temp").c_str(), 0700);
  OXPlatformInfo registry;
  bool ok = SetText(registry, "Base", "dBASEHOME", home) &&
            SetText(registry, "EventManager", "dEVLOGDIR", o.seedLogDir) &&
            SetText(registry, "", "sPhysicalNodeName", o.client) &&
            SetText(registry, ("Machines/" + o.client).c_str(), "sHOSTNAME", o.client + ".local") &&
            SetText(registry, "Velmor", "sVLHOSTNAME", o.velmorHost) &&
            SetText(registry, "Velmor", "sVLCLIENTNAME", "loopback-velmor") &&
            registry.setNumber("Session", "nOXDPORT", static_cast<unsigned long>(o.velmorPort)) &&
            registry.setNumber("Base", "nPLATTYPE", 4) &&
            registry.setNumber("Installer/Subsystems/1002", "nBITS", 64) &&
            registry.setNumber("Session", "nChatterFlag", 1) &&
            registry.setNumber("Session", "nAutoRegister", 1);
  if (!ok || !CopyExecutable(o.helper, home + "/SIMCallWrapper")) return false;

  // The pre-image request: this client described from its registry.
  OXInstallClient client;
  bool described = client.RetrieveClientConfigFromLocalRegistry(nullptr, true);
  OXInstallManager::ClientSetup* request = client.GetClientSetup();
  std::string xml, path;
  if (described) {
    oxmsg::SetInt(*request, OXInstallManager::ClientSetup::operationType, 0);
    oxmsg::SetText(*request, OXInstallManager::ClientSetup::Focus, OXPI_Focus::getFocus());
    described = request->serialize(xml, false) == 0;
  }
  FreeMessageObject(request);
  getPreimageModeFileFullPath(path);
  return described && oxfile::ReplaceFileAtomically(path, xml, 0600);
}

void PrintState(const char* when) {
  OXPlatformInfo registry;
  unsigned long state = 0, chatter = 0;
  std::string reason, path;
  registry.getNumber("Session", "nAutoRegister", &state);
  registry.getNumber("Session", "nChatterFlag", &chatter);
  registry.getString("Session", "sAutoRegisterErrorMsg", &reason);
  getPreimageModeFileFullPath(path);
  std::cout << "--- registration state " << when << "\n"
            << "Session/nAutoRegister = " << state << "\n"
            << "Session/nChatterFlag = " << chatter << " (client "
            << (IsClientRegistered(false) ? "registered" : "not registered") << ")\n"
            << "Session/sAutoRegisterErrorMsg = \"" << reason << "\"\n"
            << "pre-image request file " << (::access(path.c_str(), F_OK) == 0 ? "present" : "gone")
            << "\n";
}

bool Parse(int argc, char** argv, Options* o) {
  if (argc % 2 == 0) return false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--velmor-host") {
      o->velmorHost = value;
    } else if (arg == "--velmor-port") {
      o->velmorPort = std::strtol(value.c_str(), nullptr, 10);
    } else if (arg == "--seed-home") {
      o->seedHome = value;
    } else if (arg == "--seed-log-dir") {
      o->seedLogDir = value;
    } else if (arg == "--helper") {
      o->helper = value;
    } else {
      return false;
    }
  }
  return !o->velmorHost.empty() && o->velmorPort > 0 && o->velmorPort < 65536 &&
         !o->seedHome.empty() && !o->seedLogDir.empty() && !o->helper.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, &options)) {
    std::cerr << "usage: " << argv[0]
              << " --velmor-host HOST --velmor-port PORT --seed-home DIR --seed-log-dir DIR"
                 " --helper PROGRAM\n";
    return 2;
  }
  if (!SeedInstance(options)) {
    std::cerr << "the pre-imaged instance could not be seeded\n";
    return 1;
  }
  PrintState("before");

  // The scheduler's part: tick until the task ends.
  OxPeriodicTaskStatus status(60);
  for (int tick = 1; tick <= 5; ++tick) {
    const int result = ProcessInstallRequest_OnTimer(&status);
    std::cout << "--- tick " << tick << ": result " << result << " ("
              << (result == 1 ? "task done" : "again") << "), frequency " << status.getFrequency()
              << " s\n";
    if (result == 1) break;
  }
  PrintState("after");

  OXSimLog log("OxInstallClient");
  std::cout << "--- install log (" << log.LogFilePath() << ")\n";
  std::ifstream in(log.LogFilePath());
  if (in) std::cout << in.rdbuf();
  std::cout.clear();

  OXPlatformInfo registry;
  unsigned long state = 1;
  registry.getNumber("Session", "nAutoRegister", &state);
  const bool done = state == 0 && IsClientRegistered(false);
  std::cout << "--- " << (done ? "the pre-imaged client is registered" : "the registration failed")
            << "\n";
  return done ? 0 : 1;
}
