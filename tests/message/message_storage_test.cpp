// The field storage and name tables behind unserialize: values of every kind
// moved and copied whole, names that share their length and their ends told
// apart, long elements, and the error text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"

namespace {

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

// A document with a value in every kind of field, and content the tables do
// not name, in the order the writer puts them.
const char kSetup[] =
    "<OXInstallManager_ClientSetup RemoteClient=\"1\" Focus=\"Instance001\" future=\"f\">"
    "<clientComposition clientOperationType=\"1\"><clientInfo><client oxdPort=\"8400\">"
    "<clientEntity clientId=\"7\" clientName=\"host7\"/>"
    "<IPList val=\"10.0.0.7\"/><IPList val=\"fe80::7\"/></client></clientInfo>"
    "</clientComposition>"
    "<SimError ErrorCode=\"5\" ErrorString=\"a text longer than a short string holds\"/>"
    "<kept a=\"b\">t</kept></OXInstallManager_ClientSetup>";

std::string Written(const CNMessageBase& message) {
  std::string out;
  EXPECT_EQ(message.serialize(out, false), 0) << message.getXmlError();
  return out;
}

TEST(MessageStorageTest, MovesTakeEveryKindOfValueAndLeaveAnEmptyMessage) {
  ClientSetup source;
  ASSERT_EQ(source.unserialize(kSetup), 0) << source.getXmlError();
  ClientSetup moved(std::move(source));
  EXPECT_EQ(Written(moved), kSetup);
  EXPECT_FALSE(source.hasContent());  // NOLINT(bugprone-use-after-move): defined as empty
  EXPECT_EQ(Written(source), "<OXInstallManager_ClientSetup/>");

  ClientSetup assigned;
  ASSERT_EQ(assigned.unserialize("<OXInstallManager_ClientSetup Focus=\"old\" x=\"y\"/>"), 0);
  assigned = std::move(moved);
  EXPECT_EQ(Written(assigned), kSetup);
  EXPECT_FALSE(moved.hasContent());  // NOLINT(bugprone-use-after-move)
}

TEST(MessageStorageTest, CopiesOverAFullMessageReplaceEveryValue) {
  ClientSetup full;
  ASSERT_EQ(full.unserialize(kSetup), 0) << full.getXmlError();
  ClientSetup other;
  ASSERT_EQ(other.unserialize("<OXInstallManager_ClientSetup RemoteClient=\"2\" Focus=\"x\">"
                              "<SimError ErrorCode=\"1\"/><other/></OXInstallManager_ClientSetup>"),
            0);
  other = full;
  EXPECT_EQ(Written(other), kSetup);
  const ClientSetup& same = other;
  other = same;  // assigning a message to itself keeps it
  EXPECT_EQ(Written(other), kSetup);
  // The copy owns its sub-objects: a change to one is not seen in the other.
  oxmsg::SetInt(oxmsg::Object<SIMError>(other, ClientSetup::SimError, true), SIMError::ErrorCode,
                9);
  EXPECT_EQ(oxmsg::GetInt(oxmsg::Object<SIMError>(full, ClientSetup::SimError, false),
                          SIMError::ErrorCode),
            5);
}

// Names of one length whose first and last eight bytes agree meet in one
// slot of the name table; each must still find its own field, and a name
// that matches none stays unknown.
constexpr uint32_t kTestClassKey = 0xFA000001u;
const MessageFieldInfo kTestFields[] = {
    {"a", FieldKind::Int64, 1, 1, 1, -1, -1},
    {"ab", FieldKind::Int64, 2, 2, 2, -1, -1},
    {"abcd", FieldKind::Int64, 3, 3, 3, -1, -1},
    {"abcdefgh", FieldKind::Int64, 4, 4, 4, -1, -1},
    {"abcdefgh_abcdefgh", FieldKind::Int64, 5, 5, 5, -1, -1},
    {"abcdefgh-abcdefgh", FieldKind::Int64, 6, 6, 6, -1, -1},
    {"abcdefgh.abcdefgh", FieldKind::Text, 7, 7, 7, -1, -1},
    {"b", FieldKind::Text, 8, 8, 8, -1, -1},
};
const MessageClassInfo kTestClass = {"Test",
                                     "Names",
                                     "Test_Names",
                                     250,
                                     1,
                                     kTestClassKey,
                                     kTestFields,
                                     sizeof(kTestFields) / sizeof(kTestFields[0]),
                                     []() -> CNMessageBase* { return new CNMessageBase(250, 1); },
                                     nullptr};

TEST(MessageStorageTest, NamesOfOneLengthAndTheSameEndsFindTheirOwnFields) {
  CNMessageBase::RegisterClass(&kTestClass);
  std::string xml =
      "<Test_Names a=\"1\" ab=\"2\" abcd=\"3\" abcdefgh=\"4\" abcdefgh_abcdefgh=\"5\" "
      "abcdefgh-abcdefgh=\"6\" abcdefgh.abcdefgh=\"seven\" b=\"eight\" "
      "abcdefgh:abcdefgh=\"unknown\" abc=\"unknown too\"/>";
  std::unique_ptr<CNMessageBase> message(CNMessageBase::Create(250, 1));
  ASSERT_EQ(message->unserialize(xml), 0) << message->getXmlError();
  for (int i = 0; i < 6; ++i) {
    const MessageFieldInfo& f = kTestFields[i];
    EXPECT_EQ(message->getint64(f.slot, kTestClassKey, f.key), i + 1) << f.name;
  }
  EXPECT_EQ(message->getstring(7, 7, kTestClassKey, 7), "seven");
  EXPECT_EQ(message->getstring(8, 8, kTestClassKey, 8), "eight");
  // Known fields in table order, then what the table does not name.
  EXPECT_EQ(Written(*message),
            "<Test_Names a=\"1\" ab=\"2\" abcd=\"3\" abcdefgh=\"4\" abcdefgh_abcdefgh=\"5\" "
            "abcdefgh-abcdefgh=\"6\" abcdefgh.abcdefgh=\"seven\" b=\"eight\" "
            "abcdefgh:abcdefgh=\"unknown\" abc=\"unknown too\"/>");
}

// An element with more children than the reader keeps lookups for on the
// stack, a list whose elements do not stand together, and a reference
// handed out afterwards.
TEST(MessageStorageTest, LongAndInterleavedListsReadWhole) {
  std::string xml = "<OXInstallManager_ClientSetup>";
  for (int i = 0; i < 70; ++i) {
    xml += "<clientComposition clientOperationType=\"" + std::to_string(i) + "\"/>";
    if (i == 35) xml += "<SimError ErrorCode=\"3\"/><unnamed/>";
  }
  xml += "</OXInstallManager_ClientSetup>";
  ClientSetup setup;
  ASSERT_EQ(setup.unserialize(xml), 0) << setup.getXmlError();
  std::vector<ClientsComposition>* list =
      oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, false);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 70u);
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(oxmsg::GetInt((*list)[i], ClientsComposition::clientOperationType), i);
  }
  EXPECT_EQ(oxmsg::GetInt(oxmsg::Object<SIMError>(setup, ClientSetup::SimError, false),
                          SIMError::ErrorCode),
            3);
  EXPECT_NE(Written(setup).find("<unnamed/></OXInstallManager_ClientSetup>"), std::string::npos);
}

