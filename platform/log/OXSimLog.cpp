#include "platform/log/OXSimLog.h"

#include "platform/log/OxFormat.h"
#include "platform/log/OxLogLine.h"
#include "platform/log/OxLogSettings.h"
#include "platform/log/OxSecretMask.h"
#include "platform/log/MessageRenderHook.h"

namespace {

const char kDefaultFileName[] = "OxInstallClient";

std::string SafeText(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

OXSimLog::OXSimLog(const std::string& moduleName)
    : module_(moduleName), file_(std::make_shared<oxlog::AppendFile>()) {
  fileName_ = moduleName.empty() ? kDefaultFileName : moduleName;
  InitializeLogger();
}

OXSimLog::~OXSimLog() = default;

void OXSimLog::InitializeLogger() { folder_ = oxlog::ResolveLogFolder(); }

std::string OXSimLog::LogFilePath() const {
  return folder_ + "/" + oxlog::LogFileName(fileName_, kDefaultFileName);
}

void OXSimLog::Write(const std::string& label, int level, const std::string& text) const {
  if (!oxlog::LevelEnabled(level)) return;
  try {
    file_->Append(LogFilePath(), oxlog::FormatRecord(module_, label, level, text));
  } catch (...) {
    // Out of memory while formatting: the line is lost, the caller goes on.
  }
}

void OXSimLog::WriteFormatted(const std::string& label, int level, const char* format,
                              va_list args) {
  if (!oxlog::LevelEnabled(level)) return;
  try {
    Write(label, level, oxlog::FormatV(format, args));
  } catch (...) {
    // Out of memory while formatting: the line is lost, the caller goes on.
  }
}

void OXSimLog::LogMessage(const char* label, int level, const char* text) {
  Write(SafeText(label), level, SafeText(text));
}

void OXSimLog::LogMessage(const std::string& label, int level, const std::string& text) {
  Write(label, level, text);
}

void OXSimLog::LogMessageV(const char* label, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(SafeText(label), level, format, args);
  va_end(args);
}

void OXSimLog::LogMessageV(const std::string& label, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(label, level, format, args);
  va_end(args);
}

int OXSimLog::LogXML(const std::string& label, const CNMessageBase* message, int level, int flags) {
  std::string xml;
  int result = oxlog::RenderMessage(message, xml);
  std::string masked;
  if (result == 0 && !oxlog::MaskSecretsInXml(xml, masked)) result = -1;
  if (result != 0) {
    Write(label, 2,
          "The message cannot be rendered as XML (result " + std::to_string(result) +
              "); it is not logged.");
    return result;
  }
  if ((flags & kWriteXml) != 0) Write(label, level, masked);
  return 0;
}

int OXSimLog::LogXML(const std::string& label, const CNMessageBase& message, int level, int flags) {
  return LogXML(label, &message, level, flags);
}

int OXSimLog::LogXML(const char* label, const CNMessageBase* message, int level, int flags) {
  return LogXML(SafeText(label), message, level, flags);
}

int OXSimLog::LogXML(const char* label, const CNMessageBase& message, int level, int flags) {
  return LogXML(SafeText(label), &message, level, flags);
}
