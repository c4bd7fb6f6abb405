// The outline the XML check records is what messages are built from: it must
// read every document exactly as the lenient parser messages were read with
// before (pugixml), and be complete only for a document the check takes.
#include <gtest/gtest.h>

#include <string>

#include "platform/message/XmlOutline.h"
#include "platform/message/XmlWellFormed.h"
#include "tests/support/OutlineAgainstPugixml.h"

namespace {

// The text in what names the case in a failure message, since many of the documents differ only in
// invisible characters.
struct Case {
  const char* what;
  std::string xml;
};

TEST(XmlOutlineTest, ReadsEveryDocumentAsTheLenientParserDoes) {
  // Two cases worked through: the attribute x, tab, y, line feed, z, CR LF, w, CR, v, CR CR LF, u
  // reads with one space at each break except the last, which gives two, because only a CR LF pair
  // counts as one. In text the same breaks become line feeds. In the sixteen-byte case, runs of
  // 40, 33, 50 and 17 bytes are no multiples of 16, so each ends inside a block and the reference
  // or line break after it falls off a boundary.
  const Case cases[] = {
      {"empty root", "<r/>"},
      {"declaration, mark and comments around the root",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--c--><r/><?pi x?>\n"},
      {"attributes in order, both quotes", "<r a=\"1\" b='2' c=\"\" d='\"' e=\"'\"/>"},
      {"every reference in an attribute",
       "<r a=\"&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x00e9;&#20013;&#x1F600;&#0000067;\"/>"},
      {"tabs and line breaks in an attribute turn to spaces", "<r a=\"x\ty\nz\r\nw\rv\r\r\nu\"/>"},
      {"referenced tab and line breaks in an attribute stay",
       "<r a=\"&#9;&#10;&#13;&#xD;&#xA;\"/>"},
      {"line ends in text", "<r>a\r\nb\rc\nd\r\r\ne\r</r>"},
      {"referenced carriage return in text stays", "<r>a&#13;&#10;b&#xD;</r>"},
      {"references in text", "<r>&lt;x&gt; &amp; &apos;&quot; &#xe9;&#x10000;</r>"},
      {"white-space-only texts are left out", "<r> \t\r\n<a/> \n <b> </b>\r\n</r>"},
      {"white space around a word is kept", "<r>  a  <b/>\n b \n</r>"},
      {"a referenced space is not white space as written", "<r>&#32;<a/>&#x20;\n</r>"},
      {"texts split by comments and processing instructions",
       "<r>a<!--c-->b<?p q?>c<!--d--> <!--e--></r>"},
      {"CDATA sections, empty and white", "<r><![CDATA[]]><![CDATA[  ]]>x<![CDATA[<&]]]]></r>"},
      {"line ends in CDATA", "<r><![CDATA[a\r\nb\rc]]></r>"},
      {"text before and after CDATA", "<r> a<![CDATA[b]]>c </r>"},
      {"nested unknown elements", "<r><a x=\"1\"><b><c y='2'>t</c></b>u</a><d/></r>"},
      {"multi-byte names and values",
       "<r\xC3\xA9 \xE4\xB8\xAD=\"\xF0\x9F\x98\x80\">\xC3\xA9<n\xCC\x81/></r\xC3\xA9>"},
      {"names with every ASCII name byte", "<_a-b.c:d9 Z_-.9:z=\"v\"><a.b/></_a-b.c:d9>"},
      {"white space inside tags", "<r \n a = \"1\"\tb\r\n=\r\n'2' ></r >"},
      {"long runs crossing sixteen-byte blocks",
       "<r a=\"" + std::string(40, 'x') + "&amp;" + std::string(33, 'y') + "\">" +
           std::string(50, 'z') + "\r\n" + std::string(17, 'w') + "</r>"},
      {"a greater-than sign in text and a lone bracket", "<r>a > b ] c ]] d</r>"},
      {"characters U+0080 to U+009F and U+FFFD", "<r a=\"\xC2\x80\xC2\x9F\">\xEF\xBF\xBD</r>"},
      {"many children and attributes",
       [] {
         // Builds a root with 40 attributes, a0 to a39, and 200 children. The attribute names must
         // differ, because a repeated name within one tag is not well-formed and the check would
         // refuse the document.
         std::string xml = "<r";
         for (int i = 0; i < 40; ++i)
           xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
         xml += ">";
         for (int i = 0; i < 200; ++i) xml += "<c i=\"" + std::to_string(i) + "\">t</c>";
         return xml + "</r>";
       }()},
  };
  for (const Case& c : cases) {
    std::string why;
    // Reported apart from the comparison: agreement alone does not show that the strict check took
    // the document. Starting at false makes a case fail if the helper never sets it.
    bool checked = false;
    EXPECT_TRUE(oxtest::OutlineReadsAsPugixml(c.xml, &why, &checked)) << c.what << ": " << why;
    EXPECT_TRUE(checked) << c.what;
  }
}

TEST(XmlOutlineTest, OneOutlineServesDocumentAfterDocument) {
  // Shared by all three checks below, so anything one document leaves in it would show up in the
  // next.
  oxxml::XmlOutline outline;
  std::string error;
  const std::string first = "<a><b x=\"1\"/>t</a>";
  ASSERT_TRUE(oxxml::CheckWellFormed(first.data(), first.size(), 64, &error, &outline));
  // A refused document in between leaves nothing behind for the next.
  const std::string bad = "<a><b x=\"1\"/></c>";
  EXPECT_FALSE(oxxml::CheckWellFormed(bad.data(), bad.size(), 64, &error, &outline));
  const std::string next = "<n k=\"v\"/>";
  ASSERT_TRUE(oxxml::CheckWellFormed(next.data(), next.size(), 64, &error, &outline));
  // The last document has one attribute and no children, unlike the first two, whose root has a
  // child and no attribute. Entries left from either would change the name, the count or the child
  // link.
  EXPECT_EQ(outline.Name(outline.root()), "n");
  EXPECT_EQ(outline.root().attributeCount, 1u);
  EXPECT_EQ(outline.root().firstChild, oxxml::OutlineNode::kNone);
  std::string value;
  // The outline refers to the attribute by index, and its text is read out only on request, so
  // next must still be alive here.
  outline.ReadAttribute(outline.attribute(outline.root().firstAttribute), &value);
  EXPECT_EQ(value, "v");
}

}  // namespace
