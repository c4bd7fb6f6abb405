#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "message/OxCast.h"
#include "platform/sys/FXString.h"
#include "utilities/BasicConversion.h"
#include "utilities/CaseCompare.h"
#include "utilities/SafeStringPrintf.h"

namespace {

using OXInstallManagerConversion::BasicConversion;

TEST(BasicConversionTest, FromStringParsesALeadingNumberOrLeavesTheValue) {
  struct Case {
    const char* text;
    int start;
    int expected;
  } ints[] = {{" 42abc", 7, 42}, {"abc", 7, 7}, {"", 7, 7}, {"-13", 0, -13}, {"+5", 0, 5}};
  for (const Case& k : ints) {
    SCOPED_TRACE(k.text);
    int value = k.start;
    BasicConversion::fromString(value, k.text);
    EXPECT_EQ(value, k.expected);
  }
  unsigned long long ull = 1;
  BasicConversion::fromString(ull, "18446744073709551615");
  EXPECT_EQ(ull, ULLONG_MAX);
  double d = 0;
  BasicConversion::fromString(d, "2.5e3x");
  EXPECT_DOUBLE_EQ(d, 2500.0);
  float f = 1.0f;
  BasicConversion::fromString(f, "x");
  EXPECT_FLOAT_EQ(f, 1.0f);
  short s = 0;
  BasicConversion::fromString(s, "-32768");
  EXPECT_EQ(s, SHRT_MIN);
}

TEST(BasicConversionTest, FlagAndCharacterTextForms) {
  struct Case {
    const char* text;
    bool expected;
  } flags[] = {{"1", true}, {"yes", true}, {"false", true}, {"x", true},   {" 0", true},
               {"", false}, {"0", false},  {"0abc", false}, {"0.5", false}};
  for (const Case& k : flags) {
    SCOPED_TRACE(k.text);
    bool value = !k.expected;
    BasicConversion::fromString(value, k.text);
    EXPECT_EQ(value, k.expected);
  }
  char c = 'z';
  BasicConversion::fromString(c, "");
  EXPECT_EQ(c, '\0');
  unsigned char uc = 0;
  BasicConversion::fromString(uc, "\xe9t\xe9");
  EXPECT_EQ(uc, 0xe9);
}

TEST(BasicConversionTest, FromHexStringAcceptsAnOptionalPrefix) {
  for (const char* text : {"ff", "0xff", "0XFF", " ff zz"}) {
    SCOPED_TRACE(text);
    unsigned int value = 0;
    BasicConversion::fromHexString(value, text);
    EXPECT_EQ(value, 255u);
  }
  unsigned short us = 9;
  BasicConversion::fromHexString(us, "zz");
  EXPECT_EQ(us, 9);
  long long ll = 3;
  BasicConversion::fromHexString(ll, "ffffffffffffffff");
  EXPECT_EQ(ll, -1);
  BasicConversion::fromHexString(ll, "nothing");
  EXPECT_EQ(ll, -1);
  unsigned long ul = 0;
  BasicConversion::fromHexString(ul, "0x7fAB");
  EXPECT_EQ(ul, 0x7fabul);
}

TEST(BasicConversionTest, ToStringForms) {
  std::string text = "previous";
  BasicConversion::toString(false, text);
  EXPECT_EQ(text, "0");
  BasicConversion::toString(true, text);
  EXPECT_EQ(text, "1");
  BasicConversion::toString('\0', text);
  EXPECT_EQ(text, "");
  BasicConversion::toString('A', text);
  EXPECT_EQ(text, "A");
  BasicConversion::toString(static_cast<short>(-5), text);
  EXPECT_EQ(text, "-5");
  BasicConversion::toString(LLONG_MIN, text);
  EXPECT_EQ(text, "-9223372036854775808");
  EXPECT_EQ(text.size(), 20u);
  BasicConversion::toString(ULLONG_MAX, text);
  EXPECT_EQ(text, "18446744073709551615");
  BasicConversion::toString(0.5f, text);
  EXPECT_EQ(text, "0.500000");
  BasicConversion::toString(1e20, text);
  EXPECT_EQ(text, "100000000000000000000.0");  // 23 of "%f"'s 28 characters
  BasicConversion::toString(-1e15, text);
  EXPECT_EQ(text, "-1000000000000000.00000");

  BasicConversion::toHexString(255u, text);
  EXPECT_EQ(text, "0xff");
  BasicConversion::toHexString(static_cast<unsigned short>(0), text);
  EXPECT_EQ(text, "0x0");
  BasicConversion::toHexString(-1LL, text);
  EXPECT_EQ(text, "0xffffffffffffffff");
  BasicConversion::toHexString(0xABCDEFul, text);
  EXPECT_EQ(text, "0xabcdef");
}

TEST(StringCbPrintfTest, ResultCodesAndBounds) {
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(StringCbPrintfA(buffer, 24, "%s", std::string(23, 'a').c_str()), 0);
  EXPECT_EQ(std::string(buffer), std::string(23, 'a'));

  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(StringCbPrintfA(buffer, 24, "%s", std::string(24, 'b').c_str()), kPrintfTruncated);
  EXPECT_EQ(std::string(buffer), std::string(23, 'b'));
  EXPECT_EQ(buffer[24], '#');

  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(StringCbPrintfA(buffer, 0, "x"), kPrintfInvalidSize);
  EXPECT_EQ(StringCbPrintfA(buffer, 2147483648UL, "x"), kPrintfInvalidSize);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(kPrintfInvalidSize, static_cast<int>(0x80070057u));
  EXPECT_EQ(kPrintfTruncated, static_cast<int>(0x8007007Au));

  EXPECT_EQ(StringCbPrintfA(buffer, 1, "abc"), kPrintfTruncated);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(StringCbPrintfTest, ANullBufferIsRefused) {
  EXPECT_EQ(StringCbPrintfA(nullptr, 24, "%s", "text"), kPrintfInvalidSize);
}

TEST(StringCbPrintfTest, AFormattingErrorTerminatesTheLastByte) {
  // A wide character that has no form in the C locale makes vsnprintf fail.
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(StringCbPrintfA(buffer, sizeof buffer, "ab%lsc", L"\xD800x"), kPrintfFormatError);
  EXPECT_EQ(kPrintfFormatError, 1);
  EXPECT_EQ(buffer[sizeof buffer - 1], '\0');
}

TEST(CaseCompareTest, IgnoresCase) {
  EXPECT_EQ(STRICMP("HostA", "hosta"), 0);
  EXPECT_LT(STRICMP("a", "ab"), 0);
  EXPECT_GT(_stricmp("B", "a"), 0);
  EXPECT_TRUE(FXString::MatchesNoCase("HostA", "hosta"));
  EXPECT_FALSE(FXString::MatchesNoCase("a", "ab"));
  EXPECT_EQ(oxcast::lld(-7L), -7LL);
}

}  // namespace
