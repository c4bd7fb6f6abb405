// The main job: a pre-imaged client registers itself.
//
//   register_preimaged_client --velmor-host HOST --velmor-port PORT
//                             --seed-home DIR --seed-log-dir DIR --helper PROGRAM
//
// Seeds the instance's registry (OX_REGISTRY_ROOT, instance OX_INSTANCE or
// "Instance001") as a pre-imaging installer leaves a client: a fresh client
// install (an install description written with SimPIDUpdate and loaded), the
// client not yet registered, "Session"/"nAutoRegister" 1 (a registration
// pending) and its description saved as the pre-image request (readable by
// its owner only); PROGRAM becomes the instance's registration helper. Then it
// plays the periodic-task scheduler: it calls the auto-registration task's
// tick until the task ends (at most five ticks), which runs the driver, the
// helper and the application of the Velmor's answer. It prints the
// registration state before and after, each tick's result and frequency, and
// the install log (secrets masked). Exit status 0 when the client ends
// registered with nothing pending, 1 otherwise, 2 for bad arguments.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "examples/ExampleOptions.h"
#include "installer_files/PIDWrite.h"
#include "installer_files/SimPIDUpdate.h"
#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/OxPeriodicTaskStatus.h"
#include "registration/client/OXInstallClient.h"
#include "registration/state/RegistrationState.h"
#include "requests/autoregister/AutoRegistration.h"

