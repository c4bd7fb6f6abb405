// The exact bytes the writer gives: field kinds, escapes, kept content,
// empty elements, the declaration, and the error texts of what XML cannot
// carry. Anything stored or sent as XML relies on these staying as they are.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"

namespace {

using OXInstallManager::ClientAuthentication;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::InstallFlags;
using OXInstallManager::SIMError;

// Every kind of field, set in reverse table order so that the writer's table
// order shows: numbers at both ends of the range, texts with every escape and
// multi-byte characters, an empty text that is set, a password text, a
// sub-object with content, one made for writing but left empty, one taken for
// reading only (not written), a list with an empty element, text lists with
// escapes and an empty entry, and a list that is set but empty.
void FillEveryKind(ClientSetup& setup) {
  // These two come out in the other order, XMLRequestID before subscriptionID, because the writer
  // follows the table and not the order of the calls.
  oxmsg::SetInt(setup, ClientSetup::subscriptionID, LLONG_MIN);
  oxmsg::SetInt(setup, ClientSetup::XMLRequestID, LLONG_MAX);
  auto& error = oxmsg::Object<SIMError>(setup, ClientSetup::SimError, true);
  oxmsg::SetInt(error, SIMError::errorLevel, -1);
  // The apostrophe and the byte 0x7F are written unchanged, while the ">" that ends "]]>" becomes
  // "&gt;" like any other.
  oxmsg::SetText(error, SIMError::ErrorString,
                 "a&b<c>d\"e'f\tg\nh\ri \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F]]>");
  oxmsg::Object<InstallFlags>(setup, ClientSetup::installFlags, false);
  // List returns a reference to the message's own vector pointer, and true makes sure that there
  // is a vector behind it. The second element is never filled and is written as an empty
  // clientComposition.
  auto*& list = oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, true);
  list->resize(2);
  ClientsComposition& first = (*list)[0];
  // The entry of two blanks is written raw, unlike the tab, which needs a character reference
  // because an XML reader turns a raw tab in an attribute into a blank.
  oxmsg::SetTextList(first, ClientsComposition::filesToSendToVL, {"x&y", "", "\t", "<a\"b>", "  "});
  auto& info = oxmsg::Object<App::ClientInfo>(first, ClientsComposition::clientInfo, true);
  // A list that is present but has no elements leaves no trace in the XML, so clientGroups is
  // missing from the expected text.
  oxmsg::List<OxEntities::ClientGroupEntity>(info, App::ClientInfo::clientGroups, true);
  auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, true);
  oxmsg::SetInt(client, App::Client::oxdPort, 8400);
  oxmsg::SetTextList(client, App::Client::IPList, {"10.0.0.1", "fe80::1"});
  // The list exists already, so asking for it without true still gives the real vector, and the
  // appended address is written third.
  oxmsg::TextList(client, App::Client::IPList, false)->push_back("::1");
  oxmsg::SetText(client, App::Client::clientPassword, "p&w");
  oxmsg::SetInt(first, ClientsComposition::clientOperationType, 0);
  auto& auth = oxmsg::Object<ClientAuthentication>(setup, ClientSetup::ClientAuthentication, true);
  auto& user = oxmsg::Object<UserAccounts::UserPassword>(
      auth, ClientAuthentication::userAccountToLogin, true);
  // Password gives access to the pointer itself, so a new object can be put in its place.
  oxmsg::Password(user, UserAccounts::UserPassword::password) = new pstring("V8:a&\"<b>");
  oxmsg::SetText(user, UserAccounts::UserPassword::userName, "u\xC3\xA9");
  oxmsg::Object<OxEntities::UserEntity>(setup, ClientSetup::User, true);
  oxmsg::SetText(setup, ClientSetup::VelmorHostName, "h&<>\"\t\n\r");
  // An empty text and a zero are still values once set: they are written as Focus="" and
  // RemoteClient="0", where unset fields would be left out.
  oxmsg::SetText(setup, ClientSetup::Focus, "");
  oxmsg::SetInt(setup, ClientSetup::RemoteClient, 0);
}

