// Fuzz entry for the receiver of pushed requests: whatever byte stream a peer
// sends, the receiver serves or refuses it and returns, with everything it
// received freed. The instance has no file-transfer directory, so no input
// can make it read or write a file; operations that would start programs,
// rename the client or reach another server are not served here.
#include <ftw.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/COxNetwork.h"
#include "platform/session/SessionTimeouts.h"
#include "requests/receiver/MessageReceiver.h"
#include "requests/receiver/ReceiverTestHooks.h"

namespace {

// Fits in the socket's buffer, so the whole input is written before the
// receiver starts.
constexpr size_t kMaxInput = 64 * 1024;

std::string g_base;

using OXInstallManager::ClientSetup;

// The operations that stay inside the instance's registry.
bool StaysInside(long long operationType) {
  switch (operationType) {
    case 12:  // physical client description
    case 13:  // all clients
    case 16:  // package synchronisation
    case 18:  // dock: stores identities
    case 28:  // time zone
    case 30:  // pre-image file: read only
      return true;
    default:
      return operationType < 0 || operationType >= 40;
  }
}

int InsideDispatcher(ClientSetup* request, ClientSetup** response, bool* restart) {
  if (request != nullptr && !StaysInside(oxmsg::GetInt(*request, ClientSetup::operationType))) {
    oxmsg::SetInt(*request, ClientSetup::operationType, 40);
  }
  return ProcessClientSetupRequestOnClient(request, response, restart);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void RemoveInstance() {
  if (!g_base.empty()) ::nftw(g_base.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void PrepareInstance() {
  if (!g_base.empty()) return;
  char pattern[] = "/tmp/oxreceiverfuzzXXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  g_base = pattern;
  std::atexit(RemoveInstance);
  ::mkdir((g_base + "/registry").c_str(), 0700);
  ::mkdir((g_base + "/log").c_str(), 0700);
  ::setenv("OX_REGISTRY_ROOT", (g_base + "/registry").c_str(), 1);
  ::setenv("OX_LOG_DIR", (g_base + "/log").c_str(), 1);
  OXPI_Focus::setFocus("Instance001");
  // The frames are what is fuzzed here (TLS has a target of its own).
  OXPlatformInfo registry;
  if (registry.setNumber("Session", "nAllowPlainTcp", 1) == 0) std::abort();
  oxreceiver::OverrideRequestDispatcherForTesting(&InsideDispatcher);
  // A peer that stops is given up after 300 ms.
  oxnet::SetSessionMillisecondsPerSecond(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  PrepareInstance();
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  size_t written = 0;
  while (written < size) {
    ssize_t n = ::write(fds[1], data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<size_t>(n);
  }
  // The peer has said everything: the receiver sees the end after it.
  ::shutdown(fds[1], SHUT_WR);
  {
    COxNetwork connection(fds[0]);
    if (!connection.IsConnected()) std::abort();
    OXInstallClientMessageReceiver(&connection, nullptr);
  }
  ::close(fds[1]);
  return 0;
}
