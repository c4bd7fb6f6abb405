// A registration helper for tests, installed as "<home>/SIMCallWrapper".
//
// It records its argument list in "<own path>.args" (the arguments separated
// by NUL bytes, argv[0] first) and, when "<own path>.answer" exists, copies
// that scripted answer to the path that follows "-output". The answer is
// written before the record, so a test that sees the record sees the answer.
// Both files appear whole (written aside, then renamed). Exit status 0, or 2
// when a file cannot be written.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string OwnPath() {
  char path[PATH_MAX] = {0};
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

bool ReadWhole(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  contents = text.str();
  return true;
}

bool WriteWhole(const std::string& path, const std::string& contents) {
  const std::string aside = path + ".writing";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    if (!out.write(contents.data(), static_cast<std::streamsize>(contents.size()))) return false;
  }
  return std::rename(aside.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = OwnPath();
  if (self.empty()) return 2;

  std::string answer;
  if (ReadWhole(self + ".answer", answer)) {
    for (int i = 1; i + 1 < argc; ++i) {
      if (std::string(argv[i]) == "-output" && !WriteWhole(argv[i + 1], answer)) return 2;
    }
  }

  std::string record;
  for (int i = 0; i < argc; ++i) {
    record += argv[i];
    record.push_back('\0');
  }
  return WriteWhole(self + ".args", record) ? 0 : 2;
}
