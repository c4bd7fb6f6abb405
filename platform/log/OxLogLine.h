// The one line writer behind the install log, the debug log and the events
// file. Internal to the platform layer.
//
// A record is formatted completely in memory and appended with a single
// write(2) on a descriptor opened with O_APPEND, so several processes and
// threads may share one file without tearing each other's lines.
#pragma once

#include <string>
#include <string_view>

namespace oxlog {

// "YYYY-MM-DD HH:MM:SS" in local time, from the platform clock (virtual time in
// tests, so log times agree with the sleeps that were made).
std::string TimeStamp();

// The calling process id and kernel thread id.
long ProcessId();
long ThreadId();

// Makes a caller's text safe for a one-record-per-line file: trailing line
// breaks are dropped, an inner line break becomes a line break followed by a
// tab (continuation lines never look like a new record), a carriage return and
// other control characters become '?'.
std::string SanitizeText(const std::string& text);

// "<time> <pid> <tid> [<module>] [<label>] <level> <text>\n".
std::string FormatRecord(std::string_view module, std::string_view label, int level,
                         std::string_view text);
// The same formatted at the start of buffer, which is grown when too small
// and never shrunk (its size may then exceed the record's), so a buffer kept
// between records allocates nothing. Returns the record, held in buffer.
std::string_view FormatRecordInBuffer(std::string& buffer, std::string_view module,
                                      std::string_view label, int level, std::string_view text);

// Appends one record to path (created 0640 when missing). False when the file
// cannot be opened or written, or the path is a link or names anything but a
// regular file; never throws. A log file that cannot be opened (here or by
// AppendFile) is named on standard error, with the reason and what to do,
// once for each folder.
bool AppendRecord(const std::string& path, const std::string& record);

// An append-only log file kept open between records. Each Append writes the
// whole record with one write(2) on an O_APPEND descriptor. The file is opened
// again when the path changes, or when the file at the path is no longer the
// one held open (moved away by a log rotation, or removed), so records never
// go to a file nobody reads: a move or removal that returned before Append
// was called is always seen. A link or anything but a regular file at the
// path is never opened: the record is refused. Thread-safe.
class AppendFile {
 public:
  AppendFile();
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // False when the file cannot be opened or written; never throws.
  bool Append(const std::string& path, std::string_view record);

 private:
  struct State;
  State* state_;
};

// Basename of a caller-given file name with ".log" appended unless present;
// fallback when nothing usable remains.
std::string LogFileName(const std::string& name, const std::string& fallback);

}  // namespace oxlog
