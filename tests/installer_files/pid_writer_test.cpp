// The install description writer: the checks, the records of each install,
// the file's protection and the loading of what it wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "installer_files/SimPIDUpdate.h"
#include "message/CatalogueCodes.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/DurableFileTestHooks.h"
#include "tests/installer_files/InstallerFilesFixture.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {
namespace {

using namespace oxcodes;

// Both passwords are distinctive texts, so finding one in a file or log means that it was really
// written there.
constexpr const char* kNetworkPassword = "Net-Secret-93";
constexpr const char* kSqlPassword = "Sql-Secret-71";

// The arguments of one call, with those of a fresh client install.
struct Call {
  std::string configFile;
  // One bit names the kind to install: 1 goes with the Velmor key, 2 with MediaAgent and 4 with
  // Tarvokin; 32 is accepted too. Two bits at once, such as 3, are refused.
  unsigned long platformType = 4;
  // Counts when platformType is 0: the call then installs an agent on an existing client.
  unsigned long agentType = 0;
  const char* platformVersion = "11.0(12)";
  const char* baseVersion = "11.0(12)";
  const char* targetDirectory = nullptr;  // the fixture's home unless set
  const char* logDirectory = nullptr;     // the fixture's log parent unless set
  const char* jobDirectory = "/var/jobs";
  const char* localHostName = "alpha.example.com";
  const char* localClientName = "alpha";
  const char* networkPassword = kNetworkPassword;
  const char* velmorHostName = "velmor.example.com";
  // The three SQL fields stay null because a client install needs none; a call for kind 1 has to
  // set them and is refused when the domain is missing.
  const char* sqlUserName = nullptr;
  const char* sqlPassword = nullptr;
  const char* sqlDomain = nullptr;
  // Needs a network password and an existing install, and cannot be combined with velmorOverride.
  int changeNetPassword = 0;
  // Needs velmorHostName. It is accepted for a new client, but refused when kind 2 is added beside
  // an installed client.
  int velmorOverride = 0;
  // With 1 the written file is loaded into the registry; with 0 only the file is produced.
  int updatePID = 1;
  // Wipes the registry before loading and makes the call count as a fresh install. An agent
  // install ignores it.
  int deletePIDFirst = 0;
  // A null targetDirectory already stands for the fixture's home, so passing a real null takes
  // this separate flag; noLog does the same for the log folder.
  bool noTarget = false;
  bool noLog = false;
};

class PIDWriterTest : public InstallerFilesTest {
 protected:
  // The base fixture is set up first because the three paths are built on its work folder. Only
  // names are formed here; no folder is created.
  void SetUp() override {
    InstallerFilesTest::SetUp();
    home = work + "/home";
    logs = work + "/logs";
    config = work + "/install.pid";
  }

  // Gives a call that passes every check on an empty registry for kind 4, so a test needs to
  // change only what it is about.
  Call Fresh(unsigned long kind = 4) const {
    Call call;
    call.configFile = config;
    call.platformType = kind;
    return call;
  }

  // The flag wins over a path set in the call, and that over the fixture's default. An empty path
  // is not null and is passed on as it is, which the check for an empty target relies on.
  long Run(const Call& c) const {
    const char* target = c.noTarget          ? nullptr
                         : c.targetDirectory ? c.targetDirectory
                                             : home.c_str();
    const char* log = c.noLog ? nullptr : c.logDirectory ? c.logDirectory : logs.c_str();
    return SimPIDUpdate(c.configFile.c_str(), c.platformType, c.agentType, c.platformVersion,
                        c.baseVersion, target, log, c.jobDirectory, c.localHostName,
                        c.localClientName, c.networkPassword, c.velmorHostName, c.sqlUserName,
                        c.sqlPassword, c.sqlDomain, c.changeNetPassword, c.velmorOverride,
                        c.updatePID, c.deletePIDFirst);
  }

  // The record lines of the written file.
  std::vector<std::string> Records() const {
    // Blank lines and # lines are dropped, so counts and positions in the result refer to records
    // alone.
    std::vector<std::string> records;
    const std::string text = ReadFile(config);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      // A last line without a newline ends with the text; start then lies beyond the size and the
      // loop stops.
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      if (line.rfind("r;", 0) == 0) records.push_back(line);
      start = end + 1;
    }
    return records;
  }
  // Whole lines are compared, so a search for "INSTALL;1" cannot be met by a longer number such as
  // 10.
  bool HasRecord(const std::string& line) const {
    for (const std::string& record : Records()) {
      if (record == line) return true;
    }
    return false;
  }

