/*
 * Turns each call into one record and appends it to the debug log, opening the file anew for every
 * line. The printf-style calls pass through WriteFormatted, which formats and hands over to Write;
 * the plain ones go to Write directly. The only state is the atomic code, so initialize may run
 * while other threads write lines.
 */
#include "platform/log/EvDebug.h"

#include <cstdio>

#include "platform/log/OxFormat.h"
#include "platform/log/OxLogLine.h"
#include "platform/log/OxLogSettings.h"

namespace {

const char kDebugFile[] = "OxDebug.log";

// A std::string must not be built from a null pointer, so null becomes empty.
std::string SafeText(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

EvDebug::EvDebug() : code_(0) {}

EvDebug::~EvDebug() = default;

int EvDebug::initialize(unsigned long code, int /*level*/, bool /*flag*/,
                        const char* /*fileInstance*/) {
  code_.store(code);
  return 0;
}

std::string EvDebug::LogFilePath() const { return oxlog::ResolveLogFolder() + "/" + kDebugFile; }

void EvDebug::Write(int level, const std::string& function, const std::string& text) const {
  if (!oxlog::LevelEnabled(level)) return;
  try {
    std::string module = "EvDebug";
    const unsigned long code = code_.load();
    if (code != 0) {
      // Room for the longest id: ":0x", the 16 hex digits of a 64-bit code and the terminator make
      // 20 bytes. Code 0x1F shows as ":0x0000001F".
      char id[24];
      snprintf(id, sizeof id, ":0x%08lX", code);
      module += id;
    }
    oxlog::AppendRecord(LogFilePath(), oxlog::FormatRecord(module, function, level, text));
  } catch (...) {
    // The line is lost; the caller goes on.
  }
}

void EvDebug::WriteFormatted(int level, const std::string& function, const char* format,
                             va_list args) {
  // Write tests the level too; testing here first saves the formatting of a dropped line.
  if (!oxlog::LevelEnabled(level)) return;
  try {
    Write(level, function, oxlog::FormatV(format, args));
  } catch (...) {
  }
}

void EvDebug::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(kErrorLevel, std::string(), format, args);
  va_end(args);
}

void EvDebug::debug(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(kDebugLevel, std::string(), format, args);
  va_end(args);
}

void EvDebug::Debug(const char* functionName, const char* text) {
  Write(kDebugLevel, SafeText(functionName), SafeText(text));
}

void EvDebug::Debug(const std::string& functionName, const std::string& text) {
  Write(kDebugLevel, functionName, text);
}

void EvDebug::Log(int level, const char* functionName, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(level, SafeText(functionName), format, args);
  va_end(args);
}
