// OXInstallClientMessageReceiver: one connection the Velmor opened, served
// until it has nothing more for this machine.

#include "requests/receiver/MessageReceiver.h"

#include <atomic>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/MessagePtr.h"
#include "platform/log/OXSimLog.h"
#include "platform/session/OXInstallConnectionInfo.h"
#include "platform/session/OXInstallNetwork.h"
#include "platform/session/SessionFrame.h"
#include "requests/receiver/ReceiverTestHooks.h"
#include "requests/services/ClientServicesRestart.h"

using OXInstallManager::ClientSetup;

static_assert(MSG_CLIENT_SETUP == oxnet::kMsgClientSetup, "session type of an install request");
static_assert(MSG_RECEIVE_FILE_FROM_CLIENT == oxnet::kMsgReceiveFileFromClient,
              "session type of a pushed file");
static_assert(MSG_SEND_FILE_FROM_CLIENT == oxnet::kMsgSendFileFromClient,
              "session type of a requested file");
static_assert(MSG_DISCONNECT == oxnet::kMsgDisconnect, "session type of a disconnect");

namespace {

constexpr char kLabel[] = "OXInstallClientMessageReceiver";
// The session seconds that answering a disconnect may take.
constexpr int kDisconnectReplySeconds = 120;

std::atomic<oxreceiver::RequestDispatcher> g_dispatcherOverride{nullptr};

oxreceiver::RequestDispatcher Dispatcher() {
  oxreceiver::RequestDispatcher dispatcher = g_dispatcherOverride.load();
  return dispatcher != nullptr ? dispatcher : &ProcessClientSetupRequestOnClient;
}

// What one pass received and made; all of it is freed when the pass ends,
// whichever way.
struct Pass {
  explicit Pass(OXInstallNetwork& session) : session(session) {}
  ~Pass() { session.FreeMessage(static_cast<int>(type), buffer); }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  // The file-transfer record the buffer holds (null when it holds none).
  oxsFilexferRequest* Transfer() const {
    if (buffer == nullptr || buffer->getDataLength() < sizeof(oxsFilexferRequest)) return nullptr;
    return static_cast<oxsFilexferRequest*>(buffer->getDataBuffer());
  }

  OXInstallNetwork& session;
  oxmsg::MessagePtr message;
  oxsDatabuf_v2* buffer = nullptr;
  unsigned long type = 0;
  oxmsg::MessagePtr reply;
  bool sendReply = true;
};

void RestartServicesIfAsked(OXSimLog& log, bool& restart) {
  if (!restart) return;
  log.LogMessage(kLabel, 2, "Restart of services needed after name change operation.");
  if (restartClientServices() != 0) {
    log.LogMessage(kLabel, 0,
                   "Could not restart service after name change operation. Please resatrt "
                   "services manually.");
  }
  // Tried once: a failure is not retried.
  restart = false;
}

// Reads and serves one message; false when the service ends.
bool ServeNextMessage(OXInstallNetwork& session, COxNetwork* connection, OXSimLog& log,
                      bool& restart) {
  Pass pass(session);
  const int received =
      session.ReceiveMessageAndWait<ClientSetup>(oxmsg::Out(pass.message), pass.buffer, pass.type);
  if (received != 0) return false;
  log.LogMessageV(kLabel, 2, "Message type %lu, received", pass.type);
  switch (pass.type) {
    case MSG_SEND_FILE_FROM_CLIENT:
      SendFileFromClient(connection, pass.Transfer());
      return false;
    case MSG_RECEIVE_FILE_FROM_CLIENT:
      ReceiveFileFromClient(connection, pass.Transfer());
      return false;
    case MSG_CLIENT_SETUP:
      Dispatcher()(pass.message.get(), oxmsg::Out(pass.reply), &restart);
      break;
    case MSG_DISCONNECT: {
      pass.sendReply = false;
      bool closed = false;
      // The session is closed after the answer, so the next receive ends the
      // service.
      session.GetSessionPtr()->ReplyDisconnect(kDisconnectReplySeconds, closed);
      break;
    }
    default:
      log.LogMessageV(kLabel, -1, "Unknown message 0x%lx recieved.", pass.type);
      return false;
  }
  log.LogMessage(kLabel, 2, "Request processed, sending the response back to the client.");
  if (pass.reply != nullptr && pass.sendReply) {
    log.LogXML(kLabel, pass.reply.get(), 2, OXSimLog::kCheckXml | OXSimLog::kWriteXml);
    session.SendMessage(*pass.reply, nullptr, 0);
  }
  return true;
}

void Serve(COxNetwork* connection) {
  OXSimLog log(oxlog::kLogModule);
  OXInstallNetwork session(connection, 0);
  OXInstallConnectionInfo info;
  session.SetLogFileName(oxlog::kLogModule);
  info.SetConnectToVLDefaults();
  session.SetConnectionInfo(info);

  // Raised by a dispatched operation, consumed before the next receive.
  bool restart = false;
  log.LogMessageV(kLabel, 2, "Processing message type 0x%x on client", 0u);
  while (ServeNextMessage(session, connection, log, restart)) {
    // The reply has gone and the pass is freed.
    RestartServicesIfAsked(log, restart);
  }
}

}  // namespace

void OXInstallClientMessageReceiver(COxNetwork* connection, void* /*unused*/) {
  oxguard::GuardedVoid(kLabel, [&] { Serve(connection); });
}

namespace oxreceiver {

RequestDispatcher OverrideRequestDispatcherForTesting(RequestDispatcher dispatcher) {
  return g_dispatcherOverride.exchange(dispatcher);
}

}  // namespace oxreceiver
