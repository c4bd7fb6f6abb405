/*
 * Finds an instance's services in its registry, tells which of them run, and starts or stops them
 * with their configured commands. Both startAllServices and stopAllServices go through
 * ControlAllServices, which settles the instance name, takes the list from getAllServices and asks
 * each service about its state before running a command. Failures travel as text:
 * RunServiceCommand returns a reason, empty for success, and the loop gathers the reasons into one
 * OxException thrown after the last service.
 */
#include "platform/services/UXService.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxException.h"
#include "platform/sys/OxProcess.h"

namespace {

const char kServicesKey[] = "Services";
const char kServiceNamesValue[] = "sServiceNames";
const char kResidentValue[] = "nResident";
const char kStartCommandValue[] = "sStartCommand";
const char kStopCommandValue[] = "sStopCommand";
const char kPidFileValue[] = "dPidFile";
const char kStatusCommandValue[] = "sStatusCommand";

// Most of a command's error output quoted in an exception message.
const std::size_t kMaxQuotedErrorOutput = 512;

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  // Text of blanks alone ends here; substr with npos as its start would throw.
  if (first == std::string::npos) return std::string();
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// A service name is one registry key component.
bool IsUsableServiceName(const std::string& name) {
  // ServiceKey joins the name into a key path, so "/", "." and ".." would lead to another key. An
  // empty list entry is refused here too.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // The cast keeps bytes from 0x80 up out of the control range where char is signed, so UTF-8
    // names pass.
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::string ServiceKey(const std::string& name) { return std::string(kServicesKey) + "/" + name; }

// The registry of the instance a service acts for; false when the name
// cannot be an instance name.
bool OpenRegistry(const std::string& instance, OXPlatformInfo* registry) {
  return registry->setFocus(instance.empty() ? nullptr : instance.c_str()) != 0;
}

std::string ReadText(OXPlatformInfo& registry, const std::string& name, const char* value) {
  std::string text;
  // The result is not looked at: text starts empty, and callers test for empty text rather than
  // for a missing value.
  registry.getString(ServiceKey(name).c_str(), value, &text);
  return text;
}

// Reads a pid from a pid file: decimal digits, blanks around them allowed.
bool ReadPid(const std::string& path, pid_t* pid) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[32];
  ssize_t n;
  do {
    n = read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  close(fd);
  // A read that fills the buffer is refused, since more could follow and the number might be cut
  // short.
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer)) return false;
  std::string text = Trim(std::string(buffer, static_cast<std::size_t>(n)));
  // Nine digits give at most 999999999, which fits a 32-bit pid_t, so the sum below cannot
  // overflow.
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // 0 and negative values would address process groups: never a service.
  if (value <= 0) return false;
  *pid = static_cast<pid_t>(value);
  return true;
}

// A process that has ended but was not yet reaped still answers kill(0).
bool IsZombie(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* file = std::fopen(path.c_str(), "re");
  // Without a readable stat file the answer is false, and ProcessIsAlive then rests on kill alone.
  if (file == nullptr) return false;
  char line[512];
  bool zombie = false;
  if (std::fgets(line, sizeof line, file) != nullptr) {
    // "<pid> (<comm>) <state> ...": the name may hold blanks and ")".
    std::string text(line);
    // Searching from the end passes over any ")" within the name: in "12 (a) b) Z" the last one is
    // at 8, and the state is at 10.
    std::size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size()) zombie = text[close + 2] == 'Z';
  }
  std::fclose(file);
  return zombie;
}

bool ProcessIsAlive(pid_t pid) {
  // EPERM means that the process exists but may not be signalled by this user, so it counts as
  // alive.
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  return !IsZombie(pid);
}

// Runs one of a service's commands and waits for it. Returns "" on success,
// else why it failed.
std::string RunServiceCommand(const std::string& command, const char* what) {
  std::vector<std::string> argv = OxProcess::SplitCommandLine(command);
  // Nothing is run when the text splits into no arguments; this also guards argv[0] below.
  if (argv.empty()) return std::string("no ") + what + " command is configured";
  std::string errors;
  int status = OxProcess::system(argv, nullptr, &errors);
  if (status == 0) return std::string();
  // The message quotes the program alone, without its arguments; the trimmed and shortened error
  // output is added at the end.
  std::string reason = std::string("the ") + what + " command \"" + argv[0] + "\" ";
  errors = Trim(errors);
  if (errors.size() > kMaxQuotedErrorOutput)
    errors = errors.substr(0, kMaxQuotedErrorOutput) + "...";
  if (status == OxProcess::kStartFailed) {
    reason += "could not be run";
  } else {
    reason += "exited with status " + std::to_string(status);
  }
  if (!errors.empty()) reason += ": " + errors;
  return reason;
}

enum class Action { kStart, kStop };

