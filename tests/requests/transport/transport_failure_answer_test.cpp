// The answer made up for a failed exchange: which code, which text, level 2,
// and the reuse of an answer the session left behind.
#include "platform/log/EvCatalogue.h"
#include "tests/requests/transport/TransportTestInstance.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace oxtest {
namespace {

// Calls SetTransportFailureAnswer directly, with no network, and reads back the record it writes.
// A null answer pointer makes it create an answer that the caller then owns; a pointer to an
// existing answer makes it write into that one.
TEST(TransportFailureAnswerTest, SessionErrorSelectsCodeAndText) {
  struct Case {
    // Only 0x09000063 and 0x09000066 pass through as the answer's code. Another error, such as
    // 0x09000023, and 0 both become 0x040000BB.
    long long sessionError;
    long long code;
    unsigned long textCode;
  } cases[] = {{0x09000063, 0x09000063, 0x040000BB},
               {0x09000066, 0x09000066, 0x04000345},
               {0x09000023, 0x040000BB, 0x040000BB},
               {0, 0x040000BB, 0x040000BB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sessionError);
    ClientSetup* answer = nullptr;
    oxtransport::SetTransportFailureAnswer(&answer, c.sessionError, 0);
    ASSERT_NE(nullptr, answer);
    // Takes ownership as soon as the pointer is known to be set, so the answer is freed at the end
    // of each round.
    SetupPtr owned(answer);
    EXPECT_EQ(8, answer->namespaceNumber());
    EXPECT_EQ(8, answer->classNumber());
    EXPECT_TRUE(answer->getXmlWriteFlag());
    auto& error = oxmsg::Object<SIMError>(*answer, ClientSetup::SimError, false);
    EXPECT_EQ(c.code, oxmsg::GetInt(error, SIMError::ErrorCode));
    EXPECT_EQ(2, oxmsg::GetInt(error, SIMError::errorLevel));
    EXPECT_EQ(oxlog::CatalogueText(c.textCode), oxmsg::GetText(error, SIMError::ErrorString));
  }
}

TEST(TransportFailureAnswerTest, AnswerLeftBehindIsReusedAndItsErrorOverwritten) {
  SetupPtr left(new ClientSetup());
  std::string error;
  ASSERT_EQ(0, ConvertStringToClientSetup(
                   "<OXInstallManager_ClientSetup Focus=\"kept\"><SimError ErrorCode=\"0\" "
                   "ErrorString=\"fine\" errorLevel=\"0\"/></OXInstallManager_ClientSetup>",
                   left.get(), error));
  // `left` remains the owner. The call gets only a raw copy of the pointer, and the check below
  // fails if that copy is redirected to a new object.
  ClientSetup* answer = left.get();

  oxtransport::SetTransportFailureAnswer(&answer, 0x09000066, 0);

  EXPECT_EQ(left.get(), answer);
  // Only the error record is replaced; other fields of the answer survive.
  EXPECT_EQ("kept", oxmsg::GetText(*answer, ClientSetup::Focus));
  auto& record = oxmsg::Object<SIMError>(*answer, ClientSetup::SimError, false);
  EXPECT_EQ(0x09000066, oxmsg::GetInt(record, SIMError::ErrorCode));
  EXPECT_EQ(2, oxmsg::GetInt(record, SIMError::errorLevel));
  EXPECT_EQ(oxlog::CatalogueText(0x04000345), oxmsg::GetText(record, SIMError::ErrorString));
}

}  // namespace
}  // namespace oxtest
