// The main job: describe this client from the local registry of its
// instance, send the description to the Velmor as an install request, and
// show the request, the Velmor's answer and the install log.
//
//   send_install_request --velmor-host HOST --velmor-port PORT
//                        [--seed-home DIR --seed-log-dir DIR] [--client NAME]
//
// With --seed-home the instance's registry (OX_REGISTRY_ROOT, instance
// OX_INSTANCE or "Instance001") is first filled with a small client: its
// home, log and transfer folders, its name, the Velmor's names and session
// port. Secrets are masked in everything printed. Exit status 0 when the
// Velmor answered with error code 0, 1 otherwise, 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/MessageValueSets.h"
#include "platform/log/OXSimLog.h"
#include "platform/log/OxSecretMask.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPassword.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/OXInstallClient.h"
#include "requests/transport/ClientSetupTransport.h"

namespace {

struct Options {
  std::string velmorHost;
  long velmorPort = 0;
  std::string seedHome;
  std::string seedLogDir;
  std::string client = "demo-client";
};

bool SetText(OXPlatformInfo& registry, const char* key, const char* name, const std::string& v) {
  if (registry.setString(key, name, v.c_str(), v.size()) != 0) return true;
  std::cerr << "cannot write " << key << "/" << name << "\n";
  return false;
}

// A small client of this instance: enough for a full description.
bool SeedInstance(const Options& o) {
  OXPlatformInfo registry;
  bool ok = SetText(registry, "Base", "dBASEHOME", o.seedHome + "/Base") &&
            SetText(registry, "EventManager", "dEVLOGDIR", o.seedLogDir) &&
            SetText(registry, "Session", "dFILEXFERDIR", o.seedHome + "/xfer") &&
            SetText(registry, "", "sPhysicalNodeName", o.client) &&
            SetText(registry, ("Machines/" + o.client).c_str(), "sHOSTNAME", o.client + ".local") &&
            SetText(registry, "Velmor", "sVLHOSTNAME", o.velmorHost) &&
            SetText(registry, "Velmor", "sVLCLIENTNAME", "loopback-velmor");
  ok = ok &&
       registry.setNumber("Session", "nOXDPORT", static_cast<unsigned long>(o.velmorPort)) != 0;
  // 4: a client, not the Velmor itself, so the request takes the network.
  ok = ok && registry.setNumber("Base", "nPLATTYPE", 4) != 0;
  // The client's network password: a random one for this run, stored
  // enciphered as the registry keeps every password.
  unsigned char random[12];
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  urandom.read(reinterpret_cast<char*>(random), sizeof random);
  std::string password;
  for (unsigned char c : random) password += "abcdefghijklmnopqrstuvwxyz0123456789"[c % 36];
  OXPassword enciphered;
  ok = ok && urandom.good() && enciphered.encrypt(password.c_str()) != 0 &&
       registry.setPassword("Session", "pCntInfo", enciphered) != 0;
  return ok;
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
    else if (arg == "--velmor-port")
      o->velmorPort = std::strtol(value.c_str(), nullptr, 10);
    else if (arg == "--seed-home")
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
