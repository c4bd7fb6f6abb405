// Values of every type, misses, key spellings and key removal on a real
// registry in a temporary folder.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

using ValuesTest = RegistryTest;

TEST_F(ValuesTest, EveryTypeRoundTripsAndKeepsItsTypeOnDisk) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setString("Base", "sVERSION", "11.0;SP2", 8));
  ASSERT_EQ(1, reg.setNumber("Base", "nPLATTYPE", ULONG_MAX));
  ASSERT_EQ(1, reg.setRegInt("Base", "nSigned", -7));
  ASSERT_EQ(1, reg.setLongLong("Base", "lBig", -9000000000LL));
  ASSERT_EQ(1, reg.setDirectory("Base", "dBASEHOME", "/opt/x/Base", 11));
  ASSERT_EQ(1, reg.setRegString("Base", "sEmpty", ""));

  std::string text;
  ASSERT_EQ(1, reg.getString("Base", "sVERSION", &text));
  EXPECT_EQ("11.0;SP2", text);
  unsigned long number = 0;
  ASSERT_EQ(1, reg.getNumber("Base", "nPLATTYPE", &number));
  EXPECT_EQ(ULONG_MAX, number);
  int signedValue = 0;
  ASSERT_EQ(1, reg.getRegInt("Base", "nSigned", &signedValue));
  EXPECT_EQ(-7, signedValue);
  ASSERT_EQ(1, reg.getNumber("Base", "lBig", &number));
  EXPECT_EQ(static_cast<unsigned long>(-9000000000LL), number);
  ASSERT_EQ(1, reg.getString("Base", "lBig", &text));
  EXPECT_EQ("-9000000000", text);
  char dir[64];
  int size = sizeof dir;
  ASSERT_EQ(1, reg.getDirectory("Base", "dBASEHOME", dir, &size));
  EXPECT_STREQ("/opt/x/Base", dir);
  EXPECT_EQ(11, size);
  text = "preset";
  ASSERT_EQ(1, reg.getString("Base", "sEmpty", &text));
  EXPECT_EQ("", text);

  // A fresh object (another process would do the same) reads the file back;
  // the file itself is plain text naming each type.
  OXPlatformInfo again("Instance001");
  ASSERT_EQ(1, again.getString("Base", "sVERSION", &text));
  EXPECT_EQ("11.0;SP2", text);
  const std::string file = ReadFile(ValuesFile("Base"));
  EXPECT_NE(std::string::npos, file.find("string\tsVERSION\t11.0;SP2\n")) << file;
  EXPECT_NE(std::string::npos, file.find("number\tnPLATTYPE\t18446744073709551615\n"));
  EXPECT_NE(std::string::npos, file.find("int\tnSigned\t-7\n"));
  EXPECT_NE(std::string::npos, file.find("int64\tlBig\t-9000000000\n"));
  EXPECT_NE(std::string::npos, file.find("directory\tdBASEHOME\t/opt/x/Base\n"));
}

TEST_F(ValuesTest, TextSurvivesEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  all += "\\x41\\n\r\n";  // escape-looking text stays text
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setString("Bytes", "sAll", all.data(), all.size()));
  std::string odd = std::string("name\twith\nbreaks\\", 17);
  ASSERT_EQ(1, reg.setString("Bytes", odd.c_str(), "v", 1));
  OXPlatformInfo other;
  std::string back;
  ASSERT_EQ(1, other.getString("Bytes", "sAll", &back));
  EXPECT_EQ(all, back);
  ASSERT_EQ(1, other.getString("Bytes", odd.c_str(), &back));
  EXPECT_EQ("v", back);
  // One line per value plus the header.
  const std::string file = ReadFile(ValuesFile("Bytes"));
  EXPECT_EQ(3, std::count(file.begin(), file.end(), '\n'));
}

