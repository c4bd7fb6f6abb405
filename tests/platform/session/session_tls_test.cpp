// The TLS layer of the session, both roles, against the test authority.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "platform/session/OXInstallNetwork.h"
#include "platform/session/SessionErrors.h"
#include "platform/session/SessionFrame.h"
#include "platform/session/SessionSettings.h"
#include "platform/session/SessionTls.h"
#include "platform/sys/OxProcess.h"
#include "tests/platform/session/SessionTestInstance.h"
#include "tests/support/LoopbackVelmor.h"
#include "tests/support/TestAuthority.h"

namespace {

using OXInstallManager::ClientSetup;
using oxtest::LoopbackFamily;
using oxtest::LoopbackVelmor;
using oxtest::PeerSecurity;
using oxtest::TestAuthority;
using oxtest::VelmorPusher;
using oxtest::VelmorReply;

constexpr int kWaitMs = 5000;

std::string RequestXml() {
  ClientSetup request;
  oxmsg::SetInt(request, ClientSetup::operationType, 16);
  std::string xml;
  EXPECT_EQ(0, request.serialize(xml, false));
  return xml;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

class SessionTlsTest : public oxtest::SessionTestInstance {
 protected:
  const TestAuthority& authority = TestAuthority::Get();

  std::string InstallLog() const { return oxtest::ReadFile(root + "/log/OxInstallClient.log"); }
  std::string TlsDir() const { return root + "/home/" + oxnet::kTlsFolder; }
  std::string KeyFile() const { return TlsDir() + "/" + oxnet::kPrivateKeyFileName; }

  // A Velmor with the given security; the registry's port points at it.
  void StartVelmor(const PeerSecurity& security = PeerSecurity(),
                   LoopbackFamily family = LoopbackFamily::IPv4) {
    LoopbackVelmor::Options options;
    options.family = family;
    options.security = security;
    velmor.reset(new LoopbackVelmor(options));
    ASSERT_TRUE(velmor->Start());
    SetRegistryNumber("Session", "nOXDPORT", static_cast<unsigned long>(velmor->port()));
    velmor->SetAnswerer(
        [](const oxtest::VelmorRequest& request) { return VelmorReply::AnswerWith(request.xml); });
  }

  // One install-request exchange with the Velmor at host; its result.
  int Exchange(const std::string& host, OXInstallNetwork** keep = nullptr) {
    info.hostName = host;
    session.reset(new OXInstallNetwork(&info, 0));
    ClientSetup request;
    oxmsg::SetInt(request, ClientSetup::operationType, 16);
    ClientSetup* answer = nullptr;
    int result = session->SendAndReceiveXMLObject(&request, answer, 0x085FA552);
    delete answer;
    if (keep != nullptr) *keep = session.get();
    return result;
  }

  // The pushed connection of a Velmor with `security`, served here.
  void Push(const PeerSecurity& security) {
    pusher = VelmorPusher();
    acceptor.reset(new oxtest::LoopbackAcceptor());
    ASSERT_TRUE(acceptor->Start(LoopbackFamily::IPv4));
    ASSERT_TRUE(pusher.Connect(LoopbackFamily::IPv4, acceptor->port(), kWaitMs, security));
    int fd = acceptor->Accept(kWaitMs);
    ASSERT_GE(fd, 0);
    connection.reset(COxNetwork::FromAcceptedSocket(fd));
    server.reset(new OXInstallNetwork(connection.get(), 0));
  }

  // Receives one pushed message; its result.
  int Receive() {
    CNMessageBase* message = nullptr;
    oxsDatabuf_v2* buffer = nullptr;
    unsigned long type = 0;
    int result = server->ReceiveMessageAndWait(message, buffer, type);
    received.reset(message);
    raw.reset(buffer);
    return result;
  }

  std::unique_ptr<LoopbackVelmor> velmor;
  OXInstallConnectionInfo info;
  std::unique_ptr<OXInstallNetwork> session;
  std::unique_ptr<oxtest::LoopbackAcceptor> acceptor;
  VelmorPusher pusher;
  std::unique_ptr<COxNetwork> connection;
  std::unique_ptr<OXInstallNetwork> server;
  std::unique_ptr<CNMessageBase> received;
  std::unique_ptr<oxsDatabuf_v2> raw;
};

// --- this machine connects ------------------------------------------------

TEST_F(SessionTlsTest, VelmorIsVerifiedByAddressOrNameOfEitherFamily) {
  struct Case {
    LoopbackFamily family;
    const char* host;
  };
  for (const Case& c :
       {Case{LoopbackFamily::IPv4, "127.0.0.1"}, Case{LoopbackFamily::IPv4, "localhost"},
        Case{LoopbackFamily::IPv6, "::1"}}) {
    SCOPED_TRACE(c.host);
    if (!oxtest::LoopbackAvailable(c.family)) continue;
    StartVelmor(PeerSecurity(), c.family);
    EXPECT_EQ(0, Exchange(c.host)) << InstallLog();
    EXPECT_EQ(1u, velmor->Requests().size());
    EXPECT_EQ(0, velmor->HandshakeFailures());
  }
}

TEST_F(SessionTlsTest, VelmorCertificateThatFailsVerificationIsNotReachable) {
  struct Case {
    const char* what;
    oxtest::TlsIdentity identity;
    const char* host;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"another authority", authority.foreign, "127.0.0.1", "unknown authority"},
      {"wrong name", authority.wrongName, "127.0.0.1",
       "wrong name: the peer's certificate does not name 127.0.0.1"},
      {"expired", authority.expired, "127.0.0.1", "expired"},
      // Names are looked for only among the subject alternative names: a
      // common name that reads as the host names nothing.
      {"the host only as the common name", authority.commonNameOnly, "localhost",
       "wrong name: the peer's certificate does not name localhost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeerSecurity security;
    security.identity = c.identity;
    StartVelmor(security);
    OXInstallNetwork* used = nullptr;
    EXPECT_EQ(-1, Exchange(c.host, &used));
    EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrConnect), used->GetLastOXSessionError());
    EXPECT_TRUE(velmor->Requests().empty());
    EXPECT_NE(std::string::npos, InstallLog().find(c.reason)) << InstallLog();
  }
}