TEST(MessageXmlOutputTest, EveryKindOfFieldIsWrittenByteForByte) {
  ClientSetup setup;
  FillEveryKind(setup);
  // RemoteClient was set last and comes first, which shows the table order. User and
  // ClientAuthentication likewise stand before clientComposition and SimError. installFlags is
  // absent because it was taken for reading only.
  const std::string expected =
      "<OXInstallManager_ClientSetup RemoteClient=\"0\" Focus=\"\" "
      "VelmorHostName=\"h&amp;&lt;&gt;&quot;&#9;&#10;&#13;\" "
      "XMLRequestID=\"9223372036854775807\" subscriptionID=\"-9223372036854775808\">"
      "<User/><ClientAuthentication><userAccountToLogin userName=\"u\xC3\xA9\" "
      "password=\"V8:a&amp;&quot;&lt;b&gt;\"/>"
      "</ClientAuthentication><clientComposition clientOperationType=\"0\">"
      "<clientInfo><client clientPassword=\"p&amp;w\" oxdPort=\"8400\">"
      "<IPList val=\"10.0.0.1\"/><IPList val=\"fe80::1\"/>"
      "<IPList val=\"::1\"/></client></clientInfo><filesToSendToVL val=\"x&amp;y\"/>"
      "<filesToSendToVL val=\"\"/><filesToSendToVL val=\"&#9;\"/>"
      "<filesToSendToVL val=\"&lt;a&quot;b&gt;\"/><filesToSendToVL val=\"  \"/>"
      "</clientComposition><clientComposition/><SimError "
      "ErrorString=\"a&amp;b&lt;c&gt;d&quot;e'f&#9;g&#10;h&#13;i "
      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F]]&gt;\" errorLevel=\"-1\"/>"
      "</OXInstallManager_ClientSetup>";
  std::string out;
  ASSERT_EQ(setup.serialize(out, false), 0) << setup.getXmlError();
  EXPECT_EQ(out, expected);
  // The string still holds the first document, so the comparison also shows that serialize
  // replaces its content and does not append. The declaration stands directly before the root,
  // with no line break.
  ASSERT_EQ(setup.serialize(out, true), 0) << setup.getXmlError();
  EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + expected);

  // Read back and written again, and copied: the same bytes.
  ClientSetup back;
  ASSERT_EQ(back.unserialize(expected.data(), expected.size()), 0) << back.getXmlError();
  ASSERT_EQ(back.serialize(out, false), 0);
  EXPECT_EQ(out, expected);
  // The copy is made from the message built by calls, not from the one read back, so both ways of
  // filling a message are covered.
  ClientSetup copy(setup);
  ASSERT_EQ(copy.serialize(out, false), 0);
  EXPECT_EQ(out, expected);
}

TEST(MessageXmlOutputTest, KeptContentAndEmptyElementsAreWrittenByteForByte) {
  // Known attributes come first in table order, then unknown ones in the order they arrived: Focus
  // moves ahead of zz and yy. Children follow the same rule, so SimError goes behind the
  // clientComposition elements, and the unknown element and loose text go last. Quoting is made
  // uniform, with yy changing from single to double quotes, but a CDATA section inside unknown
  // content stays a CDATA section.
  struct Case {
    std::string xml;
    std::string written;
  } cases[] = {
      {"<OXInstallManager_ClientSetup/>", "<OXInstallManager_ClientSetup/>"},
      {"<OXInstallManager_ClientSetup></OXInstallManager_ClientSetup>",
       "<OXInstallManager_ClientSetup/>"},
      {"<OXInstallManager_ClientSetup zz=\"a&amp;b&quot;&#9;&lt;&gt;'\" Focus=\"f\" "
       "yy='&#10;&#13;'>"
       "<future a=\"1\">t&lt;<![CDATA[x<&]]><inner/></future>"
       "  mixed &amp; text <SimError ErrorCode=\"5\" other=\"o\">"
       "<deep>d</deep></SimError><clientComposition/><clientComposition>"
       "<filesToSendToVL val=\"v\"/></clientComposition></OXInstallManager_ClientSetup>",
       "<OXInstallManager_ClientSetup Focus=\"f\" zz=\"a&amp;b&quot;&#9;&lt;&gt;'\" "
       "yy=\"&#10;&#13;\">"
       "<clientComposition/><clientComposition><filesToSendToVL val=\"v\"/>"
       "</clientComposition><SimError ErrorCode=\"5\" other=\"o\">"
       "<deep>d</deep></SimError><future a=\"1\">t&lt;<![CDATA[x<&]]>"
       "<inner/></future>  mixed &amp; text </OXInstallManager_ClientSetup>"},
      {"<OXInstallManager_ClientSetup><User/><installFlags/>"
       "<SimError></SimError></OXInstallManager_ClientSetup>",
       "<OXInstallManager_ClientSetup><User/><installFlags/>"
       "<SimError/></OXInstallManager_ClientSetup>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    ClientSetup setup;
    ASSERT_EQ(setup.unserialize(c.xml.data(), c.xml.size()), 0) << setup.getXmlError();
    std::string out;
    ASSERT_EQ(setup.serialize(out, false), 0) << setup.getXmlError();
    EXPECT_EQ(out, c.written);
  }
}

TEST(MessageXmlOutputTest, LongTextsAndManyElementsAreWrittenWhole) {
  // Long enough to outgrow any first guess at the size, with escapes and
  // multi-byte characters at every position of the repeat.
  const std::vector<std::string> pieces = {"ab", "&",  "<",  "\xC3\xA9",         ">", "\"",
                                           "\t", "\n", "\r", "\xF0\x9F\x98\x80", "x"};
  // The sizes go from a single run of 16 bytes to 20000 runs, so the output passes through many
  // lengths and the buffer has to grow repeatedly.
  for (int repeat : {1, 7, 300, 20000}) {
    SCOPED_TRACE(repeat);
    std::string text;
    for (int i = 0; i < repeat; ++i) {
      // A partial run of i % 11 pieces goes before each full one to shift what follows. For i = 3
      // it is "ab", "&" and "<", four bytes, so escapes and multi-byte characters do not keep
      // falling on the same offsets.
      for (size_t k = 0; k < static_cast<size_t>(i) % pieces.size(); ++k) text += pieces[k];
      for (const std::string& piece : pieces) text += piece;
    }
    std::string expectedText;
    // Going byte by byte is sound for UTF-8, because the bytes of a multi-byte character are all
    // 0x80 or above and cannot be mistaken for one of the escaped ASCII characters.
    for (char c : text) {
      switch (c) {
        case '&':
          expectedText += "&amp;";
          break;
        case '<':
          expectedText += "&lt;";
          break;
        case '>':
          expectedText += "&gt;";
          break;
        case '"':
          expectedText += "&quot;";
          break;
        case '\t':
          expectedText += "&#9;";
          break;
        case '\n':
          expectedText += "&#10;";
          break;
        case '\r':
          expectedText += "&#13;";
          break;
        default:
          expectedText += c;
      }
    }
    ClientSetup setup;
    oxmsg::SetText(setup, ClientSetup::Focus, text);
    auto*& list = oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, true);
    // The list tests growth by many small elements, after the attribute has tested it by one long
    // text. At 20000 elements of 20 characters it adds 400000 bytes.
    list->resize(static_cast<size_t>(repeat));
    std::string expected = "<OXInstallManager_ClientSetup Focus=\"" + expectedText + "\">";
    for (int i = 0; i < repeat; ++i) expected += "<clientComposition/>";
    expected += "</OXInstallManager_ClientSetup>";
    std::string out;
    ASSERT_EQ(setup.serialize(out, false), 0) << setup.getXmlError();
    EXPECT_EQ(out, expected);
  }
}

