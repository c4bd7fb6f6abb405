#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "message/CredentialHelpers.h"
#include "platform/registry/OXPassword.h"
#include "tests/support/TestEnvironment.h"

namespace {

using PlainFunction = int (*)(const char*, char**, char*);

class CredentialHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("OX_KEY_FILE", (oxtest::MakeTempDir("oxcred") + "/key").c_str(), 1);
  }
  void TearDown() override { unsetenv("OX_KEY_FILE"); }

  // Calls a plain function and takes its buffer; the error text on failure.
  static bool Call(PlainFunction f, const char* input, std::string& result) {
    char* out = nullptr;
    char error[76] = {};
    int rc = f(input, &out, error);
    result = rc == 0 ? std::string(out) : std::string(error);
    delete[] out;
    return rc == 0;
  }
};

TEST_F(CredentialHelpersTest, PlainFunctionsRoundTripThroughBothForms) {
  std::string v3, v8, toV3, toV8, plain;
  ASSERT_TRUE(Call(OXEncryptPassword, "pa ss", v3)) << v3;
  ASSERT_TRUE(Call(OXEncryptPassword_V8, "pa ss", v8)) << v8;
  EXPECT_EQ(v3.rfind("V3:", 0), 0u);
  EXPECT_EQ(v8.rfind("V8:", 0), 0u);
  ASSERT_TRUE(Call(OXPasswordConvert_V8ToV3, v8.c_str(), toV3));
  ASSERT_TRUE(Call(OXPasswordConvert_V3ToV8, v3.c_str(), toV8));
  for (const std::string& text : {v3, v8, toV3, toV8}) {
    ASSERT_TRUE(Call(OXDecryptPassword, text.c_str(), plain)) << plain;
    EXPECT_EQ(plain, "pa ss");
  }
  // The buffer is exactly the reported length plus a terminator.
  char* out = nullptr;
  ASSERT_EQ(OXDecryptPassword(v8.c_str(), &out, nullptr), 0);
  EXPECT_EQ(std::strlen(out), 5u);
  delete[] out;
}

TEST_F(CredentialHelpersTest, FailuresWriteTheirTexts) {
  std::string v8;
  ASSERT_TRUE(Call(OXEncryptPassword_V8, "x", v8));
  std::string tampered = v8;
  tampered[5] = tampered[5] == 'A' ? 'B' : 'A';
  const std::string len2048 = "V8:" + std::string(2045, 'A');
  const std::string len2049 = "V8:" + std::string(2046, 'A');
  const std::string invalidLength =
      "An invalid length of encrypted string is passed to decrypt. Decrypt failed.";
  struct Case {
    const char* name;
    PlainFunction f;
    const char* input;
    std::string text;
  } cases[] = {
      {"null encrypt", OXEncryptPassword, nullptr, "Invalid arguments passed."},
      {"null decrypt", OXDecryptPassword, nullptr, "Invalid arguments passed."},
      {"empty decrypt", OXDecryptPassword, "", invalidLength},
      {"2049 characters", OXDecryptPassword, len2049.c_str(), invalidLength},
      {"2048 characters reach the encoder", OXDecryptPassword, len2048.c_str(),
       "Failed to decrypt password to get length, error 1004"},
      {"tampered", OXDecryptPassword, tampered.c_str(),
       "Failed to decrypt password to get length, error 1005"},
      {"foreign text", OXPasswordConvert_V8ToV3, "plain",
       "Failed to encrypt password to get length, error 1003"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    char* out = reinterpret_cast<char*>(0x1);  // must stay untouched
    char error[76] = {};
    EXPECT_EQ(k.f(k.input, &out, error), -1);
    EXPECT_EQ(std::string(error), k.text);
    EXPECT_EQ(out, reinterpret_cast<char*>(0x1));
  }
}

TEST_F(CredentialHelpersTest, StringWrappers) {
  std::string enc = "old";
  ASSERT_EQ(UtilEncrypt("db pass", enc), 0);
  EXPECT_EQ(enc.rfind("V3:", 0), 0u);
  std::string plain = "old";
  ASSERT_EQ(UtilDecrypt(enc.c_str(), plain), 0);
  EXPECT_EQ(plain, "db pass");

  plain = "old";
  EXPECT_EQ(UtilDecrypt(nullptr, plain), -1);
  EXPECT_EQ(UtilEncrypt(nullptr, plain), -1);
  EXPECT_EQ(UtilDecrypt("garbage", plain), static_cast<int>(OXPWD_E_UNKNOWN_FORMAT));
  // Longer than the 1023 bytes the wrapper gives the encoder.
  EXPECT_EQ(UtilEncrypt(std::string(900, 'p').c_str(), plain),
            static_cast<int>(OXPWD_E_BUFFER_TOO_SMALL));
  EXPECT_EQ(plain, "old");
}

TEST(MaskInformationTest, MasksEveryValueClosedByQuoteAndBlank) {
  struct Case {
    const char* text;
    const char* key;
    unsigned long length;
    const char* expected;
  } cases[] = {
      {"<a pwd=\"longer-than-mask\" pwd=\"ab\" x=\"1\" />", "pwd=\"", 4,
       "<a pwd=\"****\" pwd=\"****\" x=\"1\" />"},
      {"pwd=\"secret\" pwd=\"tail\"", "pwd=\"", 8, "pwd=\"********\" pwd=\"tail\""},
      {"pwd=\"\" rest", "pwd=\"", 3, "pwd=\"***\" rest"},
      {"no key here", "pwd=\"", 3, "no key here"},
      {"pwd=\"a\" b", "", 3, "pwd=\"a\" b"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::string text = k.text;
    MaskInformation(text, k.key, k.length);
    EXPECT_EQ(text, k.expected);
  }
}

// A mask length beyond the text (here a terabyte's worth) masks with as many
// asterisks as the text has characters: nothing asks for more memory than
// the text's own size.
TEST(MaskInformationTest, AMaskLongerThanTheTextIsBoundedToTheTextsLength) {
  const std::string original = "pwd=\"secret\" pwd=\"x\" end";
  std::string text = original;
  MaskInformation(text, "pwd=\"", 1ul << 40);
  const std::string mask(original.size(), '*');
  EXPECT_EQ(text, "pwd=\"" + mask + "\" pwd=\"" + mask + "\" end");
}

}  // namespace
