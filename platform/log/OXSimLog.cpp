#include "platform/log/OXSimLog.h"

#include <utility>

#include "platform/log/OxFormat.h"
#include "platform/log/OxLogLine.h"
#include "platform/log/OxLogSettings.h"
#include "platform/log/OxSecretMask.h"
#include "platform/message/CNMessageBase.h"

namespace {

const char kDefaultFileName[] = "OxInstallClient";

std::string_view SafeText(const char* text) { return text != nullptr ? text : ""; }

// A whole message as the XML text of its log line: 0 on success, non-zero
// when it cannot be rendered. A line is never worth an escaping exception.
int RenderMessage(const CNMessageBase* message, std::string& xml) {
  try {
    return message->serialize(xml, false);
  } catch (...) {
    return -1;
  }
}

// Records are formatted in a buffer of the thread's, so a line allocates
// nothing once the buffer has grown to the size of the lines. Null once the
// thread's buffer is gone (a line logged while the thread ends, after its
// buffer was destroyed).
thread_local bool t_bufferGone = false;

std::string* RecordBuffer() {
  if (t_bufferGone) return nullptr;
  struct Buffer {
    std::string text;
    ~Buffer() { t_bufferGone = true; }
  };
  thread_local Buffer buffer;
  return &buffer.text;
}

}  // namespace

OXSimLog::OXSimLog(const std::string& moduleName)
    : module_(moduleName), file_(std::make_shared<oxlog::AppendFile>()) {
  fileName_ = moduleName.empty() ? kDefaultFileName : moduleName;
  InitializeLogger();
}

OXSimLog::~OXSimLog() = default;

void OXSimLog::SetLogFileName(std::string name) {
  fileName_ = std::move(name);
  path_ = LogFilePath();
}

void OXSimLog::InitializeLogger() {
  folder_ = oxlog::ResolveLogFolder();
  path_ = LogFilePath();
}

std::string OXSimLog::LogFilePath() const {
  return folder_ + "/" + oxlog::LogFileName(fileName_, kDefaultFileName);
}

void OXSimLog::Write(std::string_view label, int level, std::string_view text) const {
  if (!oxlog::LevelEnabled(level)) return;
  try {
    std::string* const kept = RecordBuffer();
    std::string own;
    std::string& buffer = kept != nullptr ? *kept : own;
    file_->Append(path_, oxlog::FormatRecordInBuffer(buffer, module_, label, level, text));
    constexpr size_t kKeptSize = 64 * 1024;  // a rare long record is not held on to
    if (buffer.size() > kKeptSize) std::string().swap(buffer);
  } catch (...) {
    // Out of memory while formatting: the line is lost, the caller goes on.
  }
}

void OXSimLog::WriteFormatted(std::string_view label, int level, const char* format, va_list args) {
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
  // Rendered once, and only when the line is written or the check is asked
  // for; masked only for a line that is written.
  const bool write = (flags & kWriteXml) != 0 && oxlog::LevelEnabled(level);
  const bool check = (flags & kCheckXml) != 0;
  int result = message == nullptr ? -1 : 0;
  std::string xml;
  if (result == 0 && (write || check)) result = RenderMessage(message, xml);
  std::string masked;
  if (result == 0 && write && !oxlog::MaskSecretsInXml(xml, masked)) result = -1;
  if (result != 0) {
    Write(label, 2,
          "The message cannot be rendered as XML (result " + std::to_string(result) +
              "); it is not logged.");
    return result;
  }
  if (write) Write(label, level, masked);
  return 0;
}

int OXSimLog::LogXML(const std::string& label, const CNMessageBase& message, int level, int flags) {
  return LogXML(label, &message, level, flags);
}

int OXSimLog::LogXML(const char* label, const CNMessageBase* message, int level, int flags) {
  return LogXML(std::string(SafeText(label)), message, level, flags);
}

int OXSimLog::LogXML(const char* label, const CNMessageBase& message, int level, int flags) {
  return LogXML(std::string(SafeText(label)), &message, level, flags);
}
