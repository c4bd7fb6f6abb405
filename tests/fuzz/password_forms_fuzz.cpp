// Fuzz entry for the decoding of the enciphered password forms: any text is
// refused with a code or deciphered, and a deciphered password enciphers and
// deciphers back to itself. The key is a fixed test key, so that the seed
// corpus can hold texts that decipher.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/OXPassword.h"

namespace {

// Runs a buffer call as callers do: size query, then the call.
using BufferCall = int (OXPassword::*)(const char*, char*, unsigned long*);

bool Run(BufferCall op, const char* input, std::string& result) {
  OXPassword encoder(0);
  unsigned long length = 0;
  if ((encoder.*op)(input, nullptr, &length) == 0) {
    if (encoder.getLastError() == OXPWD_OK) std::abort();  // a failure always has a code
    return false;
  }
  std::vector<char> buffer(length + 1, '\x7f');
  unsigned long room = length;
  if ((encoder.*op)(input, buffer.data(), &room) == 0 || room != length) std::abort();
  result.assign(buffer.data(), length);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/oxfuzz-pwd.XXXXXX";
  if (mkdtemp(folder) == nullptr) return 0;
  const std::string path = std::string(folder) + "/password.key";
  FILE* key = std::fopen(path.c_str(), "wb");
  if (key == nullptr) return 0;
  for (int i = 0; i < 32; ++i) std::fputc(0x40 + i, key);
  std::fclose(key);
  chmod(path.c_str(), 0600);
  setenv("OX_KEY_FILE", path.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string plain;
  if (!Run(&OXPassword::decrypt, text.c_str(), plain)) return 0;
  if (plain.find('\0') != std::string::npos) return 0;  // not a text the encoder can carry
  const BufferCall seals[] = {&OXPassword::encrypt, &OXPassword::encryptV8};
  for (BufferCall seal : seals) {
    std::string sealed;
    std::string back;
    if (!Run(seal, plain.c_str(), sealed) || !Run(&OXPassword::decrypt, sealed.c_str(), back) ||
        back != plain) {
      std::fprintf(stderr, "a deciphered password does not come back\n");
      std::abort();
    }
  }
  std::string converted;
  std::string back;
  if (!Run(&OXPassword::ConvertToV8, text.c_str(), converted) ||
      !Run(&OXPassword::decrypt, converted.c_str(), back) || back != plain) {
    std::fprintf(stderr, "a converted password does not come back\n");
    std::abort();
  }
  return 0;
}
