// Fuzz entry for the install description loader: any file must load or be
// refused with one of the loader's results, never crash, and a load that
// succeeds must have stored the last string record of the file as written.
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "installer_files/PIDWrite.h"
#include "platform/registry/OXPlatformInfo.h"

namespace {

// A registry root, a key file and a file of this process's own.
const std::string& Work() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/oxpidfuzz.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    const std::string path = made;
    static std::string removeAtExit = path;
    std::atexit([] { std::filesystem::remove_all(removeAtExit); });
    ::setenv("OX_REGISTRY_ROOT", (path + "/registry").c_str(), 1);
    ::setenv("OX_KEY_FILE", (path + "/key").c_str(), 1);
    ::setenv("OX_INSTANCE", "Instance001", 1);
    return path;
  }();
  return folder;
}

bool KnownResult(unsigned long result) {
  return result == 0 || result == 0x14000018 ||  // done, bad record
         (result > 0 && result < 200) ||         // a registry (errno) code
         (result >= 1001 && result <= 1008);     // an encoder code
}

// The last line of the text, if it is a plain string record without NUL:
// key, value name and value as the loader must store them.
bool LastStringRecord(const std::string& text, std::string* key, std::string* name,
                      std::string* value) {
  size_t start = text.rfind('\n', text.empty() ? 0 : text.size() - 1);
  std::string line = start == std::string::npos ? text : text.substr(start + 1);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (line.find('\0') != std::string::npos || line.rfind("r;", 0) != 0) return false;
  const size_t keyEnd = line.find(';', 2);
  if (keyEnd == std::string::npos || line.compare(keyEnd, 3, ";s;") != 0) return false;
  const size_t nameEnd = line.find(';', keyEnd + 3);
  if (nameEnd == std::string::npos) return false;
  *key = line.substr(2, keyEnd - 2);
  *name = "s";
  for (size_t i = keyEnd + 3; i < nameEnd; ++i) {
    *name += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
  }
  *value = line.substr(nameEnd + 1);
  return !name->empty() && name->size() > 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Work() + "/input.pid";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  const unsigned long result = PIDWrite(1, path.c_str());
  if (!KnownResult(result)) {
    std::fprintf(stderr, "unexpected result %lu\n", result);
    std::abort();
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string key, name, value;
  if (result == 0 && LastStringRecord(text, &key, &name, &value)) {
    OXPlatformInfo registry;
    std::string stored;
    if (registry.getString(key.c_str(), name.c_str(), &stored) == 0 || stored != value) {
      std::fprintf(stderr, "last record not stored as written: %s/%s\n", key.c_str(), name.c_str());
      std::abort();
    }
  }
  return 0;
}