// Only the instance's anchor counts, never the system's trusted authorities
// (here: the environment naming the foreign authority as the system's).
TEST_F(SessionTlsTest, SystemTrustStoreIsNeverConsultedInEitherRole) {
  ASSERT_EQ(0, ::setenv("SSL_CERT_FILE", authority.foreignAnchorFile.c_str(), 1));
  struct Restore {
    ~Restore() { ::unsetenv("SSL_CERT_FILE"); }
  } restore;
  PeerSecurity foreign;
  foreign.identity = authority.foreign;
  StartVelmor(foreign);
  EXPECT_EQ(-1, Exchange("127.0.0.1"));
  EXPECT_TRUE(velmor->Requests().empty());

  Push(foreign);
  ASSERT_TRUE(pusher.SendRequest(RequestXml()));
  EXPECT_EQ(-1, Receive());
  EXPECT_EQ(nullptr, received);
  EXPECT_EQ(2u, CountOf(InstallLog(), "unknown authority")) << InstallLog();
}

TEST_F(SessionTlsTest, NoKeyMaterialReachesTheLog) {
  PeerSecurity security;
  security.identity = authority.expired;
  StartVelmor(security);
  EXPECT_EQ(-1, Exchange("127.0.0.1"));
  std::string log = InstallLog();
  EXPECT_NE(std::string::npos, log.find("TLS session with Velmor 127.0.0.1 port")) << log;
  EXPECT_EQ(std::string::npos, log.find("PRIVATE KEY"));
  EXPECT_EQ(std::string::npos, log.find("BEGIN"));
}

