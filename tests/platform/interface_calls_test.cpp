// The platform layer as its callers use it: every call below is written in
// the form the registration engine, the request handlers, the cluster code
// and the installer files use (argument types and order, literal arguments,
// overloads, results), so a change to a platform header that would break
// one of those callers breaks this file first. The cheap calls also run
// against a temporary registry and check the results the callers rely on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "message/messages/InstallMessages.h"
#include "platform/log/EvCatalogue.h"
#include "platform/log/EvDebug.h"
#include "platform/log/EvEvent.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPI_Session.h"
#include "platform/registry/OXPassword.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/COxNetwork.h"
#include "platform/session/OXInstallConnectionInfo.h"
#include "platform/session/OXInstallNetwork.h"
#include "platform/sys/CAutoMemory.h"
#include "platform/sys/CRyError.h"
#include "platform/sys/CRyString.h"
#include "platform/sys/FXString.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "platform/sys/OxCriticalSectionH.h"
#include "platform/sys/OxProcess.h"
#include "platform/sys/mduname.h"
#include "tests/support/TestEnvironment.h"

using OXInstallManager::ClientSetup;

// ---- Result and parameter types the callers store or compare.
static_assert(std::is_same<decltype(std::declval<OXPlatformInfo&>().getPhysicalMachine()),
                           const char*>::value,
              "physical machine is tested against null");
// declval stands in for an object inside decltype, so these checks read the exact declared return
// type at compile time and run nothing.
static_assert(std::is_same<decltype(std::declval<OXPlatformInfo&>().delRegKey("")), bool>::value,
              "delRegKey gives bool");
static_assert(
    std::is_same<decltype(std::declval<const OXPlatformInfo&>().getRegError()), int>::value,
    "getRegError gives int (-2 = no such key)");
// The value goes through a variadic call to %d, where nothing converts it, so exactly int is
// needed and a wider type would be misread.
static_assert(
    std::is_same<decltype(std::declval<const OXPlatformInfo&>().getLastError()), int>::value,
    "the registry's last error is printed with %d and returned as a result");
// Only the width is pinned here, not the signedness or the type's name.
static_assert(sizeof(std::declval<const OXPI_PlatformBase&>().getLastError()) == 8,
              "the platform object's last error is a 64-bit word");
static_assert(sizeof(std::declval<OXInstallNetwork&>().GetLastOXSessionError()) == 8,
              "session errors are 64-bit");
static_assert(sizeof(COxNetwork::AuthType_e) == 4, "the authentication method is 32 bits");
// The sign matters as well as the width: a CRyError built from -1 must read back as -1, which
// UtilityTypes checks at run time.
static_assert(
    std::is_same<decltype(std::declval<const CRyError&>().GetErrorCode()), int64_t>::value,
    "error codes widen to 64 bits with their sign");
// Each text array is 256 characters plus a terminating NUL. A change of size would move the fields
// behind it.
static_assert(sizeof(oxsExecuteRemoteDllType::library) == 257 &&
                  sizeof(oxsExecuteRemoteDllType::entry) == 257 &&
                  sizeof(oxsExecuteRemoteDllType::jobId) == 8,
              "remote-library block layout");
// With the name at offset 0, the address of the record is also the address of its text. A field
// added in front of it would make such a call read other bytes as the name.
static_assert(offsetof(oxsFilexferRequest, fileName) == 0,
              "a transfer record is passed where a file name text is expected");
// 6 * 257 is 1542 bytes, so the check also rules out padding or an additional member.
static_assert(sizeof(OxUtsName) == 6 * 257, "six texts of 257 characters");