void ControlAllServices(const char* instance, Action action) {
  const char* verb = action == Action::kStart ? "start" : "stop";
  std::string requested = instance != nullptr ? instance : "";
  OXPlatformInfo registry;
  if (!OpenRegistry(requested, &registry)) {
    throw OxException(std::string("Cannot ") + verb + " services: \"" + requested +
                      "\" is not a valid instance name");
  }
  // Taken from the focused registry, so that an empty request is settled once and the list, the
  // state queries and the messages all use the same name.
  const std::string name = registry.getInstanceName();
  std::list<UXService> services = UXService::getAllServices(name.c_str());
  if (services.empty()) {
    throw OxException(std::string("Cannot ") + verb + " services: instance \"" + name +
                      "\" has no services configured");
  }
  // With the list "a,b,c", services start as a, b, c and stop as c, b, a, so one that relies on an
  // earlier one goes down first.
  if (action == Action::kStop) services.reverse();

  std::string failures;
  for (const UXService& service : services) {
    std::string reason;
    if (action == Action::kStart) {
      // The resident flag is tested first because isRunning may have to run a status command.
      if (!service.isResident() || service.isRunning()) continue;
      reason = RunServiceCommand(ReadText(registry, service.getName(), kStartCommandValue), verb);
    } else {
      // isRunning answers false both for a stopped service and for one with no pid file or status
      // command. Only the first may be skipped; in the second case the stop command is run anyway.
      const bool canTell =
          !ReadText(registry, service.getName(), kPidFileValue).empty() ||
          !Trim(ReadText(registry, service.getName(), kStatusCommandValue)).empty();
      if (canTell && !service.isRunning()) continue;
      reason = RunServiceCommand(ReadText(registry, service.getName(), kStopCommandValue), verb);
    }
    // A failure is noted and the loop goes on, so one bad service does not hold up the rest.
    if (reason.empty()) continue;
    if (!failures.empty()) failures += "; ";
    failures += "service \"" + service.getName() + "\": " + reason;
  }
  if (!failures.empty()) {
    throw OxException(std::string("Could not ") + verb + " all services of instance \"" + name +
                      "\": " + failures);
  }
}

}  // namespace

UXService::UXService(std::string name, std::string instance)
    : name_(std::move(name)), instance_(std::move(instance)) {}

std::list<UXService> UXService::getAllServices(const char* instance) {
  std::list<UXService> services;
  const std::string requested = instance != nullptr ? instance : "";
  OXPlatformInfo registry;
  if (!OpenRegistry(requested, &registry)) return services;
  std::string names;
  if (registry.getString(kServicesKey, kServiceNamesValue, &names) == 0) return services;
  std::vector<std::string> seen;
  std::size_t start = 0;
  // The bound includes names.size() so that the piece after a last comma is visited too. "web,
  // db," gives "web", "db" and "", the last of which is refused; start is then 9, past the size of
  // 8, and the loop ends.
  while (start <= names.size()) {
    std::size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    std::string name = Trim(names.substr(start, end - start));
    start = end + 1;
    if (!IsUsableServiceName(name)) continue;
    bool duplicate = false;
    // A repeated name keeps its first place, which decides the start order. The comparison is
    // exact, so names that differ in case both stay.
    for (const std::string& s : seen) duplicate = duplicate || s == name;
    if (duplicate) continue;
    seen.push_back(name);
    // The name is stored as requested, not as resolved: a service listed with an empty instance
    // follows the process focus at each later query.
    services.emplace_back(name, requested);
  }
  return services;
}

bool UXService::isResident() const {
  OXPlatformInfo registry;
  // The public constructor accepts any name, so it is checked again before it becomes part of a
  // key.
  if (!IsUsableServiceName(name_) || !OpenRegistry(instance_, &registry)) return false;
  unsigned long resident = 0;
  registry.getNumber(ServiceKey(name_).c_str(), kResidentValue, &resident);
  return resident != 0;
}

bool UXService::isRunning() const {
  OXPlatformInfo registry;
  if (!IsUsableServiceName(name_) || !OpenRegistry(instance_, &registry)) return false;
  const std::string pidFile = ReadText(registry, name_, kPidFileValue);
  // A configured pid file decides alone. When it is missing or unreadable the service counts as
  // not running, and the status command is not tried.
  if (!pidFile.empty()) {
    pid_t pid = 0;
    return ReadPid(pidFile, &pid) && ProcessIsAlive(pid);
  }
  std::vector<std::string> argv =
      OxProcess::SplitCommandLine(ReadText(registry, name_, kStatusCommandValue));
  if (argv.empty()) return false;
  // This runs a program on each call, so the query can take as long as that command does.
  return OxProcess::system(argv, nullptr, nullptr) == 0;
}

void UXService::startAllServices(const char* instance) {
  ControlAllServices(instance, Action::kStart);
}

void UXService::stopAllServices(const char* instance) {
  ControlAllServices(instance, Action::kStop);
}