TEST_F(SessionTlsTest, VelmorRefusingThisMachinesCertificateRefusesTheAttach) {
  ASSERT_TRUE(oxtest::InstallTlsFiles(TlsDir(), authority.anchorFile, authority.foreign));
  StartVelmor();
  oxsExecuteRemoteDllType block;
  std::memset(&block, 0, sizeof block);
  std::strcpy(block.library, "sLNSIMSERVER");
  COxNetwork attaching;
  bool closed = false;
  CRyError result = attaching.Attach_RemoteDLL("127.0.0.1", block, "client7", -1, closed);
  EXPECT_EQ(oxnet::kSessionErrAttachRefused, oxnet::SessionCodeOf(result));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(velmor->Attaches().empty());
  EXPECT_NE(std::string::npos, InstallLog().find("the peer refused this side's certificate"))
      << InstallLog();

  // An ordinary exchange: the Velmor is not reachable.
  OXInstallNetwork* used = nullptr;
  EXPECT_EQ(-1, Exchange("127.0.0.1", &used));
  EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrConnect), used->GetLastOXSessionError());
  EXPECT_TRUE(velmor->Requests().empty());
  // The Velmor counts its refusals once the connections are gone.
  for (int i = 0; i < 200 && velmor->HandshakeFailures() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(2, velmor->HandshakeFailures());
}

TEST_F(SessionTlsTest, PlainAndTlsDoNotMeetUnlessBothArePlainByTheSetting) {
  PeerSecurity plain;
  plain.plainTcp = true;
  StartVelmor(plain);
  EXPECT_EQ(-1, Exchange("127.0.0.1"));
  EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrConnect), session->GetLastOXSessionError());
  EXPECT_TRUE(velmor->Requests().empty());
  EXPECT_NE(std::string::npos, InstallLog().find("\"Session\"/\"nAllowPlainTcp\"")) << InstallLog();

  SetRegistryNumber("Session", "nAllowPlainTcp", 1);
  EXPECT_EQ(0, Exchange("127.0.0.1"));
  EXPECT_EQ(1u, velmor->Requests().size());

  // This machine plain, the Velmor on TLS: no session either.
  StartVelmor();
  EXPECT_EQ(-1, Exchange("127.0.0.1"));
  EXPECT_TRUE(velmor->Requests().empty());
}

TEST_F(SessionTlsTest, StalledHandshakeEndsAtTheTimeout) {
  // Accepted by the kernel, never answered.
  oxtest::LoopbackAcceptor silent;
  ASSERT_TRUE(silent.Start(LoopbackFamily::IPv4));
  COxNetwork connecting;
  auto started = std::chrono::steady_clock::now();
  CRyError result = connecting.Connect("127.0.0.1", silent.port(), 30);  // 300 ms here
  int64_t elapsed = ElapsedMs(started);
  EXPECT_EQ(oxnet::kSessionErrConnect, oxnet::SessionCodeOf(result));
  EXPECT_GE(elapsed, 250);
  EXPECT_LT(elapsed, 2500);
  EXPECT_NE(std::string::npos, InstallLog().find("the TLS handshake timed out")) << InstallLog();
}

// --- the instance's files ---------------------------------------------------

