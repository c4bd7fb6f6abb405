// The install network session: one conversation with the Velmor.
//
// Client side: built on an OXInstallConnectionInfo, which the caller may
// still fill after construction; the session connects on its first exchange
// to the host named there, else to "Velmor"/"sVLHOSTNAME" of the registry,
// at the session port ("Session"/"nOXDPORT", 8400).
// Server side: built on a COxNetwork the Velmor opened (not owned).
//
// Results are 0 for success; a failure returns -1 and leaves a session code
// (SessionErrors.h) for GetLastOXSessionError. Every wait ends after the
// session time-out (SessionTimeouts.h): the default, or SetTimeoutVal.
//
// Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/log/OXSimLog.h"
#include "platform/session/COxNetwork.h"
#include "platform/session/OXInstallConnectionInfo.h"
#include "platform/session/OxsRecords.h"
#include "platform/sys/OxExport.h"

class CNMessageBase;

class OX_API OXInstallNetwork {
 public:
  // Client side; `info` must outlive the session (it is read at connect).
  OXInstallNetwork(OXInstallConnectionInfo* info, int reserved);
  // Server side on a connection the caller keeps owning.
  OXInstallNetwork(COxNetwork* connection, int reserved);
  ~OXInstallNetwork();
  OXInstallNetwork(const OXInstallNetwork&) = delete;
  OXInstallNetwork& operator=(const OXInstallNetwork&) = delete;

  void SetLogFileName(std::string name) { log.SetLogFileName(name); }
  void SetTimeoutVal(int seconds) { timeoutSeconds = seconds; }
  int GetTimeoutVal() const { return timeoutSeconds; }
  long long GetLastOXSessionError() const { return lastSessionError; }
  void SetCalledByInstaller(bool calledByInstaller) { this->calledByInstaller = calledByInstaller; }

  // Copies the connection information (used from then on).
  void SetConnectionInfo(OXInstallConnectionInfo& info);

  // Sends the request under its class key and waits for the answer. 0: the
  // answer is a new message of the answer class (ClientSetup for 0x085FA552,
  // SimLicenseResponse for 0x0880EFA5) that the caller frees. On failure the
  // answer pointer is left as it was. A peer that answers with a failure
  // status leaves that status's session code (or 0x09000029).
  int SendAndReceiveXMLObject(CNMessageBase* request, CNMessageBase*& answer,
                              unsigned long classKey);
  template <class T>
  int SendAndReceiveXMLObject(CNMessageBase* request, T*& answer, unsigned long classKey);

  // Uploads a file to the Velmor. A relative path is taken inside the
  // file-transfer directory ("Session"/"dFILEXFERDIR"); an absolute path must
  // lie inside it. Anything else is refused (0x09000027) and nothing is sent.
  int SendFile(std::string& path);

  // Server side: reads the next message. 0: `type` is its type and, for an
  // install request (0x085FA552), `message` is a new ClientSetup (freed by
  // the caller), else `buffer` holds its raw data (handed back with
  // FreeMessage); for the two file-transfer types the data is an
  // oxsFilexferRequest. Non-zero: nothing was read (closed, time-out, a bad
  // frame or a request that is not a ClientSetup); both stay null.
  int ReceiveMessageAndWait(CNMessageBase*& message, oxsDatabuf_v2*& buffer, unsigned long& type);
  template <class T>
  int ReceiveMessageAndWait(T*& message, oxsDatabuf_v2*& buffer, unsigned long& type);

  // Sends a reply message (when not null) as an answer frame, else `length`
  // bytes of `buffer` as a raw data frame.
  int SendMessage(CNMessageBase* const& message, const void* buffer, unsigned long length);
  // The same for a reply held by reference.
  int SendMessage(CNMessageBase& message, const void* buffer, unsigned long length) {
    CNMessageBase* const pointer = &message;
    return SendMessage(pointer, buffer, length);
  }
  // Hands back a raw buffer from ReceiveMessageAndWait (null is allowed).
  void FreeMessage(int type, oxsDatabuf_v2* buffer);

  // The connection under the session (null on the client side before the
  // first exchange).
  COxNetwork* GetSessionPtr() { return connection; }

 private:
  int EnsureConnected();
  int Failed(uint32_t code);
  static void Discard(CNMessageBase* message);

  OXSimLog log;
  int timeoutSeconds = 0;  // 0: the session default
  long long lastSessionError = 0;
  bool calledByInstaller = false;
  OXInstallConnectionInfo* info = nullptr;
  std::unique_ptr<OXInstallConnectionInfo> ownInfo;
  std::unique_ptr<COxNetwork> ownConnection;
  COxNetwork* connection = nullptr;
};

// The typed forms check the dynamic class of what arrived.
template <class T>
int OXInstallNetwork::SendAndReceiveXMLObject(CNMessageBase* request, T*& answer,
                                              unsigned long classKey) {
  CNMessageBase* received = nullptr;
  int result = SendAndReceiveXMLObject(request, received, classKey);
  if (result != 0) return result;
  T* typed = dynamic_cast<T*>(received);
  if (typed == nullptr) {
    Discard(received);
    return Failed(0x09000026);
  }
  answer = typed;
  return 0;
}

template <class T>
int OXInstallNetwork::ReceiveMessageAndWait(T*& message, oxsDatabuf_v2*& buffer,
                                            unsigned long& type) {
  CNMessageBase* received = nullptr;
  int result = ReceiveMessageAndWait(received, buffer, type);
  message = nullptr;
  if (result != 0 || received == nullptr) return result;
  T* typed = dynamic_cast<T*>(received);
  if (typed == nullptr) {
    Discard(received);
    return Failed(0x09000026);
  }
  message = typed;
  return 0;
}
