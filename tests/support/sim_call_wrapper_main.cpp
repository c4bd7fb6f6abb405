// The registration helper program ("SIMCallWrapper" in an instance's home).
//
//   sim_call_wrapper -input REQUEST.xml -output ANSWER.xml
//                    [-ClientName NAME] [-ClientHostName HOST] [-AsyncRequest 0|1]
//
// Loads the request, puts the given client and host names into its first
// client, marks it asynchronous with "-AsyncRequest 1", sends it to the
// Velmor through the library's own request entry and writes the answer
// (readable by its owner only, replaced atomically). Other options are
// accepted and ignored. Exit status: 0 an answer was written; 1 no answer;
// 2 the request cannot be loaded; 3 the answer cannot be written; 64 bad
// arguments.
#include <iostream>
#include <map>
#include <string>

#include "message/MessageFiles.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/MessageValueSets.h"
#include "message/messages/OxEntitiesMessages.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/sys/DurableFile.h"
#include "requests/transport/ClientSetupTransport.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;

namespace {

void SetNames(ClientSetup& request, const std::string& clientName, const std::string& hostName) {
  if (clientName.empty() && hostName.empty()) return;
  auto*& compositions =
      oxmsg::List<ClientsComposition>(request, ClientSetup::clientComposition, true);
  if (compositions->empty()) {
    compositions->emplace_back();
    compositions->back().setXmlWriteFlag(true);
  }
  auto& info =
      oxmsg::Object<App::ClientInfo>(compositions->front(), ClientsComposition::clientInfo, true);
  auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, true);
  auto& entity = oxmsg::Object<OxEntities::ClientEntity>(client, App::Client::clientEntity, true);
  if (!clientName.empty()) oxmsg::SetText(entity, OxEntities::ClientEntity::clientName, clientName);
  if (!hostName.empty()) oxmsg::SetText(entity, OxEntities::ClientEntity::hostName, hostName);
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name.size() > 1 && name[0] == '-' && i + 1 < argc && argv[i + 1][0] != '-') {
      options[name] = argv[++i];
    } else {
      options[name] = "";
    }
  }
  std::string input = options["-input"], output = options["-output"];
  if (input.empty() || output.empty()) {
    std::cerr << "usage: " << argv[0] << " -input REQUEST.xml -output ANSWER.xml [-ClientName NAME]"
              << " [-ClientHostName HOST] [-AsyncRequest 0|1]\n";
    return 64;
  }

  ClientSetup request;
  std::string error;
  if (PopulateClientSetupFromXmlFile(&request, input, error) != 0) {
    std::cerr << "cannot load " << input << ": " << error << "\n";
    return 2;
  }
  SetNames(request, options["-ClientName"], options["-ClientHostName"]);
  if (options["-AsyncRequest"] == "1") {
    XmlUtils::UpdateRequestFlags(&request, static_cast<int>(OXInstallManager::REQUEST_FLAG_ASYNC));
  }
  if (!oxmsg::IsSet(request, ClientSetup::requestType)) {
    oxmsg::SetInt(request, ClientSetup::requestType, OXInstallManager::REQUEST_SOURCE_INSTALLER);
  }

  ClientSetup* answer = nullptr;
  const int result = ProcessClientSetupRequest(&request, &answer);
  if (answer == nullptr) {
    std::cerr << "no answer (result " << result << ")\n";
    return 1;
  }
  std::string xml, why;
  const bool rendered = answer->serialize(xml, false) == 0;
  FreeMessageObject(answer);
  if (!rendered || !oxfile::ReplaceFileAtomically(output, xml, 0600, &why)) {
    std::cerr << "cannot write " << output << ": "
              << (rendered ? why : "the answer cannot be rendered") << "\n";
    return 3;
  }
  return 0;
}
