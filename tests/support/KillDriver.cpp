#include "tests/support/KillDriver.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace oxtest {

#if defined(__x86_64__) && defined(__linux__)

namespace {

bool ChangesFolder(unsigned long long call) {
  switch (call) {
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_mkdir:
    case SYS_mkdirat:
    case SYS_rmdir:
    case SYS_link:
    case SYS_linkat:
    case SYS_symlink:
    case SYS_symlinkat:
      return true;
    default:
      return false;
  }
}

void Reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) == child && !WIFEXITED(status) && !WIFSIGNALED(status)) {
  }
}

KillOutcome Kill(pid_t child, KillOutcome outcome) {
  ::kill(child, SIGKILL);
  Reap(child);
  return outcome;
}

}  // namespace

bool KillDriverSupported() { return true; }

KillOutcome RunAndKillBeforeChange(int n, const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return KillOutcome::kFailed;
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
    ::raise(SIGSTOP);
    work();
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    return Kill(child, KillOutcome::kFailed);
  }
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL;
  if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(options)) != 0) {
    return Kill(child, KillOutcome::kFailed);
  }
  int changes = 0;
  int pass = 0;  // a signal to hand on to the child
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(long{pass})) != 0) {
      return Kill(child, KillOutcome::kFailed);
    }
    pass = 0;
    if (::waitpid(child, &status, 0) != child) return Kill(child, KillOutcome::kFailed);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return KillOutcome::kFinished;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status);
      continue;
    }
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, child, nullptr, &regs) != 0) {
      return Kill(child, KillOutcome::kFailed);
    }
    // At a call's entry the result register still holds -ENOSYS.
    const bool entry = static_cast<long long>(regs.rax) == -ENOSYS;
    if (entry && ChangesFolder(regs.orig_rax) && ++changes == n) {
      return Kill(child, KillOutcome::kKilled);
    }
  }
}

#else

bool KillDriverSupported() { return false; }

KillOutcome RunAndKillBeforeChange(int, const std::function<void()>&) {
  return KillOutcome::kFailed;
}

#endif

}  // namespace oxtest
