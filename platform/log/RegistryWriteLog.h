// Logging the outcome of one registry write: the line for a failure, and the
// line for a success where the caller has one. The texts are the caller's,
// written as given; the write itself stays at the call site, so any
// OXPlatformInfo setter or deleter fits.
//
//   if (!oxlog::LogWrite(log, label, registry.setNumber("Session", "nValue", 1),
//                        oxlog::Line(-1, "Failed to set [%s]", "nValue"))) {
//     return false;
//   }
//
// Header-only, so that each library builds its own hidden copy and nothing is
// added to either library's exports.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/log/EvDebug.h"
#include "platform/log/OXSimLog.h"

namespace oxlog {

// One log line: its level and its formatted text.
struct LogLine {
  int level = 0;
  std::string text;
};

// The line of the given level with the printf-style text (the format itself
// when it cannot be applied).
__attribute__((format(printf, 2, 3))) inline LogLine Line(int level, const char* format, ...) {
  LogLine line{level, format};
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length >= 0) {
    line.text.assign(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(&line.text[0], line.text.size(), format, args);
    line.text.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return line;
}

// The line that tells a write's outcome; null when there is none to write.
inline const LogLine* WriteOutcome(int stored, const LogLine& failure,
                                   const std::optional<LogLine>& success) {
  if (stored == 0) return &failure;
  return success ? &*success : nullptr;
}

// stored: the write's result (non-zero = success, as OXPlatformInfo returns).
// Logs failure when the write failed and success (when given) when it did,
// under label. True when the write succeeded.
inline bool LogWrite(OXSimLog& log, const char* label, int stored, const LogLine& failure,
                     const std::optional<LogLine>& success = std::nullopt) {
  if (const LogLine* line = WriteOutcome(stored, failure, success)) {
    log.LogMessage(label, line->level, line->text.c_str());
  }
  return stored != 0;
}

inline bool LogWrite(EvDebug& log, const char* label, int stored, const LogLine& failure,
                     const std::optional<LogLine>& success = std::nullopt) {
  if (const LogLine* line = WriteOutcome(stored, failure, success)) {
    log.Log(line->level, label, "%s", line->text.c_str());
  }
  return stored != 0;
}

}  // namespace oxlog