TEST_F(SessionTlsTest, FilesThatAreMissingOrOpenToOthersAreRefusedForBothRoles) {
  struct Case {
    const char* what;
    std::string file;
    int mode;  // -1: removed
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"key readable by the group", KeyFile(), 0640, "mode 0640 is open to others"},
      {"key readable by all", KeyFile(), 0604, "mode 0604 is open to others"},
      {"anchor writable by all", TlsDir() + "/" + oxnet::kTrustAnchorFileName, 0666,
       "lets others write it"},
      {"certificate writable by the group", TlsDir() + "/" + oxnet::kCertificateFileName, 0664,
       "lets others write it"},
      {"missing anchor", TlsDir() + "/" + oxnet::kTrustAnchorFileName, -1,
       "No such file or directory"},
  };
  StartVelmor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(oxtest::InstallTlsFiles(TlsDir(), authority.anchorFile, authority.client));
    if (c.mode < 0) {
      ASSERT_EQ(0, ::unlink(c.file.c_str()));
    } else {
      ASSERT_EQ(0, ::chmod(c.file.c_str(), static_cast<mode_t>(c.mode)));
    }
    int connectionsBefore = velmor->Connections();
    EXPECT_EQ(-1, Exchange("127.0.0.1"));
    EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrConnect), session->GetLastOXSessionError());
    EXPECT_EQ(connectionsBefore, velmor->Connections());  // refused before connecting

    // The same files refuse a pushed connection before anything is read
    // (the pusher may already see it closed).
    Push(PeerSecurity());
    pusher.SendRequest(RequestXml());
    EXPECT_NE(0, Receive());
    EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrAttachRefused),
              server->GetLastOXSessionError());
    EXPECT_EQ(nullptr, received);

    std::string log = InstallLog();
    EXPECT_NE(std::string::npos, log.find(c.reason)) << log;
    // A file of this machine is the cause: switching TLS off is no answer.
    EXPECT_EQ(std::string::npos, log.find("nAllowPlainTcp")) << log;
  }
}

