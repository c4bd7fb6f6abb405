// OxProcess: the process launcher.
//
// Programs are always started directly with an argument list, never through a
// command interpreter, so no character of an argument has a meaning to a
// shell. Where a command comes as one text it is split by SplitCommandLine:
// arguments are separated by blanks (space or tab) outside double quotes; a
// double-quoted stretch belongs to the argument it is in, without its quotes
// ("" alone is one empty argument); there is no escape character, and an
// unterminated quote runs to the end of the text. The first argument names
// the program; a name without "/" is looked up in PATH.
//
// Children get /dev/null as standard input and inherit no file descriptor of
// the caller besides their three standard ones.
//
// Thread-safe: every call is independent.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/sys/OxExport.h"

class OX_API OxProcess {
 public:
  // Most bytes kept of each of the captured standard output and standard
  // error; a child that writes more is still drained, the rest is dropped.
  static constexpr std::size_t kMaxCapturedBytes = 16u * 1024u * 1024u;

  // Result of system() when the program could not be started.
  static constexpr int kStartFailed = -1;

  // Runs a command and waits for it. output and errors (each may be null)
  // receive the child's standard output and standard error. Returns the
  // exit status (0 = success), 128 + the signal number when a signal ended
  // the child, or kStartFailed with the reason in errors when it could not
  // run (empty command, program not found, not executable, ...).
  // The last two arguments are accepted for the callers' signature and have
  // no effect.
  static int system(const char* command, std::string* output, std::string* errors, int reserved = 0,
                    bool reservedFlag = false);
  // The same with the arguments already separated (argv[0] names the program).
  static int system(const std::vector<std::string>& argv, std::string* output, std::string* errors,
                    int reserved = 0, bool reservedFlag = false);

  // Starts a program and does not wait for it; the child is not left as a
  // zombie (it is detached into its own session). arguments is the whole
  // argument list as one text, the program's own name first; when program
  // is null, the program is the first argument. Returns 0 when the program
  // was started, else the errno of the failed step (ENOENT for a missing
  // program) or -1 for unusable arguments, with the reason in failureText
  // (may be null). The last argument has no effect.
  static int StartProcess(const char* program, const char* arguments, std::string* failureText,
                          int reserved = 0);
  // The same with the arguments already separated (argv[0] first).
  static int StartProcess(const char* program, const std::vector<std::string>& argv,
                          std::string* failureText, int reserved = 0);

  // Splits a command text into arguments by the rule above.
  static std::vector<std::string> SplitCommandLine(const std::string& command);
};
