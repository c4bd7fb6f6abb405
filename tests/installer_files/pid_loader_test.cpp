// The loader of install description files: what each kind of line stores.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "installer_files/PIDFileFormat.h"
#include "installer_files/PIDWrite.h"
#include "message/CatalogueCodes.h"
#include "tests/installer_files/InstallerFilesFixture.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {
namespace {

// Both codes are held as unsigned long, the type of the expected result in a case, so that
// comparisons stay between equal types.
constexpr unsigned long kBadRecord = oxcodes::PID_ERROR_BAD_RECORD;
constexpr unsigned long kNotReadable = oxcodes::PID_ERROR_FILE_NOT_READABLE;

// The name is the stored one: type letter plus upper-cased name, so a record "s;version" is looked
// up as "sVERSION".
struct Expect {
  const char* key;
  const char* name;
  std::string text;  // "<missing>" for a value that must not be stored
};

// One description file, the code its loading returns, and the values to find afterwards. An empty
// value list means that only the code is checked.
struct LoaderCase {
  // Also becomes the test's name, so two cases must still differ after their punctuation is
  // replaced by underscores.
  const char* what;
  std::string file;
  unsigned long result;
  std::vector<Expect> values;
};

// Cases show as their description in test output.
void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.what; }

class PIDLoaderTest : public InstallerFilesTest,
                      public ::testing::WithParamInterface<LoaderCase> {};

// The first argument 0 loads without wiping. The values are checked after a failed load too, since
// records stored before a bad line must remain.
TEST_P(PIDLoaderTest, StoresWhatTheLinesSay) {
  const LoaderCase& c = GetParam();
  EXPECT_EQ(PIDWrite(0, Description(c.file).c_str()), c.result);
  for (const Expect& e : c.values) {
    EXPECT_EQ(Text(e.key, e.name), e.text) << e.key << "/" << e.name;
  }
}

