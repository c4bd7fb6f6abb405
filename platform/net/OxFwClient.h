// The firewall daemon's client: the calls that keep the daemon's
// configuration files in step with the names of this machine and of its
// management server.
//
// The files are the ones under the instance's base directory
// ("Base"/"dBASEHOME"): "FwConfig.txt", "FwConfigInstall.txt" and
// "FWConfig.txt" (the file the configuration updater appends to). A file
// that does not exist is skipped. Each file that changes is replaced
// atomically (oxfile::ReplaceFileAtomically, keeping its permission bits), so
// the daemon never reads a half-written file.
//
// Not synchronised: callers that rename serialise themselves.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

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

  // The names of the files, in the order they are visited.
  static const char* const kNameFiles[];
};
