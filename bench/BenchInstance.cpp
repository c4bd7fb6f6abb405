#include "bench/BenchInstance.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/registry/OXPI_Focus.h"

namespace oxbench {

namespace {

std::string g_base;

void RemoveBase() {
  if (g_base.empty()) return;
  // FTW_DEPTH visits a folder's contents before the folder, which must be empty for remove;
  // FTW_PHYS keeps the walk from following links out of the tree.
  nftw(
      g_base.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string& Instance() {
  if (!g_base.empty()) return g_base;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oxbench.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) std::abort();
  g_base = buffer.data();
  std::atexit(RemoveBase);
  ::mkdir((g_base + "/registry").c_str(), 0700);
  ::mkdir((g_base + "/log").c_str(), 0700);
  ::mkdir((g_base + "/home").c_str(), 0700);
  ::setenv("OX_REGISTRY_ROOT", (g_base + "/registry").c_str(), 1);
  ::setenv("OX_LOG_DIR", (g_base + "/log").c_str(), 1);
  ::setenv("OX_KEY_FILE", (g_base + "/home/password.key").c_str(), 1);
  OXPI_Focus::setFocus(kInstance);
  return g_base;
}

std::string RegistryRoot() { return Instance() + "/registry"; }
std::string LogDir() { return Instance() + "/log"; }

void WriteKeyDirectly(const std::string& key, int count, const std::string& instance) {
  std::string folder = RegistryRoot() + "/" + instance;
  ::mkdir(folder.c_str(), 0755);
  size_t start = 0;
  while (start <= key.size()) {
    size_t slash = key.find('/', start);
    if (slash == std::string::npos) slash = key.size();
    folder += "/" + key.substr(start, slash - start);
    ::mkdir(folder.c_str(), 0755);
    start = slash + 1;
  }
  std::ofstream out(folder + "/.values", std::ios::binary | std::ios::trunc);
  out << "# OxRegistry values 1\n";
  for (int i = 0; i < count; ++i) {
    out << "string\tsValue" << i << "\tvalue number " << i << " of a benchmark key\n";
  }
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Brief() { return std::getenv("OX_BENCH_BRIEF") != nullptr; }

}  // namespace oxbench
