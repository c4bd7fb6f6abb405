/*
 * Copies the built helper to a path in the given folder and exchanges data with it through two
 * files beside that path: ".answer", written here ahead of a run, and ".args", whose existence
 * counts as proof that a run took place. Waiting is polling for that second file, so call Reset
 * before a further run, or the wait returns the earlier record at once.
 */
#include "tests/support/RegistrationHelperStub.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/TestEnvironment.h"

namespace oxtest {

namespace {

const char kBuiltHelper[] = OX_TEST_BINARY_DIR "/registration_helper";

}  // namespace

RegistrationHelperStub::RegistrationHelperStub(const std::string& folder)
    : path_(folder + "/SIMCallWrapper") {
  const std::string program = ReadFile(kBuiltHelper);
  installed_ =
      !program.empty() && WriteFile(path_, program, 0755) && ::chmod(path_.c_str(), 0755) == 0;
}

bool RegistrationHelperStub::SetAnswer(const std::string& answer) const {
  return WriteFile(path_ + ".answer", answer);
}

bool RegistrationHelperStub::HasRun() const {
  return ::access((path_ + ".args").c_str(), F_OK) == 0;
}

void RegistrationHelperStub::Reset() const { std::remove((path_ + ".args").c_str()); }

bool RegistrationHelperStub::WaitForArguments(std::vector<std::string>& arguments,
                                              int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!HasRun()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string record = ReadFile(path_ + ".args");
  arguments.clear();
  size_t start = 0;
  // Each argument ends with a NUL: the bytes "a\0\0b\0" give "a", "" and "b". Bytes after the last
  // NUL are dropped.
  while (start < record.size()) {
    const size_t end = record.find('\0', start);
    if (end == std::string::npos) break;
    arguments.push_back(record.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

}  // namespace oxtest
