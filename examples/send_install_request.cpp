// The main job: describe this client from the local registry of its
// instance, send the description to the Velmor as an install request, and
// show the request, the Velmor's answer and the install log.
//
//   send_install_request --velmor-host HOST --velmor-port PORT
//                        [--seed-home DIR --seed-log-dir DIR] [--client NAME]
//
// With --seed-home the instance's registry (OX_REGISTRY_ROOT, instance
// OX_INSTANCE or "Instance001") is first seeded as a fresh client install:
// an install description written with SimPIDUpdate and loaded, then a small
// description of the run's own values (the client's names, the Velmor's
// client name and session port) loaded with PIDWrite. Secrets are masked in everything printed.
// Exit status 0 when the Velmor answered with error code 0, 1 otherwise, 2 for bad arguments.
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "examples/ExampleOptions.h"
#include "installer_files/PIDWrite.h"
#include "installer_files/SimPIDUpdate.h"
#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/MessageValueSets.h"
#include "platform/log/OXSimLog.h"
#include "platform/log/OxSecretMask.h"
#include "platform/registry/OXPI_Focus.h"
#include "registration/client/OXInstallClient.h"
#include "requests/transport/ClientSetupTransport.h"

namespace {

struct Options {
  std::string velmorHost;
  long velmorPort = 0;
  std::string seedHome;
  std::string seedLogDir;
  std::string client = "demo-client";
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

// The run's own values, which no install description holds: this node's
// client name and host name, the Velmor's client name and its session port.
bool WriteRunDescription(const Options& o, const std::string& path) {
  if (o.client.empty() || o.client.find_first_of(";\n/") != std::string::npos) {
    std::cerr << "the client name cannot be written into a description: " << o.client << "\n";
    return false;
  }
  std::ofstream out(path, std::ios::trunc);
  out << "r;;s;PhysicalNodeName;" << o.client << "\n"
      << "r;Machines/" << o.client << ";s;HOSTNAME;" << o.client << ".local\n"
      << "r;Velmor;s;VLCLIENTNAME;loopback-velmor\n"
      << "r;Session;n;OXDPORT;" << o.velmorPort << "\n";
  out.close();
  return static_cast<bool>(out);
}

// Seeds the instance as the installer does: a fresh client install written
// as an install description and loaded, then the run's own values, loaded the
// same way. The descriptions (one holds the clear password) are removed.
bool SeedInstance(const Options& o) {
  const std::string install = o.seedHome + "/install.pid";
  const std::string run = o.seedHome + "/run.pid";
  std::string password;
  if (!RandomPassword(&password)) {
    std::cerr << "no random password\n";
    return false;
  }
  // The log folder the seeded registry will name; the seeding logs there
  // from its first line, before the registry names it.
  const std::string logFolder = o.seedLogDir + "/Log_Files";
  if (!oxexample::WritableFolder("--seed-log-dir", logFolder)) return false;
  const bool logFolderGiven = std::getenv("OX_LOG_DIR") != nullptr;
  if (!logFolderGiven) ::setenv("OX_LOG_DIR", logFolder.c_str(), 1);
  const std::string host = o.client + ".local";
  const long written =
      SimPIDUpdate(install.c_str(), 4 /* a client */, 0, "1.0", "1.0", o.seedHome.c_str(),
                   o.seedLogDir.c_str(), nullptr, host.c_str(), o.client.c_str(), password.c_str(),
                   o.velmorHost.c_str(), nullptr, nullptr, nullptr, 0, 0, 1 /* load it */, 0);
  if (!logFolderGiven) ::unsetenv("OX_LOG_DIR");
  std::fill(password.begin(), password.end(), '\0');
  std::remove(install.c_str());
  if (written != 0) {
    std::cerr << "the install description could not be written and loaded: " << written << "\n";
    return false;
  }
  const unsigned long loaded = WriteRunDescription(o, run) ? PIDWrite(0, run.c_str()) : 1;
  std::remove(run.c_str());
  if (loaded != 0) {
    std::cerr << "the run's description could not be loaded: " << loaded << "\n";
    return false;
  }
  return true;
}

void PrintMessage(const char* title, const CNMessageBase* message) {
  std::cout << "--- " << title << "\n";
  std::string xml, masked;
  if (message == nullptr) {
    std::cout << "(none)\n";
  } else if (message->serialize(xml, false) != 0 || !oxlog::MaskSecretsInXml(xml, masked)) {
    std::cout << "(cannot be shown: " << message->getXmlError() << ")\n";
  } else {
    std::cout << masked << "\n";
  }
}

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--velmor-host")
      o->velmorHost = value;
    else if (arg == "--velmor-port") {
      if (!oxexample::ReadPort(arg, value, &o->velmorPort)) return false;
    } else if (arg == "--seed-home")
      o->seedHome = value;
    else if (arg == "--seed-log-dir")
      o->seedLogDir = value;
    else if (arg == "--client")
      o->client = value;
    else
      return false;
  }
  if (argc % 2 == 0) return false;
  if (!o->seedHome.empty() && o->seedLogDir.empty()) return false;
  return o->seedHome.empty() ||
         (!o->velmorHost.empty() && o->velmorPort > 0 && o->velmorPort < 65536);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, &options)) {
    std::cerr << "usage: " << argv[0]
              << " [--velmor-host HOST --velmor-port PORT --seed-home DIR --seed-log-dir DIR]"
                 " [--client NAME]\n";
    return 2;
  }
  if (!options.seedHome.empty() && !SeedInstance(options)) return 1;

  OXInstallClient client;
  if (!client.RetrieveClientConfigFromLocalRegistry(nullptr, true)) {
    std::cerr << "the client could not be described from the registry\n";
    return 1;
  }
  OXInstallManager::ClientSetup* request = client.GetClientSetup();
  oxmsg::SetInt(*request, OXInstallManager::ClientSetup::operationType,
                OXInstallManager::SIM_OP_LOCAL_REGISTRATION);
  oxmsg::SetText(*request, OXInstallManager::ClientSetup::Focus, OXPI_Focus::getFocus());
  PrintMessage("request", request);

  OXInstallManager::ClientSetup* answer = nullptr;
  int result = ProcessClientSetupRequest(request, &answer);
  std::cout << "--- result " << result << "\n";
  PrintMessage("answer", answer);

  bool answeredWell = false;
  if (result == 0 && answer != nullptr &&
      oxmsg::IsSet(*answer, OXInstallManager::ClientSetup::SimError)) {
    auto& error = oxmsg::Object<OXInstallManager::SIMError>(
        *answer, OXInstallManager::ClientSetup::SimError, false);
    answeredWell = oxmsg::IsSet(error, OXInstallManager::SIMError::ErrorCode) &&
                   oxmsg::GetInt(error, OXInstallManager::SIMError::ErrorCode) == 0;
  }
  FreeMessageObject(answer);
  FreeMessageObject(request);

  OXSimLog log("OxInstallClient");
  std::cout << "--- install log (" << log.LogFilePath() << ")\n";
  std::ifstream in(log.LogFilePath());
  if (in) std::cout << in.rdbuf();
  std::cout.clear();
  std::cout << "--- " << (answeredWell ? "the Velmor accepted the request" : "the request failed")
            << "\n";
  return answeredWell ? 0 : 1;
}