TEST(MessageXmlOutputTest, MessageOfAnUnregisteredClassIsWrittenByItsNumbers) {
  // No table is registered for this pair of numbers, so there is no XML name to use and the
  // element name is built from the namespace and class numbers.
  CNMessageBase bare(8, 1999);
  std::string out;
  ASSERT_EQ(bare.serialize(out, false), 0);
  EXPECT_EQ(out, "<Message_8_1999/>");
  ASSERT_EQ(bare.serialize(out, true), 0);
  EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Message_8_1999/>");
}

TEST(MessageXmlOutputTest, TextsXmlCannotCarryAreRefusedWithTheirExactError) {
  struct Case {
    const char* what;
    // Damages a message that FillEveryKind has already filled, so the writer meets the bad value
    // in the midst of good ones.
    std::function<void(ClientSetup&)> spoil;
    // The text is compared whole. The byte it names is the offset where the bad character starts
    // within that one value, counted from 0: in "abc\xC3(" it is 3, and for U+0001 after a
    // two-byte character it is 2.
    std::string error;
  } cases[] = {
      {"NUL in a nested text",
       [](ClientSetup& s) {
         oxmsg::SetText(oxmsg::Object<SIMError>(s, ClientSetup::SimError, true),
                        SIMError::ErrorString, std::string("ab\0c", 4));
       },
       "field SIMError.ErrorString holds a NUL character, which XML cannot carry"},
      {"invalid UTF-8",
       [](ClientSetup& s) { oxmsg::SetText(s, ClientSetup::VelmorHostName, "abc\xC3("); },
       "field ClientSetup.VelmorHostName is not valid UTF-8 (byte 3)"},
      {"a truncated sequence at the end",
       [](ClientSetup& s) { oxmsg::SetText(s, ClientSetup::VelmorHostName, "abc\xE2\x82"); },
       "field ClientSetup.VelmorHostName is not valid UTF-8 (byte 3)"},
      {"a control character",
       [](ClientSetup& s) { oxmsg::SetText(s, ClientSetup::Focus, "\xC3\xA9\x01"); },
       "field ClientSetup.Focus holds the character U+0001 (byte 2), which XML cannot "
       "carry"},
      {"U+FFFE in a text list of a list element",
       [](ClientSetup& s) {
         // The list already has two elements, so resize(2) changes nothing here and just makes
         // sure that index 1 exists.
         auto*& list = oxmsg::List<ClientsComposition>(s, ClientSetup::clientComposition, true);
         list->resize(2);
         // The offset counts from the start of the entry, not of the list: the "x" takes byte 0,
         // so U+FFFE is at byte 1. The error names the class and the field but not which element
         // or entry was bad.
         oxmsg::SetTextList((*list)[1], ClientsComposition::filesToSendToVL,
                            {"ok", "x\xEF\xBF\xBE"});
       },
       "field ClientsComposition.filesToSendToVL holds the character U+FFFE (byte 1), "
       "which XML cannot carry"},
      {"a password that is not UTF-8",
       [](ClientSetup& s) {
         auto& auth =
             oxmsg::Object<ClientAuthentication>(s, ClientSetup::ClientAuthentication, true);
         auto& user = oxmsg::Object<UserAccounts::UserPassword>(
             auth, ClientAuthentication::userAccountToLogin, true);
         // FillEveryKind has put a pstring here, so the pointer can be followed. The byte 0xFF
         // cannot occur anywhere in UTF-8, which puts the error at byte 0.
         oxmsg::Password(user, UserAccounts::UserPassword::password)->str() = "\xFF";
       },
       "field UserPassword.password is not valid UTF-8 (byte 0)"},
      {"an attribute is checked before an earlier child",
       [](ClientSetup& s) {
         // Three values are bad at once, set in the reverse of the order in which the writer meets
         // them. Focus must be the one reported: attributes are checked before children, which
         // passes over User, and Focus stands before VelmorHostName in the table.
         oxmsg::SetText(oxmsg::Object<OxEntities::UserEntity>(s, ClientSetup::User, true),
                        OxEntities::UserEntity::userName, std::string(1, '\0'));
         oxmsg::SetText(s, ClientSetup::VelmorHostName, "\x1B");
         oxmsg::SetText(s, ClientSetup::Focus, "\xEF\xBF\xBF");
       },
       "field ClientSetup.Focus holds the character U+FFFF (byte 0), which XML cannot "
       "carry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClientSetup setup;
    FillEveryKind(setup);
    c.spoil(setup);
    std::string out = "unchanged";
    // The content of out must survive the failure, so a caller never sees a document that was
    // written halfway.
    EXPECT_EQ(setup.serialize(out, true), 1);
    EXPECT_EQ(setup.getXmlError(), c.error);
    EXPECT_EQ(out, "unchanged");
  }
  // A later success clears the error.
  ClientSetup setup;
  // The first write has to fail so that there is an error text for the second one to clear.
  oxmsg::SetText(setup, ClientSetup::Focus, std::string(1, '\0'));
  std::string out;
  EXPECT_EQ(setup.serialize(out, false), 1);
  oxmsg::SetText(setup, ClientSetup::Focus, "f");
  EXPECT_EQ(setup.serialize(out, false), 0);
  EXPECT_EQ(setup.getXmlError(), "");
  EXPECT_EQ(out, "<OXInstallManager_ClientSetup Focus=\"f\"/>");
}

}  // namespace

