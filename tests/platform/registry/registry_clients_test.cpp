// The registry's derived data against the values it is derived from.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

using ClientsTest = RegistryTest;

// Each getter is checked against a value stored through the plain setters, all on one object, so a
// getter that kept an earlier answer would show up here.
TEST_F(ClientsTest, GettersSeeTheDirectValues) {
  OXPlatformInfo reg;
  // An unset name is a null pointer, not an empty string. The later read through the same object
  // must see the new value.
  EXPECT_EQ(nullptr, reg.getPhysicalMachine());
  ASSERT_EQ(1, reg.setRegString("", "sPhysicalNodeName", "node1"));
  ASSERT_STREQ("node1", reg.getPhysicalMachine());

  // The doubled slash, the single slash and the leading ~ used below all reach the same key,
  // Machines/node1.
  ASSERT_EQ(1, reg.setRegString("Machines//node1", "sGUID", "GUID-1"));
  ASSERT_EQ(1, reg.setClientHostName("node1", "node1.example.test"));
  std::string guid, host;
  ASSERT_EQ(1, reg.getClientGUID("node1", guid));
  EXPECT_EQ("GUID-1", guid);
  ASSERT_EQ(1, reg.getClientHostName("node1", host));
  EXPECT_EQ("node1.example.test", host);
  std::string direct;
  ASSERT_EQ(1, reg.getString("~Machines/node1", "sHOSTNAME", &direct));
  EXPECT_EQ(host, direct);

  // A preset text shows that a failed lookup leaves the caller's string alone.
  guid = "untouched";
  EXPECT_EQ(0, reg.getClientGUID("other", guid));
  EXPECT_EQ("untouched", guid);
  // A client name containing a path step is refused as invalid instead of being looked up, so the
  // error is EINVAL and not that of a missing key.
  EXPECT_EQ(0, reg.getClientGUID("../node1", guid));
  EXPECT_EQ(EINVAL, static_cast<int>(reg.getLastError()));

  EXPECT_EQ(0LL, reg.getBinarySetId());
  // The number needs more than 32 bits (their maximum is 4294967295), so a getter that narrowed it
  // would fail.
  ASSERT_EQ(1, reg.setLongLong("Base", "lBINARYSETID", 1234567890123LL));
  EXPECT_EQ(1234567890123LL, reg.getBinarySetId());
}

TEST_F(ClientsTest, ClientListIsTheSubkeysOfMachines) {
  OXPlatformInfo reg;
  EXPECT_TRUE(reg.getClientList().empty());
  ASSERT_EQ(1, reg.setRegString("Machines//zeta", "sGUID", "z"));
  ASSERT_EQ(1, reg.setRegString("Machines/alpha", "sGUID", "a"));
  // A leading dot and a percent sign are legal in a client name and must come back unchanged,
  // although the registry keeps dot files such as .values in its own folders.
  ASSERT_EQ(1, reg.setRegString("~Machines/.dot%name", "sGUID", "d"));
  // This is a value of Machines itself, not a subkey, so it must not appear as a client.
  ASSERT_EQ(1, reg.setNumber("Machines", "nNotAClient", 1));
  // The list comes back in byte order, not creation order: "." sorts before "a", and zeta, stored
  // first, is last.
  EXPECT_EQ((std::vector<std::string>{".dot%name", "alpha", "zeta"}), reg.getClientList());
}

TEST_F(ClientsTest, InstalledPackagesAreNumericSubkeys) {
  OXPlatformInfo reg;
  // The 99 tells the two outcomes apart: a failed call keeps it, a successful one replaces the
  // whole vector.
  std::vector<int> ids = {99};
  EXPECT_EQ(0, reg.GetListOfInstalledPackages(ids)) << "no such key";
  EXPECT_EQ(std::vector<int>{99}, ids);
  for (const char* key : {"Installer/Subsystems/1002", "Installer/Subsystems/20",
                          "Installer/Subsystems/OXPbNull", "Installer/Subsystems/1301"}) {
    ASSERT_EQ(1, reg.setRegString(key, "sVERSION", "11.0"));
  }
  ASSERT_EQ(1, reg.setRegString("Installer/Subsystems", "nPackageSum", "2323"));
  ASSERT_EQ(1, reg.GetListOfInstalledPackages(ids));
  // Ids are sorted as numbers; sorted as text, 20 would come after 1301. OXPbNull is skipped
  // because it is not a number.
  EXPECT_EQ((std::vector<int>{20, 1002, 1301}), ids);

  // A VM has its own list under Installer/Machines, so the result holds 1003 alone and none of the
  // ids read before.
  ASSERT_EQ(1, reg.setRegString("~Installer/Machines/vm1/Subsystems/1003", "sPKGINFO", "x"));
  ASSERT_EQ(1, reg.GetListOfInstalledPackagesOnVM("vm1", ids));
  EXPECT_EQ(std::vector<int>{1003}, ids);
  EXPECT_EQ(0, reg.GetListOfInstalledPackagesOnVM("vm2", ids));
  EXPECT_EQ(std::vector<int>{1003}, ids);
  ASSERT_TRUE(reg.delRegKey("Installer/Subsystems/1002"));
  ASSERT_EQ(1, reg.GetListOfInstalledPackages(ids));
  EXPECT_EQ((std::vector<int>{20, 1301}), ids);
}