// ---- Network calls: they need a peer, so they are only compiled. The
// function has external linkage and is never called.
namespace interface_forms {

// The receiving side: it wraps a connection that already exists, takes one message, answers it,
// then moves a file over the same connection. A failed receive returns -1 at once; otherwise the
// result comes from the last PutFileResponse alone.
int ServerReceiverForms(COxNetwork* connection, oxsFilexferRequest* transfer) {
  OXInstallNetwork session(connection, 0);
  session.SetLogFileName("OxInstallClient");
  OXInstallConnectionInfo info;
  info.SetConnectToVLDefaults();
  session.SetConnectionInfo(info);

  // These three start empty and are passed as plain variables, not addresses. The type and buffer
  // are later handed together to FreeMessage.
  CNMessageBase* message = nullptr;
  oxsDatabuf_v2* buffer = nullptr;
  unsigned long type = 0;
  if (session.ReceiveMessageAndWait(message, buffer, type) != 0) return -1;
  CNMessageBase* reply = nullptr;
  // SendMessage has to accept a base pointer, a derived pointer and an object, each with a literal
  // nullptr and 0. An added overload that makes one of the three ambiguous stops the build here.
  session.SendMessage(reply, nullptr, 0);
  ClientSetup* typedReply = nullptr;
  session.SendMessage(typedReply, nullptr, 0);
  ClientSetup replyObject;
  session.SendMessage(replyObject, nullptr, 0);
  session.FreeMessage(type, buffer);

  bool flag = false;
  // The result must convert to CRyError even where callers drop it; the cast to void below only
  // silences the unused-variable warning.
  CRyError ignored = session.GetSessionPtr()->ReplyDisconnect(120, flag);
  (void)ignored;

  OXPI_Session sessionInfo(0, 1);
  CRyError error =
      connection->PutFileRequest(sessionInfo.getFileXferDirectory(), *transfer, -1, flag);
  OXSimLog log("OxInstallClient");
  if (error.IsError()) {
    // GetErrorCode is 64 bits wide while %d reads an int, so the cast is needed to keep the
    // following text argument in step with its format.
    log.LogMessageV("SendFileFromClient", -1, "OXNetwork::PutFileRequest() returned error [%d][%s]",
                    static_cast<int>(error.GetErrorCode()), error.AsString());
  }
  char clientName[256] = {0};
  OXPlatformInfo registry;
  // The literal 256 is the capacity of clientName and has to change together with the array.
  registry.findVelmorClientName(clientName, 256);
  error = connection->PutFileResponse(true, *transfer, clientName, -1, flag);
  std::string name = "c1";
  // The client name may come from a char array or from a std::string, in both cases as a const
  // char*.
  error = connection->PutFileResponse(true, *transfer, name.c_str(), -1, flag);
  return error.IsError() ? -1 : 0;
}

// The sending side: the session is created from the address of a connection info instead of from a
// connection. The info is declared first and the session is deleted before the function returns,
// so the pointer stays valid for the session's whole life.
int ClientTransportForms(ClientSetup* request, std::string& file) {
  OXInstallConnectionInfo info;
  OXInstallNetwork* session = new OXInstallNetwork(&info, 0);
  // The names are filled in after the session has been given the address, which is the order this
  // form keeps.
  info.hostName = "vl";
  info.clientName = "vlclient";
  session->SetLogFileName("OxInstallClient");
  session->SetCalledByInstaller(true);
  session->SetTimeoutVal(3600);
  ClientSetup* answer = nullptr;
  // The answer pointer may have the concrete message type or, in the second call, the base type;
  // both forms must compile with the same request.
  int result = session->SendAndReceiveXMLObject(request, answer, 0x085FA552);
  CNMessageBase* untyped = nullptr;
  result = session->SendAndReceiveXMLObject(request, untyped, 0x0880EFA5);
  // The session error is a 64-bit word, so it is kept in a long long and compared without
  // narrowing.
  long long code = session->GetLastOXSessionError();
  if (code == 0x09000063 || code == 0x09000066) result = -1;
  result = session->SendFile(file);
  delete session;
  return result;
}

// Attaches to a remote library and disconnects again. It returns true on success and also when the
// attach fails with 0x09000025; any other error gives false.
bool RemoteLibraryForms(COxNetwork& base, const char* host, const std::string& clientName) {
  oxsExecuteRemoteDllType block;
  // Zeroing the whole block first gives its padding and its fields known values before the names
  // are copied in.
  std::memset(&block, 0, sizeof block);
  // strncpy fills the rest of the array with zeros: 12 characters leave 245 zero bytes of 257, so
  // the name is terminated. A name of 257 characters or more would not be.
  std::strncpy(block.library, "sLNSIMSERVER", sizeof block.library);
  std::strncpy(block.entry, "sLPSIMCINST", sizeof block.entry);
  block.jobId = 0;
  bool flag = false;
  CRyError error = CRyError::Success();
  // Callers hold the method as a plain number, so the enumeration must allow an explicit cast from
  // an integer.
  base.SetAuthenticationMethod(static_cast<COxNetwork::AuthType_e>(1));
  error = base.Attach_RemoteDLL(host, block, clientName.c_str(), -1, flag);
  if (error.IsError()) {
    // The cast matches the %lu in the debug format below, which takes an unsigned long and
    // converts nothing itself.
    unsigned long code = static_cast<unsigned long>(error.GetErrorCode());
    EvDebug debug;
    debug.debug("In sim call COxNetwork::attach failed to system [%s] with error: [%lu] %s", host,
                code, error.AsString());
    return code == 0x09000025;
  }
  // Reached only after a successful attach; the error branch returns without disconnecting.
  CRyError discarded = base.Disconnect(120, flag);
  (void)discarded;
  return true;
}

}  // namespace interface_forms

