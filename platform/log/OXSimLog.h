// The install log: one line per call, appended to "<log folder>/<name>.log".
//
// Each line carries the time, process and thread id, the module, the caller's
// function label, the level and the text (format in docs/log.md). Levels: -1
// error (always written), 0 milestone, 2 detail, 3 update detail, 9 periodic
// chatter; lines above the threshold (OX_LOG_LEVEL, default 9) are dropped.
// The log folder is the current instance's "EventManager"/"dEVLOGDIR" ("/tmp"
// when unset; OX_LOG_DIR overrides), read at construction and again by
// InitializeLogger after the process focus has moved.
//
// Texts given to LogMessage and LogMessageV are written as they are: a caller
// masks any secret in them first (oxlog::MaskSecret). Whole messages given to
// LogXML are masked here.
//
// The file is kept open between lines and opened again when it has been moved
// away or removed (log rotation).
//
// Logging never fails the caller: a log that cannot be opened or written drops
// the line. Thread-safe for concurrent calls on one object except against
// SetLogFileName and InitializeLogger.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/sys/OxExport.h"

class CNMessageBase;

namespace oxlog {
class AppendFile;
}

class OX_API OXSimLog {
 public:
  // moduleName: "OxInstallClient", or "" (the file name then defaults to
  // "OxInstallClient" until SetLogFileName gives one).
  explicit OXSimLog(const std::string& moduleName);
  ~OXSimLog();

  // Stores the name of the log file ("OxInstallClient" gives
  // "OxInstallClient.log" in the log folder).
  void SetLogFileName(std::string name);

  // Reads the log folder of the (possibly new) current instance.
  void InitializeLogger();

  void LogMessage(const char* label, int level, const char* text);
  void LogMessage(const std::string& label, int level, const std::string& text);

  // printf-style text.
  void LogMessageV(const char* label, int level, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  void LogMessageV(const std::string& label, int level, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  // Flags for LogXML (bits).
  static const int kCheckXml = 1;  // render the message, write nothing
  static const int kWriteXml = 2;  // write the rendered, masked message

  // With kCheckXml renders message as XML (the validity check of a request,
  // whatever the level); with kWriteXml writes it, secrets masked, at the
  // given level. The message is rendered once, and only for a check or a line
  // that is written (a kWriteXml above the level threshold renders nothing).
  // Returns 0 when the message could be rendered, non-zero when not (a null
  // message, a failed render, or text that is not well-formed XML); nothing is
  // written then but an error line naming the failure.
  int LogXML(const char* label, const CNMessageBase* message, int level, int flags);
  int LogXML(const char* label, const CNMessageBase& message, int level, int flags);
  int LogXML(const std::string& label, const CNMessageBase* message, int level, int flags);
  int LogXML(const std::string& label, const CNMessageBase& message, int level, int flags);

  // The file this log writes to now (for diagnostics and tests).
  std::string LogFilePath() const;

 private:
  void Write(std::string_view label, int level, std::string_view text) const;
  void WriteFormatted(std::string_view label, int level, const char* format, va_list args);

  std::string module_;
  std::string fileName_;
  std::string folder_;
  std::string path_;  // folder_ and the file name, made when either changes
  // The log file, kept open between lines (shared by copies of the log).
  std::shared_ptr<oxlog::AppendFile> file_;
};
