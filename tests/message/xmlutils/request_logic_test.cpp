// The request-level members with logic of their own: error records, flags,
// the renamed client, the login account and the organisation code.
#include <gtest/gtest.h>

#include "message/xmlutils/XmlUtils.h"
#include "tests/message/xmlutils/MessageDocs.h"

namespace {

using namespace XmlUtils;
using OXInstallManager::SIMError;
using xmltest::Load;
using xmltest::Xml;

// Attributes get a leading space only when there are some, so an empty attrs leaves a bare root
// element. Both arguments are pasted in as raw XML text, so callers must pass well-formed children
// and already escaped values.
std::string Request(const std::string& inner, const std::string& attrs = "") {
  return "<OXInstallManager_ClientSetup" + (attrs.empty() ? "" : " " + attrs) + ">" + inner +
         "</OXInstallManager_ClientSetup>";
}

// The two readers fall back on different conditions: the code reader moves on to the first client
// when the request's record has no code, while the info reader moves on only when that record is
// absent altogether.
TEST(ResponseErrorRecords, CodeAndInfoChooseTheirRecordAsEachSays) {
  const struct {
    const char* doc;
    // This result is an int, so 8589934592 (0x200000000) comes back as 0: its low 32 bits are all
    // zero. The same row expects the full number from GetResponseInfo.
    int errorCode;   // GetResponseErrorCode
    int infoResult;  // GetResponseInfo
    // Rows where GetResponseInfo fails hold the starting values here and in text, because a
    // failure must leave both outputs alone.
    unsigned long code;
    const char* text;
  } rows[] = {
      // The request's record wins.
      {"<SimError ErrorCode=\"5\" ErrorString=\"top\"/>"
       "<clientComposition><clientError ErrorCode=\"7\" "
       "ErrorString=\"client\"/></clientComposition>",
       5, 0, 5, "top"},
      // SimError without a code: the code falls back to the first client, the info does not.
      {"<SimError ErrorString=\"top\"/>"
       "<clientComposition><clientError ErrorCode=\"7\" "
       "ErrorString=\"client\"/></clientComposition>",
       7, -1, 0, "untouched"},
      // No SimError: both take the first client's record.
      {"<clientComposition><clientError ErrorCode=\"7\" "
       "ErrorString=\"client\"/></clientComposition>",
       7, 0, 7, "client"},
      // A code without a text: an empty text; all 64 bits of the code.
      {"<SimError ErrorCode=\"8589934592\"/>", 0, 0, 8589934592UL, ""},
      // Only the second client has a record.
      {"<clientComposition/><clientComposition><clientError ErrorCode=\"7\"/></clientComposition>",
       -1, -1, 0, "untouched"},
      {"", -1, -1, 0, "untouched"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.doc);
    auto message = Load(Request(row.doc));
    EXPECT_EQ(GetResponseErrorCode(message.get()), row.errorCode);
    unsigned long code = 0;
    std::string text = "untouched";
    EXPECT_EQ(GetResponseInfo(message.get(), code, text), row.infoResult);
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(text, row.text);
  }
  // Starting from 3 instead of 0 makes a reset to zero on a null message visible.
  unsigned long code = 3;
  std::string text = "untouched";
  EXPECT_EQ(GetResponseErrorCode(nullptr), -1);
  EXPECT_EQ(GetResponseInfo(nullptr, code, text), -1);
  EXPECT_EQ(code, 3u);
}

TEST(ClearSIMError, ZeroesEveryCodeAndKeepsTexts) {
  auto message =
      Load(Request("<SimError ErrorCode=\"5\" ErrorString=\"top\"/>"
                   "<clientComposition><clientError ErrorCode=\"7\" ErrorString=\"client\"/>"
                   "</clientComposition>"));
  EXPECT_EQ(ClearSIMError(message.get()), 0);
  // A non-zero start means the 0 expected below has to come from the cleared record.
  unsigned long code = 9;
  std::string text;
  EXPECT_EQ(GetResponseInfo(message.get(), code, text), 0);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(text, "top");
  // Index 0 asks for the first client's own record. The text changing from "top" to "client" shows
  // that this second read reached a different record.
  EXPECT_EQ(GetClientStatus(message.get(), 0, code, text), 0);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(text, "client");

  // Records without a code stay without one; a message without records is unchanged.
  for (const char* doc : {"", "<SimError ErrorString=\"t\"/>", "<clientComposition/>"}) {
    // ClearSIMError returns 0 even with nothing to clear, so the result alone proves little.
    // Comparing the serialized message before and after catches a code or record that was added on
    // the way.
    auto other = Load(Request(doc));
    std::string before = Xml(*other);
    EXPECT_EQ(ClearSIMError(other.get()), 0);
    EXPECT_EQ(Xml(*other), before);
  }
  EXPECT_EQ(ClearSIMError(nullptr), -1);

  // Each record on its own: a coded request record is zeroed while the first
  // client's record without a code gets none.
  auto mixed =
      Load(Request("<SimError ErrorCode=\"5\"/>"
                   "<clientComposition><clientError ErrorString=\"c\"/></clientComposition>"));
  EXPECT_EQ(ClearSIMError(mixed.get()), 0);
  // A 0 here means the request's record still has its code, now zero. Had the code been removed,
  // the reader would have gone on to the client, which has none, and returned -1.
  EXPECT_EQ(GetResponseErrorCode(mixed.get()), 0);
  ClientsComposition* first = GetClientComposition(mixed.get(), 0);
  // Stops the test before the pointer is dereferenced below.
  ASSERT_NE(first, nullptr);
  auto& clientRecord =
      oxmsg::Object<OXInstallManager::SIMError>(*first, ClientsComposition::clientError, false);
  // Asks whether the code is set, not what it is, so that a stored zero would be told apart from
  // no code.
  EXPECT_FALSE(oxmsg::IsSet(clientRecord, OXInstallManager::SIMError::ErrorCode));
}

TEST(UpdateRequestFlags, OrsIntoTheStoredFlagsAsA32BitNumber) {
  auto message = Load(Request(""));
  EXPECT_EQ(GetRequestFlags(message.get()), 0);
  // The first update starts from a message with no stored flags, which counts as 0. The second
  // must keep the earlier bit: 0x1000 | 0x80000 = 0x81000.
  EXPECT_EQ(UpdateRequestFlags(message.get(), 0x1000), 0);
  EXPECT_EQ(GetRequestFlags(message.get()), 0x1000);
  EXPECT_TRUE(IsBuiltinCertUsed(message.get()));
  EXPECT_EQ(UpdateRequestFlags(message.get(), 0x80000), 0);
  EXPECT_EQ(GetRequestFlags(message.get()), 0x81000);

  // Only the low 32 bits of the stored value are kept, stored sign-extended.
  auto wide = Load(Request("", "requestFlags=\"8589934592\""));  // 0x200000000
  // The low half of 0x200000000 is 0, so the OR gives 0x80000000, which is -2147483648 as a signed
  // 32-bit number. The old high bit is dropped.
  EXPECT_EQ(UpdateRequestFlags(wide.get(), static_cast<int>(0x80000000u)), 0);
  // Read straight from the field, because GetRequestFlags gives back only 32 bits and would hide
  // what the upper half holds.
  EXPECT_EQ(oxmsg::GetInt(*wide, ClientSetup::requestFlags), -2147483648LL);
  EXPECT_EQ(UpdateRequestFlags(nullptr, 1), -1);
}

// Bit 0x2000 must be set and the first client's name must not be empty. 12288 is 0x3000 and passes
// because it contains that bit, while 4096 is 0x1000 and does not.
TEST(GetUpdatedClientNames, NeedsTheFlagAndANonEmptyName) {
  const std::string client =
      "<clientComposition><clientInfo><client><clientEntity clientName=\"%s\"/></client>"
      "</clientInfo></clientComposition>";
  // Works on a copy of the template, so each row starts with the placeholder in place. Empty flags
  // leave the attribute out entirely instead of writing an empty one.
  auto doc = [&](const std::string& name, const std::string& flags) {
    std::string inner = client;
    inner.replace(inner.find("%s"), 2, name);
    return Request(inner, flags.empty() ? "" : "requestFlags=\"" + flags + "\"");
  };
  const struct {
    std::string doc;
    bool updated;
  } rows[] = {
      {doc("renamed", "8192"), true},   // 0x2000
      {doc("renamed", "12288"), true},  // with other bits
      {doc("renamed", "4096"), false},  // another bit only
      {doc("renamed", ""), false},      // no flags
      {doc("", "8192"), false},         // empty name
      {Request("<clientComposition/>", "requestFlags=\"8192\""), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.doc);
    std::string name = "old";
    // The loaded message is a temporary that lives until the end of this statement, which is long
    // enough because the name is copied into a string of the test's own.
    EXPECT_EQ(GetUpdatedClientNames(Load(row.doc).get(), name), row.updated);
    // The empty-name row also expects "old", so an empty name must not overwrite the caller's
    // string.
    EXPECT_EQ(name, row.updated ? "renamed" : "old");
  }
  std::string name = "old";
  EXPECT_FALSE(GetUpdatedClientNames(nullptr, name));
}

// The backslash appears only when there is a domain. A user name is required: if it is missing or
// empty the call fails and neither output changes, even when a domain and password are present.
TEST(GetUserAccountToLogin, AccountIsDomainBackslashUserAndPasswordStaysEncrypted) {
  const struct {
    const char* attrs;
    int result;
    const char* account;
    // A success without a stored password expects an empty string, not the starting "pw", so
    // success overwrites this output too. A stored password comes back character for character.
    const char* password;
  } rows[] = {
      {"userName=\"bob\" domainName=\"CORP\"", 0, "CORP\\bob", ""},
      {"userName=\"bob\" domainName=\"\"", 0, "bob", ""},
      {"userName=\"bob\" password=\"3a9f0e\"", 0, "bob", "3a9f0e"},
      {"userName=\"bob\" password=\"\"", 0, "bob", ""},
      {"userName=\"\" domainName=\"CORP\" password=\"3a9f0e\"", -1, "acct", "pw"},
      {"domainName=\"CORP\"", -1, "acct", "pw"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.attrs);
    // The explicit std::string is needed because two plain C strings cannot be joined with +.
    auto message = Load(Request(std::string("<ClientAuthentication><userAccountToLogin ") +
                                row.attrs + "/></ClientAuthentication>"));
    std::string account = "acct", password = "pw";
    EXPECT_EQ(GetUserAccountToLogin(message.get(), account, password), row.result);
    EXPECT_EQ(account, row.account);
    EXPECT_EQ(password, row.password);
  }
  // Covers the two levels above the account: no authentication element, and one without an account
  // in it.
  for (const char* doc : {"", "<ClientAuthentication/>"}) {
    std::string account = "acct", password = "pw";
    EXPECT_EQ(GetUserAccountToLogin(Load(Request(doc)).get(), account, password), -1);
    EXPECT_EQ(account, "acct");
  }
  std::string account, password;
  EXPECT_EQ(GetUserAccountToLogin(nullptr, account, password), -1);
}

// A result of 0 says only that there was a message, not that it had a code. Callers must look at
// the string, and a stored empty code does overwrite it.
TEST(GetOrganizationAuthcode, SucceedsForAnyMessageAndWritesOnlyAPresentCode) {
  const struct {
    const char* doc;
    const char* code;
  } rows[] = {
      {"<organizationProperties authCode=\"A1B2\"/>", "A1B2"},
      {"<organizationProperties authCode=\"\"/>", ""},
      {"<organizationProperties/>", "untouched"},
      {"", "untouched"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.doc);
    std::string code = "untouched";
    EXPECT_EQ(GetOrganizationAuthcode(Load(Request(row.doc)).get(), code), 0);
    EXPECT_EQ(code, row.code);
  }
  std::string code = "untouched";
  // Null is the one input here that gives -1.
  EXPECT_EQ(GetOrganizationAuthcode(nullptr, code), -1);
  EXPECT_EQ(code, "untouched");
}

}  // namespace
