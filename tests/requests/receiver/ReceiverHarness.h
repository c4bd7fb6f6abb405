// The receiver end to end: a temporary instance, a receiver serving a
// connection on its own thread, and the test's Velmor on the other end of
// that connection (a VelmorPusher) pushing a scripted conversation.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "platform/session/COxNetwork.h"
#include "requests/receiver/MessageReceiver.h"
#include "requests/receiver/OperationTable.h"
#include "requests/receiver/ReceiverTestHooks.h"
#include "tests/platform/session/SessionTestInstance.h"
#include "tests/support/LoopbackVelmor.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {

using ReplyPtr = oxmsg::MessagePtr;

// Waits of the Velmor's side, in real milliseconds.
constexpr int kPeerWaitMs = 5000;

// An install request with the given attributes.
inline std::string PushedRequest(const std::string& attributes) {
  return "<OXInstallManager_ClientSetup " + attributes + "/>";
}

inline ReplyPtr ParseReply(const std::string& xml) {
  ReplyPtr reply(new OXInstallManager::ClientSetup());
  std::string error;
  EXPECT_EQ(0, ConvertStringToClientSetup(xml, reply.get(), error)) << error << "\n" << xml;
  return reply;
}

class ReceiverHarness : public SessionTestInstance {
 protected:
  void SetUp() override {
    SessionTestInstance::SetUp();
    // The instance's home, which holds the restart command.
    home = root + "/home";
    SetRegistryNumber("Base", "nPLATTYPE", 4);
    restartLog = root + "/restarts.log";
    repliedFlag = root + "/replied";
    WritePembro(0);
    ASSERT_TRUE(acceptor.Start(LoopbackFamily::IPv4));
  }

  void TearDown() override {
    StopReceiver();
    for (int op = 0; op < oxdispatch::kOperationCount; ++op) {
      oxdispatch::OverrideOperationForTesting(op, nullptr);
    }
    oxreceiver::OverrideRequestDispatcherForTesting(nullptr);
    SessionTestInstance::TearDown();
  }

  // The restart command: waits (a little) until the test has read the reply
  // the restart follows, records whether it had, and exits with `status`.
  void WritePembro(int status) {
    const std::string script =
        "#!/bin/sh\n"
        "i=0\n"
        "while [ ! -e '" +
        repliedFlag +
        "' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
        "if [ -e '" +
        repliedFlag + "' ]; then echo after-reply >> '" + restartLog +
        "';\n"
        "else echo before-reply >> '" +
        restartLog +
        "'; fi\n"
        "exit " +
        std::to_string(status) + "\n";
    ASSERT_TRUE(WriteFile(home + "/Pembro", script, 0755));
  }
  // Tells the restart command that the reply has been read.
  void MarkReplied() { ASSERT_TRUE(WriteFile(repliedFlag, "")); }
  std::string Restarts() const { return ReadFile(restartLog); }

  // The Velmor connects; the receiver serves the connection on a thread.
  // A receiver still running from before is ended first.
  void StartReceiver() {
    StopReceiver();
    pusher = VelmorPusher();
    ASSERT_TRUE(pusher.Connect(LoopbackFamily::IPv4, acceptor.port(), kPeerWaitMs));
    int fd = acceptor.Accept(kPeerWaitMs);
    ASSERT_GE(fd, 0);
    connection.reset(COxNetwork::FromAcceptedSocket(fd));
    std::promise<void> returned;
    receiverReturned = returned.get_future();
    receiver = std::thread([this, done = std::move(returned)]() mutable {
      OXInstallClientMessageReceiver(connection.get(), nullptr);
      done.set_value();
    });
  }

  // Hangs up and waits for the receiver to return.
  void StopReceiver() {
    pusher.Close();
    if (receiver.joinable()) receiver.join();
    connection.reset();
  }

  // True once the receiver has returned (within ms).
  bool ReceiverReturnedWithin(int ms) {
    return receiverReturned.valid() &&
           receiverReturned.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
  }

  // Pushes a request and reads its reply (null when none came).
  ReplyPtr Exchange(const std::string& xml) {
    EXPECT_TRUE(pusher.SendRequest(xml));
    std::string answer;
    if (!pusher.ReadAnswer(&answer, kPeerWaitMs)) return nullptr;
    return ParseReply(answer);
  }

  // No frame at all arrives within ms.
  bool NothingArrives(int ms) {
    uint64_t type = 0;
    std::string payload;
    return !pusher.ReadFrame(&type, &payload, ms);
  }

  std::string LogText() const { return ReadFile(root + "/log/OxInstallClient.log"); }
  int LogCount(const std::string& text) const {
    const std::string log = LogText();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  std::string home;
  std::string restartLog;
  std::string repliedFlag;
  LoopbackAcceptor acceptor;
  VelmorPusher pusher;
  std::unique_ptr<COxNetwork> connection;
  std::thread receiver;
  std::future<void> receiverReturned;
};

}  // namespace oxtest