  // An installed instance: the given kinds, installed (status 1).
  void Installed(unsigned long kinds) const {
    // The kinds are a bit mask: 33 is 32 + 1, so it stores 33 as the type but a status for Velmor
    // only, since 32 has no status key here. The home is stored because an update without a target
    // directory reads it from the registry.
    SetNumber("Base", "nPLATTYPE", kinds);
    SetText("Base", "dPEMBROHOME", home);
    if (kinds & 1) SetNumber("Velmor", "nINSTALL", 1);
    if (kinds & 2) SetNumber("MediaAgent", "nINSTALL", 1);
    if (kinds & 4) SetNumber("Tarvokin", "nINSTALL", 1);
  }

  std::string home;
  std::string logs;
  std::string config;
};

// The file of a fresh client install, as written.
std::string FreshClientFile(const std::string& h, const std::string& l, const std::string& pw) {
  // Prefix of most library paths. LNMLMRC is written without it, as a bare file name.
  const std::string b = h + "/Base/";
  // The text is compared byte for byte, so order and blank lines count as much as the values. Six
  // Library records, for the LNOXVOLSNAP, LNOXVOLCOPY and LNRCM libraries and their entry names,
  // appear twice with the same values, so loading the second set changes nothing. The # line is
  // skipped by the loader.
  return "\n"
         "# previous [Base nPLATTYPE=0]\n"
         "r;Base;n;PLATTYPE;4\n"
         "r;Base;s;VERSION;11.0(12)\n"
         "r;Base;d;BASEHOME;" +
         h +
         "/Base\n"
         "r;Base;d;PEMBROHOME;" +
         h +
         "\n"
         "r;Base;d;PEMBROTEMPDIR;" +
         h +
         "/Base/Temp\n"
         "\n"
         "r;EventManager;d;EVLOGDIR;" +
         l +
         "/Log_Files\n"
         "r;EventManager;n;DEBUG;0\n"
         "\n"
         "r;Session;n;OXDPORT;8400\n"
         "r;Session;n;ATTACH_TIMEOUT;120\n"
         "r;Session;n;EMSPORT;8401\n"
         "r;Session;n;EVMGRCPORT;8402\n"
         "r;Session;n;JMPORT;-1\n"
         "r;Session;n;SMMLMPORT;-1\n"
         "r;Session;n;OXMLMPORT;-1\n"
         "r;Session;s;OXDNAME;oxd\n"
         "r;Session;s;EMSNAME;oxevmgrs\n"
         "r;Session;s;EMCNAME;oxevmgrc\n"
         "r;Session;s;JMNAME;oxjobmgr\n"
         "r;Session;s;SMMLMNAME;oxsvcmgr\n"
         "r;Session;s;OXMLMNAME;oxmediamgr\n"
         "r;Session;d;FILEXFERDIR;" +
         h +
         "/Base/Temp\n"
         "r;Session;p;CntInfo;" +
         pw +
         "\n"
         "r;Oxd;n;DSBACKUPDEBUG;1\nr;Oxd;n;FSRESTOREDEBUG;1\nr;Oxd;n;ALLOCTIMEOUT;5000\n"
         "r;Oxd;n;MAXBUFF;30\nr;Oxd;n;OXDDEBUG;1\nr;Oxd;n;INDEXDEBUG;1\nr;Oxd;n;VOXARCHIVE;1\n"
         "r;Oxd;n;VCOMPRESS;1\nr;Oxd;n;VUNCOMPRESS;1\nr;Oxd;n;VHEAD;1\nr;Oxd;n;VMIDDLE;1\n"
         "r;Oxd;n;VTAIL;1\nr;Oxd;n;VNETWORK;1\nr;Oxd;n;VREADER;1\nr;Oxd;n;VWRITER;1\n"
         "r;Oxd;n;VSEQUENCER;1\nr;Oxd;n;VRESEQUENCER;1\nr;Oxd;n;VFSRESTORE;1\n"
         "r;Oxd;n;VSTARTTEST;1\nr;Oxd;n;SIM;1\nr;Oxd;n;KILLTIMEOUT;5000\n"
         "r;Oxd;n;KEEPALIVEINTERVAL;30\nr;Oxd;n;MONITORFREQ;2000\nr;Oxd;n;NUMBUFFERS;30\n"
         "r;Oxd;n;BUFSIZE;64\nr;Oxd;n;CNTMSGSIZE;64\nr;Oxd;n;SQL;0\n"
         "\n"
         "r;Velmor;s;VLHOSTNAME;velmor.example.com\n"
         "\n"
         "r;Tarvokin;s;VERSION;11.0(12)\n"
         "r;Tarvokin;d;HOME;" +
         h +
         "/Tarvokin\n"
         "r;Tarvokin;n;INSTALL;1\n"
         "r;Tarvokin;d;CONFIGDIR;" +
         h +
         "/Tarvokin/Config\n"
         "\n"
         "r;Library;s;LNSIM;" +
         b +
         "libOxSim.so\n"
         "r;Library;s;LPSIMCINST;SimClientInstall\n"
         "r;Library;s;LNMLMRC;libOxMlmRc.so\n"
         "r;Library;s;LNFBMA;" +
         b +
         "libOxFbMa.so\n"
         "r;Library;s;LPFMMA_INIT;FmMaInit\n"
         "r;Library;s;LPFMMA_REQ;FmMaRequest\n"
         "r;Library;s;LPFMMA_CLEAN;FmMaCleanup\n"
         "r;Library;s;LNSVCRC;" +
         b +
         "libOxSvcRc.so\n"
         "r;Library;s;LPSVCRC;SvcRcEntry\n"
         "r;Library;s;LNOXVOLSNAP;" +
         b +
         "libOxVolSnap.so\n"
         "r;Library;s;LPOXVOLSNAP;OxVolSnapEntry\n"
         "r;Library;s;LNOXVOLCOPY;" +
         b +
         "libOxVolCopy.so\n"
         "r;Library;s;LPOXVOLCOPY;OxVolCopyEntry\n"
         "r;Library;s;LNRCM;" +
         b +
         "libOxRcm.so\n"
         "r;Library;s;LPRCM;RcmEntry\n"
         "r;Library;s;LNPATCHUPDATECLIENT;" +
         b +
         "libOxPatchUpdateClient.so\n"
         "r;Library;s;LPUPDATEPATCHES;UpdatePatches\n"
         "r;Library;s;LNSQL;" +
         b +
         "libOxSql.so\n"
         "r;Library;s;LPSQLMSG;SqlMessage\n"
         "r;Library;s;LNOXVOLSNAP;" +
         b +
         "libOxVolSnap.so\n"
         "r;Library;s;LPOXVOLSNAP;OxVolSnapEntry\n"
         "r;Library;s;LNOXVOLCOPY;" +
         b +
         "libOxVolCopy.so\n"
         "r;Library;s;LPOXVOLCOPY;OxVolCopyEntry\n"
         "r;Library;s;LNRCM;" +
         b +
         "libOxRcm.so\n"
         "r;Library;s;LPRCM;RcmEntry\n";
}

