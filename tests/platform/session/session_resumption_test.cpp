// TLS 1.3 resumption and key exchange of the session, both roles: sessions
// kept per Velmor, used once, never offered elsewhere, bounded; peers that
// cannot resume or lack X25519 still get a full handshake.
#include <dirent.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/session/SessionErrors.h"
#include "platform/session/SessionFrame.h"
#include "platform/session/SessionSettings.h"
#include "platform/session/SessionTls.h"
#include "platform/session/SocketStream.h"
#include "tests/platform/session/SessionTestInstance.h"
#include "tests/support/LoopbackVelmor.h"
#include "tests/support/TestAuthority.h"

namespace {

using oxnet::TlsRole;
using oxnet::TlsStream;
using oxtest::LoopbackFamily;
using oxtest::LoopbackVelmor;
using oxtest::PeerSecurity;
using oxtest::TestAuthority;

constexpr int kWaitMs = 5000;

int64_t Deadline() { return oxnet::SteadyMilliseconds() + kWaitMs; }

struct Contact {
  bool answered = false;
  bool resumed = false;
};

// Every regular file below `folder` with its size.
void ListFiles(const std::string& folder, std::map<std::string, off_t>* files) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ListFiles(path, files);
    } else {
      (*files)[path] = st.st_size;
    }
  }
  ::closedir(dir);
}

// A bare OpenSSL peer of one role that offers only `groups` and issues or
// keeps no session (with `sealedTickets`, a server issues self-contained
// tickets and keeps nothing); it echoes four bytes and records the group it
// agreed.
class BarePeer {
 public:
  BarePeer(bool server, const std::string& groups, bool sealedTickets = false) {
    const TestAuthority& authority = TestAuthority::Get();
    const oxtest::TlsIdentity& identity = authority.velmor;
    ctx_ = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_3_VERSION);
    if (sealedTickets) {
      static const unsigned char kContext[] = "bare";
      SSL_CTX_set_session_id_context(ctx_, kContext, sizeof kContext);
    } else {
      SSL_CTX_set_options(ctx_, SSL_OP_NO_TICKET);
      SSL_CTX_set_num_tickets(ctx_, 0);
    }
    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
    SSL_CTX_set1_groups_list(ctx_, groups.c_str());
    SSL_CTX_use_certificate_chain_file(ctx_, identity.certificateFile.c_str());
    SSL_CTX_use_PrivateKey_file(ctx_, identity.privateKeyFile.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_load_verify_locations(ctx_, authority.anchorFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    server_ = server;
  }
  ~BarePeer() { SSL_CTX_free(ctx_); }

  // Runs the peer's side on `fd` (owned from here); the agreed group's NID
  // (0 when the exchange failed).
  std::future<int> Run(int fd) {
    return std::async(std::launch::async, [this, fd] {
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      int group = 0;
      char bytes[4] = {'p', 'i', 'n', 'g'};
      bool ok = server_ ? SSL_accept(ssl) == 1 && SSL_read(ssl, bytes, 4) == 4 &&
                              SSL_write(ssl, bytes, 4) == 4
                        : SSL_connect(ssl) == 1 && SSL_write(ssl, bytes, 4) == 4 &&
                              SSL_read(ssl, bytes, 4) == 4;
      if (ok) group = SSL_get_negotiated_group(ssl);
      // No close_notify: the other end may have closed already, and a
      // write to it would raise SIGPIPE here.
      SSL_free(ssl);
      ::close(fd);
      return group;
    });
  }

 private:
  SSL_CTX* ctx_ = nullptr;
  bool server_ = false;
};

class SessionResumptionTest : public oxtest::SessionTestInstance {
 protected:
  const TestAuthority& authority = TestAuthority::Get();

  // The instance's context, loaded once: files made in the same moment they
  // are read are not kept by the process, and every load would make a new
  // context with no sessions.
  std::shared_ptr<oxnet::TlsContext> InstanceContext() {
    if (context_ != nullptr) return context_;
    std::string why;
    const std::string folder = root + "/home/" + oxnet::kTlsFolder + "/";
    oxnet::TlsFiles files{folder + oxnet::kTrustAnchorFileName,
                          folder + oxnet::kCertificateFileName,
                          folder + oxnet::kPrivateKeyFileName};
    context_ = oxnet::LoadTlsContext(files, &why);
    EXPECT_NE(nullptr, context_) << why;
    return context_;
  }