TEST_F(ValuesTest, MissesLeaveOutputsAsPreset) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setString("Base", "sText", "not a number", 12));
  struct Case {
    const char* key;
    const char* name;
    unsigned long expectError;
  } cases[] = {
      {"Base", "nMissing", ENOENT},  // no such value
      {"NoSuchKey", "nX", ENOENT},   // no such key
      {"Base", "sText", EINVAL},     // text that is not a number
      {"Base/../x", "nX", EINVAL},   // refused key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "/" + c.name);
    unsigned long number = 77;
    EXPECT_EQ(0, reg.getNumber(c.key, c.name, &number));
    EXPECT_EQ(77UL, number);
    EXPECT_EQ(c.expectError, reg.getLastError());
    EXPECT_STRNE("", reg.getLastErrorMsg());
    unsigned int narrow = 5;
    EXPECT_EQ(0, reg.getNumber(c.key, c.name, &narrow));
    EXPECT_EQ(5U, narrow);
    int i = -3;
    EXPECT_EQ(0, reg.getRegInt(c.key, c.name, &i));
    EXPECT_EQ(-3, i);
  }
  std::string text = "preset";
  EXPECT_EQ(0, reg.getString("Base", "sMissing", &text));
  EXPECT_EQ("preset", text);
  char dir[8] = "keep";
  int size = sizeof dir;
  EXPECT_EQ(0, reg.getDirectory("Base", "dMissing", dir, &size));
  EXPECT_STREQ("keep", dir);
  EXPECT_EQ(8, size);
}

TEST_F(ValuesTest, NarrowNumberTakesLowBitsAndSmallBufferIsRefused) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setNumber("Base", "nWide", 0x1234567890ABCDEFUL));
  unsigned int low = 0;
  ASSERT_EQ(1, reg.getNumber("Base", "nWide", &low));
  EXPECT_EQ(0x90ABCDEFU, low);
  ASSERT_EQ(1, reg.setDirectory("Base", "dHOME", "/a/b/c", 6));
  char small[6] = "xxxxx";
  int size = sizeof small;  // room for 5 bytes + terminator: one short
  EXPECT_EQ(0, reg.getDirectory("Base", "dHOME", small, &size));
  EXPECT_EQ(ERANGE, static_cast<int>(reg.getLastError()));
  EXPECT_EQ(7, size);
  EXPECT_STREQ("xxxxx", small);
}

TEST_F(ValuesTest, ValueNamesMatchIgnoringCaseAndAWriteReplaces) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setString("Session", "pCNTINFO", "first", 5));
  std::string text;
  ASSERT_EQ(1, reg.getString("Session", "pCntInfo", &text));
  EXPECT_EQ("first", text);
  ASSERT_EQ(1, reg.setString("Session", "pCntInfo", "second", 6));
  ASSERT_EQ(1, reg.getString("Session", "PCNTINFO", &text));
  EXPECT_EQ("second", text);
  const std::string file = ReadFile(ValuesFile("Session"));
  EXPECT_EQ(std::string::npos, file.find("pCNTINFO")) << "one value, latest spelling";
  EXPECT_NE(std::string::npos, file.find("pCntInfo"));
}

TEST_F(ValuesTest, KeySpellingsAddressOneKey) {
  OXPlatformInfo reg;
  struct Spelling {
    const char* write;
    const char* read;
  } cases[] = {
      {"Machines//c1", "Machines/c1"},
      {"Machines/c1", "~Machines/c1"},
      {"~Machines/c1", "Machines//c1"},
      {"~Session", "Session"},
      {"Session", "~Session"},
      {"Installer//Subsystems/", "~Installer/Subsystems"},
      {"", "~"},
  };
  int n = 0;
  for (const Spelling& s : cases) {
    SCOPED_TRACE(std::string(s.write) + " -> " + s.read);
    const std::string value = "v" + std::to_string(++n);
    ASSERT_EQ(1, reg.setString(s.write, "sX", value.c_str(), value.size()));
    std::string back;
    ASSERT_EQ(1, reg.getString(s.read, "sX", &back));
    EXPECT_EQ(value, back);
  }
  // The three client spellings are one folder on disk.
  std::string guid;
  ASSERT_EQ(1, reg.setString("Machines//c2", "sGUID", "G-2", 3));
  ASSERT_EQ(1, reg.getClientGUID("c2", guid));
  EXPECT_EQ("G-2", guid);
  EXPECT_FALSE(ReadFile(ValuesFile("Machines/c2")).empty());
}

