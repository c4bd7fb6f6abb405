/*
 * Builds the failure text, trimming first so that output of nothing but line breaks still falls
 * back to the exit status.
 */
#include "requests/services/LauncherErrorText.h"

#include "platform/sys/OxProcess.h"

std::string LauncherErrorText(int result, const std::string& errors) {
  std::string text = errors;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // A program that never started has no exit status, so its text may stay empty.
  if (text.empty() && result != 0 && result != OxProcess::kStartFailed) {
    text = "exit status " + std::to_string(result);
  }
  return text;
}