  std::unique_ptr<LoopbackVelmor> StartVelmor(const PeerSecurity& security = PeerSecurity(),
                                              int port = 0) {
    LoopbackVelmor::Options options;
    options.security = security;
    options.port = port;
    std::unique_ptr<LoopbackVelmor> velmor(new LoopbackVelmor(options));
    EXPECT_TRUE(velmor->Start());
    return velmor;
  }

  // One disconnect exchange from this machine with the Velmor at host:port.
  Contact Request(const std::string& host, int port) {
    Contact contact;
    auto tcp = oxnet::ConnectTcp(host, port, Deadline(), nullptr, nullptr);
    if (tcp == nullptr) return contact;
    TlsStream stream(std::move(tcp), InstanceContext(), TlsRole::Client, host, "Velmor " + host);
    oxnet::FrameHeader header;
    std::string payload;
    contact.answered =
        stream.Handshake(Deadline()) &&
        oxnet::WriteFrame(stream, oxnet::kMsgDisconnect, "", Deadline()) == oxnet::kSessionOk &&
        oxnet::ReadFrame(stream, &header, &payload, Deadline()) == oxnet::kSessionOk &&
        header.type == oxnet::kMsgDisconnectReply;
    contact.resumed = stream.Resumed();
    return contact;
  }

  // A connection the Velmor (the test authority's Velmor identity, its own
  // context `velmorSide`) opens to this machine, served here with the
  // assigned Velmor `assigned`: four bytes each way.
  Contact Served(const std::shared_ptr<oxnet::TlsContext>& velmorSide,
                 const std::string& assigned) {
    int pair[2];
    EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
    auto peer = std::async(std::launch::async, [&] {
      TlsStream velmor(std::unique_ptr<oxnet::SocketStream>(new oxnet::SocketStream(pair[1])),
                       velmorSide, TlsRole::Client, "127.0.0.1", "this machine");
      char bytes[4] = {'p', 'u', 's', 'h'};
      return velmor.WriteAll(bytes, 4, Deadline()) == oxnet::IoStatus::Ok &&
             velmor.ReadExact(bytes, 4, Deadline(), nullptr) == oxnet::IoStatus::Ok;
    });
    TlsStream here(std::unique_ptr<oxnet::SocketStream>(new oxnet::SocketStream(pair[0])),
                   InstanceContext(), TlsRole::Server, assigned, "the Velmor");
    Contact contact;
    char bytes[4];
    contact.answered = here.ReadExact(bytes, 4, Deadline(), nullptr) == oxnet::IoStatus::Ok &&
                       here.WriteAll(bytes, 4, Deadline()) == oxnet::IoStatus::Ok;
    contact.resumed = here.Resumed();
    here.Close();
    contact.answered = peer.get() && contact.answered;
    return contact;
  }

  // One exchange of four bytes from this machine with a bare server behind
  // `acceptor`; `*group` receives the group the server agreed.
  Contact WithBareServer(BarePeer& server, oxtest::LoopbackAcceptor& acceptor, int* group) {
    Contact contact;
    auto tcp = oxnet::ConnectTcp("127.0.0.1", acceptor.port(), Deadline(), nullptr, nullptr);
    int fd = acceptor.Accept(kWaitMs);
    if (tcp == nullptr || fd < 0) return contact;
    std::future<int> agreed = server.Run(fd);
    TlsStream stream(std::move(tcp), InstanceContext(), TlsRole::Client, "127.0.0.1", "peer");
    char bytes[4] = {'a', 'b', 'c', 'd'};
    contact.answered = stream.WriteAll(bytes, 4, Deadline()) == oxnet::IoStatus::Ok &&
                       stream.ReadExact(bytes, 4, Deadline(), nullptr) == oxnet::IoStatus::Ok;
    contact.resumed = stream.Resumed();
    stream.Close();
    *group = agreed.get();
    return contact;
  }

  std::string InstallLog() const { return oxtest::ReadFile(root + "/log/OxInstallClient.log"); }