// Each file is loaded on its own here, so the one that is refused is known.
TEST_F(SessionTlsTest, FileThatIsNoRegularFileOrOwnedByAnotherUserIsRefused) {
  const oxnet::TlsFiles files{TlsDir() + "/" + oxnet::kTrustAnchorFileName,
                              TlsDir() + "/" + oxnet::kCertificateFileName, KeyFile()};
  struct Case {
    const char* what;
    std::string file;
    bool fifo;  // else: owned by another user (needs root to arrange)
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"anchor is a FIFO", files.trustAnchor, true, "not a regular file"},
      {"key is a FIFO", files.privateKey, true, "not a regular file"},
      {"anchor owned by another user", files.trustAnchor, false, "not owned by this user or root"},
      {"certificate owned by another user", files.certificate, false,
       "not owned by this user or root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    oxtest::RemoveTree(TlsDir());  // writing over a FIFO would block
    ASSERT_TRUE(oxtest::InstallTlsFiles(TlsDir(), authority.anchorFile, authority.client));
    if (c.fifo) {
      ASSERT_EQ(0, ::unlink(c.file.c_str()));
      ASSERT_EQ(0, ::mkfifo(c.file.c_str(), 0600));
    } else if (::geteuid() != 0) {
      continue;  // only root can give a file to another user
    } else {
      ASSERT_EQ(0, ::chown(c.file.c_str(), 65534, 65534));
    }
    std::string why;
    auto loading =
        std::async(std::launch::async, [&] { return oxnet::LoadTlsContext(files, &why); });
    if (loading.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready) {
      // Blocked opening the FIFO: a writer lets it go on, so the test ends.
      int writer = ::open(c.file.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "loading the files blocked";
    }
    EXPECT_EQ(nullptr, loading.get());
    EXPECT_NE(std::string::npos, why.find(c.reason)) << why;
  }
}

TEST_F(SessionTlsTest, SettingsNameFilesElsewhere) {
  const std::string elsewhere = root + "/elsewhere";
  ASSERT_TRUE(oxtest::InstallTlsFiles(elsewhere, authority.anchorFile, authority.client));
  oxtest::RemoveTree(TlsDir());
  SetRegistryString("Session", "sTlsTrustAnchorFile",
                    elsewhere + "/" + oxnet::kTrustAnchorFileName);
  SetRegistryString("Session", "sTlsCertificateFile",
                    elsewhere + "/" + oxnet::kCertificateFileName);
  SetRegistryString("Session", "sTlsPrivateKeyFile", elsewhere + "/" + oxnet::kPrivateKeyFileName);
  StartVelmor();
  EXPECT_EQ(0, Exchange("127.0.0.1")) << InstallLog();
}

// A process keeps the context it built from the files; any change to a
// file, its mode or which file stands at the path is read and checked again
// before the next session.
TEST_F(SessionTlsTest, AChangedFileIsReadAgainBeforeTheNextSession) {
  const std::string anchor = TlsDir() + "/" + oxnet::kTrustAnchorFileName;
  auto replaceAnchorWith = [&](const std::string& source) {
    const std::string next = anchor + ".next";
    ASSERT_TRUE(oxtest::WriteFile(next, oxtest::ReadFile(source), 0644));
    ASSERT_EQ(0, ::rename(next.c_str(), anchor.c_str()));
  };
  StartVelmor();
  ASSERT_EQ(0, Exchange("127.0.0.1")) << InstallLog();
  ASSERT_EQ(0, Exchange("127.0.0.1")) << InstallLog();

  replaceAnchorWith(authority.foreignAnchorFile);
  EXPECT_EQ(-1, Exchange("127.0.0.1"));
  EXPECT_NE(std::string::npos, InstallLog().find("unknown authority")) << InstallLog();
  replaceAnchorWith(authority.anchorFile);
  EXPECT_EQ(0, Exchange("127.0.0.1")) << InstallLog();

  ASSERT_EQ(0, ::chmod(KeyFile().c_str(), 0640));
  EXPECT_EQ(-1, Exchange("127.0.0.1"));
  EXPECT_NE(std::string::npos, InstallLog().find("mode 0640 is open to others")) << InstallLog();
  ASSERT_EQ(0, ::chmod(KeyFile().c_str(), 0600));
  EXPECT_EQ(0, Exchange("127.0.0.1")) << InstallLog();

  oxtest::RemoveTree(TlsDir());
  EXPECT_EQ(-1, Exchange("127.0.0.1"));
  EXPECT_NE(std::string::npos, InstallLog().find("No such file or directory")) << InstallLog();
}

// A key file put in place of the one read, of the same size and in the same
// moment (a file system may give it the number and the times of the old
// one), is read and checked again: the context built from the old one is
// not used.
TEST_F(SessionTlsTest, AFilePutInPlaceOfTheOneReadInTheSameMomentIsReadAgain) {
  ASSERT_TRUE(oxtest::InstallTlsFiles(TlsDir(), authority.anchorFile, authority.client));
  const oxnet::TlsFiles files{TlsDir() + "/" + oxnet::kTrustAnchorFileName,
                              TlsDir() + "/" + oxnet::kCertificateFileName, KeyFile()};
  const std::string key = oxtest::ReadFile(KeyFile());
  ASSERT_FALSE(key.empty());
  const std::string notAKey(key.size(), 'x');
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(0, ::unlink(KeyFile().c_str()));
    ASSERT_TRUE(oxtest::WriteFile(KeyFile(), key, 0600));
    std::string why;
    ASSERT_NE(nullptr, oxnet::LoadTlsContext(files, &why)) << why;
    ASSERT_EQ(0, ::unlink(KeyFile().c_str()));
    ASSERT_TRUE(oxtest::WriteFile(KeyFile(), notAKey, 0600));
    EXPECT_EQ(nullptr, oxnet::LoadTlsContext(files, &why));
    EXPECT_NE(std::string::npos, why.find("no unenciphered PEM private key")) << why;
  }
}

