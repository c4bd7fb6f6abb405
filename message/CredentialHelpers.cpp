#include "message/CredentialHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/registry/OXPassword.h"

namespace {

using Operation = int (OXPassword::*)(const char*, char*, unsigned long*);

// Fits the longest fixed text, kInvalidLength: 75 characters plus the terminator. snprintf cuts
// anything longer.
constexpr std::size_t kErrorTextSize = 76;
constexpr char kInvalidArguments[] = "Invalid arguments passed.";
constexpr char kInvalidLength[] =
    "An invalid length of encrypted string is passed to decrypt. Decrypt failed.";
constexpr char kEncryptLengthFailed[] = "Failed to encrypt password to get length, error %lu";
constexpr char kEncryptFailed[] = "Failed to encrypt password, error %lu";
constexpr char kDecryptLengthFailed[] = "Failed to decrypt password to get length, error %lu";
constexpr char kDecryptFailed[] = "Failed to decrypt password, error %lu";

void SetError(char* errorText, const char* text) {
  if (errorText != nullptr) std::snprintf(errorText, kErrorTextSize, "%s", text);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// format must hold exactly one %lu, as the four failure constants do, because code is its only
// argument.
void SetError(char* errorText, const char* format, unsigned long code) {
  if (errorText != nullptr) std::snprintf(errorText, kErrorTextSize, format, code);
}
#pragma GCC diagnostic pop

int RunPlain(Operation operation, const char* lengthFailure, const char* failure, const char* input,
             char** out, char* errorText) {
  if (input == nullptr || out == nullptr) {
    SetError(errorText, kInvalidArguments);
    return -1;
  }
  OXPassword encoder(0);
  unsigned long length = 0;
  // The null buffer makes this a length query; the encoder's answer in length sizes the allocation
  // below.
  if ((encoder.*operation)(input, nullptr, &length) == 0) {
    SetError(errorText, lengthFailure, encoder.getLastError());
    return -1;
  }
  // For a length of 24 this takes 25 zeroed bytes, so a terminator follows even output that fills
  // all 24.
  char* buffer = new (std::nothrow) char[length + 1]();
  if (buffer == nullptr) return -1;
  *out = buffer;
  if ((encoder.*operation)(input, buffer, &length) == 0) {
    SetError(errorText, failure, encoder.getLastError());
    return -1;
  }
  return 0;
}

// The string wrappers give the encoder 1023 bytes of a zeroed 2049-byte buffer.
int RunString(Operation operation, const char* input, std::string& out) {
  if (input == nullptr) return -1;
  char buffer[2049] = {};
  unsigned long length = 1023;
  OXPassword encoder(0);
  if ((encoder.*operation)(input, buffer, &length) == 0) {
    return static_cast<int>(encoder.getLastError());
  }
  // Copies up to the first zero byte, not length bytes; the zeroed tail of buffer ends the text
  // even if the encoder writes no terminator.
  out.assign(buffer);
  std::memset(buffer, 0, sizeof buffer);
  return 0;
}

}  // namespace

extern "C" {

int OXEncryptPassword(const char* input, char** out, char* errorText) {
  return RunPlain(&OXPassword::encrypt, kEncryptLengthFailed, kEncryptFailed, input, out,
                  errorText);
}

int OXEncryptPassword_V8(const char* input, char** out, char* errorText) {
  return RunPlain(&OXPassword::encryptV8, kEncryptLengthFailed, kEncryptFailed, input, out,
                  errorText);
}

int OXPasswordConvert_V8ToV3(const char* input, char** out, char* errorText) {
  return RunPlain(&OXPassword::ConvertToV3, kEncryptLengthFailed, kEncryptFailed, input, out,
                  errorText);
}

int OXPasswordConvert_V3ToV8(const char* input, char** out, char* errorText) {
  return RunPlain(&OXPassword::ConvertToV8, kEncryptLengthFailed, kEncryptFailed, input, out,
                  errorText);
}

int OXDecryptPassword(const char* input, char** out, char* errorText) {
  if (input == nullptr) {
    SetError(errorText, kInvalidArguments);
    return -1;
  }
  // strlen needs the null check above, although RunPlain repeats it. A null out is caught only
  // there, after the length test.
  const std::size_t size = std::strlen(input);
  if (size == 0 || size > kMaxEncryptedPasswordLength) {
    SetError(errorText, kInvalidLength);
    return -1;
  }
  return RunPlain(&OXPassword::decrypt, kDecryptLengthFailed, kDecryptFailed, input, out,
                  errorText);
}

int UtilDecrypt(const char* encrypted, std::string& out) {
  return RunString(&OXPassword::decrypt, encrypted, out);
}

void MaskInformation(std::string& text, std::string key, unsigned long maskLength) {
  if (key.empty()) return;  // nothing to look for
  // No mask is longer than the text itself: a caller's huge length would
  // otherwise ask the allocator for that much.
  const std::size_t mask = std::min<std::size_t>(maskLength, text.size());
  try {
    std::size_t found = text.find(key);
    while (found != std::string::npos) {
      const std::size_t valueStart = found + key.size();
      const std::size_t closing = text.find("\" ", valueStart);
      if (closing == std::string::npos) break;
      text.replace(valueStart, closing - valueStart, mask, '*');
      found = text.find(key, valueStart + mask + 1);
    }
  } catch (const std::exception&) {
    // A mask too long to build leaves the rest of the text as it is.
  }
}

}  // extern "C"

int UtilEncrypt(const char* plain, std::string& out) {
  return RunString(&OXPassword::encrypt, plain, out);
}
