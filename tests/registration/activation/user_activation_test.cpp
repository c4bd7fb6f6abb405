// Recording the management server's activation reply in the registry.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "message/CatalogueCodes.h"
#include "platform/log/EvCatalogue.h"
#include "registration/activation/UserActivation.h"
#include "tests/registration/RegistrationFixture.h"

namespace {

using namespace UserActivation;

// Where a reply with mode 1 is recorded. With mode 2 the user name picks the key instead, its
// backslash becoming a level: CORP\alice goes to UserCentricUsers/CORP/alice.
const char kAllUsersKey[] = "UserCentricUsers/AllUsers";

// Expected texts are looked up by code, so a change of wording in the catalogue does not break
// these tests.
std::string Text(unsigned long code) { return oxlog::CatalogueText(code); }

// An activation reply; empty parts are left out.
struct Reply {
  // "1" activates for all users and "2" for the named user; an empty string drops the attribute
  // altogether.
  std::string mode = "1";
  std::string need = "1";
  std::string serverCode;  // error.errorCode
  // Attribute text that is put directly after "<user", which is why it starts with a blank.
  // Emptying it removes the whole element.
  std::string user = " userId=\"5\" userName=\"CORP\\alice\"";
  std::string planId = "3";
  // With this pair the tests expect both TesselEnabled and DLPEnabled to be 1; with 147 and an
  // element lacking an id they expect both to be 0.
  std::string permissions =
      "<permissions permissionId=\"146\"/><permissions permissionId=\"148\"/>";
  // Two clients on purpose: the expected ids 11 and 12 belong to the first, so taking 99 from the
  // second would be noticed.
  std::string pseudoClient =
      "<userCentricClient clientId=\"11\" subclientId=\"12\" "
      "displayName=\"alice-laptop\"/><userCentricClient clientId=\"99\"/>";