namespace {

// Gives each test its own registry, log folder and key file by way of environment variables. They
// must be set before a test builds its first registry object, which is why this is done in SetUp.
class InterfaceCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = oxtest::MakeTempDir("oxcalls");
    // A fatal failure here makes the framework skip the test body. With an empty root_ the
    // registry path would become "/registry", outside the temporary folder.
    ASSERT_FALSE(root_.empty());
    setenv("OX_REGISTRY_ROOT", (root_ + "/registry").c_str(), 1);
    setenv("OX_LOG_DIR", root_.c_str(), 1);
    setenv("OX_KEY_FILE", (root_ + "/password.key").c_str(), 1);
    unsetenv("OX_LOG_LEVEL");
    // The focus is static state shared by the process, so it is cleared on both sides of a test;
    // otherwise one test's instance name would carry over into the next.
    OXPI_Focus::setFocus("");
  }
  void TearDown() override {
    OXPI_Focus::setFocus("");
    unsetenv("OX_REGISTRY_ROOT");
    unsetenv("OX_LOG_DIR");
    unsetenv("OX_KEY_FILE");
  }
  std::string root_;
};

TEST_F(InterfaceCallsTest, RegistryReadsAsCallersWriteThem) {
  OXPlatformInfo registry;
  ASSERT_NE(0, registry.setFocus(OXPI_Focus::getFocus()));

  // Unset values: presets stay, the physical machine is null.
  EXPECT_EQ(nullptr, registry.getPhysicalMachine());
  unsigned long autoRegister = 0;
  EXPECT_EQ(0, registry.getNumber("Session", "nAutoRegister", &autoRegister));
  EXPECT_EQ(0UL, autoRegister);
  unsigned int narrow = 0;
  EXPECT_EQ(0, registry.getNumber("UpdateFlags", "nPushJobID", &narrow));
  EXPECT_EQ(0U, narrow);
  int reboot = 0;
  EXPECT_EQ(0, registry.getRegInt("~Session", "nRebootRequiredType", &reboot));
  EXPECT_EQ(0, reboot);
  std::string text = "kept";
  EXPECT_EQ(0, registry.getString("Session", "sPreImageFile", &text));
  EXPECT_EQ("kept", text);
  // The registry's last error is a non-zero code after a miss: 5.x callers
  // return it as their own failure result.
  EXPECT_NE(0, registry.getLastError());
  OXSimLog log("OxInstallClient");
  log.LogMessageV("getPreimageModeFileFullPath", -1,
                  "Failed to read preimaged XML file name from Registry: [%d] %s",
                  registry.getLastError(), registry.getLastErrorMsg());

  // Writes in the callers' forms.
  EXPECT_EQ(1, registry.setString("", "sPhysicalNodeName", "node1", 5));
  EXPECT_EQ(1, registry.setNumber("Session", "nHideRegisterMe", 1));
  EXPECT_EQ(1, registry.setNumber("Installer/Subsystems", "sREG2VL", 1));
  EXPECT_EQ(1, registry.setRegInt("~Machines/node1", "bVIRTUALMACHINE", 1));
  EXPECT_EQ(1, registry.setRegString("Base", "sDeconfiguredClusterGroups", "g1,"));
  EXPECT_EQ(1, registry.setDirectory("Base", "dPEMBROHOME", "/opt/p", 6));
  EXPECT_EQ(1, registry.setLongLong("Base", "lBINARYSETID", 9000000000LL));
  std::string host = "node1.example.test";
  EXPECT_EQ(1, registry.setString("Machines//node1", "sHOSTNAME", host.c_str(), host.length()));
  EXPECT_EQ(1, registry.setString("Machines//node1", "sGUID", "G-1", 3));

  EXPECT_STREQ("node1", registry.getPhysicalMachine());
  int virtualMachine = 0;
  const std::string vmKey = std::string("~") + "Machines" + "/" + "node1";
  EXPECT_EQ(1, registry.getRegInt(vmKey.c_str(), "bVIRTUALMACHINE", &virtualMachine));
  EXPECT_EQ(1, virtualMachine);
  unsigned long reg2vl = 0;
  EXPECT_EQ(1, registry.getNumber("Installer/Subsystems", "sREG2VL", &reg2vl));
  EXPECT_EQ(1UL, reg2vl);
  char directory[1024];
  int size = sizeof(directory);
  EXPECT_NE(0, registry.getDirectory("Base", "dPEMBROHOME", directory, &size));
  EXPECT_STREQ("/opt/p", directory);
  EXPECT_EQ(9000000000LL, registry.getBinarySetId());
  std::string out;
  EXPECT_EQ(1, registry.getClientHostName("node1", out));
  EXPECT_EQ(host, out);
  EXPECT_EQ(1, registry.getClientGUID("node1", out));
  EXPECT_EQ("G-1", out);
  EXPECT_EQ(std::vector<std::string>{"node1"}, registry.getClientList());
  EXPECT_NE(0, registry.setClientHostName("node1", "node1.other.test"));
}