// Long enough to need more than one buffer of 1024 bytes, so the value has to be joined from
// several reads.
const std::string kLong(1500, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, PIDLoaderTest,
    ::testing::Values(
        LoaderCase{"empty file", "", 0, {}},
        LoaderCase{"comments and blanks only", "\n# previous [Base nPLATTYPE=0]\n\n", 0, {}},
        LoaderCase{"value keeps its semicolons",
                   "r;Base;s;VERSION;11.0;SP2\n",
                   0,
                   {{"Base", "sVERSION", "11.0;SP2"}}},
        LoaderCase{"type lower-cased, name upper-cased",
                   "r;Base;S;version;x\n",
                   0,
                   {{"Base", "sVERSION", "x"}}},
        LoaderCase{"only the type field's first letter counts",
                   "r;Base;str;VERSION;y",
                   0,
                   {{"Base", "sVERSION", "y"}}},
        LoaderCase{"directory, 64-bit number, empty key and empty name",
                   "r;Base;d;BASEHOME;/opt/ox/Base\nr;Base;l;BINARYSETID;-42\nr;;s;TOP;t\n"
                   "r;K;s;;e\n",
                   0,
                   {{"Base", "dBASEHOME", "/opt/ox/Base"},
                    {"Base", "lBINARYSETID", "-42"},
                    {"", "sTOP", "t"},
                    {"K", "s", "e"}}},
        LoaderCase{"minus one is all ones, no digits is 0, blanks skipped",
                   "r;Session;n;JMPORT;-1\nr;Session;n;X;abc\nr;Session;n;Y;  17z\n",
                   0,
                   {{"Session", "nJMPORT", "18446744073709551615"},
                    {"Session", "nX", "0"},
                    {"Session", "nY", "17"}}},
        LoaderCase{"empty string value", "r;Base;s;EMPTY;\n", 0, {{"Base", "sEMPTY", ""}}},
        LoaderCase{
            "carriage return stays in the value", "r;Base;s;CR;v\r\n", 0, {{"Base", "sCR", "v\r"}}},
        LoaderCase{"v and m are skipped",
                   "r;Base;v;NAME;1\nr;Base;m;NAME;1\nr;Base;s;AFTER;a\n",
                   0,
                   {{"Base", "vNAME", "<missing>"},
                    {"Base", "mNAME", "<missing>"},
                    {"Base", "sAFTER", "a"}}},
        LoaderCase{"capital R, # and blank first are ignored",
                   "R;Base;s;A;1\n#r;Base;s;B;1\n r;Base;s;C;1\nr;Base;s;D;1\n",
                   0,
                   {{"Base", "sA", "<missing>"},
                    {"Base", "sB", "<missing>"},
                    {"Base", "sC", "<missing>"},
                    {"Base", "sD", "1"}}},
        LoaderCase{"empty type field", "r;Base;;VERSION;x\n", kBadRecord, {}},
        LoaderCase{"letter outside the table", "r;Base;x;VERSION;1\n", kBadRecord, {}},
        LoaderCase{"no fourth separator", "r;Base;v;NAME\n", kBadRecord, {}},
        LoaderCase{"no separator after r", "rBase;s;X;1\n", kBadRecord, {}},
        LoaderCase{"r alone", "r\n", kBadRecord, {}},
        LoaderCase{"no separator after the key", "r;Base\n", kBadRecord, {}},
        LoaderCase{"records before a bad line stay stored",
                   "r;Base;s;FIRST;1\nr;Base;q;BAD;1\nr;Base;s;LATER;1\n",
                   kBadRecord,
                   {{"Base", "sFIRST", "1"}, {"Base", "sLATER", "<missing>"}}},
        // A value longer than a read buffer stays one value: its tail is
        // neither a record of its own nor a malformed line.
        LoaderCase{"long value whose tail looks like a record",
                   "r;Base;s;LONG;" + std::string(1009, 'a') + "r;Base;s;INJECTED;evil\n",
                   0,
                   {{"Base", "sLONG", std::string(1009, 'a') + "r;Base;s;INJECTED;evil"},
                    {"Base", "sINJECTED", "<missing>"}}},
        LoaderCase{"long value whose tail begins with r but not r;",
                   "r;Base;s;LONG;" + std::string(1009, 'b') + "rest\n",
                   0,
                   {{"Base", "sLONG", std::string(1009, 'b') + "rest"}}},
        LoaderCase{"long comment whose tail looks like a record",
                   "#" + std::string(1022, 'c') + "r;Base;s;INJECTED;evil\nr;Base;s;NEXT;n\n",
                   0,
                   {{"Base", "sINJECTED", "<missing>"}, {"Base", "sNEXT", "n"}}},
        LoaderCase{
            "1500-character value", "r;Base;s;LONG;" + kLong + "\n", 0, {{"Base", "sLONG", kLong}}},
        LoaderCase{"line as long as the bound",
                   "r;Base;s;EDGE;" + std::string(oxpid::kMaxLineBytes - 14, 'e'),
                   0,
                   {{"Base", "sEDGE", std::string(oxpid::kMaxLineBytes - 14, 'e')}}},
        LoaderCase{"line longer than the bound",
                   "r;Base;s;FIRST;1\nr;Base;s;HUGE;" + std::string(oxpid::kMaxLineBytes, 'h') +
                       "\nr;Base;s;LATER;1\n",
                   kBadRecord,
                   {{"Base", "sFIRST", "1"},
                    {"Base", "sHUGE", "<missing>"},
                    {"Base", "sLATER", "<missing>"}}},
        LoaderCase{"comment longer than the bound",
                   "#" + std::string(oxpid::kMaxLineBytes, 'c') + "\n",
                   kBadRecord,
                   {}}),
    [](const ::testing::TestParamInfo<LoaderCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

// The password holds a semicolon, so this also shows that such a record is not cut there.
TEST_F(InstallerFilesTest, PasswordRecordIsStoredOnlyEnciphered) {
  const std::string clear = "Clear;Secret-4711";
  ASSERT_EQ(PIDWrite(0, Description("r;Session;p;CntInfo;" + clear + "\n").c_str()), 0u);
  // The name comes back upper-cased; the registry matches names ignoring case.
  EXPECT_EQ(ClearPassword("Session", "pCNTINFO"), clear);
  EXPECT_EQ(ClearPassword("Session", "pCntInfo"), clear);
  // Only the part behind the semicolon is searched for, so a piece of the password left in clear
  // would be found as well as the whole.
  for (const std::string& file : FilesBelow(root)) {
    EXPECT_EQ(ReadFile(file).find("Secret-4711"), std::string::npos) << file;
  }
}

// The wipe comes before the load; in the other order the new value would be lost along with the
// old one.
TEST_F(InstallerFilesTest, WipeFirstRemovesEverythingBeforeLoading) {
  SetText("Base", "sOLD", "old");
  ASSERT_EQ(PIDWrite(1, Description("r;Base;s;NEW;new\n").c_str()), 0u);
  EXPECT_EQ(Text("Base", "sOLD"), "<missing>");
  EXPECT_EQ(Text("Base", "sNEW"), "new");
}

// The wipe runs before the file is opened, so an unreadable file costs the whole registry when the
// flag is 1 and nothing when it is 0. A caller must make sure of the file before asking for a
// wipe.
TEST_F(InstallerFilesTest, MissingFileAfterAWipeLeavesTheRegistryWiped) {
  SetText("Base", "sOLD", "old");
  EXPECT_EQ(PIDWrite(0, (work + "/missing.pid").c_str()), kNotReadable);
  EXPECT_EQ(Text("Base", "sOLD"), "old");
  EXPECT_EQ(PIDWrite(1, (work + "/missing.pid").c_str()), kNotReadable);
  EXPECT_EQ(Text("Base", "sOLD"), "<missing>");
  EXPECT_EQ(PIDWrite(0, nullptr), kNotReadable);
  // A folder opens for reading but cannot be read: that is no empty file.
  EXPECT_EQ(PIDWrite(0, work.c_str()), kNotReadable);
}

// PIDWrite(0, path) in a child process, so that a loader that hangs or
// reads without end fails the test instead of holding it: the result, or
// kHung when the child gave none within a few seconds (it is killed then).
constexpr unsigned long kHung = ~0ul;
unsigned long LoadInChild(const std::string& path) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return kHung;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const unsigned long result = PIDWrite(0, path.c_str());
    const bool written = ::write(pipeFds[1], &result, sizeof result) == sizeof result;
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeFds[1]);
  unsigned long result = kHung;
  pollfd ready{pipeFds[0], POLLIN, 0};
  if (pid > 0 && ::poll(&ready, 1, 5000) == 1 &&
      ::read(pipeFds[0], &result, sizeof result) != sizeof result) {
    result = kHung;
  }
  ::close(pipeFds[0]);
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return result;
}

