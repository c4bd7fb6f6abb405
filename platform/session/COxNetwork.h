// One connection of the session protocol (see docs/network.md).
//
// A COxNetwork is either connected by this process (Attach_RemoteDLL, or
// Connect) or built on a socket that the process accepted: pass the
// connected descriptor to the constructor, or call FromAcceptedSocket; the
// object then owns the descriptor and closes it when destroyed.
//
// Both roles run TLS 1.3 with the focus instance's files (SessionSettings.h,
// SessionTls.h): a connect verifies the Velmor's certificate against the
// trust anchor and the host name it was given; an accepted connection
// requires a certificate from the same anchor that, once a Velmor is
// assigned ("Velmor"/"sVLHOSTNAME"), names that Velmor, checked in the
// handshake before the first frame is read. A failed handshake or verification (and
// missing or unusable TLS files) is logged with its reason and gives
// 0x09000063 ("Velmor not reachable") where this machine connected and
// 0x09000025 ("attach refused") on an accepted connection and for an attach
// whose certificate the Velmor refused. Plain TCP only with
// "Session"/"nAllowPlainTcp" = 1.
//
// Calls that return a CRyError give an error (IsError) whose code is the
// session code with its top bit set; oxnet::SessionCodeOf and
// GetLastSessionError give the 0x090000xx code (SessionErrors.h). Every wait
// is bounded: an int `timeoutSeconds` of -1 (or any value below 1) means the
// session default. The `bool&` flag of the calls is set to true when the
// connection is closed after the call (a disconnect, or a failure that left
// the stream unusable), else false.
//
// Not thread-safe: one object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/session/ByteStream.h"
#include "platform/session/OxsRecords.h"
#include "platform/sys/CRyError.h"
#include "platform/sys/OxExport.h"

class OX_API COxNetwork {
 public:
  enum AuthType_e : int32_t {
    AUTH_TYPE_DEFAULT = 0,
    AUTH_TYPE_PREINSTALL = 1,  // a machine that is not registered yet
  };

  // An unconnected object.
  COxNetwork();
  // Takes ownership of a connected socket (typically one returned by
  // accept(2)).
  explicit COxNetwork(int connectedFd);
  // Takes ownership of any byte stream.
  explicit COxNetwork(std::unique_ptr<oxnet::ByteStream> stream);
  virtual ~COxNetwork();
  COxNetwork(const COxNetwork&) = delete;
  COxNetwork& operator=(const COxNetwork&) = delete;

  // A new object on an accepted socket; the caller deletes it.
  static COxNetwork* FromAcceptedSocket(int connectedFd);

  // Connects to host (name or numeric address) at the session port
  // ("Session"/"nOXDPORT", 8400) or at `port` when it is above 0.
  CRyError Connect(const char* host, int port, int timeoutSeconds);
  bool IsConnected() const;
  // Closes the connection without a goodbye.
  void Close();

  // Connects to host and attaches the remote library named by the block
  // under clientName with the authentication method set last. A refusal by
  // the peer gives session code 0x09000025 and closes the connection; on
  // success the connection stays open for the caller.
  CRyError Attach_RemoteDLL(const char* host, oxsExecuteRemoteDllType& block,
                            const char* clientName, int timeoutSeconds, bool& closed);
  // The method the next attach announces.
  void SetAuthenticationMethod(AuthType_e method) { authMethod = method; }
  AuthType_e GetAuthenticationMethod() const { return authMethod; }

  // Sends a disconnect, waits up to timeoutSeconds for the peer's answer and
  // closes. Not connected: success.
  CRyError Disconnect(int timeoutSeconds, bool& closed);
  // Answers a disconnect the peer sent, then closes the connection (the next
  // receive fails).
  CRyError ReplyDisconnect(int timeoutSeconds, bool& closed);

  // The peer asked for a file: sends the file named by the record, read from
  // inside `xferDirectory`, as a file record, data chunks and an end frame,
  // and waits for the peer's status. A name outside the directory is refused
  // (session code 0x09000027) and the refusal is sent to the peer as a
  // status frame. The record's fileSize is filled in.
  CRyError PutFileRequest(const char* xferDirectory, oxsFilexferRequest& request,
                          int timeoutSeconds, bool& closed);
  // The peer offers the file of the record: accept (true) or refuse it,
  // receive its data into the instance's file-transfer directory
  // ("Session"/"dFILEXFERDIR") and send the final status. clientName names
  // this machine in the acceptance status text (may be null).
  CRyError PutFileResponse(bool accept, oxsFilexferRequest& request, const char* clientName,
                           int timeoutSeconds, bool& closed);

  // Turns the registered state on for the focus instance:
  // "Session"/"nChatterFlag" becomes 0. Non-zero on success, 0 on failure.
  static int clearAntiChatterFlag();

  // The session code of the last failed call (0 after none).
  uint32_t GetLastSessionError() const { return lastSessionError; }

  // Frame level, for the install network session. Return session codes; a
  // failure other than a refused path closes the connection.
  uint32_t SendFrame(uint64_t type, const std::string& payload, int timeoutSeconds);
  uint32_t ReceiveFrame(uint64_t* type, std::string* payload, int timeoutSeconds);
  // Uploads one file: file record, data chunks, end frame; then waits for
  // the peer's status. `name` is confined to `xferDirectory`.
  uint32_t UploadFile(const std::string& xferDirectory, const std::string& name,
                      int timeoutSeconds);
  // Records `code` as the last session error; closes the connection for
  // codes that leave the stream unusable. Returns the code.
  uint32_t Fail(uint32_t code);

 private:
  uint32_t SendFileBody(int fd, uint64_t size, int timeoutSeconds);
  uint32_t ReceiveFileBody(const std::string& directory, const std::string& name, uint32_t mode,
                           uint64_t size, const std::string& acceptText, int timeoutSeconds);
  // Reads the peer's status frame; *peerSaidNo tells a failure status apart
  // from a failure of the transport.
  uint32_t AwaitStatus(int timeoutSeconds, std::string* text, bool* peerSaidNo);
  CRyError Result(uint32_t code, bool& closed);
  // A transport failure caused by the TLS layer, as the session code of
  // this side's role.
  uint32_t SecurityCode(uint32_t code) const;

  std::unique_ptr<oxnet::ByteStream> stream;
  AuthType_e authMethod = AUTH_TYPE_DEFAULT;
  uint32_t lastSessionError = 0;
  // Set when an accepted connection could not be secured at all.
  uint32_t refusedCode = 0;
};