  // Fields are joined without any escaping, so a test must supply text that is already valid
  // inside XML. With the defaults there is no error element at all, which counts as accepted, and
  // the physical client is fixed at 9.
  std::string Xml() const {
    std::string xml = "<App_ActivateClientResp";
    if (!mode.empty()) xml += " activatedMode=\"" + mode + "\"";
    if (!need.empty()) xml += " needActivation=\"" + need + "\"";
    xml += ">";
    if (!serverCode.empty()) xml += "<error errorCode=\"" + serverCode + "\"/>";
    xml += pseudoClient;
    if (!user.empty()) xml += "<user" + user + "/>";
    xml += "<associatedPlan>";
    if (!planId.empty()) xml += "<plan planId=\"" + planId + "\"/>";
    xml += permissions + "</associatedPlan><physicalClient clientId=\"9\"/>";
    return xml + "</App_ActivateClientResp>";
  }
};

class UserActivationTest : public oxtest::RegistrationFixture {
 protected:
  // A per-user value as stored (encrypted), deciphered; "<none>" when absent.
  std::string UserValue(const std::string& key, const char* name) const {
    // A new registry object for each lookup, so the answer comes from what was stored and not from
    // an object used for writing.
    OXPlatformInfo registry(kInstance);
    std::string stored;
    if (registry.getString(key.c_str(), name, &stored) == 0) return "<none>";
    // Decrypt works in place. The stored form is kept beside the copy, because equal texts would
    // mean that the value had been written unencrypted.
    std::string plain = stored;
    EXPECT_TRUE(Decrypt(plain)) << key << "/" << name;
    EXPECT_NE(plain, stored) << "stored in the clear: " << name;
    return plain;
  }
  // Tells an absent value from an empty one, which GetText cannot do since it returns an empty
  // string for both.
  bool Has(const std::string& key, const char* name) const {
    OXPlatformInfo registry(kInstance);
    std::string ignored;
    return registry.getString(key.c_str(), name, &ignored) != 0;
  }
  static ActivateResult Record(const Reply& reply) {
    std::string xml = reply.Xml();
    return UserActivationClientOperations::SaveActivatedUserResponse(xml);
  }
  // The fixed values are those of a default Reply, so this fits only tests that leave its user and
  // client parts alone; the two plan features are the part that varies.
  void ExpectUserValues(const std::string& key, const std::string& tessel,
                        const std::string& dlp) const {
    EXPECT_EQ(UserValue(key, "UserId"), "5");
    EXPECT_EQ(UserValue(key, "PhysicalClientId"), "9");
    EXPECT_EQ(UserValue(key, "UserName"), "CORP\\alice");
    EXPECT_EQ(UserValue(key, "PseudoClientDisplayName"), "alice-laptop");
    EXPECT_EQ(UserValue(key, "ClientId"), "11");
    EXPECT_EQ(UserValue(key, "SubclientId"), "12");
    EXPECT_EQ(UserValue(key, "TesselEnabled"), tessel);
    EXPECT_EQ(UserValue(key, "DLPEnabled"), dlp);
    EXPECT_EQ(UserValue(key, "bDeactivate"), "0");
    EXPECT_EQ(GetText(key.c_str(), "RefreshAppSettings"), "1") << "a number, not encrypted";
  }
};

TEST_F(UserActivationTest, AcceptedActivationForAllUsers) {
  EXPECT_EQ(Record(Reply()), ActivateResult(ACTIVATE_SUCCESS, ""));
  EXPECT_EQ(GetText("FileSystemAgent", "NeedActivation"), "1");
  EXPECT_EQ(GetText("FileSystemAgent", "ActivatedMode"), "1");
  ExpectUserValues(kAllUsersKey, "1", "1");
  EXPECT_FALSE(Has("Tarvokin", "nSetLoggedInUserAsOwnersOnce")) << "the user is known";
  EXPECT_FALSE(Has("FileSystemAgent", "UserCentricAutoActivation"));
}

TEST_F(UserActivationTest, AcceptedActivationForOneUserWithoutPlanFeatures) {
  Reply reply;
  reply.mode = "2";
  // The second element has no id at all; it must be passed over without failing the reply or
  // switching a feature on.
  reply.permissions = "<permissions permissionId=\"147\"/><permissions/>";
  EXPECT_EQ(std::get<0>(Record(reply)), ACTIVATE_SUCCESS);
  ExpectUserValues("UserCentricUsers/CORP/alice", "0", "0");
  // A one-user activation must not spill into the shared key, or it would apply to everybody.
  EXPECT_FALSE(Has(kAllUsersKey, "UserId"));
  EXPECT_EQ(GetText("FileSystemAgent", "ActivatedMode"), "2");
}

// The marker needs three things together: no user id in the reply, mode 1 and a plan id other than
// zero. Plan 7 with mode 1 sets it; plan 0, no plan, or plan 7 with mode 2 does not.
TEST_F(UserActivationTest, UnknownUserOfAPlanForAllUsersBecomesTheOwnerOnce) {
  struct Case {
    const char* mode;
    const char* planId;
    bool owner;
  } cases[] = {{"1", "7", true}, {"1", "0", false}, {"1", "", false}, {"2", "7", false}};
  for (const Case& c : cases) {
    // The rows share one registry, and the first leaves the marker set. Without this the later
    // rows would read the value of the first.
    Delete("Tarvokin", "nSetLoggedInUserAsOwnersOnce");
    Reply reply;
    reply.user = " userName=\"CORP\\alice\"";  // no user id
    reply.mode = c.mode;
    reply.planId = c.planId;
    EXPECT_EQ(std::get<0>(Record(reply)), ACTIVATE_SUCCESS) << c.mode << "/" << c.planId;
    EXPECT_EQ(GetText("Tarvokin", "nSetLoggedInUserAsOwnersOnce"), c.owner ? "1" : "")
        << c.mode << "/" << c.planId;
  }
}

// A refusal by the server is still a reply that was handled, so the result is success with no
// text. Codes 4 and 7 both store the two flags and no user values; only 4 also sets
// UserCentricAutoActivation.
TEST_F(UserActivationTest, ServerCodesOtherThanZeroWriteOnlyTheFlags) {
  Reply reply;
  reply.serverCode = "4";
  // Differs from the default "1", so the check shows that the flag is copied from the reply even
  // when the server refuses.
  reply.need = "0";
  EXPECT_EQ(Record(reply), ActivateResult(ACTIVATE_SUCCESS, ""));
  EXPECT_EQ(GetText("FileSystemAgent", "UserCentricAutoActivation"), "1");
  EXPECT_EQ(GetText("FileSystemAgent", "NeedActivation"), "0");
  EXPECT_EQ(GetText("FileSystemAgent", "ActivatedMode"), "1");
  EXPECT_FALSE(Has(kAllUsersKey, "UserId"));

  // Removes what code 4 stored, so that its absence below says something about code 7.
  Delete("FileSystemAgent", "UserCentricAutoActivation");
  reply.serverCode = "7";
  reply.mode = "2";
  EXPECT_EQ(Record(reply), ActivateResult(ACTIVATE_SUCCESS, ""));
  EXPECT_EQ(GetText("FileSystemAgent", "ActivatedMode"), "2");
  EXPECT_FALSE(Has("FileSystemAgent", "UserCentricAutoActivation"));
  EXPECT_FALSE(Has("UserCentricUsers/CORP/alice", "UserId"));
  EXPECT_NE(DebugLog().find("Cannot save anything in registry unless the activation is "
                            "successful. retCode:[7]"),
            std::string::npos);
}

// Both flags must be present before either is written: a reply with only one of them leaves
// neither behind. A missing flag gives the registry error, while text that does not parse gives
// the bad-response result.
TEST_F(UserActivationTest, RepliesLackingAFlagOrUnreadableWriteNothing) {
  Reply noNeed;
  noNeed.need = "";
  EXPECT_EQ(Record(noNeed), ActivateResult(ACTIVATE_REGISTRY_ERROR, Text(0x23000507)));
  Reply noMode;
  noMode.mode = "";
  EXPECT_EQ(std::get<0>(Record(noMode)), ACTIVATE_REGISTRY_ERROR);
  std::string garbage = "<App_ActivateClientResp";
  EXPECT_EQ(UserActivationClientOperations::SaveActivatedUserResponse(garbage),
            ActivateResult(ACTIVATE_BAD_RESPONSE, Text(0x230006EC)));
  // Checked once after all three replies, so a write by any of them would be caught.
  EXPECT_FALSE(Has("FileSystemAgent", "NeedActivation"));
  EXPECT_FALSE(Has("FileSystemAgent", "ActivatedMode"));
  const std::string log = DebugLog();
  EXPECT_NE(log.find("Can't find NeedActivation or Activated Mode in XML:[<App_ActivateClientResp"),
            std::string::npos);
  EXPECT_NE(log.find("Error in unserializing App::ActivateClientResp"), std::string::npos);
}

// Hands over a filled record instead of XML. Each number is different, so two swapped fields would
// show, and dlpEnabled is left at its default to be stored as "0".
TEST_F(UserActivationTest, RecordFacadeWritesExactlyTheRecord) {
  ActivatedUserConfig record;
  record.userId = 21;
  record.physicalClientId = 22;
  record.userName = "CORP\\carol";
  record.clientId = 23;
  record.subclientId = 24;
  record.tesselEnabled = 1;
  record.deactivate = 1;
  record.pseudoClientDisplayName = "carol's laptop";
  record.needActivation = 0;
  record.activatedMode = App::ACTIVATED_MODE_USER;
  EXPECT_EQ(UserActivationClientOperations::SaveActivatedUserResponse(record),
            ActivateResult(ACTIVATE_SUCCESS, ""));
  const std::string key = "UserCentricUsers/CORP/carol";
  EXPECT_EQ(UserValue(key, "UserId"), "21");
  EXPECT_EQ(UserValue(key, "PhysicalClientId"), "22");
  EXPECT_EQ(UserValue(key, "UserName"), "CORP\\carol");
  EXPECT_EQ(UserValue(key, "ClientId"), "23");
  EXPECT_EQ(UserValue(key, "SubclientId"), "24");
  EXPECT_EQ(UserValue(key, "TesselEnabled"), "1");
  EXPECT_EQ(UserValue(key, "DLPEnabled"), "0");
  EXPECT_EQ(UserValue(key, "bDeactivate"), "1");
  EXPECT_EQ(UserValue(key, "PseudoClientDisplayName"), "carol's laptop");
  EXPECT_EQ(GetText("FileSystemAgent", "NeedActivation"), "0");
  EXPECT_EQ(GetText("FileSystemAgent", "ActivatedMode"), "2");
  // Per-user values never reach the debug log in the clear (the key names
  // the user).
  EXPECT_NE(DebugLog().find("path:[UserCentricUsers/CORP/carol]"), std::string::npos);
  // The name is searched with its backslash, while the logged key path has a slash there, so the
  // permitted path does not trip the next check.
  EXPECT_EQ(DebugLog().find("carol's laptop"), std::string::npos);
  EXPECT_EQ(DebugLog().find("CORP\\carol"), std::string::npos);
}

TEST_F(UserActivationTest, FeatureSavers) {
  std::string bob = "CORP\\bob";
  using Saver = ActivateResult (*)(std::string&, bool, App::ActivatedModes);
  // Both savers have the same signature and must follow the same rules for the mode; only the name
  // of the value they write differs.
  struct Case {
    Saver save;
    const char* value;
  } cases[] = {{&UserActivationClientOperations::SaveTesselFeatureInfo, "TesselEnabled"},
               {&UserActivationClientOperations::SaveDLPFeatureInfo, "DLPEnabled"}};
  for (const Case& c : cases) {
    // KEEP means using the mode the record already has. The static call starts from a record
    // without one, so there is no key to choose and the call fails.
    EXPECT_EQ(c.save(bob, true, App::ACTIVATED_MODE_KEEP),
              ActivateResult(ACTIVATE_REGISTRY_ERROR, Text(0x23000507)))
        << "a fresh record has no mode to keep";
    EXPECT_EQ(c.save(bob, true, App::ACTIVATED_MODE_USER), ActivateResult(ACTIVATE_SUCCESS, ""));
    EXPECT_EQ(UserValue("UserCentricUsers/CORP/bob", c.value), "1");
    // The mode decides the key, not the name: bob is passed, yet the 0 lands under AllUsers and
    // his own value stays 1.
    EXPECT_EQ(c.save(bob, false, App::ACTIVATED_MODE_ALL_USERS),
              ActivateResult(ACTIVATE_SUCCESS, ""));
    EXPECT_EQ(UserValue(kAllUsersKey, c.value), "0");
  }
  EXPECT_EQ(GetText("UserCentricUsers/CORP/bob", "RefreshAppSettings"), "1");
  EXPECT_NE(DebugLog().find("Unknown mode"), std::string::npos);

  // An object that has a mode keeps it.
  UserActivationClient client;
  // Here the object brings mode 2 with it, so KEEP resolves to the user's own key and the call
  // succeeds.
  client.config->activatedMode = App::ACTIVATED_MODE_USER;
  std::string dave = "CORP\\dave";
  EXPECT_EQ(std::get<0>(client.SaveDLPFeatureInfo(dave, true, App::ACTIVATED_MODE_KEEP)),
            ACTIVATE_SUCCESS);
  EXPECT_EQ(UserValue("UserCentricUsers/CORP/dave", "DLPEnabled"), "1");
}

TEST_F(UserActivationTest, UserNamesThatAreNoKeyAreRefused) {
  // The name becomes part of a registry path, so each half must be a plain key name. These lack a
  // half, contain a slash or climb with dots: "CORP\.." would lead back to UserCentricUsers
  // itself.
  for (const char* name : {"CORP\\", "\\alice", "CORP\\a/b", "../x", "CORP\\..", ""}) {
    ActivatedUserConfig record;
    record.userName = name;
    record.activatedMode = App::ACTIVATED_MODE_USER;
    EXPECT_EQ(std::get<0>(UserActivationClientOperations::SaveActivatedUserResponse(record)),
              ACTIVATE_REGISTRY_ERROR)
        << name;
  }
  OXPlatformInfo registry(kInstance);
  std::string ignored;
  // Looks for a user id at levels above or beside a proper user key, where a badly split name
  // could have put one.
  EXPECT_EQ(registry.getString("UserCentricUsers", "UserId", &ignored), 0);
  EXPECT_EQ(registry.getString("UserCentricUsers/CORP", "UserId", &ignored), 0);
  EXPECT_EQ(registry.getString("UserCentricUsers/a", "UserId", &ignored), 0);
}

TEST_F(UserActivationTest, AFailedUserWriteStopsWithItsText) {
  // A file where the users' key should be: every per-user write fails.
  ASSERT_TRUE(oxtest::WriteFile(root + "/" + kInstance + "/UserCentricUsers", "not a key"));
  // The mode and need flags are written before the user values, so they remain although the call
  // as a whole reports an error.
  EXPECT_EQ(Record(Reply()), ActivateResult(ACTIVATE_REGISTRY_ERROR, Text(0x23000507)));
  EXPECT_EQ(GetText("FileSystemAgent", "NeedActivation"), "1") << "written before";
  EXPECT_NE(DebugLog().find("Error in saving user id to registry"), std::string::npos);
  // The physical client id comes after the user id in the sequence; the absence of its message
  // shows that nothing further was tried.
  EXPECT_EQ(DebugLog().find("Error in saving physical client id"), std::string::npos)
      << "the first failure ends the sequence";
}

TEST_F(UserActivationTest, TheFirstFailureTextStaysWithTheObject) {
  UserActivationClient client;
  std::string garbage = "not xml";
  EXPECT_EQ(std::get<0>(client.SaveActivatedUserResponse(garbage)), ACTIVATE_BAD_RESPONSE);
  std::string reply = Reply().Xml();
  // The second reply succeeds, yet the text is still that of the earlier bad response. With a
  // reused object the code tells the outcome, not the text.
  EXPECT_EQ(client.SaveActivatedUserResponse(reply),
            ActivateResult(ACTIVATE_SUCCESS, Text(0x230006EC)));
}

// Results without an event of their own, such as 3 or the unknown -1, fall back to the registry
// error's event. Results 0 and 4 map to event 0.
TEST_F(UserActivationTest, ResultTextsAndEvents) {
  struct Case {
    int result;
    unsigned long event;
  } cases[] = {{0, 0},           {1, 0x230006EC}, {2, 0x230006EC}, {4, 0},
               {10, 0x23000859}, {8, 0x23000507}, {3, 0x23000507}, {-1, 0x23000507}};
  for (const Case& c : cases) {
    const auto result = static_cast<ACTIVATE_RET>(c.result);
    EXPECT_EQ(getEvent(result), c.event) << c.result;
    std::string empty;
    EXPECT_EQ(getError(result, empty), ActivateResult(result, c.result == 0 ? "" : Text(c.event)))
        << c.result;
  }
  std::string kept = "kept";
  // A text that is already there wins over the catalogue's; getError fills in only an empty one.
  EXPECT_EQ(getError(ACTIVATE_REGISTRY_ERROR, kept),
            ActivateResult(ACTIVATE_REGISTRY_ERROR, "kept"));
  // Guards the comparisons above: if the catalogue returned nothing, they would hold between two
  // empty strings.
  EXPECT_FALSE(Text(0x23000507).empty());
}

TEST_F(UserActivationTest, StubsAndTheClientsOwnQueries) {
  ActivatedUserConfig source;
  source.needActivation = 1;
  source.activatedMode = 2;
  UserActivationClient client(&source);
  bool needed = false;
  // The client answers from its record, where needActivation is 1. The base class below returns
  // whatever its result field holds instead.
  EXPECT_EQ(client.isActivationNeeded(needed, nullptr), ActivateResult(ACTIVATE_SUCCESS, ""));
  EXPECT_TRUE(needed);
  App::ActivatedModes mode = App::ACTIVATED_MODE_ALL_USERS;
  client.getActivatedMode(mode, nullptr);
  EXPECT_EQ(mode, App::ACTIVATED_MODE_USER);
  client.GetActivatedUserInfo();

  UserActivationInfo base(&source);
  base.result = ACTIVATE_REGISTRY_ERROR;
  std::string text;
  EXPECT_EQ(base.activateUser(text, nullptr),
            ActivateResult(ACTIVATE_REGISTRY_ERROR, Text(0x23000507)));
  EXPECT_EQ(std::get<0>(base.isActivationNeeded(needed, nullptr)), ACTIVATE_REGISTRY_ERROR);
  EXPECT_EQ(std::get<0>(base.deactivateUser(1, 2, 3, nullptr, 4)), ACTIVATE_REGISTRY_ERROR);
  EXPECT_EQ(std::get<0>(client.GetUserCentricClientAssociation(text, nullptr)), ACTIVATE_SUCCESS);
  EXPECT_NE(DebugLog().find("NOT IMPLEMENTED."), std::string::npos);
  // The client and base were both built from the same source, so the mode must still be the 2 it
  // started with.
  EXPECT_EQ(base.config->activatedMode, 2) << "the record is a copy of the source";

  // Deleted through the base: destroyed whole.
  UserActivationInfo* owned = new UserActivationClient(&source);
  delete owned;
}

TEST_F(UserActivationTest, EncryptAndDecrypt) {
  std::string value = "CORP\\alice";
  ASSERT_TRUE(Encrypt(value));
  EXPECT_NE(value, "CORP\\alice");
  ASSERT_TRUE(Decrypt(value));
  EXPECT_EQ(value, "CORP\\alice");

  std::string tampered = "V3:not-a-cipher-text";
  EXPECT_FALSE(Decrypt(tampered));
  // A failed decryption empties the string, so the undeciphered text cannot pass for a value if
  // the caller overlooks the false.
  EXPECT_TRUE(tampered.empty());
  EXPECT_NE(DebugLog().find("unable to decrypt propValue"), std::string::npos);

  std::string large(1500, 'x');  // longer than the decryption buffer
  // Encryption has no trouble with 1500 characters; it is the way back that refuses them, again
  // leaving the string empty.
  ASSERT_TRUE(Encrypt(large));
  EXPECT_FALSE(Decrypt(large));
  EXPECT_TRUE(large.empty());
}

}  // namespace
