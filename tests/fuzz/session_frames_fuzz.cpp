// Fuzz entry for the session as a server meets a peer: the input is every
// byte the peer sends. The server reads messages until the stream fails,
// answering file transfers as a server does (receiving into, or sending
// from, a file-transfer folder of its own). Nothing may crash, leak or
// write outside that folder.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "message/messages/InstallMessages.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/COxNetwork.h"
#include "platform/session/OXInstallNetwork.h"
#include "platform/session/SessionFrame.h"

namespace {

std::string g_xferDir;

// The peer: the fuzz input, then a close. What the server writes is dropped.
class PeerBytes : public oxnet::ByteStream {
 public:
  PeerBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  oxnet::IoStatus ReadExact(void* buffer, size_t size, int64_t, size_t* done) override {
    if (!open_) return oxnet::IoStatus::Closed;
    const size_t n = std::min(size, size_ - pos_);
    if (n > 0) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    if (done != nullptr) *done = n;
    return n == size ? oxnet::IoStatus::Ok : oxnet::IoStatus::Closed;
  }
  oxnet::IoStatus WriteAll(const void*, size_t, int64_t) override {
    return open_ ? oxnet::IoStatus::Ok : oxnet::IoStatus::Closed;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool open_ = true;
};

// Empties the transfer folder (files received by one input), keeping the
// one file the peer may ask for.
void CleanTransferFolder() {
  DIR* dir = opendir(g_xferDir.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == "offered.txt") continue;
    const std::string path = g_xferDir + "/" + name;
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }
  closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/oxfuzz-session.XXXXXX";
  if (mkdtemp(folder) == nullptr) return 0;
  const std::string base = folder;
  setenv("OX_REGISTRY_ROOT", (base + "/registry").c_str(), 1);
  setenv("OX_LOG_DIR", base.c_str(), 1);
  g_xferDir = base + "/xfer";
  mkdir(g_xferDir.c_str(), 0700);
  FILE* offered = std::fopen((g_xferDir + "/offered.txt").c_str(), "w");
  if (offered != nullptr) {
    std::fputs("a file the peer may ask for\n", offered);
    std::fclose(offered);
  }
  OXPlatformInfo registry;
  (void)registry.setDirectory("Session", "dFILEXFERDIR", g_xferDir.c_str(), g_xferDir.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  COxNetwork connection(std::unique_ptr<oxnet::ByteStream>(new PeerBytes(data, size)));
  OXInstallNetwork session(&connection, 0);
  session.SetTimeoutVal(1);
  bool received = false;
  for (int messages = 0; messages < 32; ++messages) {
    CNMessageBase* message = nullptr;
    oxsDatabuf_v2* buffer = nullptr;
    unsigned long type = 0;
    if (session.ReceiveMessageAndWait(message, buffer, type) != 0) {
      if (message != nullptr || buffer != nullptr) std::abort();  // a failure hands out nothing
      break;
    }
    if (message != nullptr) {
      std::string xml;
      (void)message->serialize(xml, false);
      delete message;
      continue;
    }
    bool closed = false;
    if (buffer != nullptr &&
        (type == oxnet::kMsgReceiveFileFromClient || type == oxnet::kMsgSendFileFromClient)) {
      if (buffer->getDataLength() != sizeof(oxsFilexferRequest)) std::abort();
      oxsFilexferRequest request;
      std::memcpy(&request, buffer->getDataBuffer(), sizeof request);
      if (type == oxnet::kMsgReceiveFileFromClient) {
        (void)connection.PutFileResponse(true, request, "fuzz", 1, closed);
        received = true;
      } else {
        (void)connection.PutFileRequest(g_xferDir.c_str(), request, 1, closed);
      }
    } else if (type == oxnet::kMsgDisconnect) {
      (void)connection.ReplyDisconnect(1, closed);
    }
    session.FreeMessage(static_cast<int>(type), buffer);
    if (closed) break;
  }
  if (received) CleanTransferFolder();
  return 0;
}