// Texts the tables do not name are written one after the other, so texts
// that a dropped comment or processing instruction, or a known element,
// kept apart are kept as the one text they read back as.
TEST(MessageStorageTest, UnknownTextsThatMeetWhenWrittenAreKeptAsOne) {
  ClientSetup setup;
  ASSERT_EQ(setup.unserialize("<OXInstallManager_ClientSetup>&#32;<SimError ErrorCode=\"1\"/>b"
                              "<!--c-->&#32;<?p?>c<k>&#32;<!--c-->x<?p?>&#32;</k>&#32;"
                              "</OXInstallManager_ClientSetup>"),
            0)
      << setup.getXmlError();
  const std::string first = Written(setup);
  EXPECT_EQ(first,
            "<OXInstallManager_ClientSetup><SimError ErrorCode=\"1\"/> b c<k> x </k>&#32;"
            "</OXInstallManager_ClientSetup>");
  ClientSetup again;
  ASSERT_EQ(again.unserialize(first.data(), first.size()), 0) << again.getXmlError();
  EXPECT_EQ(Written(again), first);
}

TEST(MessageStorageTest, TheErrorTextIsOneStringForTheLifeOfTheMessage) {
  SIMError message;
  const std::string& error = message.getXmlError();
  EXPECT_TRUE(error.empty());
  EXPECT_NE(message.unserialize("<OXInstallManager_SIMError ErrorCode=\"x\"/>"), 0);
  EXPECT_EQ(&error, &message.getXmlError());
  EXPECT_NE(error.find("is not a 64-bit integer"), std::string::npos) << error;
  EXPECT_EQ(message.unserialize("<OXInstallManager_SIMError ErrorCode=\"1\"/>"), 0);
  EXPECT_TRUE(error.empty());
  SIMError copy(message);
  EXPECT_TRUE(copy.getXmlError().empty());
}

}  // namespace