namespace {

struct Options {
  std::string velmorHost, seedHome, seedLogDir, helper;
  long velmorPort = 0;
  std::string client = "preimaged-client";
};

// A network password made at random for this run.
bool RandomPassword(std::string* password) {
  unsigned char random[12];
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  urandom.read(reinterpret_cast<char*>(random), sizeof random);
  if (!urandom.good()) return false;
  for (unsigned char c : random) *password += "abcdefghijklmnopqrstuvwxyz0123456789"[c % 36];
  return true;
}

bool CopyExecutable(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !bytes.empty() && oxfile::ReplaceFileAtomically(to, bytes, 0755);
}

// The run's own values and what a pre-imaging installer leaves: this node's
// names, the Velmor's client name and session port, one installed package,
// the client not yet registered and a registration pending.
bool WriteRunDescription(const Options& o, const std::string& path) {
  if (o.client.find_first_of(";\n/") != std::string::npos) return false;
  std::ofstream out(path, std::ios::trunc);
  out << "r;;s;PhysicalNodeName;" << o.client << "\n"
      << "r;Machines/" << o.client << ";s;HOSTNAME;" << o.client << ".local\n"
      << "r;Velmor;s;VLCLIENTNAME;loopback-velmor\n"
      << "r;Session;n;OXDPORT;" << o.velmorPort << "\n"
      << "r;Installer/Subsystems/1002;n;BITS;64\n"
      << "r;Session;n;ChatterFlag;1\n"
      << "r;Session;n;AutoRegister;1\n";
  out.close();
  return static_cast<bool>(out);
}

// The pre-image request: this client and its packages described from its
// registry, saved readable by its owner only.
bool SavePreImageRequest() {
  OXInstallClient client;
  bool described = client.RetrievePhysicalClientAndPackagesFromLocalRegistry(true, false);
  OXInstallManager::ClientSetup* request = client.GetClientSetup();
  std::string xml, path;
  if (described) {
    oxmsg::SetInt(*request, OXInstallManager::ClientSetup::operationType, 0);
    oxmsg::SetText(*request, OXInstallManager::ClientSetup::Focus, OXPI_Focus::getFocus());
    described = request->serialize(xml, false) == 0;
  }
  FreeMessageObject(request);
  getPreimageModeFileFullPath(path);
  const std::string folder = path.substr(0, path.rfind('/'));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return described && oxfile::ReplaceFileAtomically(path, xml, 0600);
}

// Seeds the instance as a pre-imaging installer does: a fresh client install
// written as an install description and loaded, the run's values loaded the
// same way (both descriptions removed: one holds the clear password), the
// helper program in the home folder and the pre-image request saved. Says on
// standard error what failed, where, why and what to do.
bool SeedInstance(const Options& o) {
  const std::string install = o.seedHome + "/install.pid";
  const std::string run = o.seedHome + "/run.pid";
  std::string password;
  if (!RandomPassword(&password)) {
    std::cerr << "cannot read random bytes from /dev/urandom for the network password\n";
    return false;
  }
  // The install tree the installer has laid down: the home folder and its
  // transfer folder; and the log folder the seeded registry will name (the
  // seeding logs there from its first line, before the registry names it).
  for (const std::string& folder : {o.seedHome + "/Base", o.seedHome + "/Base/Temp"}) {
    if (!oxexample::WritableFolder("--seed-home", folder)) return false;
  }
  const std::string logFolder = o.seedLogDir + "/Log_Files";
  if (!oxexample::WritableFolder("--seed-log-dir", logFolder)) return false;
  const bool logFolderGiven = std::getenv("OX_LOG_DIR") != nullptr;
  if (!logFolderGiven) ::setenv("OX_LOG_DIR", logFolder.c_str(), 1);
  const std::string host = o.client + ".local";
  const long written =
      SimPIDUpdate(install.c_str(), 4 /* a client */, 0, "1.0", "1.0", o.seedHome.c_str(),
                   o.seedLogDir.c_str(), nullptr, host.c_str(), o.client.c_str(), password.c_str(),
                   o.velmorHost.c_str(), nullptr, nullptr, nullptr, 0, 0, 1 /* load it */, 0);
  std::fill(password.begin(), password.end(), '\0');
  std::remove(install.c_str());
  bool ok = false;
  OXSimLog log("OxInstallClient");
  if (written != 0) {
    std::cerr << "the install description " << install << " could not be written and loaded "
              << "(error " << written << "); the install log " << log.LogFilePath()
              << " says why\n";
  } else if (!WriteRunDescription(o, run)) {
    std::cerr << "cannot write the run's description " << run << ": " << std::strerror(errno)
              << "\n";
  } else if (const unsigned long loaded = PIDWrite(0, run.c_str()); loaded != 0) {
    std::cerr << "the run's description " << run << " could not be loaded (error " << loaded
              << "); the install log " << log.LogFilePath() << " says why\n";
  } else {
    ok = true;
  }
  std::remove(run.c_str());
  OXPI_Base platform;
  const char* home = ok ? platform.getHomeDirectory() : nullptr;
  if (ok && home == nullptr) {
    std::cerr << "the seeded registry names no home folder (\"Base\"/\"dBASEHOME\")\n";
    ok = false;
  }
  if (ok && !CopyExecutable(o.helper, std::string(home) + "/SIMCallWrapper")) {
    std::cerr << "cannot copy the helper " << o.helper << " to " << home
              << "/SIMCallWrapper: " << std::strerror(errno)
              << "; give a readable program with --helper\n";
    ok = false;
  }
  if (ok && !SavePreImageRequest()) {
    std::cerr << "the pre-image request could not be described and saved; the install log "
              << log.LogFilePath() << " says why\n";
    ok = false;
  }
  if (!logFolderGiven) ::unsetenv("OX_LOG_DIR");
  return ok;
}

void PrintState(const char* when) {
  OXPlatformInfo registry;
  unsigned long state = 0, chatter = 0;
  std::string reason, path;
  registry.getNumber("Session", "nAutoRegister", &state);
  registry.getNumber("Session", "nChatterFlag", &chatter);
  registry.getString("Session", "sAutoRegisterErrorMsg", &reason);
  std::string registered = "(none)";
  registry.getString("Installer/Subsystems/1002", "sREG2VL", &registered);
  getPreimageModeFileFullPath(path);
  std::cout << "--- registration state " << when << "\n"
            << "Session/nAutoRegister = " << state << "\n"
            << "Session/nChatterFlag = " << chatter << " (client "
            << (IsClientRegistered(false) ? "registered" : "not registered") << ")\n"
            << "Session/sAutoRegisterErrorMsg = \"" << reason << "\"\n"
            << "Installer/Subsystems/1002/sREG2VL = " << registered
            << " (1: package 1002 registered)\n"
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
      if (!oxexample::ReadPort(arg, value, &o->velmorPort)) return false;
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