TEST_F(PIDWriterTest, FreshClientInstallWritesAndLoadsTheFullDefaults) {
  ASSERT_EQ(Run(Fresh()), 0);
  EXPECT_EQ(ReadFile(config), FreshClientFile(home, logs, kNetworkPassword));
  // The records are 5 for Base, 2 for EventManager, 15 for Session, 27 for Oxd, 1 for Velmor, 4
  // for Tarvokin and 25 for Library. Update this number together with the expected text above.
  EXPECT_EQ(Records().size(), 79u);

  // Read back into the (empty) registry.
  EXPECT_EQ(OXPI_Base().getPlatformType(), 4ul);
  EXPECT_EQ(Text("Base", "dBASEHOME"), home + "/Base");
  EXPECT_EQ(Text("Base", "dPEMBROHOME"), home);
  EXPECT_EQ(Text("EventManager", "dEVLOGDIR"), logs + "/Log_Files");
  EXPECT_EQ(Text("Session", "nOXDPORT"), "8400");
  // The file says -1; a number of type n is stored unsigned, so it reads back with all 64 bits
  // set.
  EXPECT_EQ(Text("Session", "nJMPORT"), "18446744073709551615");
  EXPECT_EQ(Text("Session", "dFILEXFERDIR"), home + "/Base/Temp");
  EXPECT_EQ(ClearPassword("Session", "pCntInfo"), kNetworkPassword);
  EXPECT_EQ(Text("Velmor", "sVLHOSTNAME"), "velmor.example.com");
  EXPECT_EQ(OXPI_Pellit().getInstallStatus(nullptr), 1);
  EXPECT_EQ(Text("Tarvokin", "dCONFIGDIR"), home + "/Tarvokin/Config");
  EXPECT_EQ(Text("Library", "sLNMLMRC"), "libOxMlmRc.so");
  EXPECT_EQ(Text("Oxd", "nKEEPALIVEINTERVAL"), "30");

  const std::string log = InstallLog();
  // A password shows as a mask and a null one as NULL. The mask has five stars although the
  // password has 13 characters, so it does not give away the length.
  for (const char* line :
       {"PIDUpdate Started!", "platformType = [0x4]", "networkPassword = [*****]",
        "sqlPassword = [NULL]", "localClientName = [alpha]", "simPIDWrite Completed!",
        "Completed Successfully!"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

// Adding kind 2 to an installed 4 gives type 4 | 2 = 6. This is an update, so the records for
// Session ports, Oxd and the like, which a fresh install writes, must be absent.
TEST_F(PIDWriterTest, MediaAgentAddedToAnInstalledClient) {
  Installed(4);
  // A value the description does not mention; finding it later proves that the load adds to the
  // registry and does not replace it.
  SetText("Tarvokin", "sKEEP", "kept");
  Call call = Fresh(2);
  call.noTarget = true;  // the home comes from the registry
  ASSERT_EQ(Run(call), 0);

  // The names keep their mixed case in the file. The loader upper-cases them, which is why
  // AdminWakeUpTime is read back as nADMINWAKEUPTIME further down.
  const std::vector<std::string> expected = {
      "r;Base;n;PLATTYPE;6",
      "r;Base;s;VERSION;11.0(12)",
      "r;MediaAgent;s;VERSION;11.0(12)",
      "r;Session;n;MLMTIMEOUT;300",
      "r;MediaAgent;d;HOME;" + home + "/MediaAgent",
      "r;MediaAgent;n;INSTALL;1",
      "r;MediaAgent;d;CONFIGDIR;" + home + "/MediaAgent/Config",
      "r;Library;s;LNIDXMA;" + home + "/Base/libOxIndexMa.so",
      "r;Library;s;LPIDXMA;IndexMaEntry",
      "r;MediaAgent;s;ARCHIVEDIR;" + home,
      "r;MediaAgent;s;PARTITION;tape",
      "r;MediaAgent;n;DEBUG;2",
      "r;MediaAgent;n;OXMAResyncTime;5000",
      "r;MediaAgent;n;AdminWakeUpTime;60",
      "r;MediaAgent;n;TimeoutToMediaManager;300000",
      "r;MediaAgent;n;TimeoutToLMS/DMS;0",
      "r;MediaAgent;n;ThreadPoolTimeout;300000",
  };
  const std::vector<std::string> records = Records();
  // The 17 listed records are followed by a group of 18 and one of 2, 37 in all. This check has to
  // stop the test on a short list, because the lines after it index and slice by these sizes.
  ASSERT_GE(records.size(), expected.size() + 18 + 2);
  EXPECT_EQ(std::vector<std::string>(records.begin(), records.begin() + expected.size()), expected);
  EXPECT_EQ(records[expected.size()], "r;Library;s;LNDSBKUP;" + home + "/Base/libOxDsBackup.so");
  EXPECT_EQ(records.size(), expected.size() + 18 + 2);
  EXPECT_EQ(records.back(), "r;MediaManager;n;MLMTOMEDIAMGRTIMEOUT;300");
  // Position 1, because the file begins with a newline. The line keeps the type from before the
  // install, 4, while the first record carries the new one.
  EXPECT_EQ(ReadFile(config).find("# previous [Base nPLATTYPE=4]\n"), 1u);
  // The call did supply a network password, but an update writes it only when a change is asked
  // for.
  EXPECT_FALSE(HasRecord("r;Session;p;CntInfo;" + std::string(kNetworkPassword)));

  // Loaded over the installed client, which keeps its values.
  EXPECT_EQ(OXPI_Base().getPlatformType(), 6ul);
  EXPECT_EQ(Text("Tarvokin", "sKEEP"), "kept");
  EXPECT_EQ(Text("MediaAgent", "nADMINWAKEUPTIME"), "60");
  EXPECT_EQ(Text("MediaAgent", "nTIMEOUTTOLMS/DMS"), "0");
  EXPECT_EQ(Text("Base", "dBASEHOME"), "<missing>");  // no fresh-install defaults
}

// The type is set by hand instead of through Installed, which would also store a home. Without a
// target or a stored home the lookup's ENOENT is returned, and no file may appear.
TEST_F(PIDWriterTest, UpdateWithoutAStoredHomeFailsBeforeWriting) {
  SetNumber("Base", "nPLATTYPE", 4);
  Call call = Fresh(4);
  call.noTarget = true;
  EXPECT_EQ(Run(call), ENOENT);
  EXPECT_NE(::access(config.c_str(), F_OK), 0);
}

TEST_F(PIDWriterTest, ArgumentChecksRefuseBeforeTheFileIsTouched) {
  struct Case {
    const char* what;
    void (*change)(Call&);
    long code;
    unsigned long installed;
  };
  const Case cases[] = {
      {"two kinds at once", [](Call& c) { c.platformType = 3; }, PID_ERROR_PLATFORM_TYPE, 0},
      {"kind above 32", [](Call& c) { c.platformType = 64; }, PID_ERROR_PLATFORM_TYPE, 0},
      {"unknown agent", [](Call& c) { c.platformType = 0, c.agentType = 2; }, PID_ERROR_AGENT_TYPE,
       0},
      {"agent without version",
       [](Call& c) { c.platformType = 0, c.agentType = 22, c.platformVersion = nullptr; },
       PID_ERROR_AGENT_ARGUMENTS, 0},
      {"no base version", [](Call& c) { c.baseVersion = nullptr; }, PID_ERROR_MISSING_ARGUMENT, 0},
      {"server without SQL domain",
       [](Call& c) { c.platformType = 1, c.sqlUserName = "u", c.sqlPassword = "p"; },
       PID_ERROR_MISSING_ARGUMENT, 0},
      {"new password without one",
       [](Call& c) { c.changeNetPassword = 1, c.networkPassword = nullptr; },
       PID_ERROR_NO_NEW_PASSWORD, 0},
      {"override without host", [](Call& c) { c.velmorOverride = 1, c.velmorHostName = nullptr; },
       PID_ERROR_OVERRIDE_ARGUMENTS, 0},
      {"override and new password", [](Call& c) { c.velmorOverride = 1, c.changeNetPassword = 1; },
       PID_ERROR_CONFLICTING_FLAGS, 0},
      {"fresh without client name", [](Call& c) { c.localClientName = nullptr; },
       PID_ERROR_FRESH_INSTALL_ARGUMENTS, 0},
      {"fresh with an empty target", [](Call& c) { c.targetDirectory = ""; },
       PID_ERROR_FRESH_INSTALL_ARGUMENTS, 0},
      {"fresh without log folder", [](Call& c) { c.noLog = true; },
       PID_ERROR_FRESH_INSTALL_ARGUMENTS, 0},
      {"fresh kind 32 without server host",
       [](Call& c) { c.platformType = 32, c.velmorHostName = nullptr; }, PID_ERROR_NO_VELMOR_HOST,
       0},
      {"new password on a fresh install", [](Call& c) { c.changeNetPassword = 1; },
       PID_ERROR_FLAG_ON_FRESH_INSTALL, 0},
      {"override beside an installed client",
       [](Call& c) { c.platformType = 2, c.velmorOverride = 1; }, PID_ERROR_OVERRIDE_NOT_ALLOWED,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(0, OXPlatformInfo(kInstance).deletePlatformInfo());
    if (c.installed != 0) Installed(c.installed);
    Call call = Fresh();
    c.change(call);
    EXPECT_EQ(Run(call), c.code);
    EXPECT_NE(::access(config.c_str(), F_OK), 0);
  }
  EXPECT_NE(InstallLog().find("The platform type is not supported"), std::string::npos);
}

TEST_F(PIDWriterTest, InstalledKindInTheBlockingStateRefusesAnotherKind) {
  const struct {
    unsigned long installed;
    const char* key;
    unsigned long requested;
    long code;
  } cases[] = {
      {1, "Velmor", 4, PID_ERROR_VELMOR_INSTALLED},
      {2, "MediaAgent", 4, PID_ERROR_MEDIAAGENT_INSTALLED},
      {4, "Tarvokin", 2, PID_ERROR_CLIENT_STATE},
      {4, "Tarvokin", 4, 0},  // the requested kind itself may be in that state
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_NE(0, OXPlatformInfo(kInstance).deletePlatformInfo());
    Installed(c.installed);
    SetNumber(c.key, "nINSTALL", 3);
    EXPECT_EQ(Run(Fresh(c.requested)), c.code);
  }
}

TEST_F(PIDWriterTest, NewTypeAndNewnessFollowTheInstalledKinds) {
  const struct {
    unsigned long installed;
    std::string plattype;
  } cases[] = {
      {32, "r;Base;n;PLATTYPE;4"},  // kind 32 alone is not kept
      {33, "r;Base;n;PLATTYPE;37"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed);
    ASSERT_NE(0, OXPlatformInfo(kInstance).deletePlatformInfo());
    Installed(c.installed);
    ASSERT_EQ(Run(Fresh(4)), 0);
    EXPECT_TRUE(HasRecord(c.plattype));
    EXPECT_TRUE(HasRecord("r;Tarvokin;n;INSTALL;1"));        // the client is new
    EXPECT_FALSE(HasRecord("r;Base;d;PEMBROHOME;" + home));  // not a fresh install
  }
}

// With the flag set, the stored state is disregarded before the checks run: status 3 does not
// block, the new type is 4 and not 5, and the file even gives the previous type as 0, although 1
// was stored.
TEST_F(PIDWriterTest, DeleteFirstMakesAFreshInstallAndWipes) {
  Installed(1);
  SetNumber("Velmor", "nINSTALL", 3);  // would block a client install
  SetText("Velmor", "sOLD", "old");
  Call call = Fresh(4);
  call.deletePIDFirst = 1;
  ASSERT_EQ(Run(call), 0);
  EXPECT_EQ(ReadFile(config), FreshClientFile(home, logs, kNetworkPassword));
  EXPECT_EQ(Text("Velmor", "sOLD"), "<missing>");
  EXPECT_EQ(OXPI_Base().getPlatformType(), 4ul);
}

TEST_F(PIDWriterTest, NewPasswordGoesWhereThePasswordRuleSays) {
  // A MediaAgent with its own stored password gets the new one there.
  Installed(2);
  SetPassword("MediaAgent", "pVLNETPWD", "old");
  Call call = Fresh(2);
  call.changeNetPassword = 1;
  ASSERT_EQ(Run(call), 0);
  EXPECT_TRUE(HasRecord("r;MediaAgent;p;VLNETPWD;" + std::string(kNetworkPassword)));
  EXPECT_FALSE(HasRecord("r;Session;p;CntInfo;" + std::string(kNetworkPassword)));
  EXPECT_EQ(ClearPassword("MediaAgent", "pVLNETPWD"), kNetworkPassword);

  // A client without one: the instance's password right after the version.
  ASSERT_NE(0, OXPlatformInfo(kInstance).deletePlatformInfo());
  Installed(4);
  call = Fresh(4);
  call.changeNetPassword = 1;
  ASSERT_EQ(Run(call), 0);
  const std::vector<std::string> records = Records();
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records[2], "r;Session;p;CntInfo;" + std::string(kNetworkPassword));
  EXPECT_EQ(ClearPassword("Session", "pCntInfo"), kNetworkPassword);
}

// The given server's name and password are written under the client's own key, so the new client
// can point at another server than the one installed beside it.
TEST_F(PIDWriterTest, OverridePointsANewClientAtTheGivenServer) {
  Installed(1);
  Call call = Fresh(4);
  call.velmorOverride = 1;
  call.velmorHostName = "other.example.com";
  ASSERT_EQ(Run(call), 0);
  EXPECT_TRUE(HasRecord("r;Tarvokin;p;VLNETPWD;" + std::string(kNetworkPassword)));
  EXPECT_TRUE(HasRecord("r;Tarvokin;s;VLHOSTNAME;other.example.com"));
  EXPECT_EQ(Text("Tarvokin", "sVLHOSTNAME"), "other.example.com");
}

TEST_F(PIDWriterTest, ManagementServerDatabaseRecords) {
  const std::string user120(120, 'u');
  const struct {
    const char* host;
    std::string user;
    std::string instance;
    std::string access;
  } cases[] = {
      {"alpha.example.com", "sqluser", "alpha_velmor", "07sqluser" + std::string(kSqlPassword)},
      {"standalone", user120, "standalone_velmor", "120" + user120 + kSqlPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    ASSERT_NE(0, OXPlatformInfo(kInstance).deletePlatformInfo());
    Call call = Fresh(1);
    call.localHostName = c.host;
    call.sqlUserName = c.user.c_str();
    call.sqlPassword = kSqlPassword;
    call.sqlDomain = "DOM";
    ASSERT_EQ(Run(call), 0);
    EXPECT_TRUE(HasRecord("r;Database;s;INSTANCE;" + c.instance));
    EXPECT_TRUE(HasRecord("r;Database;s;LOGFILE;"));
    EXPECT_TRUE(HasRecord("r;Velmor;s;VLHOSTNAME;" + std::string(c.host)));
    EXPECT_EQ(ClearPassword("Database", "pACCESS"), c.access);
    EXPECT_EQ(Text("Database", "sDOMAIN"), "DOM");
    EXPECT_EQ(Text("Library", "sLNSVCRC"), "libOxSvcRc.so");  // bare in this group
    EXPECT_EQ(Text("MediaManager", "nMLMTOOXMOUNTDTIMEOUT"), "300");
  }
  EXPECT_NE(InstallLog().find("sqlPassword = [******]"), std::string::npos);
  EXPECT_EQ(InstallLog().find(kSqlPassword), std::string::npos);
}

// The file must be complete all the same, with the 79 records of a fresh client install, so that
// it can be loaded later.
TEST_F(PIDWriterTest, WithoutUpdateTheRegistryIsUnchanged) {
  Call call = Fresh();
  call.updatePID = 0;
  ASSERT_EQ(Run(call), 0);
  EXPECT_EQ(Records().size(), 79u);
  EXPECT_EQ(Text("Base", "nPLATTYPE"), "<missing>");
}

// Mode of the description's (temporary) file at each write to it; other
// durable writes of the run (registry, logs) are not counted.
std::vector<mode_t> g_modesSeen;
// Takes the place of write during one test. The open file's path is read from its link under
// /proc/self/fd, and matching on a part of the name also catches a temporary file named after the
// description.
ssize_t RecordingWrite(int fd, const void* data, size_t size) {
  char target[4096] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink adds no end marker. The zeroed buffer and the byte held back here supply it.
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  struct stat st {};
  if (length > 0 && std::string(target).find("install.pid") != std::string::npos &&
      ::fstat(fd, &st) == 0) {
    // Taken before the data goes out, so a file that was open to others at first and restricted
    // only afterwards would be noticed. The mask drops the file type and keeps the permission
    // bits.
    g_modesSeen.push_back(st.st_mode & 07777);
  }
  return ::write(fd, data, size);
}

TEST_F(PIDWriterTest, FileIsOwnerOnlyFromItsCreationAndNoClearPasswordIsLeftElsewhere) {
  // An older description readable by everyone is already there; its mode must not carry over to
  // the new file.
  ASSERT_TRUE(WriteFile(config, "old and readable\n", 0644));
  const oxfile::testing::Calls recording = {RecordingWrite, ::fsync, ::rename};
  g_modesSeen.clear();
  oxfile::testing::SetCalls(&recording);
  const long result = Run(Fresh());
  // Restored before the first assertion, since a fatal one leaves the function and would leave
  // later tests with a pointer to a local table that is gone.
  oxfile::testing::SetCalls(nullptr);
  ASSERT_EQ(result, 0);
  // Without this the loop below would pass even if no write had been recorded.
  ASSERT_FALSE(g_modesSeen.empty());
  for (mode_t mode : g_modesSeen) EXPECT_EQ(mode, 0600u);
  struct stat st {};
  ASSERT_EQ(::stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // The description has to hold the password in clear for the loader, so it is the one file left
  // out of the search.
  for (const std::string& folder : {root, logDir, work}) {
    for (const std::string& file : FilesBelow(folder)) {
      if (file == config) continue;
      EXPECT_EQ(ReadFile(file).find(kNetworkPassword), std::string::npos) << file;
    }
  }
}

// The missing folder is not created for the caller. The write fails before the load step, so the
// registry stays empty although the call asked for an update.
TEST_F(PIDWriterTest, UnwritableFileIsReported) {
  Call call = Fresh();
  call.configFile = work + "/no-such-folder/install.pid";
  EXPECT_EQ(Run(call), PID_ERROR_FILE_NOT_WRITABLE);
  EXPECT_NE(InstallLog().find("cannot be opened for writing"), std::string::npos);
  EXPECT_EQ(Text("Base", "nPLATTYPE"), "<missing>");
}

class PIDAgentTest : public PIDWriterTest {
 protected:
  // Platform type 0 selects the agent path. Base version and network password are null to show
  // that an agent install does without them.
  Call Agent(unsigned long type) const {
    Call call = Fresh(0);
    call.agentType = type;
    call.baseVersion = nullptr;  // an agent needs none
    call.networkPassword = nullptr;
    return call;
  }
  // The client's home is stored in addition because a new agent's home is made from it.
  void ClientInstalled() const {
    Installed(4);
    SetText("Tarvokin", "dHOME", home + "/Tarvokin");
    SetText("", "sPhysicalNodeName", "alpha");
  }
};

// An agent file has neither a PLATTYPE record nor the # line with the previous type. The home is
// the client's plus the agent's key, giving /Tarvokin/InformixAgent below the fixture's home.
TEST_F(PIDAgentTest, NewAgentGetsItsHomeAndExtras) {
  ClientInstalled();
  ASSERT_EQ(Run(Agent(3)), 0);
  EXPECT_EQ(ReadFile(config),
            "\nr;InformixAgent;s;VERSION;11.0(12)\nr;InformixAgent;n;INSTALL;1\n"
            "r;InformixAgent;d;HOME;" +
                home +
                "/Tarvokin/InformixAgent\n"
                "r;InformixAgent;s;CLIFXAGENT;N\nr;InformixAgent;s;IFXBACKUPRESTOREDEBUG;N\n"
                "r;InformixAgent;s;IFXXBSADEBUG;N\nr;InformixAgent;s;USESEPLOGPOLICY;Y\n");
  EXPECT_EQ(Text("InformixAgent", "nINSTALL"), "1");
  EXPECT_NE(InstallLog().find("simPIDWrite Completed Successfully!"), std::string::npos);
}

// The stored status 2 marks the agent as already present, so its install status, home and extra
// records are not written again. The wipe flag is set on purpose: obeying it would remove the
// client that the agent depends on.
TEST_F(PIDAgentTest, InstalledAgentGetsOnlyItsVersionAndNeverWipes) {
  ClientInstalled();
  SetNumber("MSSQLAgent", "nINSTALL", 2);
  Call call = Agent(4);
  call.deletePIDFirst = 1;
  ASSERT_EQ(Run(call), 0);
  EXPECT_EQ(ReadFile(config), "\nr;MSSQLAgent;s;VERSION;11.0(12)\n");
  EXPECT_EQ(Text("Tarvokin", "nINSTALL"), "1");  // not wiped
}

// The two failures differ: without a client the registry lookup's ENOENT comes back, while a
// client with status 3 gives the code for its state. Neither call may create the file.
TEST_F(PIDAgentTest, AgentNeedsAnInstalledClient) {
  EXPECT_EQ(Run(Agent(22)), ENOENT);  // no client at all
  ClientInstalled();
  SetNumber("Tarvokin", "nINSTALL", 3);
  EXPECT_EQ(Run(Agent(22)), PID_ERROR_CLIENT_STATE);
  EXPECT_NE(::access(config.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace oxtest