 private:
  std::shared_ptr<oxnet::TlsContext> context_;
};

TEST_F(SessionResumptionTest, ASecondRequestToTheSameVelmorIsResumed) {
  auto velmor = StartVelmor();
  Contact first = Request("127.0.0.1", velmor->port());
  EXPECT_TRUE(first.answered) << InstallLog();
  EXPECT_FALSE(first.resumed);
  for (int i = 0; i < 3; ++i) {
    Contact again = Request("127.0.0.1", velmor->port());
    EXPECT_TRUE(again.answered) << InstallLog();
    EXPECT_TRUE(again.resumed) << "request " << i + 2;
  }
  EXPECT_EQ(0, velmor->HandshakeFailures());
}

// Both loopback Velmors below load the same files, so they share one TLS
// context and its sessions, and would resume each other's: only the keeping
// per host and port keeps them apart.
TEST_F(SessionResumptionTest, SessionsOfOneVelmorAreNeverOfferedToAnother) {
  auto one = StartVelmor();
  auto other = StartVelmor();
  ASSERT_TRUE(Request("127.0.0.1", one->port()).answered);
  ASSERT_TRUE(Request("127.0.0.1", one->port()).resumed);
  Contact elsewhere = Request("127.0.0.1", other->port());
  EXPECT_TRUE(elsewhere.answered);
  EXPECT_FALSE(elsewhere.resumed);
  // Another name of the same Velmor is another Velmor too.
  Contact byName = Request("localhost", one->port());
  EXPECT_TRUE(byName.answered) << InstallLog();
  EXPECT_FALSE(byName.resumed);
  EXPECT_TRUE(Request("127.0.0.1", one->port()).resumed);
}

// The Velmor at a host and port is replaced by one presenting another name:
// the session kept for the first is offered, cannot be resumed, and the full
// handshake refuses the new peer as without resumption; nothing is kept.
TEST_F(SessionResumptionTest, APeerPresentingAnotherNameIsRefusedDespiteAKeptSession) {
  auto velmor = StartVelmor();
  const int port = velmor->port();
  ASSERT_TRUE(Request("127.0.0.1", port).answered);
  velmor->Stop();
  velmor.reset();
  PeerSecurity wrong;
  wrong.identity = authority.wrongName;
  auto impostor = StartVelmor(wrong, port);
  Contact refused = Request("127.0.0.1", port);
  EXPECT_FALSE(refused.answered);
  EXPECT_FALSE(refused.resumed);
  EXPECT_NE(std::string::npos,
            InstallLog().find("wrong name: the peer's certificate does not name 127.0.0.1"))
      << InstallLog();
  impostor->Stop();
  impostor.reset();
  // The refused peer left no session behind, and the one offered to it was
  // used up: a genuine Velmor back at the port gets a full handshake.
  auto back = StartVelmor(PeerSecurity(), port);
  Contact fresh = Request("127.0.0.1", port);
  EXPECT_TRUE(fresh.answered);
  EXPECT_FALSE(fresh.resumed);
}

// Sessions of more Velmors than are kept: the newest kSessionVelmors still
// resume (tried newest first, so each resumption keeps the count), the
// oldest do not.
TEST_F(SessionResumptionTest, KeptSessionsStayWithinTheirBoundUnderManyVelmors) {
  const size_t bound = oxnet::kKeptSessionVelmors;
  const size_t extra = 4;
  std::vector<std::unique_ptr<LoopbackVelmor>> velmors;
  for (size_t i = 0; i < bound + extra; ++i) {
    velmors.push_back(StartVelmor());
    ASSERT_TRUE(Request("127.0.0.1", velmors.back()->port()).answered) << i;
  }
  size_t resumed = 0;
  for (size_t i = velmors.size(); i-- > 0;) {
    Contact contact = Request("127.0.0.1", velmors[i]->port());
    EXPECT_TRUE(contact.answered);
    EXPECT_EQ(i >= extra, contact.resumed) << "Velmor " << i;
    if (contact.resumed) ++resumed;
  }
  EXPECT_EQ(bound, resumed);
}

TEST_F(SessionResumptionTest, APeerWithoutResumptionOrX25519GetsAWorkingFullHandshake) {
  // The group agreed when this machine requests and when it serves: the
  // requesting role's key share is X25519, which a peer preferring P-384
  // still takes; serving, the peer's own first share is taken when this
  // side has it (no extra round trip to ask for another).
  struct Case {
    const char* groups;
    int requesting;
    int serving;
  };
  for (const Case& c : {Case{"P-384", NID_secp384r1, NID_secp384r1},
                        Case{"P-256", NID_X9_62_prime256v1, NID_X9_62_prime256v1},
                        Case{"P-384:P-256:X25519", NID_X25519, NID_secp384r1},
                        Case{"X25519:P-384", NID_X25519, NID_X25519}}) {
    SCOPED_TRACE(c.groups);
    // This machine requests: two connections, neither resumed.
    BarePeer server(true, c.groups);
    oxtest::LoopbackAcceptor acceptor;
    ASSERT_TRUE(acceptor.Start(LoopbackFamily::IPv4));
    for (int round = 0; round < 2; ++round) {
      int group = 0;
      Contact contact = WithBareServer(server, acceptor, &group);
      EXPECT_TRUE(contact.answered) << InstallLog();
      EXPECT_FALSE(contact.resumed);
      EXPECT_EQ(c.requesting, group);
    }
    // This machine serves.
    BarePeer client(false, c.groups);
    int pair[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
    std::future<int> group = client.Run(pair[1]);
    TlsStream here(std::unique_ptr<oxnet::SocketStream>(new oxnet::SocketStream(pair[0])),
                   InstanceContext(), TlsRole::Server, "", "peer");
    char bytes[4];
    EXPECT_EQ(oxnet::IoStatus::Ok, here.ReadExact(bytes, 4, Deadline(), nullptr)) << InstallLog();
    EXPECT_EQ(oxnet::IoStatus::Ok, here.WriteAll(bytes, 4, Deadline()));
    here.Close();
    EXPECT_EQ(c.serving, group.get());
  }
}

// A Velmor whose tickets carry the session sealed (nothing kept on its side)
// is resumed as well.
TEST_F(SessionResumptionTest, AVelmorIssuingSealedTicketsIsResumedToo) {
  BarePeer server(true, "X25519:P-256", true);
  oxtest::LoopbackAcceptor acceptor;
  ASSERT_TRUE(acceptor.Start(LoopbackFamily::IPv4));
  for (int round = 0; round < 3; ++round) {
    int group = 0;
    Contact contact = WithBareServer(server, acceptor, &group);
    EXPECT_TRUE(contact.answered) << InstallLog();
    EXPECT_EQ(round > 0, contact.resumed) << "round " << round;
    EXPECT_EQ(NID_X25519, group);
  }
}

// The serving role's tickets: resumed while the assigned Velmor stays the
// same; a change of it makes the next connection a full handshake, which
// checks the new name (and refuses a peer that does not carry it).
TEST_F(SessionResumptionTest, ServedSessionsResumeOnlyForTheSameAssignedVelmor) {
  std::string why;
  oxnet::TlsFiles velmorFiles{authority.anchorFile, authority.velmor.certificateFile,
                              authority.velmor.privateKeyFile};
  auto velmorSide = oxnet::LoadTlsContext(velmorFiles, &why);
  ASSERT_NE(nullptr, velmorSide) << why;
  Contact first = Served(velmorSide, "127.0.0.1");
  EXPECT_TRUE(first.answered) << InstallLog();
  EXPECT_FALSE(first.resumed);
  Contact again = Served(velmorSide, "127.0.0.1");
  EXPECT_TRUE(again.answered) << InstallLog();
  EXPECT_TRUE(again.resumed);
  Contact renamed = Served(velmorSide, "localhost");
  EXPECT_TRUE(renamed.answered) << InstallLog();
  EXPECT_FALSE(renamed.resumed);
  Contact other = Served(velmorSide, "elsewhere.invalid");
  EXPECT_FALSE(other.answered);
  EXPECT_NE(std::string::npos, InstallLog().find("peer is not the Velmor elsewhere.invalid"))
      << InstallLog();
}

// Sessions live in memory only: resumed exchanges add and change no file
// below the instance (its registry, home and folders) but the logs.
TEST_F(SessionResumptionTest, NothingOfASessionIsWrittenToDisk) {
  auto velmor = StartVelmor();
  ASSERT_TRUE(Request("127.0.0.1", velmor->port()).answered);
  auto snapshot = [&] {
    std::map<std::string, off_t> files;
    ListFiles(root, &files);
    for (auto it = files.begin(); it != files.end();)
      it = it->first.find("/log/") != std::string::npos ? files.erase(it) : std::next(it);
    return files;
  };
  const std::map<std::string, off_t> before = snapshot();
  ASSERT_FALSE(before.empty());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Request("127.0.0.1", velmor->port()).resumed);
  EXPECT_EQ(before, snapshot());
  EXPECT_EQ(std::string::npos, InstallLog().find("SESSION"));
}

}  // namespace
