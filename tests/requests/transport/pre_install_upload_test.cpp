// The upload step: listed files go to the Velmor before the request, in
// composition order, only for configuration requests and only from inside the
// transfer directory.
#include <string>
#include <vector>

#include "tests/requests/transport/TransportTestInstance.h"
#include "tests/support/TestInstance.h"

using OXInstallManager::ClientSetup;

namespace oxtest {
namespace {

// A request of operation `operation` whose compositions list `files` (one
// composition per entry; "" gives a composition without the field).
std::string UploadRequest(int operation, const std::vector<std::string>& files,
                          const std::string& attributes = "") {
  // The attributes and file names go into the XML unescaped, so callers must pass text without
  // quotes, ampersands or angle brackets.
  std::string xml = "<OXInstallManager_ClientSetup operationType=\"" + std::to_string(operation) +
                    "\" requestType=\"1\" VelmorHostName=\"127.0.0.1\" Focus=\"Instance001\" " +
                    attributes + ">";
  for (const std::string& file : files) {
    xml += "<clientComposition>";
    // An empty name leaves an empty composition behind, which lets a test put a gap between two
    // files.
    if (!file.empty()) xml += "<filesToSendToVL val=\"" + file + "\"/>";
    xml += "</clientComposition>";
  }
  return xml + "</OXInstallManager_ClientSetup>";
}

class PreInstallUploadTest : public TransportTestInstance {
 protected:
  void SetUp() override {
    TransportTestInstance::SetUp();
    ASSERT_TRUE(WriteFile(xferDir + "/a.txt", "first file"));
    ASSERT_TRUE(WriteFile(xferDir + "/b.txt", "second file"));
    // The file does exist, so the cases that name it fail because of where it lies and not because
    // it is missing.
    ASSERT_TRUE(WriteFile(root + "/outside.txt", "not for the Velmor"));
    ASSERT_TRUE(StartVelmor());
    // One queued answer is enough, as no test of this fixture lets more than one request through.
    velmor->QueueReply(VelmorReply::AnswerWith(kGoodAnswer));
  }
};

TEST_F(PreInstallUploadTest, ConfigurationRequestSendsItsFilesInOrderBeforeTheRequest) {
  // The middle composition lists no file; it must be passed over without ending the search for
  // b.txt.
  SetupPtr request = Request(UploadRequest(0, {"a.txt", "", "b.txt"}));

  ASSERT_EQ(0, Send(request.get()));

  std::vector<VelmorFile> files = velmor->Files();
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ("a.txt", files[0].name);
  EXPECT_EQ("first file", files[0].content);
  EXPECT_EQ("b.txt", files[1].name);
  EXPECT_EQ("second file", files[1].content);
  EXPECT_EQ(1u, velmor->Requests().size());
  // Uploads and request share one connection.
  EXPECT_EQ(1, velmor->Connections());
  EXPECT_TRUE(Logged("Successfully sent file b.txt to VL"));
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(0, AnswerCode(*answer));
}

TEST_F(PreInstallUploadTest, FirstFailedUploadStopsTheRequest) {
  struct Case {
    const char* name;
    std::string firstFile;
    bool velmorAccepts;
  } cases[] = {
      {"the Velmor refuses it", "a.txt", false},
      {"missing locally", "missing.txt", true},
      {"outside the transfer directory", "../outside.txt", true},
      {"absolute path outside", root + "/outside.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    // The Velmor is shared by the cases, so the setting is renewed each time; otherwise the
    // refusal of the first case would last. The log was deleted just above, so the checks below
    // see this case's lines only.
    velmor->SetFilesAccepted(c.velmorAccepts);
    // b.txt could be sent in the last three cases, so the missing "Sending file b.txt" line shows
    // that the first failure ends the step.
    SetupPtr request = Request(UploadRequest(0, {c.firstFile, "b.txt"}));

    // The same code comes back for a refusal by the Velmor and for a file that fails on this side;
    // the log line names the file.
    EXPECT_EQ(0x040000BB, Send(request.get()));

    // Send puts whatever ProcessClientSetupRequest handed back into answer, so null means that no
    // answer object was made.
    EXPECT_EQ(nullptr, answer);
    EXPECT_TRUE(velmor->Files().empty());
    EXPECT_TRUE(velmor->Requests().empty());
    EXPECT_TRUE(Logged("Failed to send file " + c.firstFile + " to VL"));
    EXPECT_FALSE(Logged("Sending file b.txt"));
  }
}

TEST_F(PreInstallUploadTest, OtherOperationsUploadNothing) {
  // The same two valid files as before, with operation 16 instead of 0, so the operation alone
  // makes the difference.
  SetupPtr request = Request(UploadRequest(16, {"a.txt", "b.txt"}));

  ASSERT_EQ(0, Send(request.get()));

  EXPECT_TRUE(velmor->Files().empty());
  EXPECT_EQ(1u, velmor->Requests().size());
  // Not even the check is logged: the step is skipped as a whole, before any list of files is
  // looked at.
  EXPECT_FALSE(Logged("Checking if we need to send some files to VL"));
}

TEST_F(PreInstallUploadTest, OnTheVelmorFilesAreNotSent) {
  // With type 1 this host is the Velmor itself: the step logs a copy to dPEMBROHOME instead of
  // sending the file over the connection.
  SetPlatformType(1);
  SetRegistryString("Base", "dPEMBROHOME", "/opt/velmor");
  SetupPtr request = Request(UploadRequest(0, {"a.txt"}, "RemoteClient=\"1\""));

  ASSERT_EQ(0, Send(request.get()));

  EXPECT_TRUE(velmor->Files().empty());
  EXPECT_TRUE(Logged("Copying file a.txt to /opt/velmor "));
  // Only the upload is replaced; the request itself still goes out.
  EXPECT_EQ(1u, velmor->Requests().size());
}

TEST(GetListofFilesToSendToVLTest, AppendsEveryListedFileInCompositionOrder) {
  // An instance of its own, so whatever the call logs stays in its folder.
  TestInstance instance;
  struct Case {
    const char* name;
    std::string xml;
    bool result;
    std::vector<std::string> files;
  } cases[] = {
      {"no composition", "<OXInstallManager_ClientSetup operationType=\"0\"/>", false, {"kept"}},
      {"compositions without files",
       "<OXInstallManager_ClientSetup><clientComposition/></OXInstallManager_ClientSetup>",
       true,
       {"kept"}},
      {"two compositions",
       "<OXInstallManager_ClientSetup><clientComposition><filesToSendToVL val=\"1\"/>"
       "<filesToSendToVL val=\"2\"/></clientComposition><clientComposition/>"
       "<clientComposition><filesToSendToVL val=\"3\"/></clientComposition>"
       "</OXInstallManager_ClientSetup>",
       true,
       {"kept", "1", "2", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientSetup request;
    std::string error;
    ASSERT_EQ(0, ConvertStringToClientSetup(c.xml, &request, error)) << error;
    std::vector<std::string> files = {"kept"};
    EXPECT_EQ(c.result, GetListofFilesToSendToVL(&request, &files));
    EXPECT_EQ(c.files, files);
  }
}

}  // namespace
}  // namespace oxtest