TEST_F(InstallerFilesTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = work + "/fifo.pid";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (work + "/zero.pid").c_str()), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), (work + "/to-fifo.pid").c_str()), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), work + "/zero.pid",
                                  work + "/to-fifo.pid", std::string("/dev/null")}) {
    EXPECT_EQ(LoadInChild(path), kNotReadable) << path;
  }
  // A link to a regular file is followed.
  const std::string real = Description("r;Base;s;LINKED;yes\n", "real.pid");
  ASSERT_EQ(::symlink(real.c_str(), (work + "/link.pid").c_str()), 0);
  EXPECT_EQ(PIDWrite(0, (work + "/link.pid").c_str()), 0u);
  EXPECT_EQ(Text("Base", "sLINKED"), "yes");
}

TEST_F(InstallerFilesTest, FileLargerThanTheBoundIsRefusedBeforeAnyRecordIsStored) {
  const std::string path = Description("r;Base;s;FIRST;1\n#");
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(oxpid::kMaxFileBytes) + 1), 0);
  EXPECT_EQ(PIDWrite(0, path.c_str()), kNotReadable);
  EXPECT_EQ(Text("Base", "sFIRST"), "<missing>");
}

// Loading stops at the record that cannot be stored and undoes nothing: A stays and C is not
// reached. The caller gets the registry's own errno value rather than one of the loader's codes.
TEST_F(InstallerFilesTest, FailedStoreReturnsTheRegistryError) {
  // A key with a ".." component is refused by the registry (EINVAL).
  EXPECT_EQ(PIDWrite(0, Description("r;Base;s;A;1\nr;../x;s;B;1\nr;Base;s;C;1\n").c_str()),
            static_cast<unsigned long>(EINVAL));
  EXPECT_EQ(Text("Base", "sA"), "1");
  EXPECT_EQ(Text("Base", "sC"), "<missing>");
}

// The encoder's code is passed on unchanged. A password that cannot be enciphered is not stored at
// all, neither in clear nor empty, while the record before it stays.
TEST_F(InstallerFilesTest, FailedEncryptionReturnsTheEncoderError) {
  // A key file that is not a key: the encoder refuses to encipher.
  ASSERT_TRUE(WriteFile(work + "/key", "not a key", 0600));
  EXPECT_EQ(PIDWrite(0, Description("r;Base;s;A;1\nr;Session;p;CntInfo;pw\n").c_str()),
            static_cast<unsigned long>(OXPWD_E_KEY_UNAVAILABLE));
  EXPECT_EQ(Text("Base", "sA"), "1");
  EXPECT_EQ(Text("Session", "pCntInfo"), "<missing>");
}

}  // namespace
}  // namespace oxtest
