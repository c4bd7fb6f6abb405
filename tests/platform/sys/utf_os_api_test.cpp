/*
 * Checks conversion from UTF-8 to the local encoding under two locales, with LocaleScope switching
 * LC_CTYPE for the length of a test.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#include "platform/sys/CRyUTFOSAPI.h"

namespace {

// Runs the body under a locale and restores the one before.
class LocaleScope {
 public:
  explicit LocaleScope(const char* locale) {
    // A null locale only queries. The returned text may be overwritten by the next setlocale, so
    // it is copied before the switch.
    const char* current = setlocale(LC_CTYPE, nullptr);
    saved_ = current != nullptr ? current : "C";
    // Null means that the locale is unavailable and the current one stays in force.
    active_ = setlocale(LC_CTYPE, locale) != nullptr;
  }
  ~LocaleScope() { setlocale(LC_CTYPE, saved_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

TEST(CRyUTFOSAPI, UnderTheCLocaleAsciiPassesAndOtherTextIsKeptWithAnError) {
  LocaleScope scope("C");
  ASSERT_TRUE(scope.active());
  std::string out = "old";
  EXPECT_EQ(CRyUTFOSAPI::UTF8ToLocalEncoding("sg1 group", out), 0);
  EXPECT_EQ(out, "sg1 group");
  // The two bytes of the accented letter have no form in the C locale, so the call returns nonzero
  // but still hands back the original text.
  const std::string accented = "gr\xc3\xbcppe";
  EXPECT_NE(CRyUTFOSAPI::UTF8ToLocalEncoding(accented, out), 0);
  EXPECT_EQ(out, accented);
  EXPECT_EQ(CRyUTFOSAPI::UTF8ToLocalEncoding("", out), 0);
  EXPECT_EQ(out, "");
}

TEST(CRyUTFOSAPI, UnderAUtf8LocaleTheTextIsCopied) {
  LocaleScope scope("C.UTF-8");
  if (!scope.active()) GTEST_SKIP() << "no C.UTF-8 locale here";
  std::string out;
  EXPECT_EQ(CRyUTFOSAPI::UTF8ToLocalEncoding("gr\xc3\xbcppe", out), 0);
  EXPECT_EQ(out, "gr\xc3\xbcppe");
}

}  // namespace
