/*
 * Checks the generated message classes through the field tables that describe them: class lookup,
 * reading and writing XML, presence of fields, deep copies and refusal of bad input. The first
 * tests walk the registered classes and feed each a document built from its own table, so a new
 * field is covered without a new test. The others use a few install messages through the oxmsg
 * helpers, which take a message and a field constant. In both directions a result of 0 means
 * success, and getXmlError holds the reason after a failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"

namespace {

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;
using OXInstallManager::VLClientInfo;

// Finds classes by trying the numbers 0 to 1999 in each listed namespace and keeping those for
// which FindClass gives a table. A class in another namespace, or with a number of 2000 or more,
// would be left out without notice, so the two bounds must grow with the tables.
std::vector<const MessageClassInfo*> AllClasses() {
  std::vector<const MessageClassInfo*> all;
  for (int ns : {8, 12, 18, 20, 21, 30}) {
    for (int cls = 0; cls < 2000; ++cls) {
      if (const MessageClassInfo* info = CNMessageBase::FindClass(ns, cls)) all.push_back(info);
    }
  }
  return all;
}

// Builds the canonical XML of a message of the class with every field set:
// attributes in table order, then children in table order, lists of two.
std::string FullDocument(const MessageClassInfo& info, const char* element, int depth,
                         int& counter) {
  // Attributes and children are gathered apart because a table may mix the kinds, while XML needs
  // the attributes inside the start tag.
  std::string attrs, children;
  for (size_t i = 0; i < info.fieldCount; ++i) {
    const MessageFieldInfo& f = info.fields[i];
    switch (f.kind) {
      case FieldKind::Int64:
        // The first number is -1000000000000 and the next -1000000000001, too large for 32 bits,
        // so a value cut short on the way would show. The counter is shared by reference through
        // the recursion, so values swapped between fields show as well.
        attrs +=
            std::string(" ") + f.name + "=\"" + std::to_string(-1000000000000LL - counter++) + "\"";
        break;
      case FieldKind::Text:
      case FieldKind::Password:
        // The escapes are spelled as the writer spells them, since the test compares whole
        // strings. The raw bytes after them are UTF-8 characters of two, three and four bytes.
        attrs += std::string(" ") + f.name + "=\"t" + std::to_string(counter++) +
                 " &quot;&lt;&amp;&gt;&#9;&#10;&#13; \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"";
        break;
      case FieldKind::TextList:
        children += std::string("<") + f.name + " val=\"a" + std::to_string(counter++) + "\"/>";
        // The second entry is empty, to show that an empty text still counts as an element of the
        // list.
        children += std::string("<") + f.name + " val=\"\"/>";
        break;
      case FieldKind::Object:
      case FieldKind::ObjectList: {
        const MessageClassInfo* sub = CNMessageBase::FindClass(f.subNamespace, f.subClass);
        if (sub == nullptr) {
          ADD_FAILURE() << info.className << "." << f.name << ": sub-class not registered";
          break;
        }
        // The root has depth 0, so objects are filled down to depth 3 and those below are written
        // as empty elements. This ends the recursion even for a class that contains itself. A list
        // at this point gets one empty element instead of two.
        if (depth >= 3) {
          children += std::string("<") + f.name + "/>";
          break;
        }
        const int copies = f.kind == FieldKind::Object ? 1 : 2;
        for (int k = 0; k < copies; ++k) children += FullDocument(*sub, f.name, depth + 1, counter);
        break;
      }
    }
  }
  std::string out = std::string("<") + element + attrs;
  // An element without children has to take the short form, because the writer gives that form and
  // the strings are compared exactly.
  if (children.empty()) return out + "/>";
  return out + ">" + children + "</" + element + ">";
}

TEST(MessageModelTest, EveryClassIsRegisteredWithConsistentKeys) {
  auto all = AllClasses();
  // The count is fixed on purpose: adding or dropping a class in the scanned namespaces means
  // changing this number too.
  EXPECT_EQ(all.size(), 49u);
  for (const MessageClassInfo* info : all) {
    SCOPED_TRACE(info->xmlName);
    // The top byte of a class key is the namespace number, so the keys of namespace 18 run from
    // 0x12000000 to 0x12FFFFFF. Field keys stay below 1 << 24, which leaves that byte free.
    EXPECT_EQ(info->classKey >> 24, static_cast<uint32_t>(info->namespaceNumber));
    EXPECT_EQ(CNMessageBase::FindClassByKey(info->classKey), info);
    std::set<int> slots, presences;
    for (size_t i = 0; i < info->fieldCount; ++i) {
      EXPECT_LT(info->fields[i].key, 1u << 24);
      // insert reports false in second when the number was already there, so two fields of one
      // class with the same slot or the same presence number fail here.
      EXPECT_TRUE(slots.insert(info->fields[i].slot).second) << "slot clash";
      EXPECT_TRUE(presences.insert(info->fields[i].presence).second) << "presence clash";
    }
    // create hands back a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<CNMessageBase> object(info->create());
    EXPECT_EQ(object->classInfo(), info);
  }
}

TEST(MessageModelTest, EveryClassRoundTripsAndCopiesDeeply) {
  for (const MessageClassInfo* info : AllClasses()) {
    SCOPED_TRACE(info->xmlName);
    int counter = 0;
    // The root element must carry the xmlName of the class, whereas nested elements are named
    // after the field that holds them.
    const std::string xml = FullDocument(*info, info->xmlName, 0, counter);
    std::unique_ptr<CNMessageBase> message(info->create());
    ASSERT_EQ(message->unserialize(xml.c_str()), 0) << message->getXmlError();
    std::string written;
    ASSERT_EQ(message->serialize(written, false), 0) << message->getXmlError();
    // The writer escapes exactly what the document escaped.
    EXPECT_EQ(written, xml);

    // The assignment goes through the base class, so it has to carry over the fields of the
    // concrete class from the table alone. Both objects are made from the same class info.
    std::unique_ptr<CNMessageBase> copy(info->create());
    *copy = *message;
    message.reset();  // the copy must not share anything with its source
    std::string fromCopy;
    ASSERT_EQ(copy->serialize(fromCopy, false), 0);
    EXPECT_EQ(fromCopy, xml);
  }
}

TEST(MessageModelTest, ReadingTestsPresenceAtEveryLevel) {
  ClientSetup setup;
  EXPECT_FALSE(oxmsg::IsSet(setup, ClientSetup::VelmorInfo));
  // Passing true asks for the object for writing: it is created and its field becomes present at
  // once, before anything is stored in it. The new object starts with none of its own fields set.
  auto& info = oxmsg::Object<VLClientInfo>(setup, ClientSetup::VelmorInfo, true);
  EXPECT_TRUE(oxmsg::IsSet(setup, ClientSetup::VelmorInfo));
  EXPECT_FALSE(oxmsg::IsSet(info, VLClientInfo::VelmorHostInfo));
  auto& host = oxmsg::Object<OxEntities::ClientEntity>(info, VLClientInfo::VelmorHostInfo, true);
  EXPECT_FALSE(oxmsg::IsSet(host, OxEntities::ClientEntity::hostName));
  // An unset text reads as an empty string, so IsSet is needed to tell a missing text from an
  // empty one.
  EXPECT_EQ(oxmsg::GetText(host, OxEntities::ClientEntity::hostName), "");
  oxmsg::SetText(host, OxEntities::ClientEntity::hostName, "vl.example");
  EXPECT_TRUE(oxmsg::IsSet(host, OxEntities::ClientEntity::hostName));

  std::string xml;
  ASSERT_EQ(setup.serialize(xml, false), 0);
  EXPECT_EQ(xml,
            "<OXInstallManager_ClientSetup><VelmorInfo><VelmorHostInfo hostName=\"vl.example\"/>"
            "</VelmorInfo></OXInstallManager_ClientSetup>");

  // A sub-object taken for reading only does not make its field present.
  ClientSetup other;
  oxmsg::Object<SIMError>(other, ClientSetup::SimError, false);
  EXPECT_FALSE(oxmsg::IsSet(other, ClientSetup::SimError));
  // An unset number reads as 0 in the same way, and gives no sign that it was missing.
  EXPECT_EQ(oxmsg::GetInt(other, ClientSetup::operationType), 0);
}

TEST(MessageModelTest, SubObjectsAndListElementsHaveTheirConcreteClass) {
  ClientSetup setup;
  ASSERT_EQ(setup.unserialize("<OXInstallManager_ClientSetup operationType=\"36\">"
                              "<clientComposition clientOperationType=\"7\"/>"
                              "<clientComposition/><SimError ErrorCode=\"0\"/>"
                              "</OXInstallManager_ClientSetup>"),
            0)
      << setup.getXmlError();
  // The accessor is called directly because it returns a CNMessageBase pointer. The dynamic_cast
  // gives null unless the object was really created as a SIMError, which a typed helper would
  // hide.
  CNMessageBase* sub = setup.getObjectAccessor(true, false, 18, 24, ClientSetup::kClassKey,
                                               ClientSetup::SimError.key, 8, 3);
  EXPECT_NE(dynamic_cast<SIMError*>(sub), nullptr);
  std::vector<ClientsComposition>*& list =
      oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, false);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(oxmsg::GetInt((*list)[0], ClientsComposition::clientOperationType), 7);
  // Growing the vector may move its elements, so the new one is fetched with back() afterwards and
  // no earlier element reference is kept.
  list->emplace_back();  // callers append in place
  oxmsg::SetInt(list->back(), ClientsComposition::applianceClient, 1);
  std::string xml;
  ASSERT_EQ(setup.serialize(xml, false), 0);
  EXPECT_NE(xml.find("<clientComposition applianceClient=\"1\"/>"), std::string::npos) << xml;
}

TEST(MessageModelTest, SettersStoreCopies) {
  ClientSetup setup;
  SIMError error;
  oxmsg::SetInt(error, SIMError::ErrorCode, 5);
  oxmsg::SetObject(setup, ClientSetup::SimError, error);
  // The message must still answer 5 after the source changes to 6; an answer of 6 would mean that
  // it kept a link to the caller's object.
  oxmsg::SetInt(error, SIMError::ErrorCode, 6);
  EXPECT_EQ(GetSIMErrorCodeFromXML(&setup), 5);

  std::vector<ClientsComposition> clients(1);
  oxmsg::SetList(setup, ClientSetup::clientComposition, clients);
  clients.clear();
  EXPECT_EQ(oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, false)->size(),
            1u);

  std::vector<std::string> files{"/a b", "c"};
  // This reference points into the vector owned by the message and holds as long as that list is
  // not resized.
  auto& composition =
      (*oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, false))[0];
  oxmsg::SetTextList(composition, ClientsComposition::filesToSendToVL, files);
  files.push_back("d");
  EXPECT_EQ(*oxmsg::TextList(composition, ClientsComposition::filesToSendToVL, false),
            (std::vector<std::string>{"/a b", "c"}));

  ClientSetup copy(setup);
  oxmsg::Object<SIMError>(copy, ClientSetup::SimError, true);
  // Changing the copy from 5 to 9 must leave the original at 5, which fails if copying a message
  // copies just the pointer to its sub-object.
  oxmsg::SetInt(oxmsg::Object<SIMError>(copy, ClientSetup::SimError, true), SIMError::ErrorCode, 9);
  EXPECT_EQ(GetSIMErrorCodeFromXML(&setup), 5);
  EXPECT_EQ(GetSIMErrorCodeFromXML(&copy), 9);
}

TEST(MessageModelTest, TextWrittenThroughTheReferenceIsTheValue) {
  OXInstallManager::FailoverVL failover;
  // Assigning to a plain string cannot notify the message, so the field has to count as set
  // without any further call.
  oxmsg::TextRef(failover, OXInstallManager::FailoverVL::Focus) = "Instance002";
  EXPECT_TRUE(oxmsg::IsSet(failover, OXInstallManager::FailoverVL::Focus));
  EXPECT_EQ(oxmsg::GetText(failover, OXInstallManager::FailoverVL::Focus), "Instance002");
}

// A loaded message holds room for the fields its document set only; a
// reference handed out after the load stays good while more fields are made.
TEST(MessageModelTest, ReferencesIntoALoadedMessageStayValid) {
  ClientSetup setup;
  ASSERT_EQ(0, setup.unserialize("<OXInstallManager_ClientSetup Focus=\"Instance001\"/>"))
      << setup.getXmlError();
  std::string& focus = oxmsg::TextRef(setup, ClientSetup::Focus);
  // Five fields that the document did not set are added here, an object, three numbers and a text,
  // so that the storage has to grow while the reference to Focus is held.
  oxmsg::Object<SIMError>(setup, ClientSetup::SimError, true);
  oxmsg::SetInt(setup, ClientSetup::operationType, 36);
  oxmsg::SetText(setup, ClientSetup::VelmorHostName, "velmor.example.net");
  oxmsg::SetInt(setup, ClientSetup::requestType, 2);
  oxmsg::SetInt(setup, ClientSetup::JobID, 7);
  focus = "Instance002";  // a moved field would make this a write into freed memory
  EXPECT_EQ("Instance002", oxmsg::GetText(setup, ClientSetup::Focus));
  EXPECT_EQ(36, oxmsg::GetInt(setup, ClientSetup::operationType));
}

TEST(MessageModelTest, UnknownContentSurvivesARoundTrip) {
  // The unknown attribute stands after the known one, which is the order the writer uses, so input
  // and output can be compared as whole strings.
  const std::string xml =
      "<OXInstallManager_SIMError ErrorCode=\"3\" futureFlag=\"x&amp;y\">"
      "<future kind=\"a\"><deeper>text &lt; here</deeper></future></OXInstallManager_SIMError>";
  SIMError error;
  ASSERT_EQ(error.unserialize(xml.c_str()), 0) << error.getXmlError();
  std::string written;
  ASSERT_EQ(error.serialize(written, false), 0);
  EXPECT_EQ(written, xml);
  // Content that the table does not name belongs to the message as well, so a copy has to carry
  // it.
  SIMError copy(error);
  std::string fromCopy;
  ASSERT_EQ(copy.serialize(fromCopy, false), 0);
  EXPECT_EQ(fromCopy, xml);
}

TEST(MessageModelTest, PasswordTextIsKeptAsReceived) {
  UserAccounts::UserPassword user;
  ASSERT_EQ(user.unserialize("<UserAccounts_UserPassword userName=\"u\" password=\"V8:abc\"/>"), 0);
  // The value comes back exactly as the attribute held it, prefix included: loading does not
  // decode a password.
  pstring* password = oxmsg::Password(user, UserAccounts::UserPassword::password);
  ASSERT_NE(password, nullptr);
  pstring copy(*password);
  EXPECT_STREQ(copy.c_str(), "V8:abc");
  EXPECT_FALSE(copy.empty());
}

TEST(MessageModelTest, TextsThatXmlCannotCarryAreRefusedOnWrite) {
  SIMError error;
  // The length is passed because a string made from the bare literal would end at the NUL and hold
  // just "a". The setter takes such a text without complaint; the check comes in serialize.
  oxmsg::SetText(error, SIMError::ErrorString, std::string("a\0b", 3));
  std::string out = "unchanged";
  EXPECT_NE(error.serialize(out, false), 0);
  EXPECT_NE(error.getXmlError().find("NUL"), std::string::npos);
  EXPECT_EQ(out, "unchanged");
  // 0xC3 opens a two-byte sequence, but the bracket after it is not a continuation byte.
  oxmsg::SetText(error, SIMError::ErrorString, "\xC3(");
  EXPECT_NE(error.serialize(out, false), 0);
  EXPECT_NE(error.getXmlError().find("UTF-8"), std::string::npos);
}

TEST(MessageModelTest, DeclarationIsWrittenOnRequest) {
  SIMError error;
  std::string out;
  ASSERT_EQ(error.serialize(out, true), 0);
  EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OXInstallManager_SIMError/>");
  SIMError back;
  EXPECT_EQ(back.unserialize(out), 0);
}

// Nested(1) gives a root holding one x element. The name x is not in the table of SIMError, so the
// depth limit is tested on unknown content.
std::string Nested(int depth) {
  std::string s = "<OXInstallManager_SIMError>";
  for (int i = 0; i < depth; ++i) s += "<x>";
  for (int i = 0; i < depth; ++i) s += "</x>";
  return s + "</OXInstallManager_SIMError>";
}

TEST(MessageModelTest, MalformedAndHostileDocumentsAreRefused) {
  // Each why is a part of the expected error text, so a case refused for another reason fails.
  // Some rows rest on exact bytes: C0 BC is a two-byte spelling of "<", ED A0 80 encodes U+D800,
  // and the length 29 is the 28 characters of the element plus one NUL. Both DOCTYPE rows expect
  // the declaration itself to be refused, whatever its entities hold.
  struct Case {
    const char* name;
    std::string xml;
    const char* why;
  } cases[] = {
      {"empty", "", "no root"},
      {"truncated", "<OXInstallManager_SIMError ErrorCode=\"1\"", "malformed"},
      {"unclosed", "<OXInstallManager_SIMError><x></OXInstallManager_SIMError>", "malformed"},
      {"wrong root", "<OXInstallManager_ClientSetup/>", "is not OXInstallManager_SIMError"},
      {"two roots", "<OXInstallManager_SIMError/><OXInstallManager_SIMError/>", "more than one"},
      {"external entity",
       "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
       "<OXInstallManager_SIMError ErrorString=\"&e;\"/>",
       "document type"},
      {"billion laughs",
       "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
       "<OXInstallManager_SIMError ErrorString=\"&b;\"/>",
       "document type"},
      {"deep nesting", Nested(200), "deeper"},
      {"bad utf-8", "<OXInstallManager_SIMError ErrorString=\"\xFF\xFE\"/>", "UTF-8"},
      {"overlong utf-8", "<OXInstallManager_SIMError ErrorString=\"\xC0\xBC\"/>", "UTF-8"},
      {"surrogate", "<OXInstallManager_SIMError ErrorString=\"\xED\xA0\x80\"/>", "UTF-8"},
      {"reference to NUL", "<OXInstallManager_SIMError ErrorString=\"a&#0;b\"/>",
       "character reference"},
      {"reference past U+10FFFF", "<OXInstallManager_SIMError ErrorString=\"&#x110000;\"/>",
       "character reference"},
      {"nul byte", std::string("<OXInstallManager_SIMError/>\0", 29), "NUL"},
      {"not a number", "<OXInstallManager_SIMError ErrorCode=\"12abc\"/>", "64-bit integer"},
      {"number too big", "<OXInstallManager_SIMError ErrorCode=\"99999999999999999999\"/>",
       "64-bit integer"},
      {"object twice",
       "<OXInstallManager_ClientsComposition><clientError/><clientError/>"
       "</OXInstallManager_ClientsComposition>",
       "twice"},
      {"text list without val",
       "<OXInstallManager_ClientsComposition><filesToSendToVL/>"
       "</OXInstallManager_ClientsComposition>",
       "val"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The class is picked by searching the document text. All other rows are read into a SIMError,
    // which the wrong root row depends on; a row for a third class needs a further branch here.
    // The casts give both branches one common type.
    std::unique_ptr<CNMessageBase> message(
        c.xml.find("ClientsComposition") != std::string::npos
            ? static_cast<CNMessageBase*>(new ClientsComposition())
            : static_cast<CNMessageBase*>(new SIMError()));
    // The length is passed along so that the NUL inside one of the documents reaches the reader
    // instead of ending the text early.
    EXPECT_NE(message->unserialize(c.xml.data(), c.xml.size()), 0);
    EXPECT_NE(message->getXmlError().find(c.why), std::string::npos) << message->getXmlError();
  }
}

TEST(MessageModelTest, OversizedDocumentIsRefusedBeforeParsing) {
  // A document of blanks has no root either, so finding "larger" in the error shows that the size
  // was tested first.
  std::string big(CNMessageBase::kMaxXmlBytes + 1, ' ');
  SIMError error;
  EXPECT_NE(error.unserialize(big), 0);
  EXPECT_NE(error.getXmlError().find("larger"), std::string::npos);
}

TEST(MessageModelDeathTest, AccessorWithKeysOfAnotherFieldIsAProgrammingError) {
#ifdef NDEBUG
  // With NDEBUG the assertions are compiled out and the calls below would not stop the process.
  GTEST_SKIP() << "checked by assertion in debug builds";
#else
  // The threadsafe style starts the test program anew for each death check instead of going on
  // from a bare fork, which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SIMError error;
  // ErrorCode's slot with ErrorString's key.
  EXPECT_DEATH(error.setint64(1, 1, 5, SIMError::kClassKey, SIMError::ErrorString.key),
               "field key");
  // Each of these calls has one argument that does not fit the others, and the pattern names the
  // check that must catch it: the class key of another message, a number read as text, and a
  // presence number that is not the field's own.
  EXPECT_DEATH(error.getint64(1, ClientSetup::kClassKey, SIMError::ErrorCode.key), "class key");
  EXPECT_DEATH(error.getstring(1, 1, SIMError::kClassKey, SIMError::ErrorCode.key), "not a text");
  EXPECT_DEATH(error.isSet(9, SIMError::kClassKey, SIMError::ErrorCode.key), "presence");
#endif
}

}  // namespace