TEST_F(InterfaceCallsTest, ZeroedNumberBufferIsStoredAsItsText) {
  // The activation records are written from a zeroed 100-byte buffer with
  // length 100; other programs read them back as decimal text.
  OXPlatformInfo registry;
  char value[100];
  std::memset(value, 0, sizeof value);
  std::snprintf(value, sizeof value, "%d", 2);
  // The buffer holds "2" and 99 zero bytes, and the length covers all 100. The zeros at the end
  // must be dropped: std::string compares by length too, so a stored text of 100 characters would
  // not equal "2".
  EXPECT_NE(0, registry.setString("FileSystemAgent", "ActivatedMode", value, 100));
  std::string text;
  EXPECT_EQ(1, registry.getString("FileSystemAgent", "ActivatedMode", &text));
  EXPECT_EQ("2", text);
  unsigned long number = 0;
  EXPECT_EQ(1, registry.getNumber("FileSystemAgent", "ActivatedMode", &number));
  EXPECT_EQ(2UL, number);
  // Bytes after an inner NUL are still kept.
  const char inner[] = {'a', '\0', 'b'};
  // Only trailing zeros are dropped: here the last byte is 'b', so all three are kept. The
  // expected text needs its explicit length as well, or it would stop after 'a'.
  EXPECT_EQ(1, registry.setString("Bytes", "sInner", inner, 3));
  EXPECT_EQ(1, registry.getString("Bytes", "sInner", &text));
  EXPECT_EQ(std::string(inner, 3), text);
  // The initialiser zero-fills the array, so setDirectory gets 9 characters followed by 55 zeros
  // and must trim them as setString does.
  char home[64] = "/opt/home";
  EXPECT_EQ(1, registry.setDirectory("JavaGUI", "dHOME", home, sizeof home));
  EXPECT_EQ(1, registry.getString("JavaGUI", "dHOME", &text));
  EXPECT_EQ("/opt/home", text);
}

