// The debug log: leveled lines appended to "<log folder>/OxDebug.log", in the
// same line format as the install log with the module "EvDebug" (docs/log.md).
//
// The log folder is read for every line, so a debug log built at load time
// follows the process focus. The threshold is the install log's (OX_LOG_LEVEL).
// Texts are written as given: callers mask secrets first. Thread-safe.
#pragma once

#include <atomic>
#include <cstdarg>
#include <string>

#include "platform/sys/OxExport.h"

class OX_API EvDebug {
 public:
  // Levels of the named calls.
  static const int kErrorLevel = -1;
  static const int kDebugLevel = 2;

  // A debug log without a file instance of its own.
  EvDebug();
  ~EvDebug();

  // Re-initialises after a focus change: records code as the log's identity
  // (shown in the module field as "EvDebug:<code in hex>"). The further
  // arguments are accepted for the callers' form and not used. Returns 0.
  int initialize(unsigned long code, int level, bool flag, const char* fileInstance);

  // An error line (level -1), printf-style.
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // A detail line (level 2), printf-style.
  void debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // A detail line (level 2) under a function name.
  void Debug(const char* functionName, const char* text);
  void Debug(const std::string& functionName, const std::string& text);

  // A line of any level under a function name, printf-style.
  void Log(int level, const char* functionName, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  // The file this log writes to now.
  std::string LogFilePath() const;

 private:
  void Write(int level, const std::string& function, const std::string& text) const;
  void WriteFormatted(int level, const std::string& function, const char* format, va_list args);

  std::atomic<unsigned long> code_;
};
