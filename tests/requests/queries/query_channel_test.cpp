// The query channel: what the builder writes, and what the transport does
// with a query (routes, malformed queries, failures made into answers).
#include <string>

#include "platform/log/EvCatalogue.h"
#include "platform/registry/OXPI_Focus.h"
#include "tests/requests/queries/QueryTestInstance.h"

using OxEntities::ClientEntity;
using OXInstallManager::SIMError;
using OXInstallManager::SimLicenseRequest;
using OXInstallManager::SimLicenseResponse;

namespace oxtest {
namespace {

// Tests both halves of the channel: BuildSimLicenseRequestMessage fills a query from focus,
// registry and arguments, and ProcessSimLicenseRequest checks it, picks the network or the
// in-process route and hands back an answer. Build and Send wrap the raw pointers of these calls
// in owning ones. A result of -10 means the query was refused, -1 comes from the in-process route,
// and 0 means there is an answer, which may itself hold an error code. The focus is shared by the
// process, so tests that move it set it back to Instance001.
class QueryChannelTest : public QueryTestInstance {
 protected:
  // A null pointer on entry makes the builder create the query, which the returned QueryPtr then
  // owns. Null and empty names are passed on as they are, because the builder can treat them
  // differently.
  QueryPtr Build(int type, const char* velmorName, const char* clientName, const char* hostName,
                 int mode) {
    SimLicenseRequest* raw = nullptr;
    BuildSimLicenseRequestMessage(type, &raw, velmorName, clientName, hostName, mode);
    return QueryPtr(raw);
  }
  int Send(SimLicenseRequest* query) {
    SimLicenseResponse* raw = nullptr;
    int result = ProcessSimLicenseRequest(query, &raw);
    // Runs after failures too, so a refused query leaves null here and not the answer of an
    // earlier call.
    queryAnswer.reset(raw);
    return result;
  }
  AnswerPtr queryAnswer;
};

TEST_F(QueryChannelTest, BuilderTakesNamesFromFocusArgumentsOrNeither) {
  struct Case {
    const char* name;
    bool focus;
    bool registryVelmor;
    const char* velmorName;
    const char* clientName;
    const char* hostName;
    const char* expectFocus;
    const char* velmorHost;
    const char* velmorClient;
    const char* client;
  } cases[] = {
      {"focus and registry", true, true, nullptr, nullptr, nullptr, "Instance001", "127.0.0.1",
       "velmor1", "client1"},
      {"registry wins over the argument", true, true, "other", nullptr, nullptr, "Instance001",
       "127.0.0.1", "velmor1", "client1"},
      {"no Velmor in the registry, a name given", true, false, "vl9", nullptr, nullptr, "", "vl9",
       "vl9", "DUMMY"},
      {"an empty name counts", true, false, "", nullptr, nullptr, "", "", "", "DUMMY"},
      {"no focus, a name given", false, true, "vl9", nullptr, nullptr, "", "vl9", "vl9", "DUMMY"},
      {"no focus, no name", false, true, nullptr, nullptr, nullptr, "Instance001", "", "", ""},
      {"a client named", true, true, nullptr, "other-client", nullptr, "", "127.0.0.1", "velmor1",
       "other-client"},
      {"a host named", true, true, nullptr, "", "host.example", "", "127.0.0.1", "velmor1",
       "client1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OXPI_Focus::setFocus(c.focus ? "Instance001" : "");
    if (!c.registryVelmor) {
      OXPlatformInfo registry;
      (void)registry.delRegField("Velmor", "sVLHOSTNAME");  // gone after the first such case
    }
    QueryPtr query = Build(SIM_QUERY_VL_RELEASE_VERSION, c.velmorName, c.clientName, c.hostName, 0);
    OXPI_Focus::setFocus("Instance001");
    ASSERT_NE(nullptr, query);
    EXPECT_EQ(c.expectFocus, oxmsg::GetText(*query, SimLicenseRequest::Focus));
    EXPECT_EQ(c.velmorHost,
              EntityText(*query, SimLicenseRequest::VelmorInfo, ClientEntity::hostName));
    EXPECT_EQ(c.velmorClient,
              EntityText(*query, SimLicenseRequest::VelmorInfo, ClientEntity::clientName));
    EXPECT_EQ(c.client,
              EntityText(*query, SimLicenseRequest::ClientInfo, ClientEntity::clientName));
    auto& client = oxmsg::Object<ClientEntity>(*query, SimLicenseRequest::ClientInfo, false);
    EXPECT_EQ(c.hostName != nullptr && *c.hostName != '\0',
              oxmsg::IsSet(client, ClientEntity::hostName));
    EXPECT_EQ(7, oxmsg::GetInt(*query, SimLicenseRequest::RequestType));
    EXPECT_TRUE(oxmsg::IsSet(*query, SimLicenseRequest::LocaleID));
    EXPECT_EQ(0, oxmsg::GetInt(*query, SimLicenseRequest::LocaleID));
    EXPECT_EQ(1, oxmsg::GetInt(*query, SimLicenseRequest::RemoteClient)) << "a client host";
    SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
  }
}

// The mode is a plain number and not a bit mask: 1 sets UpdateHostName, 2 sets UpdateClientName,
// and 3 sets neither of them.
TEST_F(QueryChannelTest, BuilderSetsTheUpdateFlagOfTheModeAndRemoteClientOfThisHost) {
  struct Case {
    int mode;
    bool updateHost;
    bool updateClient;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    QueryPtr query = Build(SIM_QUERY_SET_HOST_NAME_INFO, "vl", "short", "host", c.mode);
    EXPECT_EQ(c.updateHost, oxmsg::IsSet(*query, SimLicenseRequest::UpdateHostName));
    EXPECT_EQ(c.updateClient, oxmsg::IsSet(*query, SimLicenseRequest::UpdateClientName));
    EXPECT_EQ(c.updateHost ? 1 : 0, oxmsg::GetInt(*query, SimLicenseRequest::UpdateHostName));
    EXPECT_EQ(c.updateClient ? 1 : 0, oxmsg::GetInt(*query, SimLicenseRequest::UpdateClientName));
  }
  // With platform type 1 this host is the Velmor itself, and RemoteClient is written as 0, not
  // left out.
  SetPlatformType(1);
  QueryPtr onVelmor = Build(SIM_QUERY_OS_INFO, nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(oxmsg::IsSet(*onVelmor, SimLicenseRequest::RemoteClient));
  EXPECT_EQ(0, oxmsg::GetInt(*onVelmor, SimLicenseRequest::RemoteClient));
}

// A pointer that is not null is filled in place: fields the builder writes are replaced, others
// such as clientName stay.
TEST_F(QueryChannelTest, BuildingIntoAnExistingQueryOverwritesOnlyItsFields) {
  QueryPtr query(new SimLicenseRequest());
  oxmsg::SetText(*query, SimLicenseRequest::clientName, "kept");
  oxmsg::SetInt(*query, SimLicenseRequest::LocaleID, 9);
  // SIM_QUERY_OS_INFO is 0, so the query starts with another type to show that the builder wrote
  // it.
  oxmsg::SetInt(*query, SimLicenseRequest::RequestType, 13);
  // Only borrows the query; wrapping this pointer in a second QueryPtr would delete it twice.
  SimLicenseRequest* raw = query.get();

  BuildSimLicenseRequestMessage(SIM_QUERY_OS_INFO, &raw, nullptr, nullptr, nullptr, 0);

  EXPECT_EQ(query.get(), raw);
  EXPECT_EQ("kept", oxmsg::GetText(*query, SimLicenseRequest::clientName));
  EXPECT_EQ(0, oxmsg::GetInt(*query, SimLicenseRequest::LocaleID));
  EXPECT_EQ(0, oxmsg::GetInt(*query, SimLicenseRequest::RequestType));
  // No place for the query: nothing is made.
  BuildSimLicenseRequestMessage(SIM_QUERY_OS_INFO, nullptr, nullptr, nullptr, nullptr, 0);
}

TEST_F(QueryChannelTest, QueryGoesToTheVelmorAndItsAnswerComesBack) {
  ASSERT_TRUE(StartVelmor());
  Answer(SIM_QUERY_VL_RELEASE_VERSION, QueryAnswer("VLVersion=\"11.20\""));
  QueryPtr query = Build(SIM_QUERY_VL_RELEASE_VERSION, nullptr, nullptr, nullptr, 0);

  ASSERT_EQ(0, Send(query.get()));

  ASSERT_NE(nullptr, queryAnswer);
  EXPECT_EQ("11.20", oxmsg::GetText(*queryAnswer, SimLicenseResponse::VLVersion));
  // Exactly one query of this type arrived, so nothing was repeated or sent ahead of it.
  EXPECT_EQ(std::vector<int>{SIM_QUERY_VL_RELEASE_VERSION}, velmor->QueryTypes());
  EXPECT_TRUE(Logged("Successfully sent/received data"));
  EXPECT_TRUE(Logged("VL client and host name is given"));
  // The query itself is logged whole, with the check.
  EXPECT_TRUE(Logged("OXInstallManager_SimLicenseRequest"));
}

TEST_F(QueryChannelTest, OnlyAFullyNamedVelmorEntitySetsTheAddress) {
  // The registry names a host where nothing listens; the entity names the Velmor.
  ASSERT_TRUE(StartVelmor());
  Answer(SIM_QUERY_OS_INFO, QueryAnswer());
  SetRegistryString("Velmor", "sVLHOSTNAME", "::1");
  QueryPtr query = Build(SIM_QUERY_OS_INFO, nullptr, nullptr, nullptr, 0);
  // The builder has filled this entity from the registry, client name velmor1 included. Replacing
  // only the host name therefore leaves it fully named.
  auto& entity = oxmsg::Object<ClientEntity>(*query, SimLicenseRequest::VelmorInfo, true);
  oxmsg::SetText(entity, ClientEntity::hostName, "127.0.0.1");
  ASSERT_EQ(0, Send(query.get()));
  EXPECT_EQ(
      0, oxmsg::GetInt(oxmsg::Object<SIMError>(*queryAnswer, SimLicenseResponse::simError, false),
                       SIMError::ErrorCode));

  // Without the entity's client name the session takes the registry's host.
  ClearLog();
  QueryPtr partial(new SimLicenseRequest());
  *partial = *query;
  auto& named = oxmsg::Object<ClientEntity>(*partial, SimLicenseRequest::VelmorInfo, true);
  OxEntities::ClientEntity hostOnly;
  oxmsg::SetText(hostOnly, ClientEntity::hostName, "127.0.0.1");
  // Assigning a fresh entity drops the client name that came with the copy; setting the host name
  // alone would have kept it.
  named = hostOnly;
  oxnet::SetSessionMillisecondsPerSecond(1);
  // The exchange fails, yet the result is 0, because a failure is turned into an answer.
  ASSERT_EQ(0, Send(partial.get()));
  EXPECT_FALSE(Logged("VL client and host name is given"));
  // The one request is from the first Send. The second went to the registry's host, although its
  // entity named the right one.
  EXPECT_EQ(1u, velmor->Requests().size());
}

// All four kinds of failure look the same to the caller: result 0 and an answer with this code at
// level 2. A caller must therefore read ErrorCode and not rely on the result alone.
TEST_F(QueryChannelTest, FailedExchangeBecomesAnAnswerWith040000BB) {
  oxnet::SetSessionMillisecondsPerSecond(1);
  struct Case {
    const char* name;
    bool refused;
    // Not used by the row with refused set, which starts no Velmor.
    VelmorReply::Kind kind;
  } cases[] = {{"nobody listens", true, VelmorReply::Kind::Answer},
               {"silent Velmor", false, VelmorReply::Kind::Silence},
               {"closed at once", false, VelmorReply::Kind::NoAnswer},
               {"failure status", false, VelmorReply::Kind::Status}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    if (c.refused) {
      SetRegistryNumber("Session", "nOXDPORT",
                        static_cast<unsigned long>(UnusedLoopbackPort(LoopbackFamily::IPv4)));
    } else {
      ASSERT_TRUE(StartVelmor());
      velmor->QueueReply(c.kind == VelmorReply::Kind::Status ? VelmorReply::StatusOf(-5)
                                                             : VelmorReply::Of(c.kind));
    }
    QueryPtr query = Build(SIM_QUERY_OS_INFO, nullptr, nullptr, nullptr, 0);

    ASSERT_EQ(0, Send(query.get()));

    ASSERT_NE(nullptr, queryAnswer);
    EXPECT_TRUE(queryAnswer->getXmlWriteFlag());
    auto& error = oxmsg::Object<SIMError>(*queryAnswer, SimLicenseResponse::simError, false);
    EXPECT_EQ(0x040000BB, oxmsg::GetInt(error, SIMError::ErrorCode));
    EXPECT_EQ(2, oxmsg::GetInt(error, SIMError::errorLevel));
    EXPECT_EQ(oxlog::CatalogueText(0x040000BB), oxmsg::GetText(error, SIMError::ErrorString));
    EXPECT_TRUE(Logged("Failed to send/receive data over network"));
    // Ends this row's Velmor before the next row starts its own.
    velmor.reset();
  }
}

// Each row spoils a freshly built query in one way and expects -10, no answer and a line naming
// the reason.
TEST_F(QueryChannelTest, MalformedQueriesAreRefusedBeforeAnythingIsSent) {
  ASSERT_TRUE(StartVelmor());
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer.
    void (*spoil)(SimLicenseRequest&);
    const char* line;
  } cases[] = {
      {"no request type",
       [](SimLicenseRequest& q) {
         // The type is left out by carrying other fields over to a new query. Setting it to 0
         // would not do, as 0 is a valid type.
         SimLicenseRequest copy;
         oxmsg::SetObject(copy, SimLicenseRequest::ClientInfo,
                          oxmsg::Object<ClientEntity>(q, SimLicenseRequest::ClientInfo, false));
         oxmsg::SetInt(copy, SimLicenseRequest::RemoteClient, 1);
         q = copy;
       },
       "Request type is missing from the given XML blob"},
      {"no client entity",
       [](SimLicenseRequest& q) {
         SimLicenseRequest copy;
         oxmsg::SetInt(copy, SimLicenseRequest::RequestType, 0);
         oxmsg::SetInt(copy, SimLicenseRequest::RemoteClient, 1);
         q = copy;
       },
       "ClientInfo is missing from the given XML blob"},
      {"a client without a name",
       [](SimLicenseRequest& q) {
         // An empty name counts as a missing entity, hence the same log line as in the row before.
         oxmsg::SetText(oxmsg::Object<ClientEntity>(q, SimLicenseRequest::ClientInfo, true),
                        ClientEntity::clientName, "");
       },
       "ClientInfo is missing from the given XML blob"},
      {"text that is no XML",
       [](SimLicenseRequest& q) {
         // The byte ff cannot occur in UTF-8, so the query can be filled but its text does not
         // pass as XML.
         oxmsg::SetText(q, SimLicenseRequest::clientName, std::string("bad\xff"));
       },
       "Failed to process request due to invalid XML format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    QueryPtr query = Build(SIM_QUERY_OS_INFO, nullptr, nullptr, nullptr, 0);
    c.spoil(*query);
    EXPECT_EQ(-10, Send(query.get()));
    EXPECT_EQ(nullptr, queryAnswer);
    EXPECT_TRUE(Logged(c.line));
  }
  // No physical machine and no Velmor name: the built query names no client.
  OXPI_Focus::setFocus("");
  QueryPtr unnamed = Build(SIM_QUERY_OS_INFO, nullptr, nullptr, nullptr, 0);
  OXPI_Focus::setFocus("Instance001");
  EXPECT_EQ(-10, Send(unnamed.get()));

  EXPECT_EQ(-10, Send(nullptr));
  QueryPtr good = Build(SIM_QUERY_OS_INFO, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(-10, ProcessSimLicenseRequest(good.get(), nullptr));
  // The Velmor was listening all along, so zero connections shows that each refusal came before
  // any network use.
  EXPECT_EQ(0, velmor->Connections());
}

// A missing RemoteClient and one of 0 are treated alike: the query stays off the network, and the
// in-process route gives -1 and no answer.
TEST_F(QueryChannelTest, WithoutRemoteClientTheQueryTakesTheInProcessRoute) {
  ASSERT_TRUE(StartVelmor());
  Answer(SIM_QUERY_OS_INFO, QueryAnswer());
  // Here -1 stands for leaving the flag out, and 0 for writing it as 0.
  for (long long flag : {-1LL, 0LL}) {
    SCOPED_TRACE(flag);
    ClearLog();
    QueryPtr query = Build(SIM_QUERY_OS_INFO, nullptr, nullptr, nullptr, 0);
    if (flag < 0) {
      SimLicenseRequest copy;  // the same query without the flag
      copy.setXmlWriteFlag(false);
      std::string xml;
      ASSERT_EQ(0, query->serialize(xml, false));
      // The flag is cut from the serialized text, where RemoteClient="1" takes 16 characters, and
      // the rest is parsed back into a query.
      xml.replace(xml.find("RemoteClient=\"1\""), 16, "");
      ASSERT_EQ(0, copy.unserialize(xml));
      *query = copy;
      // Makes sure that the cut worked; with the flag still at 1 this would test the network
      // route.
      ASSERT_FALSE(oxmsg::IsSet(*query, SimLicenseRequest::RemoteClient));
    } else {
      oxmsg::SetInt(*query, SimLicenseRequest::RemoteClient, 0);
    }
    EXPECT_EQ(-1, Send(query.get()));
    EXPECT_EQ(nullptr, queryAnswer);
    EXPECT_TRUE(Logged("We are running on VL, bypass OxNetwork"));
  }
  EXPECT_EQ(0, velmor->Connections());
  SimLicenseResponse* untouched = nullptr;
  // Called directly, the route gives -1 even for a null query and does not touch the answer
  // pointer.
  EXPECT_EQ(-1, InvokeProcessSimLicenseRequestOnServer(nullptr, &untouched));
  EXPECT_EQ(nullptr, untouched);
}

// The focus moves before the query is checked, so a named instance stays in focus even when the
// query is then refused with -10.
TEST_F(QueryChannelTest, FocusMovesToTheQuerysInstanceOnlyWhenNamed) {
  struct Case {
    const char* focus;
    const char* after;
  } cases[] = {{"", "Instance001"}, {"Instance002", "Instance002"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    ClearLog();
    // Each row starts from the same instance, so an empty name must leave exactly this one in
    // place.
    OXPI_Focus::setFocus("Instance001");
    SimLicenseRequest query;  // no RequestType: the call ends after the focus step
    oxmsg::SetText(query, SimLicenseRequest::Focus, c.focus);
    EXPECT_EQ(-10, Send(&query));
    EXPECT_STREQ(c.after, OXPI_Focus::getFocus());
  }
  OXPI_Focus::setFocus("Instance001");
}

}  // namespace
}  // namespace oxtest