TEST_F(InterfaceCallsTest, RegistryKeysPackagesAndRenames) {
  OXPlatformInfo registry;
  // Deleting what does not exist is reported, not ignored: the key gives false with registry error
  // -2, and the missing field below gives 0.
  EXPECT_FALSE(registry.delRegKey("~Installer/Machines/c1/Subsystems/1002"));
  EXPECT_EQ(-2, registry.getRegError());
  EXPECT_EQ(0, registry.delRegField("Firewall", "nIgnoreChatterFlag"));

  std::vector<int> packages;
  ASSERT_EQ(1, registry.setString("Installer/Subsystems/1002", "nBITS", "64", 2));
  // A subkey whose name is not a number must be left out of the package list, which therefore
  // holds 1002 alone.
  ASSERT_EQ(1, registry.setString("Installer/Subsystems/OXPbNull", "sPKGINFO", "x", 1));
  EXPECT_EQ(1, registry.GetListOfInstalledPackages(packages));
  EXPECT_EQ(std::vector<int>{1002}, packages);
  ASSERT_EQ(1, registry.setString("~Installer/Machines/c1/Subsystems/1301", "sVERSION", "1", 1));
  // The same vector is reused on purpose: the call must replace its contents. Appending would give
  // {1002, 1301}.
  EXPECT_EQ(1, registry.GetListOfInstalledPackagesOnVM("c1", packages));
  EXPECT_EQ(std::vector<int>{1301}, packages);
  // delRegKey returns bool, so the conditional turns it into the 1 that the other calls return.
  EXPECT_EQ(1, registry.delRegKey("~Installer/Machines/c1/Subsystems/1301") ? 1 : 0);

  ASSERT_EQ(1, registry.setString("", "sPhysicalNodeName", "old", 3));
  ASSERT_EQ(1, registry.setString("Machines//old", "sGUID", "G", 1));
  // Renaming the client that is also the physical machine must update that name too. A client that
  // is not there gives 0 below.
  EXPECT_NE(0, registry.renameClientName("old", "new"));
  EXPECT_STREQ("new", registry.getPhysicalMachine());
  EXPECT_EQ(0, registry.renameClientName("missing", "other"));
  OXSimLog log("OxInstallClient");
  log.LogMessageV("renameClientName", -1, "Failed to change client name from [%s] to [%s]: [%d] %s",
                  "missing", "other", registry.getLastError(), registry.getLastErrorMsg());

  // Wipes the stored platform data, so it has to follow every check that reads it.
  EXPECT_NE(0, registry.deletePlatformInfo());
  EXPECT_EQ(nullptr, registry.getPhysicalMachine());
}

TEST_F(InterfaceCallsTest, PasswordsInTheRegistry) {
  OXPlatformInfo registry;
  OXPassword encoder(0);
  unsigned long length = 0;
  // Encryption takes two calls: with a null buffer it only reports the length needed, then the
  // second call writes the text. The vector has one more character than that length for the
  // terminating NUL.
  ASSERT_NE(0, encoder.encrypt("secret", nullptr, &length));
  std::vector<char> v3(length + 1);
  ASSERT_NE(0, encoder.encrypt("secret", v3.data(), &length));
  EXPECT_NE(0, registry.setEncryptedPasswordAsV8("Session", "pCntInfo", v3.data()));

  // Built after the password was stored. The match below shows that the network password comes
  // from the Session entry just written, and the decryption afterwards shows that the stored text
  // still yields the original.
  OXPI_PlatformBase platform;
  OXPassword* network = platform.getNetworkPassword();
  ASSERT_NE(nullptr, network);
  EXPECT_EQ(1, network->compareEncPwd(v3.data()));
  std::string stored;
  EXPECT_EQ(1, registry.getString("Session", "pCntInfo", &stored));
  char plain[1024] = {0};
  // Holds the capacity of plain on entry and is passed by address, as the length was for encrypt.
  unsigned long room = 1024;
  EXPECT_NE(0, encoder.decrypt(stored.c_str(), plain, &room));
  EXPECT_STREQ("secret", plain);

  OXPassword object;
  // The form with one argument keeps the encrypted text inside the object, which setPassword then
  // stores and getPassword fills again.
  ASSERT_NE(0, object.encrypt("agent-pass"));
  EXPECT_NE(0, registry.setPassword("MediaAgent", "pVLNETPWD", object));
  OXPassword back;
  EXPECT_NE(0, registry.getPassword("MediaAgent", "pVLNETPWD", back));
  // No password was written under this key, so the read must fail although the same field name
  // exists under MediaAgent.
  EXPECT_EQ(0, registry.getPassword("Tarvokin", "pVLNETPWD", back));
  unsigned long code = encoder.getLastError();
  (void)code;
}

