// What applying a registration answer asks of the parts of the engine that
// live beside it, as settable functions: the management-server switch and
// the recording of an activated user. Tests set them to choose their
// results; RestoreAnswerCalls puts the real ones back.
//
// The functions are process-wide; set them only while no answer is being
// applied. Not exported: tests reach them by linking the layers' object code.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "message/messages/OXInstallManagerMessages.h"

namespace oxanswer {

struct AnswerCalls {
  // The management-server switch: NeedToRegisterToDifferentVL (answer,
  // flags), with its results.
  std::function<int(OXInstallManager::ClientSetup* answer, unsigned long flags)> serverSwitch;
  // Records the activated user of an answer's activation details: the
  // result code (0 = success) and its text.
  std::function<std::pair<int, std::string>(std::string& details)> saveActivatedUser;
};

// The process-wide set, made with the real functions on first use.
AnswerCalls& Calls();
// Puts the real functions back.
void RestoreAnswerCalls();

}  // namespace oxanswer
