// The registration helper, installed as "<home>/SIMCallWrapper".
//
//   SIMCallWrapper -input REQUEST.xml -output ANSWER.xml
//                  [-ClientName NAME] [-ClientHostName HOST] [-AsyncRequest 0|1] [...]
//
// With "-input" and "-output" it does the helper's work: loads the request,
// puts the given client and host names into its first client, marks it
// asynchronous with "-AsyncRequest 1", sends it to the Velmor through the
// library's own request entry (ProcessClientSetupRequest) and writes the
// answer, readable by its owner only. Other options are accepted and left
// alone.
//
// For tests it also records its argument list in "<own path>.args" (the
// arguments separated by NUL bytes, argv[0] first) and, when
// "<own path>.answer" exists, writes that scripted answer to the path that
// follows "-output" instead of asking the Velmor. The answer is written
// before the record, so a test that sees the record sees the answer. Every
// file appears whole (written aside, then renamed).
//
// Exit status: 0 done; 1 the Velmor's answer could not be had; 2 a file
// cannot be written; 3 the request cannot be loaded.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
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

std::string OwnPath() {
  char path[PATH_MAX] = {0};
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

bool ReadWhole(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  contents = text.str();
  return true;
}

bool WriteWhole(const std::string& path, const std::string& contents) {
  const std::string aside = path + ".writing";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    if (!out.write(contents.data(), static_cast<std::streamsize>(contents.size()))) return false;
  }
  return std::rename(aside.c_str(), path.c_str()) == 0;
}

// The value after option, or "" when it is not given.
std::string OptionValue(int argc, char** argv, const char* option) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == option) return argv[i + 1];
  }
  return "";
}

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

// Sends the request in input to the Velmor and writes its answer to output.
int SendRequest(int argc, char** argv, std::string input, const std::string& output) {
  ClientSetup request;
  std::string error;
  if (PopulateClientSetupFromXmlFile(&request, input, error) != 0) {
    std::fprintf(stderr, "cannot load %s: %s\n", input.c_str(), error.c_str());
    return 3;
  }
  SetNames(request, OptionValue(argc, argv, "-ClientName"),
           OptionValue(argc, argv, "-ClientHostName"));
  if (OptionValue(argc, argv, "-AsyncRequest") == "1") {
    XmlUtils::UpdateRequestFlags(&request, static_cast<int>(OXInstallManager::REQUEST_FLAG_ASYNC));
  }
  if (!oxmsg::IsSet(request, ClientSetup::requestType)) {
    oxmsg::SetInt(request, ClientSetup::requestType, OXInstallManager::REQUEST_SOURCE_INSTALLER);
  }
  oxmsg::MessagePtr answer;
  const int result = ProcessClientSetupRequest(&request, oxmsg::Out(answer));
  std::string xml;
  const bool rendered = answer != nullptr && answer->serialize(xml, false) == 0;
  answer.reset();
  if (!rendered) {
    std::fprintf(stderr, "no answer from the Velmor (result %d)\n", result);
    return 1;
  }
  std::string why;
  if (!oxfile::ReplaceFileAtomically(output, xml, 0600, &why)) {
    std::fprintf(stderr, "cannot write %s: %s\n", output.c_str(), why.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = OwnPath();
  if (self.empty()) return 2;

  int status = 0;
  const std::string input = OptionValue(argc, argv, "-input");
  const std::string output = OptionValue(argc, argv, "-output");
  std::string answer;
  if (ReadWhole(self + ".answer", answer)) {
    if (!output.empty() && !WriteWhole(output, answer)) status = 2;
  } else if (!input.empty() && !output.empty()) {
    status = SendRequest(argc, argv, input, output);
  }

  std::string record;
  for (int i = 0; i < argc; ++i) {
    record += argv[i];
    record.push_back('\0');
  }
  return WriteWhole(self + ".args", record) ? status : 2;
}