TEST_F(ValuesTest, KeysThatWouldLeaveTheInstanceAreRefused) {
  OXPlatformInfo reg;
  const char* refused[] = {"..", "../Instance002", "Base/../../x", "/etc", "~/etc", "a/./b"};
  for (const char* key : refused) {
    SCOPED_TRACE(key);
    EXPECT_EQ(0, reg.setString(key, "sX", "v", 1));
    EXPECT_EQ(EINVAL, static_cast<int>(reg.getLastError()));
    EXPECT_FALSE(reg.delRegKey(key));
    EXPECT_EQ(-1, reg.getRegError());
  }
  EXPECT_FALSE(PathExists(root + "/Instance002"));
  // Names that merely look special are ordinary keys kept inside.
  ASSERT_EQ(1, reg.setString(".hidden/%25", "sX", "v", 1));
  std::string back;
  ASSERT_EQ(1, reg.getString(".hidden/%25", "sX", &back));
  EXPECT_FALSE(ReadFile(root + "/Instance001/%2Ehidden/%2525/.values").empty());
}

TEST_F(ValuesTest, BadInstanceNamesMakeAnUnusableObject) {
  for (const char* name : {"../escape", ".hidden", "a/b"}) {
    SCOPED_TRACE(name);
    OXPlatformInfo reg(name);
    EXPECT_EQ(0, reg.setNumber("Base", "nX", 1));
    EXPECT_EQ(EINVAL, static_cast<int>(reg.getLastError()));
    EXPECT_EQ(0, reg.deletePlatformInfo());
  }
}

TEST_F(ValuesTest, DeleteFieldKeyAndInstance) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setNumber("Firewall", "nIgnoreChatterFlag", 1));
  ASSERT_EQ(1, reg.setNumber("Firewall", "nDISABLE_OXFWD", 0));
  EXPECT_EQ(1, reg.delRegField("Firewall", "NIGNORECHATTERFLAG"));
  EXPECT_EQ(0, reg.delRegField("Firewall", "nIgnoreChatterFlag"));
  EXPECT_EQ(ENOENT, static_cast<int>(reg.getLastError()));
  unsigned long n = 9;
  EXPECT_EQ(1, reg.getNumber("Firewall", "nDISABLE_OXFWD", &n));
  EXPECT_EQ(0UL, n);

  ASSERT_EQ(1, reg.setString("Installer/Machines/c/Subsystems/1002", "sVERSION", "1", 1));
  EXPECT_TRUE(reg.delRegKey("~Installer/Machines/c"));
  EXPECT_EQ(0, reg.getRegError());
  std::string text;
  EXPECT_EQ(0, reg.getString("Installer/Machines/c/Subsystems/1002", "sVERSION", &text));
  EXPECT_FALSE(reg.delRegKey("Installer/Machines/c"));
  EXPECT_EQ(-2, reg.getRegError());
  EXPECT_FALSE(reg.delRegKey(""));  // the top level is not a key to delete
  EXPECT_EQ(-1, reg.getRegError());

  OXPlatformInfo other("Instance002");
  ASSERT_EQ(1, other.setNumber("Base", "nKeep", 1));
  ASSERT_EQ(1, reg.setString("", "sPhysicalNodeName", "node", 4));
  EXPECT_EQ(1, reg.deletePlatformInfo());
  EXPECT_EQ(0, reg.getNumber("Firewall", "nDISABLE_OXFWD", &n));
  EXPECT_EQ(nullptr, reg.getPhysicalMachine());
  EXPECT_TRUE(reg.getClientList().empty());
  EXPECT_EQ(1, other.getNumber("Base", "nKeep", &n)) << "other instances untouched";
  EXPECT_EQ(1, reg.deletePlatformInfo()) << "wiping an empty instance succeeds";
  EXPECT_EQ(1, OXPlatformInfo("NeverUsed").deletePlatformInfo());
  // Usable again after the wipe.
  EXPECT_EQ(1, reg.setNumber("Base", "nPLATTYPE", 4));
}

}  // namespace
}  // namespace oxtest
