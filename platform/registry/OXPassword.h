// OXPassword: the password encoder.
//
// Passwords are kept only in enciphered text forms. There are two forms, V3
// and V8, each a version prefix followed by the base64 of a random 12-byte
// nonce, the AES-256-GCM ciphertext and its 16-byte tag; the prefix is also
// the authenticated data, so a text cannot be relabelled as the other form.
// Both forms decrypt with `decrypt`, and each converts into the other. The key
// is 32 random bytes in a key file readable by its owner only (OX_KEY_FILE, by
// default $HOME/.oxinstall/password.key), created on the first encryption.
//
// Buffer calls (`encrypt`, `encryptV8`, `decrypt`, `ConvertToV3`,
// `ConvertToV8`) take (input, output, length) and return non-zero on success:
//   - output null: a size query; *length receives the length of the result
//     text (without terminator). Callers allocate *length + 1 bytes.
//   - output set: *length is the room in output. The text is written when it
//     fits in *length bytes, followed by a terminator only when there is room
//     for one; *length receives the text length. Nothing is written beyond
//     *length bytes, and nothing at all on failure.
// On failure `getLastError` gives one of the OXPWD_E_* codes below.
//
// The object form keeps one enciphered password (V8): `encrypt(text)` sets
// it, `getEncrypted`/`setEncrypted` move it to and from the registry, and
// `compareEncPwd` tells whether another enciphered text holds the same
// password.
//
// One object per thread; separate objects may be used concurrently.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

// Error codes of the encoder (getLastError).
enum : unsigned long {
  OXPWD_OK = 0,
  OXPWD_E_INVALID_ARGUMENT = 1001,  // null input or null length
  OXPWD_E_BUFFER_TOO_SMALL = 1002,  // *length smaller than the result
  OXPWD_E_UNKNOWN_FORMAT = 1003,    // no V3/V8 prefix (or the wrong one)
  OXPWD_E_MALFORMED = 1004,         // bad base64 or too short to hold a nonce and tag
  OXPWD_E_AUTHENTICATION = 1005,    // tampered text or enciphered with another key
  OXPWD_E_KEY_UNAVAILABLE = 1006,   // key file missing, unreadable, unsafe or damaged
  OXPWD_E_CRYPTO = 1007,            // the crypto library failed
  OXPWD_E_NO_PASSWORD = 1008,       // the object holds no password
};

class OX_API OXPassword {
 public:
  // The flags argument is accepted for the callers' signature; it has no effect.
  explicit OXPassword(int flags = 0);
  ~OXPassword();
  OXPassword(const OXPassword& other);
  OXPassword& operator=(const OXPassword& other);

  // Plain text -> V3 form.
  int encrypt(const char* input, char* output, unsigned long* length);
  // Plain text -> V8 form.
  int encryptV8(const char* input, char* output, unsigned long* length);
  // V3 or V8 form -> plain text.
  int decrypt(const char* input, char* output, unsigned long* length);
  // V8 (or V3) form -> V3 form. The result is freshly enciphered.
  int ConvertToV3(const char* input, char* output, unsigned long* length);
  // V3 (or V8) form -> V8 form. The result is freshly enciphered.
  int ConvertToV8(const char* input, char* output, unsigned long* length);

  // The code of the last failure of this object (OXPWD_OK after a success).
  unsigned long getLastError() const;

  // Object form: enciphers text (V8) and holds it. Non-zero on success; on
  // failure the held password is unchanged.
  int encrypt(const char* text);
  // The held V8 text, "" when none.
  const char* getEncrypted() const;
  // Holds v8Text when it is a V8 text that this key deciphers. Non-zero when
  // accepted; on refusal the held password is unchanged.
  int setEncrypted(const char* v8Text);
  // 1 when encrypted (V3 or V8) holds the same password as this object, else
  // 0 (also when either cannot be deciphered).
  int compareEncPwd(const char* encrypted);

 private:
  int fail(unsigned long code);
  int deliver(const std::string& text, char* output, unsigned long* length);
  int convert(const char* input, char* output, unsigned long* length, bool toV8);
  int seal(const char* input, char* output, unsigned long* length, bool v8);

  std::string held_;  // V8 text or empty
  unsigned long lastError_ = OXPWD_OK;
};
