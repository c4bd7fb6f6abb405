// The steps every query to the Velmor shares: log, build, send, judge the
// answer, read it, free both messages.
#pragma once

#include <functional>
#include <string>

#include "message/messages/OXInstallManagerMessages.h"

namespace oxquery {

struct QueryCall {
  const char* label;
  int queryType;
  const char* velmorName = nullptr;
  const char* clientName = nullptr;
  const char* hostName = nullptr;
  int hostNameMode = 0;
  std::string received;   // level 0, first
  std::string sending;    // level 0 after building; none when empty
  const char* failed;     // level -1
  const char* processed;  // level 0 on success, before the answer is read
  // Adds to the built request (may be empty).
  std::function<void(OXInstallManager::SimLicenseRequest&)> adjust;
  // Reads the outputs from a good answer.
  std::function<void(OXInstallManager::SimLicenseResponse&)> read;
};

// 0 when the answer was good and has been read, else -1.
int RunQuery(const QueryCall& call);

// printf-style text of a log line.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace oxquery