TEST_F(InterfaceCallsTest, PlatformObjectsAndFocus) {
  // The focus may be given as a text object.
  const std::string instance = "Instance002";
  OXPI_Focus::setFocus(instance);
  EXPECT_STREQ("Instance002", OXPI_Focus::getFocus());
  OXPI_Focus::setFocus("");
  // An empty focus is an empty text, never null here, because callers pass the result straight on
  // as a string.
  ASSERT_NE(nullptr, OXPI_Focus::getFocus());
  EXPECT_STREQ("", OXPI_Focus::getFocus());

  // This object is created and read before any value exists, then read again after the writes. It
  // must therefore look values up anew and not hold on to an earlier miss.
  OXPI_Base base;
  base.setFocus(OXPI_Focus::getFocus());
  // Unset values come in two styles that callers rely on: directories are null, while the version
  // is an empty text.
  EXPECT_EQ(nullptr, base.getHomeDirectory());
  EXPECT_EQ(nullptr, base.getPembroDirectory());
  EXPECT_EQ(0, base.isPlatformTypeVL());
  EXPECT_STREQ("", base.getVersion());

  OXPlatformInfo registry;
  // 1 | 4 stores 5. Callers test single bits, so the checks below mask with 1 instead of comparing
  // the whole number.
  ASSERT_EQ(1, registry.setNumber("Base", "nPLATTYPE", 1 | 4));
  ASSERT_EQ(1, registry.setRegString("Base", "sVERSION", "11.0(BUILD80)"));
  ASSERT_EQ(1, registry.setRegString("Velmor", "sVLHOSTNAME", "vl.test"));
  ASSERT_EQ(1, registry.setRegString("", "sPhysicalNodeName", "node1"));
  ASSERT_EQ(1, registry.setNumber("Tarvokin", "nINSTALL", 1));
  ASSERT_EQ(1, registry.setNumber("Session", "nChatterFlag", 1));

  EXPECT_TRUE((base.getPlatformType() & 1) != 0);
  EXPECT_NE(0, base.isPlatformTypeVL());
  EXPECT_STREQ("11.0(BUILD80)", base.getVersion());

  OXPI_PlatformBase platform;
  platform.setFocus(nullptr);
  EXPECT_TRUE((platform.getClassEnumPlatformType() & 1) != 0);
  EXPECT_EQ(0, platform.invalidOXPlatform());
  EXPECT_STREQ("vl.test", platform.getVelmorHostName());
  EXPECT_EQ(nullptr, platform.getVelmorClientName());
  // A variable of type unsigned long selects the constructor that takes a number, and the object
  // must hand the same 4 back.
  unsigned long number = 4;
  OXPI_PlatformBase* forKind = new OXPI_PlatformBase(number);
  EXPECT_EQ(4UL, forKind->getClassPIDPlatformType());
  delete forKind;

  OXPI_Pellit pellit;
  // The only nINSTALL written is the one under Tarvokin, so this object reports 1 and the media
  // agent below reports 0.
  EXPECT_EQ(1, pellit.getInstallStatus(OXPI_Focus::getFocusClientName(true), false));
  char jobResults[1024];
  std::memset(jobResults, 0, sizeof jobResults);
  EXPECT_EQ(0, pellit.getJobResultsDirectory("node1", jobResults, 1024));
  EXPECT_STREQ("", jobResults);
  OXPI_Velmor velmor;
  OXPI_MediaAgent mediaAgent;
  EXPECT_EQ(nullptr, velmor.getPembroDirectory());
  EXPECT_EQ(0, mediaAgent.getInstallStatus("node1", false));
  OXPI_ApplicationAgentBase agent;
  EXPECT_STREQ("vl.test", agent.getVelmorHostName());

  // A focus with a slash in it is refused: the object reports itself invalid and sets an error
  // code instead of failing later.
  OXPI_Focus::setFocus("Bad/Name");
  OXPI_PlatformBase invalid;
  invalid.setFocus(OXPI_Focus::getFocus());
  EXPECT_NE(0, invalid.invalidOXPlatform());
  EXPECT_NE(0u, invalid.getLastError());
  OXPI_Focus::setFocus("");

  OXPI_Session session(0, 1);
  EXPECT_NE(0, session.IsAntiChatterFlagOn());
  // The static call clears the flag for objects that already exist: the same session object
  // answers non-zero before it and 0 after it.
  EXPECT_NE(0, COxNetwork::clearAntiChatterFlag());
  EXPECT_EQ(0, session.IsAntiChatterFlagOn());
  // No port has been written, so 8400 is the default.
  EXPECT_EQ(8400, session.getOXDPort());
  EXPECT_EQ(nullptr, session.getFileXferDirectory());

  // Unlike jobResults, this buffer is not zeroed first, so a failed lookup must itself write the
  // terminating NUL.
  char vlClient[1024];
  EXPECT_EQ(0, registry.getPellitVLClientName(vlClient, 1024));
  EXPECT_STREQ("", vlClient);
  char vlHost[1024];
  EXPECT_NE(0, registry.getPellitVLHostName(vlHost, 1024));
  EXPECT_STREQ("vl.test", vlHost);
  char own[256];
  // No Velmor client name is stored, as the null above shows, yet this search succeeds by giving
  // the physical machine name.
  EXPECT_NE(0, registry.findVelmorClientName(own, 256));
  EXPECT_STREQ("node1", own);
}

