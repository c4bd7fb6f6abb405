#include "platform/sys/OxProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool MakePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  return true;
}

std::string Describe(const char* what, const std::string& program, int error) {
  return std::string(what) + " \"" + program + "\": " + std::strerror(error);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Finds the file to run: a name holding "/" as it is, else the first match
// in PATH. Returns 0 or the errno that explains why there is none.
int ResolveProgram(const std::string& name, std::string& path) {
  if (name.empty()) return ENOENT;
  if (name.find('/') != std::string::npos) {
    path = name;
    return 0;
  }
  const char* env = std::getenv("PATH");
  std::string dirs = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  int error = ENOENT;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (IsExecutableFile(candidate)) {
      path = candidate;
      return 0;
    }
    if (access(candidate.c_str(), F_OK) == 0) error = EACCES;
    start = end + 1;
  }
  return error;
}

// Everything the child needs, prepared before it is started.
struct ChildPlan {
  std::string path;
  std::vector<std::string> args;
  std::vector<char*> argv;

  void Finish() {
    argv.clear();
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
  }
};

// Moves an fd out of the range 0..2 so that placing the three standard
// streams cannot overwrite one source with another. The copy is closed by
// its Fd holder.
int Lift(int fd, Fd& holder) {
  if (fd >= 3) return fd;
  holder.reset(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  return holder.get();
}

// How a child is started: the given standard streams and nothing else of the
// caller's (every other descriptor is closed in the child), the signal mask
// cleared and SIGPIPE at its default action. Prepared in full before the
// start, so that starting needs no allocation.
class SpawnSetup {
 public:
  SpawnSetup(int in, int out, int err, bool newSession) {
    in = Lift(in, liftedIn_);
    out = Lift(out, liftedOut_);
    err = Lift(err, liftedErr_);
    if (in < 0 || out < 0 || err < 0) {
      error_ = errno;
      return;
    }
    if (posix_spawn_file_actions_init(&actions_) != 0) {
      error_ = ENOMEM;
      return;
    }
    haveActions_ = true;
    if (posix_spawnattr_init(&attributes_) != 0) {
      error_ = ENOMEM;
      return;
    }
    haveAttributes_ = true;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (newSession) flags |= POSIX_SPAWN_SETSID;
    error_ = posix_spawn_file_actions_adddup2(&actions_, in, 0);
    if (error_ == 0) error_ = posix_spawn_file_actions_adddup2(&actions_, out, 1);
    if (error_ == 0) error_ = posix_spawn_file_actions_adddup2(&actions_, err, 2);
    if (error_ == 0) error_ = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    if (error_ == 0) error_ = posix_spawnattr_setsigmask(&attributes_, &none);
    if (error_ == 0) error_ = posix_spawnattr_setsigdefault(&attributes_, &defaults);
    if (error_ == 0) error_ = posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnSetup() {
    if (haveAttributes_) posix_spawnattr_destroy(&attributes_);
    if (haveActions_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 with the child's pid, or the errno of the failure (a failed exec
  // included: the child is then already reaped).
  int Start(const ChildPlan& plan, pid_t& pid) {
    if (error_ != 0) return error_;
    return posix_spawn(&pid, plan.path.c_str(), &actions_, &attributes_, plan.argv.data(), environ);
  }

 private:
  Fd liftedIn_, liftedOut_, liftedErr_;
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool haveActions_ = false;
  bool haveAttributes_ = false;
  int error_ = 0;
};

// Reads the start report of a detached start: 0 when the program runs, else
// the errno of the failure.
int ReadReport(int fd) {
  int error = 0;
  ssize_t n;
  do {
    n = read(fd, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

void Append(std::string& sink, const char* data, std::size_t size) {
  if (sink.size() >= OxProcess::kMaxCapturedBytes) return;
  sink.append(data, std::min(size, OxProcess::kMaxCapturedBytes - sink.size()));
}

// Reads both pipes until both are closed, so neither can fill up and stall
// the child.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
  char buffer[65536];
  while (open > 0) {
    int ready = poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        Append(*sinks[i], buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

int RunAndWait(std::vector<std::string> args, std::string* output, std::string* errors) {
  std::string out;
  std::string err;
  auto finish = [&](int result) {
    if (output != nullptr) output->swap(out);
    if (errors != nullptr) errors->swap(err);
    return result;
  };
  if (args.empty() || args[0].empty()) {
    err = "Empty command";
    return finish(OxProcess::kStartFailed);
  }
  ChildPlan plan;
  int error = ResolveProgram(args[0], plan.path);
  if (error != 0) {
    err = Describe("Cannot run", args[0], error);
    return finish(OxProcess::kStartFailed);
  }
  plan.args = std::move(args);
  plan.Finish();

  // A stream the caller does not want goes to /dev/null: nothing to drain.
  Fd outRead, outWrite, errRead, errWrite;
  Fd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devNull.get() < 0 || (output != nullptr && !MakePipe(outRead, outWrite)) ||
      (errors != nullptr && !MakePipe(errRead, errWrite))) {
    err = Describe("Cannot start", plan.args[0], errno);
    return finish(OxProcess::kStartFailed);
  }
  pid_t pid = -1;
  {
    SpawnSetup setup(devNull.get(), output != nullptr ? outWrite.get() : devNull.get(),
                     errors != nullptr ? errWrite.get() : devNull.get(), false);
    error = setup.Start(plan, pid);
  }
  outWrite.reset();
  errWrite.reset();
  if (error != 0) {
    // A failed exec is reported by posix_spawn after the child has been
    // reaped; there is nothing left to wait for.
    err = Describe(
        error == ENOENT || error == EACCES || error == ENOEXEC ? "Cannot run" : "Cannot start",
        plan.args[0], error);
    return finish(OxProcess::kStartFailed);
  }
  Drain(outRead.get(), errRead.get(), out, err);
  int status = WaitFor(pid);
  if (status < 0) return finish(OxProcess::kStartFailed);
  if (WIFEXITED(status)) return finish(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return finish(128 + WTERMSIG(status));
  return finish(OxProcess::kStartFailed);
}

int StartDetached(const char* program, std::vector<std::string> args, std::string* failureText) {
  auto failWith = [&](int code, const std::string& text) {
    if (failureText != nullptr) *failureText = text;
    return code;
  };
  const bool named = program != nullptr && *program != '\0';
  if (args.empty() && named) args.push_back(program);
  if (args.empty()) return failWith(-1, "Empty command");
  std::string name = named ? program : args[0];
  if (name.empty()) return failWith(-1, "Empty command");
  ChildPlan plan;
  int error = ResolveProgram(name, plan.path);
  if (error != 0) return failWith(error, Describe("Cannot run", name, error));
  plan.args = std::move(args);
  plan.Finish();

  Fd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
  Fd reportRead, reportWrite;
  if (devNull.get() < 0 || !MakePipe(reportRead, reportWrite)) {
    error = errno;
    return failWith(error, Describe("Cannot start", name, error));
  }
  SpawnSetup setup(devNull.get(), devNull.get(), devNull.get(), true);
  // The intermediate child starts the program in a session of its own and
  // exits at once; the program is then adopted by init, which reaps it, so no
  // zombie remains.
  pid_t middle = fork();
  if (middle < 0) {
    error = errno;
    return failWith(error, Describe("Cannot start", name, error));
  }
  if (middle == 0) {
    pid_t pid = -1;
    int startError = setup.Start(plan, pid);
    if (startError != 0) {
      ssize_t ignored = write(reportWrite.get(), &startError, sizeof startError);
      (void)ignored;
    }
    _exit(0);
  }
  reportWrite.reset();
  WaitFor(middle);
  error = ReadReport(reportRead.get());
  if (error != 0) return failWith(error, Describe("Cannot run", name, error));
  if (failureText != nullptr) failureText->clear();
  return 0;
}

}  // namespace

std::vector<std::string> OxProcess::SplitCommandLine(const std::string& command) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(current);
  return args;
}

int OxProcess::system(const char* command, std::string* output, std::string* errors, int, bool) {
  return RunAndWait(SplitCommandLine(command != nullptr ? command : ""), output, errors);
}

int OxProcess::system(const std::vector<std::string>& argv, std::string* output,
                      std::string* errors, int, bool) {
  return RunAndWait(argv, output, errors);
}

int OxProcess::StartProcess(const char* program, const char* arguments, std::string* failureText,
                            int) {
  return StartDetached(program, SplitCommandLine(arguments != nullptr ? arguments : ""),
                       failureText);
}

int OxProcess::StartProcess(const char* program, const std::vector<std::string>& argv,
                            std::string* failureText, int) {
  return StartDetached(program, argv, failureText);
}