TEST_F(SessionTlsTest, AuthorityMadeByTheScriptCarriesASession) {
  std::string output, errors;
  if (OxProcess::system(std::vector<std::string>{"openssl", "version"}, &output, &errors) != 0)
    GTEST_SKIP() << "no openssl program";
  const std::string script = std::string(OX_TEST_SOURCE_DIR) + "/../scripts/make-test-authority.sh";
  oxtest::RemoveTree(TlsDir());
  ASSERT_EQ(
      0, OxProcess::system(std::vector<std::string>{"bash", script, root + "/authority", TlsDir()},
                           &output, &errors))
      << output << errors;
  struct stat st;
  ASSERT_EQ(0, ::stat(KeyFile().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  PeerSecurity security;
  security.anchorFile = root + "/authority/authority.pem";
  security.identity = {root + "/authority/velmor.pem", root + "/authority/velmor-key.pem"};
  StartVelmor(security);
  EXPECT_EQ(0, Exchange("localhost")) << InstallLog();
  EXPECT_EQ(1u, velmor->Requests().size());
}

// --- the Velmor connects to this machine -------------------------------------

TEST_F(SessionTlsTest, PushedRequestAndReplyTravelOverTls) {
  Push(PeerSecurity());
  ASSERT_TRUE(pusher.SendRequest(RequestXml()));
  ASSERT_EQ(0, Receive()) << InstallLog();
  ASSERT_NE(nullptr, dynamic_cast<ClientSetup*>(received.get()));
  ClientSetup reply;
  oxmsg::SetInt(reply, ClientSetup::operationType, 17);
  ASSERT_EQ(0, server->SendMessage(reply, nullptr, 0));
  std::string xml;
  ASSERT_TRUE(pusher.ReadAnswer(&xml, kWaitMs));
  EXPECT_NE(std::string::npos, xml.find("operationType=\"17\"")) << xml;
}

TEST_F(SessionTlsTest, PusherWithoutAnAcceptedCertificateIsRefusedBeforeAnyRequestIsRead) {
  struct Case {
    const char* what;
    PeerSecurity security;
    const char* reason;
  };
  std::vector<Case> cases(6);
  cases[0] = {"no certificate", PeerSecurity(), "the peer sent no certificate"};
  cases[0].security.noCertificate = true;
  cases[1] = {"another authority", PeerSecurity(), "unknown authority"};
  cases[1].security.identity = authority.foreign;
  cases[2] = {"expired", PeerSecurity(), "expired"};
  cases[2].security.identity = authority.expired;
  cases[3] = {"plain TCP", PeerSecurity(), "speaks the session without TLS"};
  cases[3].security.plainTcp = true;
  cases[4] = {"plain TCP, setting named", PeerSecurity(), "\"Session\"/\"nAllowPlainTcp\" is 1"};
  cases[4].security.plainTcp = true;
  cases[5] = {"certificate above the size bound", PeerSecurity(), "excessive message size"};
  cases[5].security.identity = authority.oversized;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Push(c.security);
    ASSERT_TRUE(pusher.SendRequest(RequestXml()));
    EXPECT_EQ(-1, Receive());
    EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrAttachRefused),
              server->GetLastOXSessionError());
    EXPECT_EQ(nullptr, received);
    EXPECT_EQ(nullptr, raw);
    EXPECT_FALSE(connection->IsConnected());
    uint64_t type = 0;
    std::string payload;
    EXPECT_FALSE(pusher.ReadFrame(&type, &payload, kWaitMs));  // nothing answered, closed
    EXPECT_NE(std::string::npos, InstallLog().find(c.reason)) << InstallLog();
  }
}

// Once a Velmor is assigned, a pusher is served only when its certificate
// names that Velmor (the test Velmor's names 127.0.0.1, ::1 and localhost).
TEST_F(SessionTlsTest, PusherNamingTheAssignedVelmorIsServed) {
  for (const char* assigned : {"localhost", "LOCALHOST", "127.0.0.1", "::1"}) {
    SCOPED_TRACE(assigned);
    SetRegistryString("Velmor", "sVLHOSTNAME", assigned);
    Push(PeerSecurity());
    ASSERT_TRUE(pusher.SendRequest(RequestXml()));
    ASSERT_EQ(0, Receive()) << InstallLog();
    EXPECT_NE(nullptr, dynamic_cast<ClientSetup*>(received.get()));
  }
}

