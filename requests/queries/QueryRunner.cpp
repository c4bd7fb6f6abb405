/*
 * Carries out one query described by a QueryCall and reduces its outcome to 0 or -1. The builder
 * makes the request, the caller's adjust hook may change it, the transport sends it, and the read
 * hook sees the answer only once it has been judged good. Each query works on messages of its own,
 * freed when the call ends.
 */
#include "requests/queries/QueryRunner.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/messages/FieldAccess.h"
#include "platform/log/OXSimLog.h"
#include "requests/queries/SimQueryChannel.h"

using OXInstallManager::SIMError;
using OXInstallManager::SimLicenseRequest;
using OXInstallManager::SimLicenseResponse;

namespace oxquery {

namespace {

// An answer counts only with an error record that reads 0.
bool AnsweredWell(int result, SimLicenseResponse* answer) {
  if (result != 0 || answer == nullptr || !oxmsg::IsSet(*answer, SimLicenseResponse::simError))
    return false;
  auto& error = oxmsg::Object<SIMError>(*answer, SimLicenseResponse::simError, false);
  // A return of 0 from the transport is not enough: it also returns 0 after a failed network
  // exchange and reports the failure in the answer.
  return oxmsg::GetInt(error, SIMError::ErrorCode) == 0;
}

int Ask(const QueryCall& call) {
  OXSimLog log(oxlog::kLogModule);
  log.LogMessage(call.label, 0, call.received.c_str());
  SimLicenseRequest* rawRequest = nullptr;
  BuildSimLicenseRequestMessage(call.queryType, &rawRequest, call.velmorName, call.clientName,
                                call.hostName, call.hostNameMode);
  // A builder that made nothing leaves this null; the transport refuses a null request, and the
  // query ends in -1.
  std::unique_ptr<SimLicenseRequest> request(rawRequest);
  if (request != nullptr && call.adjust) call.adjust(*request);
  if (!call.sending.empty()) log.LogMessage(call.label, 0, call.sending.c_str());

  SimLicenseResponse* rawAnswer = nullptr;
  int sent = ProcessSimLicenseRequest(request.get(), &rawAnswer);
  std::unique_ptr<SimLicenseResponse> answer(rawAnswer);
  if (!AnsweredWell(sent, answer.get())) {
    log.LogMessage(call.label, -1, call.failed);
    return -1;
  }
  log.LogMessage(call.label, 0, call.processed);
  if (call.read) call.read(*answer);
  return 0;
}

}  // namespace

int RunQuery(const QueryCall& call) {
  return oxguard::Guarded(call.label, -1, [&] { return Ask(call); });
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up an argument list, so it gets the copy and the writing pass the
  // original. "abc" measures 3 and needs 4 bytes with its terminator; a format error measures
  // below 0 and gives an empty text.
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
  return text;
}

}  // namespace oxquery