TEST_F(InterfaceCallsTest, LogsEventsAndCatalogue) {
  OXSimLog installClientLog("");
  // A log may be created without a file name and be given one before its first message.
  installClientLog.SetLogFileName("OxInstallClient");
  OXSimLog log("OxInstallClient");
  log.InitializeLogger();
  log.LogMessage("bool OXInstallClient::Init()", 0, "text");
  log.LogMessageV("SendFileFromClient", 0, "Successfully sent %s to VL", "file.txt");
  ClientSetup setup;
  EXPECT_EQ(0, log.LogXML("", &setup, 0, 1));
  EXPECT_EQ(0, log.LogXML("label", &setup, 2, 3));
  ClientSetup* reply = &setup;
  EXPECT_EQ(0, log.LogXML("label", reply, 0, 2));
  // A null message must be answered with a non-zero result and not dereferenced; its static type
  // is the base class, so that form has to compile too.
  CNMessageBase* none = nullptr;
  EXPECT_NE(0, log.LogXML("label", none, 0, 3));

  EvDebug debug;
  EXPECT_EQ(0, debug.initialize(0x537B4DE9, 0, false, ""));
  debug.Error("Failed to get the local client Id for client: [%s]", "node1");
  // Here the two texts are a function name and a finished message, whereas Error takes a format
  // and its arguments.
  debug.Debug("GenerateRouteConfig", "text");
  debug.Log(1, "UserActivation::getSomething", "NOT IMPLEMENTED.");

  char buffer[1024];
  std::memset(buffer, 0, sizeof buffer);
  // The locale is passed as a long long variable here and as a literal 0 further down; both must
  // be accepted.
  long long locale = 0;
  for (unsigned long code :
       {0x040000BBul, 0x04000345ul, 0x230006ECul, 0x23000859ul, 0x23000507ul, 0x040002FFul,
        0x04000300ul, 0x04000301ul, 0x04000302ul, 0x04000303ul, 0x04000304ul, 0x04000305ul,
        0x1400000Dul, 0x14000012ul, 0x1400001Dul, 0x44000119ul, 0x440001C7ul}) {
    EvGetLocText(code, buffer, 1024, locale);
    EXPECT_STRNE("", buffer) << std::hex << code;
  }
  // The buffer still holds the last text of the loop above, so the first empty result proves that
  // the call clears it.
  for (unsigned long code : {0x0400015Bul, 0x04000088ul, 0x09000025ul}) {
    EvGetLocText(code, buffer, 1024, 0);
    EXPECT_STREQ("", buffer) << std::hex << code;
  }
  EvEvent event;
  EXPECT_GT(event.evPrintf(0x040000BB, buffer, 1024, 0), 0);
  (event << "node1").InfoEvent(0x44000119, 0, 0);
  // A second event is used because arguments collect on an event, and the first one already
  // carries "node1".
  EvEvent critical;
  critical << std::string("node1");
  EXPECT_EQ(0, critical.CriticalEvent(0x440001C7, 0, 0));
  EXPECT_NE(std::string::npos, oxtest::ReadFile(root_ + "/events.log").find("440001C7"));
}

