// A small service for the services controller's tests.
//
//   test_service start <pid file>   starts a daemon that runs until SIGTERM;
//                                   returns once the daemon has written its
//                                   pid file (exit 1 when it did not in 5 s)
//   test_service stop <pid file>    sends SIGTERM to the pid in the file and
//                                   waits until the daemon has gone (exit 0
//                                   also when no pid file exists)
//   test_service fail <text>        writes text to standard error, exit 3
//   test_service noop               exit 0, starts nothing
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

volatile sig_atomic_t g_stop = 0;

void OnTerm(int) { g_stop = 1; }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

pid_t ReadPid(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  in >> pid;
  return in ? static_cast<pid_t>(pid) : 0;
}

bool IsGone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

[[noreturn]] void RunDaemon(const std::string& pidFile) {
  setsid();
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (null > 2) close(null);
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnTerm;
  sigaction(SIGTERM, &action, nullptr);
  sigset_t blocked, waiting;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigprocmask(SIG_BLOCK, &blocked, &waiting);
  sigdelset(&waiting, SIGTERM);

  const std::string temp = pidFile + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << getpid() << "\n";
  }
  rename(temp.c_str(), pidFile.c_str());
  while (!g_stop) sigsuspend(&waiting);
  unlink(pidFile.c_str());
  _exit(0);
}

int Start(const std::string& pidFile) {
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) RunDaemon(pidFile);
  for (int i = 0; i < 500; ++i) {
    if (Exists(pidFile)) return 0;
    usleep(10000);
  }
  return 1;
}

int Stop(const std::string& pidFile) {
  if (!Exists(pidFile)) return 0;
  pid_t pid = ReadPid(pidFile);
  if (pid <= 0) return 1;
  if (kill(pid, SIGTERM) != 0) return errno == ESRCH ? 0 : 1;
  for (int i = 0; i < 500; ++i) {
    if (IsGone(pid)) return 0;
    usleep(10000);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "start" && argc == 3) return Start(argv[2]);
  if (mode == "stop" && argc == 3) return Stop(argv[2]);
  if (mode == "fail") {
    std::fprintf(stderr, "%s\n", argc > 2 ? argv[2] : "failed");
    return 3;
  }
  if (mode == "noop") return 0;
  std::fprintf(stderr, "usage: test_service start|stop <pid file> | fail <text> | noop\n");
  return 2;
}
