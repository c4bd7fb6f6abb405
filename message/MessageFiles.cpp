#include "message/MessageFiles.h"

#include <sys/stat.h>

#include <fstream>

#include "message/messages/FieldAccess.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

int ConvertStringToClientSetup(std::string xml, ClientSetup* message, std::string& error) {
  if (message == nullptr) {
    error = "Invalid input given.";
    return -1;
  }
  if (CNMessageBase::Initialize() != 0) {
    error = "Failed to initialize XML.";
    return -1;
  }
  if (message->unserialize(xml) != 0) {
    error = "Failed to unserialize XML";
    return -1;
  }
  return 0;
}

int PopulateClientSetupFromXmlFile(ClientSetup* message, std::string& path, std::string& error) {
  std::ifstream file(path);
  if (message == nullptr) {
    error = "Invalid arguments";
    return -1;
  }
  if (!file.is_open()) {
    error = "Failed to open file " + path;
    return -1;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<unsigned long long>(info.st_size) > CNMessageBase::kMaxXmlBytes) {
    error = "The file " + path + " is larger than " + std::to_string(CNMessageBase::kMaxXmlBytes) +
            " bytes and was not read.";
    return -1;
  }
  std::string xml;
  std::string line;
  // Line ends are dropped, so a document spread over lines arrives as one
  // line. A file that grows past the limit while read is cut off, and the
  // parser then refuses it.
  while (std::getline(file, line)) {
    xml += line;
    if (xml.size() > CNMessageBase::kMaxXmlBytes) break;
  }
  file.close();
  CNMessageBase::Initialize();
  if (message->unserialize(xml) != 0) {
    error = "Failed to unserialize XML blob from the input file.";
    return -1;
  }
  return 0;
}

long long GetSIMErrorCodeFromXML(ClientSetup* message) {
  if (message == nullptr || !oxmsg::IsSet(*message, ClientSetup::SimError)) return -1;
  SIMError& simError = oxmsg::Object<SIMError>(*message, ClientSetup::SimError, false);
  if (!oxmsg::IsSet(simError, SIMError::ErrorCode)) return -1;
  return oxmsg::GetInt(simError, SIMError::ErrorCode);
}

int FreeMessageObject(ClientSetup* message) {
  delete message;
  return 0;
}
