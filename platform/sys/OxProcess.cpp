#include "platform/sys/OxProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

// Everything the child needs, prepared before fork so that the child calls
// only async-signal-safe functions.
struct ChildPlan {
  std::string path;
  std::vector<std::string> args;
  std::vector<char*> argv;
  int maxFd = 1024;

  void Finish() {
    argv.clear();
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    long open = sysconf(_SC_OPEN_MAX);
    maxFd = open > 0 ? static_cast<int>(std::min<long>(open, 1L << 20)) : 1024;
  }
};

// Moves an fd out of the range 0..2 so that the dup2 calls below cannot
// overwrite one source with another.
int Lift(int fd) { return fd < 3 ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : fd; }

void Place(int source, int target) {
  if (source == target) {
    fcntl(target, F_SETFD, 0);
  } else {
    dup2(source, target);  // the copy does not inherit FD_CLOEXEC
  }
}

[[noreturn]] void ExecChild(const ChildPlan& plan, int in, int out, int err, int report) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);

  in = Lift(in);
  out = Lift(out);
  err = Lift(err);
  Place(in, 0);
  Place(out, 1);
  Place(err, 2);
  // Nothing of the caller's but the three standard streams reaches the program.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < plan.maxFd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  execve(plan.path.c_str(), plan.argv.data(), environ);
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Reads the exec report: 0 when the program runs, else the errno of the failure.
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
  int open = 2;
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

  Fd outRead, outWrite, errRead, errWrite, reportRead, reportWrite;
  Fd devNull(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (devNull.get() < 0 || !MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite) ||
      !MakePipe(reportRead, reportWrite)) {
    err = Describe("Cannot start", plan.args[0], errno);
    return finish(OxProcess::kStartFailed);
  }
  pid_t pid = fork();
  if (pid < 0) {
    err = Describe("Cannot start", plan.args[0], errno);
    return finish(OxProcess::kStartFailed);
  }
  if (pid == 0) ExecChild(plan, devNull.get(), outWrite.get(), errWrite.get(), reportWrite.get());

  outWrite.reset();
  errWrite.reset();
  reportWrite.reset();
  error = ReadReport(reportRead.get());
  if (error != 0) {
    WaitFor(pid);
    err = Describe("Cannot run", plan.args[0], error);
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
  // The intermediate child starts the program and exits at once; the
  // program is then adopted by init, which reaps it, so no zombie remains.
  pid_t middle = fork();
  if (middle < 0) {
    error = errno;
    return failWith(error, Describe("Cannot start", name, error));
  }
  if (middle == 0) {
    setsid();
    pid_t pid = fork();
    if (pid == 0) {
      ExecChild(plan, devNull.get(), devNull.get(), devNull.get(), reportWrite.get());
    }
    if (pid < 0) {
      int forkError = errno;
      ssize_t ignored = write(reportWrite.get(), &forkError, sizeof forkError);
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
