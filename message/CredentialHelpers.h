// Password wrappers over the password encoder, and masking of credentials in
// text that is about to be logged.
//
// The plain functions return 0 with *out set to a buffer the caller frees
// with delete[], or -1 with one message (at most 75 characters) written into
// errorText (76 bytes suffice; null skips the message). After a failed
// conversion *out still points to its buffer, which the caller frees too.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

// Longest input OXDecryptPassword accepts.
constexpr std::size_t kMaxEncryptedPasswordLength = 2048;

extern "C" {
OX_API int OXEncryptPassword(const char* input, char** out, char* errorText);
OX_API int OXEncryptPassword_V8(const char* input, char** out, char* errorText);
OX_API int OXPasswordConvert_V8ToV3(const char* input, char** out, char* errorText);
OX_API int OXPasswordConvert_V3ToV8(const char* input, char** out, char* errorText);
OX_API int OXDecryptPassword(const char* input, char** out, char* errorText);

// 0 with out set, -1 for a null input, else the encoder's error code; out is
// written only on success.
OX_API int UtilDecrypt(const char* encrypted, std::string& out);

// Replaces, in place, every value that follows key in text up to the next
// double quote followed by a blank with maskLength asterisks (at most as many
// as text had characters when called).
OX_API void MaskInformation(std::string& text, std::string key, unsigned long maskLength);
}

// As UtilDecrypt, enciphering plain into the V3 form.
OX_API int UtilEncrypt(const char* plain, std::string& out);
