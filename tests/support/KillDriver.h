// Runs a piece of work in a child process and kills it (SIGKILL) just before
// its n-th change of the file system, as a crash at that point would: the
// child is traced, and at the entry of each system call that changes what a
// folder holds (rename, unlink, mkdir, rmdir, link, symlink and their *at
// forms) the count goes up; the n-th such call is never carried out. Every
// durable write of the library ends in one of these (a temporary file is
// renamed over its target), so stopping before the n-th of them stops before
// the n-th registry or file write.
//
// Only the child's first thread is traced. x86-64 Linux only: elsewhere
// KillDriverSupported() is false and tests skip.
#pragma once

#include <functional>

namespace oxtest {

bool KillDriverSupported();

enum class KillOutcome {
  kKilled,    // the child was killed before its n-th change
  kFinished,  // the work ended with fewer than n changes
  kFailed,    // the child could not be started or traced
};

// work runs in the child, which then ends with _exit(0) (no destructors, no
// leak report: the child holds the parent's objects).
KillOutcome RunAndKillBeforeChange(int n, const std::function<void()>& work);

}  // namespace oxtest
