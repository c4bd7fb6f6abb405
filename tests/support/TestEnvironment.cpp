/*
 * Provides file helpers and temporary folders that clean up after themselves. MakeTempDir records
 * each folder in a list guarded by a mutex, and the first call registers the exit handler that
 * removes them through RemoveTree.
 */
#include "tests/support/TestEnvironment.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace oxtest {
namespace {

std::mutex g_mutex;
std::vector<std::string>* g_dirs = nullptr;

void RemoveAllAtExit() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_dirs == nullptr) return;
  // Setting OX_KEEP_TEST_DIRS, even to nothing, leaves the folders in place for inspection.
  if (std::getenv("OX_KEEP_TEST_DIRS") == nullptr) {
    for (const std::string& d : *g_dirs) RemoveTree(d);
  }
  delete g_dirs;
  g_dirs = nullptr;
}

}  // namespace

std::string MakeTempDir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X characters in the
  // writable copy below.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return std::string();
  std::string dir(buf.data());
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_dirs == nullptr) {
    g_dirs = new std::vector<std::string>();
    std::atexit(RemoveAllAtExit);
  }
  g_dirs->push_back(dir);
  return dir;
}

void RemoveTree(const std::string& path) {
  // FTW_DEPTH visits contents before their folder, which must be empty to be removed; FTW_PHYS
  // removes symbolic links without following them.
  nftw(
      path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); },
      16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteFile(const std::string& path, const std::string& contents, int mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < contents.size()) {
    // write may take only part of the data, so the loop continues from done.
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}

}  // namespace oxtest