TEST_F(ClientsTest, RenameMovesTheClientsKeysAndThePhysicalName) {
  OXPlatformInfo reg;
  // The physical name equals the client about to be renamed, so the rename has to change it along
  // with the two key trees below.
  ASSERT_EQ(1, reg.setRegString("", "sPhysicalNodeName", "Old"));
  ASSERT_EQ(1, reg.setRegString("Machines//Old", "sGUID", "G"));
  ASSERT_EQ(1, reg.setRegString("Installer/Machines/Old/Subsystems/1002", "sVERSION", "1"));
  ASSERT_EQ(1, reg.setRegString("Machines/Other", "sGUID", "O"));

  // A refused rename must change nothing, hence the check that the physical name is still Old.
  EXPECT_EQ(0, reg.renameClientName("Old", "Other")) << "the new name is taken";
  EXPECT_EQ(EEXIST, static_cast<int>(reg.getLastError()));
  EXPECT_STREQ("Old", reg.getPhysicalMachine());

  ASSERT_EQ(1, reg.renameClientName("Old", "New"));
  EXPECT_STREQ("New", reg.getPhysicalMachine());
  std::string guid;
  EXPECT_EQ(1, reg.getClientGUID("New", guid));
  EXPECT_EQ("G", guid);
  EXPECT_EQ(0, reg.getClientGUID("Old", guid));
  std::vector<int> ids;
  EXPECT_EQ(1, reg.GetListOfInstalledPackagesOnVM("New", ids));
  EXPECT_EQ(std::vector<int>{1002}, ids);
  EXPECT_EQ((std::vector<std::string>{"New", "Other"}), reg.getClientList());

  EXPECT_EQ(0, reg.renameClientName("Missing", "X"));
  EXPECT_EQ(ENOENT, static_cast<int>(reg.getLastError()));
  EXPECT_EQ(0, reg.renameClientName("New", "../x"));
}

// A rename asked again once it is done (its caller was killed after it)
// succeeds and changes nothing; with neither name there it still fails.
TEST_F(ClientsTest, ARenameAlreadyDoneSucceeds) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setRegString("", "sPhysicalNodeName", "Old"));
  ASSERT_EQ(1, reg.setRegString("Machines/Old", "sGUID", "G"));
  ASSERT_EQ(1, reg.renameClientName("Old", "New"));
  EXPECT_EQ(1, reg.renameClientName("Old", "New"));
  EXPECT_STREQ("New", reg.getPhysicalMachine());
  EXPECT_EQ((std::vector<std::string>{"New"}), reg.getClientList());
  ASSERT_EQ(1, reg.setRegString("Machines/Guest", "sGUID", "H"));
  // Gone never existed, but with Guest present this looks the same as a rename that has finished,
  // so it counts as success.
  EXPECT_EQ(1, reg.renameClientName("Gone", "Guest")) << "only the new client's keys are there";
  EXPECT_EQ(0, reg.renameClientName("Gone", "Nobody"));
  EXPECT_EQ(ENOENT, static_cast<int>(reg.getLastError()));
}

