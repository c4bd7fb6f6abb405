/*
 * Exercises OXSimLog::LogXML with one registration request that holds the same sentinel password
 * in two places. Each test builds the request, logs it under a chosen level and set of flags, then
 * reads the log folder back. The checks look at both sides: the records must still show the
 * harmless fields, and the sentinel must appear nowhere in the folder. The level decides whether a
 * record is written, while the check flag renders the message at every level, so the return value
 * and the file contents are tested separately.
 */
#include <dirent.h>

#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "platform/log/OXSimLog.h"
#include "tests/platform/log/LogTestFixture.h"

namespace {

using OXInstallManager::ClientAuthentication;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using oxlogtest::LogFolderTest;

// Holds only letters, digits and hyphens, so XML escaping leaves it as it stands and a plain text
// search finds it wherever it was written.
const char kSentinel[] = "Zq9-sentinel-pass-4471";

// Every file of the folder, concatenated.
std::string AllLogs(const std::string& folder) {
  // A folder that cannot be opened gives an empty string, in which a search for the sentinel finds
  // nothing. The first test therefore asserts its record count before it searches.
  std::string all;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return all;
  while (dirent* entry = readdir(dir)) {
    // Skips the entries for the folder itself and its parent, which cannot be read as files, along
    // with other dot names.
    if (entry->d_name[0] == '.') continue;
    all += oxtest::ReadFile(folder + "/" + entry->d_name);
  }
  closedir(dir);
  return all;
}

// A registration request that carries both kinds of password: the login's
// UserPassword.password and the client's clientPassword.
ClientSetup RequestWithPasswords() {
  ClientSetup setup;
  oxmsg::SetText(setup, ClientSetup::Focus, "Instance001");
  UserAccounts::UserPassword login;
  const std::string login_xml =
      std::string("<UserAccounts_UserPassword userName=\"admin\" password=\"") + kSentinel + "\"/>";
  EXPECT_EQ(login.unserialize(login_xml.c_str()), 0);
  auto& auth = oxmsg::Object<ClientAuthentication>(setup, ClientSetup::ClientAuthentication, true);
  oxmsg::SetObject(auth, ClientAuthentication::userAccountToLogin, login);
  ClientsComposition composition;
  // info and client are references, so the two SetText calls below fill in composition itself. It
  // is complete before it is appended to the setup.
  auto& info = oxmsg::Object<App::ClientInfo>(composition, ClientsComposition::clientInfo, true);
  auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, true);
  oxmsg::SetText(client, App::Client::clientPassword, kSentinel);
  oxmsg::SetText(client, App::Client::installDirectory, "/opt/product");
  oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, true)
      ->push_back(composition);
  return setup;
}

TEST_F(LogFolderTest, LoggedMessagesNeverShowAPassword) {
  ClientSetup setup = RequestWithPasswords();
  std::string plain;
  // Serializing without the log proves that the sentinel is in the message. If the request had
  // lost its passwords, the search at the end would pass without testing the masking.
  ASSERT_EQ(setup.serialize(plain, false), 0);
  ASSERT_NE(plain.find(kSentinel), std::string::npos);  // the fixture does carry them

  OXSimLog log("OxInstallClient");
  // Both overloads are used, one taking a pointer and one a reference. Levels 0 and 9 both lie
  // within the threshold in force here, so two records are expected.
  EXPECT_EQ(log.LogXML("int simProcessRequest(ClientSetup*)", &setup, 0, 3), 0);
  EXPECT_EQ(log.LogXML(std::string("ref"), setup, 9, 2), 0);
  const auto records = Records("OxInstallClient.log");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].find("<OXInstallManager_ClientSetup"), std::string::npos) << records[0];
  EXPECT_NE(records[0].find("userName=\"admin\""), std::string::npos);
  EXPECT_NE(records[0].find("installDirectory=\"/opt/product\""), std::string::npos);
  // The search is case-sensitive, so this text cannot match inside clientPassword, which has a
  // capital P. Each of the two passwords is thus checked by its own line.
  EXPECT_NE(records[0].find("password=\"********\""), std::string::npos);
  EXPECT_NE(records[0].find("clientPassword=\"********\""), std::string::npos);
  // Searches every file of the folder and not just the client log, so a copy written under another
  // name counts as a leak too.
  EXPECT_EQ(AllLogs(folder_).find(kSentinel), std::string::npos);
}

TEST_F(LogFolderTest, CheckOnlyRendersAndWritesNothing) {
  ClientSetup setup = RequestWithPasswords();
  OXSimLog log("OxInstallClient");
  EXPECT_EQ(log.LogXML("", &setup, 0, 1), 0);
  EXPECT_TRUE(Records("OxInstallClient.log").empty());
  // Above the threshold the message is still checked, and not written.
  setenv("OX_LOG_LEVEL", "0", 1);
  // The log object was built before the level changed, so this passes only if the threshold is
  // looked up at the call. Level 2 is above 0, which leaves only the check half of flags 3 to run.
  EXPECT_EQ(log.LogXML("", setup, 2, 3), 0);
  EXPECT_TRUE(Records("OxInstallClient.log").empty());
}

// A line above the threshold is not written, so its message is not rendered:
// even one that could not be rendered costs nothing and writes nothing.
TEST_F(LogFolderTest, ALineThatIsNotWrittenRendersNothing) {
  ClientSetup setup = RequestWithPasswords();
  // The bytes FF and FE occur in no UTF-8 text, so this Focus makes rendering fail. The length 5
  // counts three letters and these two bytes.
  oxmsg::SetText(setup, ClientSetup::Focus, std::string("bad\xff\xfe", 5));  // not UTF-8
  setenv("OX_LOG_LEVEL", "0", 1);
  OXSimLog log("OxInstallClient");
  EXPECT_EQ(log.LogXML("", &setup, 2, OXSimLog::kWriteXml), 0);
  EXPECT_TRUE(Records("OxInstallClient.log").empty());
  // The check still renders whatever the level.
  EXPECT_NE(log.LogXML("", &setup, 2, OXSimLog::kCheckXml | OXSimLog::kWriteXml), 0);
}

TEST_F(LogFolderTest, UnrenderableMessageGivesNonZeroWhateverTheFlags) {
  ClientSetup setup = RequestWithPasswords();
  oxmsg::SetText(setup, ClientSetup::Focus, std::string("bad\xff\xfe", 5));  // not UTF-8
  OXSimLog log("OxInstallClient");
  for (int flags : {1, 2, 3}) EXPECT_NE(log.LogXML("", &setup, 0, flags), 0) << flags;
  // Puts no number on the records, since a call may write none. Whatever was written must be the
  // failure note and not a part of the message.
  for (const std::string& r : Records("OxInstallClient.log")) {
    EXPECT_NE(r.find("cannot be rendered as XML"), std::string::npos) << r;
  }
  EXPECT_EQ(AllLogs(folder_).find(kSentinel), std::string::npos);
}

}  // namespace
