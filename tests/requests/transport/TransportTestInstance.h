// A temporary instance for the request entry: the session fixture's registry,
// log folder and transfer directory, a loopback Velmor on demand, requests
// built from XML, and the install log's text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "requests/transport/ClientSetupTransport.h"
#include "tests/platform/session/SessionTestInstance.h"
#include "tests/support/LoopbackVelmor.h"

namespace oxtest {

using SetupPtr = oxmsg::MessagePtr;

// A good answer of the Velmor.
constexpr const char* kGoodAnswer =
    "<OXInstallManager_ClientSetup><SimError ErrorCode=\"0\" ErrorString=\"\"/>"
    "</OXInstallManager_ClientSetup>";

class TransportTestInstance : public SessionTestInstance {
 protected:
  // Starts a Velmor and points the instance's session port at it.
  bool StartVelmor(LoopbackFamily family = LoopbackFamily::IPv4) {
    LoopbackVelmor::Options options;
    options.family = family;
    options.idleSeconds = 10;
    options.maxConnections = 8;
    velmor = std::make_unique<LoopbackVelmor>(options);
    if (!velmor->Start()) return false;
    SetRegistryNumber("Session", "nOXDPORT", static_cast<unsigned long>(velmor->port()));
    return true;
  }

  // This host's kinds: 1 the Velmor itself, 4 a client.
  void SetPlatformType(unsigned long type) { SetRegistryNumber("Base", "nPLATTYPE", type); }

  static SetupPtr Request(const std::string& xml) {
    SetupPtr request(new OXInstallManager::ClientSetup());
    std::string error;
    EXPECT_EQ(0, ConvertStringToClientSetup(xml, request.get(), error)) << error << "\n" << xml;
    return request;
  }

  // Sends a request; the answer lands in `answer`.
  int Send(OXInstallManager::ClientSetup* request) {
    OXInstallManager::ClientSetup* raw = nullptr;
    int result = ProcessClientSetupRequest(request, &raw);
    answer.reset(raw);
    return result;
  }

  std::string LogText() const { return ReadFile(root + "/log/OxInstallClient.log"); }
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  static long long AnswerCode(OXInstallManager::ClientSetup& m) {
    auto& error = oxmsg::Object<OXInstallManager::SIMError>(
        m, OXInstallManager::ClientSetup::SimError, false);
    return oxmsg::GetInt(error, OXInstallManager::SIMError::ErrorCode);
  }

  std::unique_ptr<LoopbackVelmor> velmor;
  SetupPtr answer;
};

}  // namespace oxtest
