// A temporary instance for the query channel: the transport fixture with a
// client named "client1" whose Velmor is the loopback one, scripted answers
// by query type, and the queries the Velmor received, read back as messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "requests/queries/SimQueryChannel.h"
#include "tests/requests/transport/TransportTestInstance.h"

namespace oxtest {

using QueryPtr = std::unique_ptr<OXInstallManager::SimLicenseRequest>;
using AnswerPtr = std::unique_ptr<OXInstallManager::SimLicenseResponse>;

// An answer of the Velmor: its error code and further attributes.
inline std::string QueryAnswer(const std::string& attributes = "", long long code = 0) {
  return "<OXInstallManager_SimLicenseResponse " + attributes + "><simError ErrorCode=\"" +
         std::to_string(code) + "\" ErrorString=\"\"/></OXInstallManager_SimLicenseResponse>";
}

class QueryTestInstance : public TransportTestInstance {
 protected:
  void SetUp() override {
    TransportTestInstance::SetUp();
    SetRegistryString("", "sPhysicalNodeName", "client1");
    SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
    SetRegistryString("Velmor", "sVLCLIENTNAME", "velmor1");
  }

  // The Velmor answers `type` with `xml` every time.
  void Answer(int type, const std::string& xml) {
    velmor->SetQueryReply(type, VelmorReply::AnswerWith(xml));
  }

  // The queries the Velmor received, in order.
  std::vector<QueryPtr> ReceivedQueries() const {
    std::vector<QueryPtr> queries;
    for (const VelmorRequest& request : velmor->Requests()) {
      if (request.type != OXInstallManager::SimLicenseRequest::kClassKey) continue;
      QueryPtr query(new OXInstallManager::SimLicenseRequest());
      std::string xml = request.xml;
      EXPECT_EQ(0, query->unserialize(xml)) << xml;
      queries.push_back(std::move(query));
    }
    return queries;
  }

  static std::string EntityText(OXInstallManager::SimLicenseRequest& query, const FieldRef& entity,
                                const FieldRef& field) {
    return oxmsg::GetText(oxmsg::Object<OxEntities::ClientEntity>(query, entity, false), field);
  }

  void ClearLog() { ::unlink((root + "/log/OxInstallClient.log").c_str()); }
};

}  // namespace oxtest