// Every machine's certificate comes from the same anchor: one that does not
// name the assigned Velmor is refused like any other unverified pusher.
TEST_F(SessionTlsTest, PusherNotNamingTheAssignedVelmorIsRefusedBeforeAnyRequestIsRead) {
  struct Case {
    const char* what;
    const char* assigned;
    oxtest::TlsIdentity identity;  // empty: the test Velmor's
  };
  const Case cases[] = {
      {"another machine of the authority", "localhost", authority.wrongName},
      {"the Velmor named only by the common name", "localhost", authority.commonNameOnly},
      {"the Velmor is another host", "velmor.example.test", {}},
      {"the Velmor is another address", "192.0.2.7", {}},
      {"the Velmor is another IPv6 address", "2001:db8::7", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string logBefore = InstallLog();
    SetRegistryString("Velmor", "sVLHOSTNAME", c.assigned);
    PeerSecurity security;
    security.identity = c.identity;
    Push(security);
    ASSERT_TRUE(pusher.SendRequest(RequestXml()));
    EXPECT_EQ(-1, Receive());
    EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrAttachRefused),
              server->GetLastOXSessionError());
    EXPECT_EQ(nullptr, received);
    EXPECT_EQ(nullptr, raw);
    EXPECT_FALSE(connection->IsConnected());
    uint64_t type = 0;
    std::string payload;
    EXPECT_FALSE(pusher.ReadFrame(&type, &payload, kWaitMs));  // nothing answered, closed
    std::string added = InstallLog().substr(logBefore.size());
    EXPECT_EQ(1u, CountOf(added, "refused: peer is not the Velmor " + std::string(c.assigned)))
        << added;
    EXPECT_EQ(1u, CountOf(added, "\n")) << added;
    EXPECT_EQ(std::string::npos, added.find("BEGIN")) << added;
  }
}

// A machine before its first registration has no Velmor yet: any
// certificate from the anchor may push to it.
TEST_F(SessionTlsTest, WithoutAnAssignedVelmorAnyCertificateOfTheAnchorIsServed) {
  for (const char* assigned : {static_cast<const char*>(nullptr), "@@VELMOR@@", ""}) {
    SCOPED_TRACE(assigned != nullptr ? assigned : "(unset)");
    if (assigned != nullptr) SetRegistryString("Velmor", "sVLHOSTNAME", assigned);
    PeerSecurity security;
    security.identity = authority.wrongName;
    Push(security);
    ASSERT_TRUE(pusher.SendRequest(RequestXml()));
    ASSERT_EQ(0, Receive()) << InstallLog();
    EXPECT_NE(nullptr, dynamic_cast<ClientSetup*>(received.get()));
  }
}

TEST_F(SessionTlsTest, TlsPusherAgainstAPlainReceiverIsNotASession) {
  SetRegistryNumber("Session", "nAllowPlainTcp", 1);
  Push(PeerSecurity());
  ASSERT_TRUE(pusher.SendRequest(RequestXml()));
  EXPECT_EQ(-1, Receive());
  EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrProtocol), server->GetLastOXSessionError());
  EXPECT_EQ(nullptr, received);
}

TEST_F(SessionTlsTest, StalledPushedHandshakeEndsAtTheTimeout) {
  PeerSecurity plain;
  plain.plainTcp = true;  // connects, and says nothing at all
  Push(plain);
  server->SetTimeoutVal(30);  // 300 ms here
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(-1, Receive());
  int64_t elapsed = ElapsedMs(started);
  EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrAttachRefused),
            server->GetLastOXSessionError());
  EXPECT_GE(elapsed, 250);
  EXPECT_LT(elapsed, 2500);
  EXPECT_NE(std::string::npos, InstallLog().find("the TLS handshake timed out")) << InstallLog();
}

// After a failed handshake the peer is given time to take the alert, but
// never past the call's time-out (a plain peer that keeps the connection).
TEST_F(SessionTlsTest, FailedPushedHandshakeEndsWithinTheTimeout) {
  PeerSecurity plain;
  plain.plainTcp = true;
  Push(plain);
  ASSERT_TRUE(pusher.SendRequest(RequestXml()));
  server->SetTimeoutVal(10);  // 100 ms here
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(-1, Receive());
  int64_t elapsed = ElapsedMs(started);
  EXPECT_EQ(static_cast<long long>(oxnet::kSessionErrAttachRefused),
            server->GetLastOXSessionError());
  EXPECT_LT(elapsed, 400);
  EXPECT_NE(std::string::npos, InstallLog().find("speaks the session without TLS")) << InstallLog();
}

}  // namespace
