/*
 * Checks the in-place conversion of client passwords in a request from the V8 to the V3 form. Each
 * test builds a list of compositions, stores it in a ClientSetup, runs the conversion and reads
 * the passwords back through the same ClientSetup. The fixture names a key file in a temporary
 * directory before each test, which must happen before anything is enciphered or deciphered.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "message/CredentialHelpers.h"
#include "message/RequestPasswordConversion.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "tests/support/TestEnvironment.h"

namespace {

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;

class ReEncryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("OX_KEY_FILE", (oxtest::MakeTempDir("oxreenc") + "/key").c_str(), 1);
  }
  void TearDown() override { unsetenv("OX_KEY_FILE"); }

  // The cipher text arrives in a buffer that the caller owns and releases with delete[]. EXPECT_EQ
  // does not end the function, so the null check keeps a failed call from building a string out of
  // a null pointer.
  static std::string V8(const char* plain) {
    char* out = nullptr;
    EXPECT_EQ(OXEncryptPassword_V8(plain, &out, nullptr), 0);
    std::string text = out != nullptr ? out : "";
    delete[] out;
    return text;
  }
  // Passing true creates whichever level is absent, so a bare call is enough to make a client
  // without a password. Do not use it on a composition that must stay without client information.
  static App::Client& ClientOf(ClientsComposition& c) {
    auto& info = oxmsg::Object<App::ClientInfo>(c, ClientsComposition::clientInfo, true);
    return oxmsg::Object<App::Client>(info, App::ClientInfo::client, true);
  }
  // Neither the list pointer nor the index is checked, so the request must already hold a list
  // longer than index.
  static std::string PasswordOf(ClientSetup& setup, size_t index) {
    auto& list = *oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, false);
    return oxmsg::GetText(ClientOf(list[index]), App::Client::clientPassword);
  }
  static std::string Decrypt(const std::string& text) {
    std::string plain;
    EXPECT_EQ(UtilDecrypt(text.c_str(), plain), 0) << text;
    return plain;
  }
};

TEST_F(ReEncryptTest, ConvertsEveryCompositionThatCarriesAPassword) {
  std::vector<ClientsComposition> compositions(4);
  oxmsg::SetText(ClientOf(compositions[0]), App::Client::clientPassword, V8("first"));
  // [1] has no client information at all, [2] a client without a password.
  ClientOf(compositions[2]);
  oxmsg::SetText(ClientOf(compositions[3]), App::Client::clientPassword, V8("fourth"));
  ClientSetup setup;
  oxmsg::SetList(setup, ClientSetup::clientComposition, compositions);
  ClientSetup* request = &setup;

  std::string error = "untouched";
  ASSERT_EQ(ReEncryptInputRequestNetPwdV8ToV3(request, error), 0);
  // Success leaves the error text alone, so the text is no sign of the outcome; the return value
  // is.
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(request, &setup);
  std::string first = PasswordOf(setup, 0), fourth = PasswordOf(setup, 3);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(first.rfind("V3:", 0), 0u);
  EXPECT_EQ(Decrypt(first), "first");
  EXPECT_EQ(Decrypt(fourth), "fourth");
  auto& list = *oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, false);
  // Looking for a password must not create the member it looks in: the composition without client
  // information still has none.
  EXPECT_FALSE(oxmsg::IsSet(list[1], ClientsComposition::clientInfo));
}

TEST_F(ReEncryptTest, StopsAtTheFirstFailureKeepingEarlierConversions) {
  std::vector<ClientsComposition> compositions(3);
  oxmsg::SetText(ClientOf(compositions[0]), App::Client::clientPassword, V8("first"));
  // This text is not valid cipher text, so the conversion breaks at index 1, with a converted
  // entry before it and an unvisited one after it.
  oxmsg::SetText(ClientOf(compositions[1]), App::Client::clientPassword, "not enciphered");
  const std::string third = V8("third");
  oxmsg::SetText(ClientOf(compositions[2]), App::Client::clientPassword, third);
  ClientSetup setup;
  oxmsg::SetList(setup, ClientSetup::clientComposition, compositions);
  ClientSetup* request = &setup;

  std::string error;
  EXPECT_EQ(ReEncryptInputRequestNetPwdV8ToV3(request, error), -22);
  EXPECT_EQ(error, "Failed to encrypt password to get length, error 1003");
  EXPECT_EQ(Decrypt(PasswordOf(setup, 0)), "first");
  EXPECT_EQ(PasswordOf(setup, 0).rfind("V3:", 0), 0u);
  EXPECT_EQ(PasswordOf(setup, 1), "not enciphered");
  // Compared with the saved cipher text itself, since deciphering alone would not show whether the
  // entry had been converted. There is no rollback, so after a failure the request holds both
  // forms.
  EXPECT_EQ(PasswordOf(setup, 2), third);
}

TEST_F(ReEncryptTest, RequestWithoutCompositionsIsUnchanged) {
  ClientSetup setup;
  oxmsg::SetInt(setup, ClientSetup::operationType, 36);
  ClientSetup* request = &setup;
  std::string error = "untouched";
  // The order matters: the same setup serves both rounds, first without a list and then with an
  // empty one that stays set.
  for (bool withEmptyList : {false, true}) {
    SCOPED_TRACE(withEmptyList);
    if (withEmptyList)
      oxmsg::SetList(setup, ClientSetup::clientComposition, std::vector<ClientsComposition>{});
    std::string before, after;
    ASSERT_EQ(setup.serialize(before, false), 0);
    EXPECT_EQ(ReEncryptInputRequestNetPwdV8ToV3(request, error), 0);
    ASSERT_EQ(setup.serialize(after, false), 0);
    EXPECT_EQ(before, after);
  }
  // A null request counts as nothing to convert and returns 0.
  ClientSetup* null = nullptr;
  EXPECT_EQ(ReEncryptInputRequestNetPwdV8ToV3(null, error), 0);
  EXPECT_EQ(error, "untouched");
}

}  // namespace
