// File transfers the Velmor asks for on its connection: served inside the
// instance's file-transfer directory, nothing outside it, and the service
// ends after them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/session/SessionErrors.h"
#include "platform/session/SessionFrame.h"
#include "tests/requests/receiver/ReceiverHarness.h"

namespace oxtest {
namespace {

// The tests use a pusher as the Velmor's end and look at the files left on disk.
class ReceiverFileTransferTest : public ReceiverHarness {
 protected:
  // F_OK asks only whether the path exists, so a file without read permission counts too.
  static bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
};

TEST_F(ReceiverFileTransferTest, PushedFileLandsInTheTransferDirectoryAndEndsTheService) {
  StartReceiver();
  EXPECT_EQ(0, pusher.PushFile("pushed.txt", "the pushed content", kPeerWaitMs));
  EXPECT_EQ("the pushed content", ReadFile(xferDir + "/pushed.txt"));
  // Served, then the receiver returns without reading another message.
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  EXPECT_EQ(1, LogCount("[ReceiveFileFromClient] 0 Successfully received file [pushed.txt]"));
  // A transfer leaves the loop without passing the step that answers install requests, so that
  // step's line is missing.
  EXPECT_EQ(0, LogCount("Request processed"));
}

TEST_F(ReceiverFileTransferTest, RequestedFileIsSentFromTheTransferDirectoryAndEndsTheService) {
  // The file has to be there before the request arrives.
  ASSERT_TRUE(WriteFile(xferDir + "/wanted.txt", "wanted content"));
  StartReceiver();
  std::string content;
  EXPECT_EQ(0, pusher.RequestFile("wanted.txt", &content, kPeerWaitMs));
  EXPECT_EQ("wanted content", content);
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  EXPECT_EQ(1,
            LogCount("[SendFileFromClient] 0 Recieved a request to send file from client to VL"));
  EXPECT_EQ(1, LogCount("[SendFileFromClient] 0 Successfully sent wanted.txt to VL"));
}

TEST_F(ReceiverFileTransferTest, NothingOutsideTheTransferDirectoryIsReadOrWritten) {
  const std::string outside = root + "/outside.txt";
  // The content serves both directions: it must not reach the peer, and it must still be there
  // after each push.
  ASSERT_TRUE(WriteFile(outside, "not for the Velmor"));
  // Each row picks a direction with push, a name that leads out of the directory, and whether a
  // transfer directory is set at all. The log line differs by direction.
  struct Case {
    const char* what;
    bool push;
    std::string name;
    bool withDirectory;
    const char* line;
  } cases[] = {
      {"push up and out", true, "../escaped.txt", true, "COxNetwork:PutFileResponse() returned"},
      {"push to an absolute path", true, root + "/escaped.txt", true,
       "COxNetwork:PutFileResponse() returned"},
      {"push without a directory", true, "escaped.txt", false,
       "COxNetwork:PutFileResponse() returned"},
      {"ask up and out", false, "../outside.txt", true, "OXNetwork::PutFileRequest() returned"},
      {"ask for an absolute path", false, outside, true, "OXNetwork::PutFileRequest() returned"},
      {"ask without a directory", false, "outside.txt", false,
       "OXNetwork::PutFileRequest() returned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    // Without a directory, the instance's root is where a careless server
    // would read and write.
    SetRegistryString("Session", "dFILEXFERDIR", c.withDirectory ? xferDir : "");
    // A receiver ends after one transfer, refused or not, so every round needs a new one.
    StartReceiver();
    std::string content;
    const int32_t status = c.push ? pusher.PushFile(c.name, "intruder", kPeerWaitMs)
                                  : pusher.RequestFile(c.name, &content, kPeerWaitMs);
    // The peer gets a definite refusal as its status and is not left to find a dropped connection.
    EXPECT_EQ(static_cast<int32_t>(oxnet::kSessionErrPathRefused), status);
    // Only a request can fill content; for a push it is empty from the start.
    EXPECT_EQ("", content);
    EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
    EXPECT_FALSE(Exists(root + "/escaped.txt"));
    EXPECT_EQ("not for the Velmor", ReadFile(outside));
    EXPECT_EQ(1, LogCount(std::string("-1 ") + c.line + " error [")) << LogText();
  }
}

TEST_F(ReceiverFileTransferTest, AcceptanceOfAPushedFileNamesThisMachine) {
  // In the rows with bit 1 set in platformType, the Velmor client name comes first and the
  // physical name stands in when it is empty. Without that bit only the physical name counts: the
  // last row has vl1 but still gives plain "accepted".
  struct Case {
    const char* what;
    unsigned long platformType;
    const char* physical;
    const char* velmorClient;
    const char* acceptance;
  } cases[] = {
      {"a client", 4, "c7", "vl1", "accepted by c7"},
      {"the Velmor's own host", 1 | 4, "vlnode", "vl1", "accepted by vl1"},
      {"the Velmor's host, no Velmor client name", 1 | 4, "vlnode", "", "accepted by vlnode"},
      {"the Velmor's host, no names at all", 1 | 4, "", "", "accepted"},
      {"a client without a name", 4, "", "vl1", "accepted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRegistryNumber("Base", "nPLATTYPE", c.platformType);
    SetRegistryString("", "sPhysicalNodeName", c.physical);
    SetRegistryString("Velmor", "sVLCLIENTNAME", c.velmorClient);
    StartReceiver();
    // The frames are sent one by one because the acceptance text comes in the first status,
    // between the file record and the data. The record announces one byte, which matches the "x"
    // sent below.
    ASSERT_TRUE(pusher.SendFrame(oxnet::kMsgReceiveFileFromClient,
                                 oxnet::EncodeFileRecord({"named.txt", 1, 0600})));
    uint64_t type = 0;
    std::string payload;
    ASSERT_TRUE(pusher.ReadFrame(&type, &payload, kPeerWaitMs));
    // Starts as a failure, so a status that was not filled in cannot pass for success.
    int32_t status = -1;
    std::string text;
    ASSERT_TRUE(oxnet::DecodeStatus(payload, &status, &text));
    EXPECT_EQ(0, status);
    EXPECT_EQ(c.acceptance, text);
    ASSERT_TRUE(pusher.SendFrame(oxnet::kMsgFileData, "x"));
    // The transfer has to be completed: without the end frame the receiver would go on waiting for
    // data and not return.
    ASSERT_TRUE(pusher.SendFrame(oxnet::kMsgFileEnd, std::string()));
    // A second status follows the end of the data and confirms the whole file.
    ASSERT_TRUE(pusher.ReadFrame(&type, &payload, kPeerWaitMs));
    ASSERT_TRUE(oxnet::DecodeStatus(payload, &status, &text));
    EXPECT_EQ(0, status);
    EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
    EXPECT_EQ("x", ReadFile(xferDir + "/named.txt"));
  }
}

TEST_F(ReceiverFileTransferTest, MissingConnectionOrTransferIsRefusedWithoutASessionCall) {
  // No receiver is started here. The connection is accepted by hand so that the two functions can
  // be called directly with one argument missing.
  ASSERT_TRUE(pusher.Connect(LoopbackFamily::IPv4, acceptor.port(), kPeerWaitMs));
  int fd = acceptor.Accept(kPeerWaitMs);
  ASSERT_GE(fd, 0);
  connection.reset(COxNetwork::FromAcceptedSocket(fd));
  oxsFilexferRequest transfer;
  std::memset(&transfer, 0, sizeof transfer);
  std::strcpy(transfer.fileName, "named.txt");
  // A file of that name exists, so a send would have something to deliver and a receive would have
  // something to overwrite.
  ASSERT_TRUE(WriteFile(xferDir + "/named.txt", "kept"));

  EXPECT_EQ(-1, SendFileFromClient(connection.get(), nullptr));
  EXPECT_EQ(-1, SendFileFromClient(nullptr, &transfer));
  EXPECT_EQ(-1, ReceiveFileFromClient(connection.get(), nullptr));
  EXPECT_EQ(-1, ReceiveFileFromClient(nullptr, &transfer));
  // One line for the missing transfer and one for the missing connection.
  EXPECT_EQ(2, LogCount("[SendFileFromClient] 0 Invalid parameters"));
  EXPECT_EQ(2, LogCount("[ReceiveFileFromClient] 0 Invalid parameters"));
  // The real connection was passed in two of the calls, so the peer must see that nothing was
  // written to it.
  EXPECT_TRUE(NothingArrives(200));
  EXPECT_EQ("kept", ReadFile(xferDir + "/named.txt"));
}

}  // namespace
}  // namespace oxtest