// A message written while its thread ends, after the thread's other state
// is gone (a destructor of the thread's own objects), is written whole and
// leaves nothing behind.
struct WritesWhenTheThreadEnds {
  std::string* xml = nullptr;
  ~WritesWhenTheThreadEnds() {
    SIMError error;
    oxmsg::SetInt(error, SIMError::errorLevel, 2);
    // A failed write leaves an empty string, which cannot equal the expected document, so the
    // failure shows in the comparison after the join. Nothing is written if the pointer was never
    // set.
    if (xml != nullptr && error.serialize(*xml, false) != 0) xml->clear();
  }
};

TEST(MessageXmlOutputTest, AMessageWrittenAsItsThreadEndsIsWrittenWhole) {
  std::string atEnd;
  std::thread thread([&atEnd] {
    // Made before the first message of the thread is written, so it goes
    // after everything that writing keeps for the thread.
    thread_local WritesWhenTheThreadEnds late;
    // The string belongs to the test function and outlives the thread, so the destructor can still
    // write to it.
    late.xml = &atEnd;
    SIMError error;
    std::string xml;
    ASSERT_EQ(0, error.serialize(xml, false));
  });
  // The thread's own objects are destroyed before join returns, so the text is complete and no
  // longer being written when it is compared.
  thread.join();
  EXPECT_EQ("<OXInstallManager_SIMError errorLevel=\"2\"/>", atEnd);
}
