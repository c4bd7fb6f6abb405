// The way in for the Velmor: a connection it opened to this machine, served
// until it has nothing more, every pushed install request dispatched by its
// operation type and answered on the same connection.
//
// The program that accepts the Velmor's connections calls
// OXInstallClientMessageReceiver with each one; nothing in the library does.
// Everything runs on the caller's thread and nothing is kept between calls,
// so concurrent connections each get their own call.
#pragma once

#include <string>

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/session/COxNetwork.h"
#include "platform/session/OxsRecords.h"
#include "platform/sys/OxExport.h"

// The session message types the receiver knows; any other ends the service.
enum ReceiverMessageType : unsigned long {
  // An install request (the class key of ClientSetup): dispatched, answered.
  MSG_CLIENT_SETUP = 0x085FA552,
  // The Velmor sends a file to this machine; the service ends after it.
  MSG_RECEIVE_FILE_FROM_CLIENT = 0x09000308,
  // The Velmor asks this machine for a file; the service ends after it.
  MSG_SEND_FILE_FROM_CLIENT = 0x09000309,
  // The Velmor says goodbye: answered on the session, no reply message.
  MSG_DISCONNECT = 0x09000102,
};

// Results of ProcessClientSetupRequestOnClient.
constexpr int kDispatchSucceeded = 0;
constexpr int kDispatchFailed = -1;         // handler failed, invalid operation, exception
constexpr int kDispatchUnrenderable = -10;  // the request cannot be rendered as XML

extern "C" {

// Serves one connection: reads its messages one at a time, answers each
// install request, serves a file transfer (after which it returns), answers
// a disconnect, and restarts the client's services after the reply of an
// operation that asks for it. Returns when a receive fails, after a file
// transfer or on a message of an unknown type. Every wait is bounded by the
// session's time-outs. `unused` is not read. The connection stays the
// caller's.
OX_API void OXInstallClientMessageReceiver(COxNetwork* connection, void* unused);

// Runs one pushed request by its operationType. Results: 0 success; -1 the
// handler failed, the operation type is not served here, or an exception was
// caught (the reply's SimError then has ErrorCode -1); -10 the request
// cannot be rendered as XML. For every result but -10, *response is the
// reply, which the caller frees with FreeMessageObject; with -10 it is left
// as it was. *restart is written only by the operations that can require a
// restart of the client's services (27, 36); it may be null when the caller
// does not restart.
OX_API int ProcessClientSetupRequestOnClient(OXInstallManager::ClientSetup* request,
                                             OXInstallManager::ClientSetup** response,
                                             bool* restart);

}  // extern "C"

// The Velmor asks for the file the transfer names: it is sent from the
// instance's file-transfer directory ("Session"/"dFILEXFERDIR"). A name
// outside that directory is refused to the Velmor. 0 success, -1 failure
// (logged).
OX_API int SendFileFromClient(COxNetwork* connection, oxsFilexferRequest* transfer);

// The Velmor sends the file the transfer names: it is received into the
// instance's file-transfer directory, never anywhere else. 0 success, -1
// failure (logged).
OX_API int ReceiveFileFromClient(COxNetwork* connection, oxsFilexferRequest* transfer);

// Running a command for the Velmor is not offered on this platform: does
// nothing and returns -1.
OX_API int ExecuteProcess(std::string commandLine);
