/*
 * Pins down the edge behaviour of the small error, string, buffer and text helpers in
 * platform/sys. The tests share no state, and each builds its own values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/CAutoMemory.h"
#include "platform/sys/CRyError.h"
#include "platform/sys/CRyString.h"
#include "platform/sys/FXString.h"

namespace {

TEST(CRyErrorTest, CodesTextsAndSharing) {
  struct Case {
    // Only negative codes are errors; zero and positive codes, however large, are not.
    int32_t code;
    bool error;
  } cases[] = {{0, false}, {1, false}, {0x09000025, false}, {-1, true}, {INT32_MIN, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CRyError e(c.code);
    EXPECT_EQ(c.error, e.IsError());
    EXPECT_EQ(static_cast<int64_t>(c.code), e.GetErrorCode());
    EXPECT_STRNE("", e.AsString());
  }
  // The 32-bit code must keep its sign when widened to 64 bits; zero extension would give
  // +2147483648.
  EXPECT_EQ(-2147483648LL, CRyError(INT32_MIN).GetErrorCode()) << "sign-extended";
  CRyError ok = CRyError::Success();
  EXPECT_FALSE(ok.IsError());
  EXPECT_STREQ("", ok.AsString());
  CRyError failed(-5, "connection refused");
  CRyError copy = failed;
  // On two char pointers EXPECT_EQ compares addresses, so this shows that the copy points at the
  // same text; the next check compares the characters.
  EXPECT_EQ(failed.AsString(), copy.AsString()) << "copies share the text";
  EXPECT_STREQ("connection refused", copy.AsString());
  copy = ok;
  EXPECT_FALSE(copy.IsError());
}

TEST(CRyStringTest, FindChopAndNeverNull) {
  CRyString empty;
  EXPECT_NE(nullptr, empty.c_str());
  EXPECT_STREQ("", empty.c_str());
  EXPECT_STREQ("", static_cast<const char*>(CRyString(nullptr)));
  CRyString host("host.example.test");
  EXPECT_EQ(4, host.Find('.', 0));
  // The search starts past the first dot, yet the result still counts from the start of the
  // string. A start beyond the end finds nothing and gives -1.
  EXPECT_EQ(12, host.Find('.', 5));
  EXPECT_EQ(-1, host.Find('#', 0));
  EXPECT_EQ(-1, host.Find('.', 100));
  host.ChopAt(host.Find('.', 0));
  EXPECT_STREQ("host", host);
  EXPECT_EQ(4u, host.Length());
  // An index past the end leaves the string as it is, while 0 empties it.
  host.ChopAt(10);
  EXPECT_STREQ("host", host);
  host.ChopAt(0);
  EXPECT_STREQ("", host.c_str());
  CRyString self("abc");
  // The source lies inside the string's own buffer, so assignment must not release or overwrite
  // that buffer before it has copied the text.
  self = self.c_str() + 1;
  EXPECT_STREQ("bc", self);
}

TEST(CAutoMemoryTest, PtrConstIsNullWhenEmpty) {
  CAutoMemory<char> memory;
  EXPECT_EQ(nullptr, memory.Ptr_const());
  memory.Resize(3);
  ASSERT_NE(nullptr, memory.Ptr_const());
  EXPECT_EQ(3u, memory.Size());
  memory.Free();
  EXPECT_EQ(nullptr, memory.Ptr_const());
}

TEST(FXStringTest, SplitTrimCompare) {
  struct Case {
    std::string text;
    int flags;
    std::vector<std::string> expect;
  } cases[] = {
      {"", 0, {}},
      {"a,b", 0, {"a", "b"}},
      {"a,,b", 0, {"a", "", "b"}},
      {",a,", 0, {"", "a", ""}},
      {"a,,b", FXString::kSkipEmpty, {"a", "b"}},
      {"/mnt/sil/", FXString::kSkipEmpty, {"mnt", "sil"}},
      {"/", FXString::kSkipEmpty, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Split must replace what the vector held, so it starts with an old entry.
    std::vector<std::string> pieces = {"old"};
    // Rows containing a slash split on "/", the others on ",". Empty text gives no pieces at all,
    // while "/mnt/sil/" has empty pieces at both ends that kSkipEmpty drops, leaving two.
    EXPECT_EQ(static_cast<int>(c.expect.size()),
              FXString::Split(c.text, c.text.find('/') != std::string::npos ? "/" : ",", pieces,
                              c.flags));
    EXPECT_EQ(c.expect, pieces);
  }
  std::string text = " \t host:8403 \n";
  EXPECT_EQ("host:8403", FXString::Trim(text, " \t\n"));
  std::string all = "xxx";
  EXPECT_EQ("", FXString::Trim(all, "x"));
  EXPECT_TRUE(FXString::MatchesNoCase("Linux", "LINUX"));
  EXPECT_FALSE(FXString::MatchesNoCase("a", "ab"));
  EXPECT_EQ("copy", FXString::ToString("copy"));
}

}  // namespace
