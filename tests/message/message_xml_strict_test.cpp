// Messages are XML 1.0: the reader refuses what XML forbids, the writer
// writes only what a strict parser takes, and what is kept reads back as it
// was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "tests/support/StrictXml.h"

namespace {

using OXInstallManager::SIMError;

const std::string kRoot = "OXInstallManager_SIMError";

// The attribute text goes straight after the element name, so it must bring its own leading space:
// Doc(" ErrorCode='5'", "") gives <OXInstallManager_SIMError ErrorCode='5'/>. Empty content gives
// the self-closing form; other content is placed unescaped between start and end tag, which lets a
// case hold broken markup.
std::string Doc(const std::string& attributes, const std::string& content) {
  const std::string open = "<" + kRoot + attributes;
  return content.empty() ? open + "/>" : open + ">" + content + "</" + kRoot + ">";
}

TEST(MessageXmlStrictTest, WhatXmlForbidsIsRefusedAsAStrictParserRefusesIt) {
  struct Case {
    const char* name;
    std::string xml;
    // A fragment expected somewhere in getXmlError(), not the whole message. It ties a case to its
    // own reason, so a document refused on other grounds still fails the test.
    const char* why;
  } cases[] = {
      {"raw < in an attribute", Doc(" ErrorString=\"a<b\"", ""), "inside an attribute"},
      {"text before the root", "junk" + Doc("", ""), "before the root"},
      {"text after the root", Doc("", "") + "junk", "after the root"},
      {"raw control character", Doc(" ErrorString=\"a\x01z\"", ""), "control character"},
      {"raw control character in text", Doc("", "<x>a\x1Fz</x>"), "control character"},
      {"reference to U+0001", Doc(" ErrorString=\"a&#1;b\"", ""), "character reference"},
      {"reference to U+001F in text", Doc("", "<x>&#x1F;</x>"), "character reference"},
      {"reference to U+FFFE", Doc(" ErrorString=\"&#xFFFE;\"", ""), "character reference"},
      {"raw U+FFFF", Doc(" ErrorString=\"\xEF\xBF\xBF\"", ""), "cannot hold"},
      {"undeclared entity", Doc(" ErrorString=\"&nbsp;\"", ""), "undeclared entity"},
      {"bare ampersand", Doc("", "<x>a & b</x>"), "starts no reference"},
      {"]]> in text", Doc("", "<x>a ]]> b</x>"), "]]>"},
      {"-- in a comment", Doc("", "<!-- a -- b -->"), "inside a comment"},
      {"declaration not at the start", " <?xml version=\"1.0\"?>" + Doc("", ""), "declaration"},
      {"declaration without version", "<?xml encoding=\"UTF-8\"?>" + Doc("", ""), "version"},
      {"declaration of another encoding",
       "<?xml version=\"1.0\" encoding=\"U.F-8\"?>" + Doc("", ""), "other than UTF-8"},
      {"attributes without a space", Doc(" ErrorCode=\"1\"errorLevel=\"2\"", ""), "space"},
      {"unquoted attribute", Doc(" ErrorCode=1", ""), "quotes"},
      {"name starting with a digit", Doc("", "<1x/>"), "name"},
      {"CDATA outside the root", "<![CDATA[x]]>" + Doc("", ""), "before the root"},
      {"mismatched end tag", Doc("", "<a></b>"), "does not match"},
      {"duplicate known attribute", Doc(" ErrorCode=\"1\" ErrorCode=\"35\"", ""), "twice"},
      {"duplicate unknown attribute", Doc("", "<x a=\"1\" b=\"2\" a=\"3\"/>"), "twice"},
      {"duplicate among many",
       Doc("",
           "<x a0=\"\" a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" "
           "a7=\"\" a8=\"\" a9=\"\" b0=\"\" b1=\"\" b2=\"\" b3=\"\" "
           "b4=\"\" b5=\"\" b6=\"\" b7=\"\" a4=\"\"/>"),
       "twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the table before the reader: a row that a strict parser would accept is reported as a
    // bad test case instead of being blamed on the reader.
    EXPECT_FALSE(oxtest::StrictlyWellFormed(c.xml)) << "the test case is well-formed";
    SIMError error;
    EXPECT_NE(error.unserialize(c.xml.data(), c.xml.size()), 0);
    EXPECT_NE(error.getXmlError().find(c.why), std::string::npos) << error.getXmlError();
  }
  // Messages are XML 1.0: a document of another version, read by its own
  // rules elsewhere, is refused.
  std::string v11 = "<?xml version=\"1.1\"?>" + Doc(" ErrorString=\"&#1;\"", "");
  // A reference to U+0001 is legal in XML 1.1 but not in 1.0, so this document breaks two rules of
  // a 1.0 reader. The version has to be the reason given, which means the declaration is judged
  // before the attribute is.
  SIMError error;
  EXPECT_NE(error.unserialize(v11), 0);
  EXPECT_NE(error.getXmlError().find("version other than 1.0"), std::string::npos);
}

TEST(MessageXmlStrictTest, WellFormedDocumentsAreReadAndWrittenStrictly) {
  // The rows mix forms that are legal but easy to get wrong: single quotes, a byte order mark,
  // CDATA, comments and processing instructions around or inside the root, names outside ASCII,
  // and references at the edges of the permitted ranges.
  const std::string cases[] = {
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes' ?>\n<!-- c -->" +
          Doc(" ErrorCode='5'", "") + "\n<?after x?>\n",
      "\xEF\xBB\xBF" + Doc("", "<x>a<![CDATA[<b>&]]>c</x>"),
      Doc(" ErrorString=\"&apos;&quot;&#x10FFFF;&#xE000;\xC3\xA9\"", "<?pi data?><!---->"),
      Doc(" futureFlag=\"a\tb\nc\"", "<caf\xC3\xA9 \xC3\xA9t\xC3\xA9=\"1\">t&#9;</caf\xC3\xA9>"),
      Doc("", "  <x>\r\n</x>  <y a=\"&#13;&#10;\">&#32;</y>"),
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml);
    std::string why;
    ASSERT_TRUE(oxtest::StrictlyWellFormed(xml, &why)) << why;
    SIMError error;
    ASSERT_EQ(error.unserialize(xml.data(), xml.size()), 0) << error.getXmlError();
    std::string written;
    // This is the one test that passes true as the second argument, and it asks only that the
    // result is well-formed. Exact output is compared in the next test, which passes false.
    ASSERT_EQ(error.serialize(written, true), 0) << error.getXmlError();
    EXPECT_TRUE(oxtest::StrictlyWellFormed(written, &why)) << written << "\n" << why;
  }
}

TEST(MessageXmlStrictTest, KeptContentReadsBackUnchanged) {
  // Each is read, written, read again and written again: both writings agree,
  // and the first is what the document meant.
  struct Case {
    std::string xml;
    // The exact first writing. It differs from the input where the meaning can be kept in another
    // spelling: a raw tab in text comes out as &#9;, while &quot; and &apos; in text come out as
    // plain quotes.
    std::string written;
  } cases[] = {
      {Doc("", "&#9;"), Doc("", "&#9;")},
      {Doc("", "a&#13;b"), Doc("", "a&#13;b")},
      {Doc("", "&#32;&#10;"), Doc("", "&#32;&#10;")},
      {Doc("", "<x>a\tb&#13;&#10;c d</x>"), Doc("", "<x>a&#9;b&#13;&#10;c d</x>")},
      {Doc("", "<x a=\"&#9;\" b=\"x&#13;y\"/>"), Doc("", "<x a=\"&#9;\" b=\"x&#13;y\"/>")},
      {Doc(" kept=\"&#13;\"", ""), Doc(" kept=\"&#13;\"", "")},
      {Doc("", "<x><![CDATA[ \t ]]></x>"), Doc("", "<x><![CDATA[ \t ]]></x>")},
      {Doc("", "<x>&lt;&amp;&gt;&quot;&apos;</x>"), Doc("", "<x>&lt;&amp;&gt;\"'</x>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    SIMError first;
    ASSERT_EQ(first.unserialize(c.xml.data(), c.xml.size()), 0) << first.getXmlError();
    std::string once;
    ASSERT_EQ(first.serialize(once, false), 0);
    // Comparing with the expected text catches a loss that both passes would share; comparing the
    // two writings alone would accept content dropped on the first read.
    EXPECT_EQ(once, c.written);
    SIMError second;
    ASSERT_EQ(second.unserialize(once), 0) << second.getXmlError();
    std::string twice;
    ASSERT_EQ(second.serialize(twice, false), 0);
    // The writing has to be a fixed point: reading it back and writing again may change nothing,
    // so repeated forwarding of a message does not alter it.
    EXPECT_EQ(twice, once);
  }
}

TEST(MessageXmlStrictTest, TextsXmlCannotCarryAreRefusedOnWrite) {
  struct Case {
    // The third row puts U+007F, which XML 1.0 permits, before U+FFFE, which it forbids. The error
    // must name the second, so the check cannot simply stop at the first unusual byte.
    std::string text;
    const char* why;
  } cases[] = {
      {"a\x01z", "U+0001"},
      {"\x1B[1m", "U+001B"},
      {"end\x7F\xEF\xBF\xBE", "U+FFFE"},
      {"\xEF\xBF\xBF", "U+FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SIMError error;
    // Setting the text is not where the refusal is expected; it comes from serialize(), which has
    // to return non-zero and name the code point.
    oxmsg::SetText(error, SIMError::ErrorString, c.text);
    // Filled beforehand so that a partial write would show: a failed serialize() must leave the
    // caller's string as it was.
    std::string out = "unchanged";
    EXPECT_NE(error.serialize(out, false), 0);
    EXPECT_NE(error.getXmlError().find(c.why), std::string::npos) << error.getXmlError();
    EXPECT_EQ(out, "unchanged");
  }
  // Tab, line feed and carriage return are carried, as references.
  SIMError error;
  // Carriage return is the telling character here. An XML parser turns a raw one into a line feed,
  // and raw tabs and line feeds in an attribute into spaces, so only references bring the text
  // back unchanged.
  oxmsg::SetText(error, SIMError::ErrorString, "a\tb\nc\rd\x7F");
  std::string out;
  ASSERT_EQ(error.serialize(out, false), 0);
  EXPECT_TRUE(oxtest::StrictlyWellFormed(out));
  SIMError back;
  ASSERT_EQ(back.unserialize(out), 0);
  EXPECT_EQ(oxmsg::GetText(back, SIMError::ErrorString), "a\tb\nc\rd\x7F");
}

}  // namespace