TEST_F(ClientsTest, VelmorNames) {
  OXPlatformInfo reg;
  char buffer[256] = "junk";
  EXPECT_EQ(0, reg.findVelmorClientName(buffer, sizeof buffer));
  // On the management server itself, an unassigned name falls back to the node.
  ASSERT_EQ(1, reg.setRegString("Velmor", "sVLCLIENTNAME", "@@VELMOR@@"));
  ASSERT_EQ(1, reg.setNumber("Base", "nPLATTYPE", 1));
  ASSERT_EQ(1, reg.setRegString("", "sPhysicalNodeName", "vlnode"));
  ASSERT_EQ(1, reg.findVelmorClientName(buffer, sizeof buffer));
  EXPECT_STREQ("vlnode", buffer);
  // A real client name wins over the node name, which is still set.
  ASSERT_EQ(1, reg.setRegString("Velmor", "sVLCLIENTNAME", "vlclient"));
  ASSERT_EQ(1, reg.findVelmorClientName(buffer, sizeof buffer));
  EXPECT_STREQ("vlclient", buffer);
  // "vlclient" needs 9 bytes with its terminator. A buffer of 4 makes the call fail without
  // cutting the name short or touching the buffer.
  char tiny[4] = "abc";
  EXPECT_EQ(0, reg.findVelmorClientName(tiny, sizeof tiny));
  EXPECT_STREQ("abc", tiny);

  char big[1024] = "junk";
  // Tarvokin has no name yet, so the one under Velmor is used; once Tarvokin has its own, that one
  // wins.
  ASSERT_EQ(1, reg.getPellitVLClientName(big, sizeof big));
  EXPECT_STREQ("vlclient", big) << "falls back to the Velmor key";
  ASSERT_EQ(1, reg.setRegString("Tarvokin", "sVLCLIENTNAME", "own"));
  ASSERT_EQ(1, reg.getPellitVLClientName(big, sizeof big));
  EXPECT_STREQ("own", big);
  // The buffer still holds "own" from the call before. This getter clears it on failure, unlike
  // findVelmorClientName, which leaves it as it was.
  EXPECT_EQ(0, reg.getPellitVLHostName(big, sizeof big));
  EXPECT_STREQ("", big) << "empty buffer on failure";
  ASSERT_EQ(1, reg.setRegString("Velmor", "sVLHOSTNAME", "vl.example.test"));
  ASSERT_EQ(1, reg.getPellitVLHostName(big, sizeof big));
  EXPECT_STREQ("vl.example.test", big);
}

TEST_F(ClientsTest, FocusSelectsTheInstance) {
  // The focus is shared by the whole process: an object constructed afterwards without arguments
  // opens that instance, and its writes land in that instance's folder.
  OXPI_Focus::setFocus("Instance007");
  EXPECT_STREQ("Instance007", OXPI_Focus::getFocus());
  OXPlatformInfo focused;
  EXPECT_STREQ("Instance007", focused.getInstanceName());
  ASSERT_EQ(1, focused.setRegString("", "sPhysicalNodeName", "n7"));
  EXPECT_STREQ("n7", OXPI_Focus::getFocusClientName(true));
  EXPECT_TRUE(PathExists(root + "/Instance007/.values"));

  // The pointer is kept across a change of focus, so the text behind it must outlive the change.
  const char* before = OXPI_Focus::getFocus();
  OXPI_Focus::setFocus(nullptr);
  EXPECT_STREQ("", OXPI_Focus::getFocus());
  EXPECT_STREQ("Instance007", before) << "old pointers stay valid";
  OXPlatformInfo fallback;
  EXPECT_STREQ("Instance001", fallback.getInstanceName());
  // Instance001 has no node name here. This call answers with an empty string where
  // getPhysicalMachine gives null.
  EXPECT_STREQ("", OXPI_Focus::getFocusClientName(true));
  // An existing object can be moved to another instance; it then reads the n7 stored there
  // earlier.
  ASSERT_EQ(1, fallback.setFocus("Instance007"));
  EXPECT_STREQ("n7", fallback.getPhysicalMachine());
}

// Runs the probe under the given env command and returns what it prints. If it cannot be started
// the result is empty, which matches neither expected text.
std::string ProbeFocus(const char* environment) {
  const std::string command = std::string(environment) + " " OX_TEST_BINARY_DIR "/registry_probe";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) out += line;
    ::pclose(p);
  }
  return out;
}

TEST(FocusStartTest, InitialFocusComesFromTheEnvironment) {
  // The focus is read once, at a process's start: look at fresh processes.
  EXPECT_EQ("Instance042|Instance042\n", ProbeFocus("env OX_INSTANCE=Instance042"));
  // With the variable removed the focus is empty while the instance still falls back to
  // Instance001.
  EXPECT_EQ("|Instance001\n", ProbeFocus("env -u OX_INSTANCE"));
}

}  // namespace
}  // namespace oxtest
