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
  // Line ends are dropped, so a document spread over lines arrives as one
  // line (the same text as joining the lines read one by one). The reading is
  // bounded: a file without a size (a device, a pipe) that goes past the
  // limit is refused as well, even when it holds no line end at all.
  std::string xml;
  char chunk[64 * 1024];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    const char* begin = chunk;
    const char* end = chunk + file.gcount();
    for (const char* p = begin; p != end; ++p) {
      if (*p == '\n') {
        xml.append(begin, p);
        begin = p + 1;
      }
    }
    xml.append(begin, end);
    if (xml.size() > CNMessageBase::kMaxXmlBytes) {
      error = "The file " + path + " is larger than " +
              std::to_string(CNMessageBase::kMaxXmlBytes) + " bytes and was not loaded.";
      return -1;
    }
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