TEST_F(InterfaceCallsTest, UtilityTypes) {
  CRyError error = CRyError::Success();
  EXPECT_FALSE(error.IsError());
  error = CRyError(-1);
  EXPECT_TRUE(error.IsError());
  EXPECT_EQ(-1, error.GetErrorCode());
  EXPECT_STRNE("", error.AsString());
  // Only negative codes of those tried here count as errors; a positive one such as 5 does not.
  EXPECT_FALSE(CRyError(5).IsError());

  CRyString name;
  EXPECT_STREQ("", name.c_str());
  const char* asText = name;
  EXPECT_STREQ("", asText);
  name = "host.example.test";
  // For "host.example.test" the dot is at 4, and chopping there leaves "host". The test for > 0
  // keeps a name that starts with a dot whole.
  int dot = name.Find('.', 0);
  if (dot > 0) name.ChopAt(dot);
  EXPECT_STREQ("host", name);
  CAutoMemory<char> memory;
  EXPECT_EQ(nullptr, memory.Ptr_const());

  std::vector<std::string> parts;
  std::string path = "/mnt/sil/share";
  FXString::Split(path, "/", parts, 0);
  // Fatal because back() on an empty vector is undefined. Only the last piece is checked, so an
  // empty piece for the leading slash is neither required nor ruled out.
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ("share", parts.back());
  std::string piece = " host:8403 \r\n";
  FXString::Trim(piece, " \t\r\n");
  EXPECT_EQ("host:8403", piece);
  EXPECT_TRUE(FXString::MatchesNoCase(std::string("Linux"), "LINUX"));
  EXPECT_EQ("x", FXString::ToString(std::string("x")));

  // Lets the 30-second legacy sleep finish at once. The mode is shared by the process, so it is
  // switched back; the check in between is non-fatal, so that line is always reached.
  oxclock::UseVirtualTime(true);
  const int64_t before = oxclock::MonotonicMilliseconds();
  RYSLEEP_InTeRnAl(30000, __FILE__, __LINE__);
  EXPECT_GE(oxclock::MonotonicMilliseconds() - before, 30000);
  oxclock::UseVirtualTime(false);

  OxUtsName info;
  EXPECT_GE(mduname(&info), 0);

  OxCriticalSectionH* section = new OxCriticalSectionH();
  EXPECT_NE(0, section->enter(true));
  // The section is left before it is deleted, so it is not destroyed while held.
  section->leave();
  delete section;

  std::string output;
  std::string errors;
  EXPECT_EQ(0, OxProcess::system("uname -n", &output, &errors, 0, false));
  EXPECT_FALSE(output.empty());
  EXPECT_EQ(0, OxProcess::system("true", nullptr, &errors, 0, false));
  std::string failure;
  EXPECT_EQ(0, OxProcess::StartProcess("/bin/true", "true", &failure, 0));
  OxProcess launcher;
  // StartProcess must work both as a static call and through an object, and a null path must be
  // accepted when the program name is given.
  EXPECT_EQ(0, launcher.StartProcess(nullptr, "true", &failure, 0));
  EXPECT_NE(0, OxProcess::StartProcess("/nonexistent/prog", "prog", &failure, 0));
  EXPECT_FALSE(failure.empty());
}

}  // namespace
