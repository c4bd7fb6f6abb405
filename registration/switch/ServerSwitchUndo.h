// The undo record of a move to another Velmor, which makes the move's
// separate writes (the two Velmor names, the pre-image request, the
// firewall files) one change that survives a kill.
//
// Before its first write the move copies what it may change into the folder
// "ServerSwitchUndo" beside the pre-image request file: "sVLCLIENTNAME" and
// "sVLHOSTNAME" (the stored names), "PreImageModeFile" and "fw-<name>" for
// each of "FwConfig.txt", "FwConfigInstall.txt" and "FWConfig.txt" of the
// base directory, each copy with the original's permission bits; a missing
// copy means the original did not exist. The folder is made under another
// name and renamed into place, so it is whole or absent. A move that is done
// removes it; a move that fails puts the copies back and then removes it. A
// record found by someone else than its move (the lock file
// "ServerSwitchUndo.lock" beside it is then free) is left by a killed
// process, and the next move or auto-registration tick puts it back.
#pragma once

#include <memory>
#include <string>

#include "platform/log/OXSimLog.h"
#include "platform/sys/DurableFile.h"

namespace oxswitch {

class MoveUndo {
 public:
  explicit MoveUndo(OXSimLog& log) : log_(log) {}
  ~MoveUndo();
  MoveUndo(const MoveUndo&) = delete;
  MoveUndo& operator=(const MoveUndo&) = delete;

  // Takes the switch lock (waiting for another move) and writes the record.
  // False, with *why, when the record could not be written: then nothing
  // must change.
  bool Begin(std::string* why);
  // Puts the record's pre-image request and firewall files back.
  void RestoreFiles();
  // The move is over (done, or undone): the record goes.
  void Finish();

 private:
  OXSimLog& log_;
  std::unique_ptr<oxfile::FileLock> lock_;
};

// Puts back what a move that a killed process left had changed (names,
// pre-image request, firewall files), when there is such a record and no
// move holds it. True when there was one.
bool RollBackInterruptedMove(OXSimLog& log);

// True when there is an undo record (after RollBackInterruptedMove: a move
// under way holds it).
bool MoveRecorded();

}  // namespace oxswitch
