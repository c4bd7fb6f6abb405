// The firewall daemon's client: the calls that keep the daemon's
// configuration files in step with the names of this machine and of its
// management server.
//
// The files are the ones under the instance's base directory
// ("Base"/"dBASEHOME"): "FwConfig.txt", "FwConfigInstall.txt" and
// "FWConfig.txt" (the file the configuration updater appends to). A file
// that does not exist is skipped. Each file that changes is replaced
// atomically under the base directory's lock (oxfile::RewriteFile, keeping
// its permission bits), so the daemon never reads a half-written file.
//
// Not synchronised: callers that rename serialise themselves.
//
// The daemon reads these files again when asked to (oxfwdReloadCfg) through
// its control socket "oxfwd.sock" in the base directory: the client sends the
// line "RELOAD" and the daemon answers one line, "OK" when it has reloaded,
// else the reason it could not (docs/firewall.md).
#pragma once

#include <string>
#include <utility>

#include "platform/sys/OxExport.h"

// The outcome of a request to the firewall daemon: set (a message) when it
// failed.
struct OxFwError {
  OxFwError() : code(0), message() {}
  ~OxFwError() {}
  OxFwError(const OxFwError& other) = default;
  OxFwError(OxFwError&& other) noexcept = default;
  OxFwError& operator=(const OxFwError& other) = default;
  OxFwError& operator=(OxFwError&& other) noexcept {
    code = other.code;
    message = std::move(other.message);
    return *this;
  }
  // Only the message counts: a record with a code and no text is not set.
  bool isSet() const { return !message.empty(); }

  int code;  // an errno value, or 0 when the daemon itself refused
  std::string message;
};

class OX_API OxFwClient {
 public:
  // ---- Name changes in the firewall files.
  // Replaces every blank-separated word that equals oldName exactly (case
  // matters) by newName, in every line of every file; the blanks between
  // words stay as they were. True when every file that exists was read and,
  // where it changed, rewritten; false when a name is empty or holds a
  // blank or a line break (nothing is changed then), when the base
  // directory is unknown, or when a file could not be read or written (the
  // other files are still done; that file keeps its old contents).
  //
  // A null name counts as empty. A file that cannot be read or written is
  // named in the install log at level -1.
  //
  // This client's own name, after a rename of the client.
  static bool changeLocalClientNameInFiles(const char* oldName, const char* newName);
  // Another machine's name (the management server's), after it changed.
  static bool changeClientNameInFiles(const char* oldName, const char* newName);

  // ---- The daemon.
  // Asks the running daemon to read its configuration files again and waits
  // (at most kReloadTimeoutSeconds) for its answer. The record is set when no
  // daemon answers on the control socket, when the peer there is not the
  // daemon (its user is neither root nor this process's), or when the daemon
  // says it could not reload; its message says which.
  static OxFwError oxfwdReloadCfg();
  static const char kControlSocketName[];
  static constexpr int kReloadTimeoutSeconds = 10;

  // The names of the files, in the order they are visited.
  static const char* const kNameFiles[];
};
