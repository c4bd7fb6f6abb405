#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

TEST(ConvertStringToClientSetupTest, LoadsTextAndReportsEachFailure) {
  std::string error = "untouched";
  ClientSetup setup;
  EXPECT_EQ(ConvertStringToClientSetup(
                "<OXInstallManager_ClientSetup operationType=\"35\" Focus=\"Instance001\"/>",
                &setup, error),
            0);
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(oxmsg::GetInt(setup, ClientSetup::operationType), 35);

  EXPECT_EQ(ConvertStringToClientSetup("<x/>", nullptr, error), -1);
  EXPECT_EQ(error, "Invalid input given.");
  EXPECT_EQ(ConvertStringToClientSetup("<OXInstallManager_ClientSetup", &setup, error), -1);
  EXPECT_EQ(error, "Failed to unserialize XML");
}

class PopulateFromFileTest : public ::testing::Test {
 protected:
  std::string dir_ = oxtest::MakeTempDir("msgfile");
  std::string path_ = dir_ + "/request.xml";
  std::string error_;
  ClientSetup setup_;
};

TEST_F(PopulateFromFileTest, LinesAreJoinedWithNothingBetweenThem) {
  ASSERT_TRUE(oxtest::WriteFile(path_,
                                "<OXInstallManager_ClientSetup Focus=\"Instance001\">\n"
                                "<SimError ErrorCode=\"0\" ErrorString=\"a\nb\"/>\n"
                                "</OXInstallManager_ClientSetup>\n"));
  ASSERT_EQ(PopulateClientSetupFromXmlFile(&setup_, path_, error_), 0) << error_;
  SIMError& e = oxmsg::Object<SIMError>(setup_, ClientSetup::SimError, false);
  // The line end inside the attribute is gone too: the two lines meet.
  EXPECT_EQ(oxmsg::GetText(e, SIMError::ErrorString), "ab");
  EXPECT_EQ(GetSIMErrorCodeFromXML(&setup_), 0);
}

TEST_F(PopulateFromFileTest, TagsOnTwoLinesArriveSideBySide) {
  ASSERT_TRUE(
      oxtest::WriteFile(path_, "<OXInstallManager_ClientSetup>\n</OXInstallManager_ClientSetup>"));
  EXPECT_EQ(PopulateClientSetupFromXmlFile(&setup_, path_, error_), 0) << error_;
}

TEST_F(PopulateFromFileTest, ErrorsInTheirOrder) {
  std::string missing = dir_ + "/missing.xml";
  EXPECT_EQ(PopulateClientSetupFromXmlFile(nullptr, missing, error_), -1);
  EXPECT_EQ(error_, "Invalid arguments");
  EXPECT_EQ(PopulateClientSetupFromXmlFile(&setup_, missing, error_), -1);
  EXPECT_EQ(error_, "Failed to open file " + missing);
  ASSERT_TRUE(oxtest::WriteFile(path_, ""));
  EXPECT_EQ(PopulateClientSetupFromXmlFile(&setup_, path_, error_), -1);
  EXPECT_EQ(error_, "Failed to unserialize XML blob from the input file.");
}

TEST_F(PopulateFromFileTest, OversizedFileIsRefusedUnread) {
  ASSERT_EQ(truncate((oxtest::WriteFile(path_, "x"), path_.c_str()),
                     static_cast<off_t>(CNMessageBase::kMaxXmlBytes) + 1),
            0);
  EXPECT_EQ(PopulateClientSetupFromXmlFile(&setup_, path_, error_), -1);
  EXPECT_NE(error_.find("larger than"), std::string::npos) << error_;
}

TEST_F(PopulateFromFileTest, EndlessFileWithoutLineEndsIsRefusedAtTheLimit) {
  // A device has no size to check first and never ends a line: the reading
  // itself must stop.
  std::string endless = "/dev/zero";
  EXPECT_EQ(PopulateClientSetupFromXmlFile(&setup_, endless, error_), -1);
  EXPECT_EQ(error_, "The file /dev/zero is larger than " +
                        std::to_string(CNMessageBase::kMaxXmlBytes) + " bytes and was not loaded.");
}

TEST_F(PopulateFromFileTest, BlankLinesAndALastLineWithoutLineEnd) {
  ASSERT_TRUE(oxtest::WriteFile(path_,
                                "<OXInstallManager_ClientSetup>\n<SimError ErrorString=\"a&#13;\n"
                                "b\"/>\n\n</OXInstallManager_ClientSetup>"));
  ASSERT_EQ(PopulateClientSetupFromXmlFile(&setup_, path_, error_), 0) << error_;
  SIMError& e = oxmsg::Object<SIMError>(setup_, ClientSetup::SimError, false);
  EXPECT_EQ(oxmsg::GetText(e, SIMError::ErrorString), "a\rb");
}

TEST(GetSIMErrorCodeFromXMLTest, NeedsTheRecordAndItsCode) {
  EXPECT_EQ(GetSIMErrorCodeFromXML(nullptr), -1);
  ClientSetup setup;
  EXPECT_EQ(GetSIMErrorCodeFromXML(&setup), -1);
  oxmsg::Object<SIMError>(setup, ClientSetup::SimError, true);
  EXPECT_EQ(GetSIMErrorCodeFromXML(&setup), -1);  // present without ErrorCode
  oxmsg::SetInt(oxmsg::Object<SIMError>(setup, ClientSetup::SimError, true), SIMError::ErrorCode,
                0x140000000LL);
  EXPECT_EQ(GetSIMErrorCodeFromXML(&setup), 0x140000000LL);  // all 64 bits
}

TEST(FreeMessageObjectTest, FreesAndAcceptsNull) {
  EXPECT_EQ(FreeMessageObject(nullptr), 0);
  EXPECT_EQ(FreeMessageObject(new ClientSetup()), 0);
}

// A call that fills its out-parameter, then throws, as a failing transport can.
void FillThenThrow(ClientSetup** answer) {
  *answer = new ClientSetup();
  oxmsg::SetText(**answer, ClientSetup::Focus, "filled");
  throw std::runtime_error("after filling");
}

void Refill(ClientSetup*& answer) {
  EXPECT_NE(answer, nullptr);  // the call sees what the owner held
  oxmsg::SetText(*answer, ClientSetup::Focus, "seen");
}

// The leak checker of the sanitizer build tells a message Out() lost.
TEST(MessagePtrTest, OutKeepsWhatTheCallLeftEvenWhenItThrows) {
  oxmsg::MessagePtr answer;
  EXPECT_THROW(FillThenThrow(oxmsg::Out(answer)), std::runtime_error);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(oxmsg::GetText(*answer, ClientSetup::Focus), "filled");

  ClientSetup* const held = answer.get();
  Refill(oxmsg::Out(answer));
  EXPECT_EQ(answer.get(), held);
  EXPECT_EQ(oxmsg::GetText(*answer, ClientSetup::Focus), "seen");
}

TEST(MessagePtrTest, TakeMessageEmptiesTheSlot) {
  ClientSetup* slot = new ClientSetup();
  ClientSetup* const message = slot;
  oxmsg::MessagePtr taken = oxmsg::TakeMessage(slot);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(taken.get(), message);
}

}  // namespace
