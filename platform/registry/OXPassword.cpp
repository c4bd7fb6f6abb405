/*
 * Enciphers passwords with AES-256-GCM into prefixed base64 text, and opens, converts and compares
 * such texts. The class methods check their arguments, load the key for that one call, and leave
 * the cryptography to Seal and Open. Results go out through deliver or a direct copy, and failures
 * go through fail, which records the code. The state kept between calls is the held enciphered
 * text and the last error; neither the key nor a plain password stays in the object.
 */
#include "platform/registry/OXPassword.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/registry/OXPasswordKeyFile.h"

namespace {

constexpr char kPrefixV3[] = "V3:";
constexpr char kPrefixV8[] = "V8:";
// Both prefixes must have this length: Seal and Open authenticate this many bytes, and Open starts
// the base64 body at this offset.
constexpr std::size_t kPrefixLength = 3;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

enum class Form { kV3, kV8 };

const char* PrefixOf(Form form) { return form == Form::kV3 ? kPrefixV3 : kPrefixV8; }

std::string Base64Encode(const unsigned char* data, std::size_t size) {
  // EVP_EncodeBlock adds a NUL after the text, hence the extra byte. For 28 input bytes the buffer
  // is 30 / 3 * 4 + 1 = 41 long and is then cut to the 40 characters written.
  std::string out((size + 2) / 3 * 4 + 1, '\0');
  int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(size));
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

// Strict decoding: whole groups of four from the base64 alphabet, padding
// only at the end. OpenSSL's block decoder is laxer (it skips surrounding
// blanks and counts padding as zero bytes), so the text is checked first.
bool Base64Decode(const char* text, std::size_t size, std::vector<unsigned char>& out) {
  // An empty text passes this test and decodes to no bytes; Open then refuses it as too short.
  if (size % 4 != 0) return false;
  std::size_t padding = 0;
  while (padding < 2 && padding < size && text[size - 1 - padding] == '=') ++padding;
  // '=' is outside the alphabet, so one in the middle, or a third one at the end, is refused here.
  for (std::size_t i = 0; i < size - padding; ++i) {
    char c = text[i];
    bool inAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '/';
    if (!inAlphabet) return false;
  }
  out.assign(size / 4 * 3, 0);
  if (size == 0) return true;
  if (EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text),
                      static_cast<int>(size)) < 0) {
    return false;
  }
  // The block decoder yields three bytes for each group, padding included. "QQ==" gives three
  // bytes, and dropping the two padding bytes leaves one.
  out.resize(out.size() - padding);
  return true;
}

// Lets the early error returns in Seal and Open release the context.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Plain bytes that are wiped when they go out of scope.
class SecretBytes {
 public:
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  ~SecretBytes() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  unsigned char* data() { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  // Call this before secret data is stored: growing may move the bytes to a new block, and the
  // destructor wipes just the current one.
  void resize(std::size_t size) { bytes_.resize(size); }

 private:
  std::vector<unsigned char> bytes_;
};

// Builds nonce, ciphertext and tag in one blob, then encodes it behind the prefix. An empty
// password is accepted and gives a 28-byte blob. The output text is assigned only on success.
unsigned long Seal(const oxpwd::Key& key, Form form, const char* plain, std::string& text) {
  const std::size_t plainSize = std::strlen(plain);
  // Keeps the whole blob within the int lengths that the OpenSSL calls take.
  if (plainSize > static_cast<std::size_t>(INT32_MAX) - kNonceBytes - kTagBytes) {
    return OXPWD_E_INVALID_ARGUMENT;
  }
  std::vector<unsigned char> blob(kNonceBytes + plainSize + kTagBytes);
  // GCM loses its protection when a nonce repeats under one key, so each call draws a new one.
  // Equal passwords therefore give different texts, and comparing them means opening both.
  if (RAND_bytes(blob.data(), static_cast<int>(kNonceBytes)) != 1) return OXPWD_E_CRYPTO;
  CipherContext ctx(EVP_CIPHER_CTX_new());
  const char* prefix = PrefixOf(form);
  int produced = 0;
  int finalProduced = 0;
  // The order matters: cipher, nonce length, then key and nonce. The prefix goes in with a null
  // output, which marks it as authenticated data, and must precede the plain text. The tag exists
  // only after the final step. The chain stops at the first call that fails.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes, blob.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &produced,
                        reinterpret_cast<const unsigned char*>(prefix),
                        static_cast<int>(kPrefixLength)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), blob.data() + kNonceBytes, &produced,
                        reinterpret_cast<const unsigned char*>(plain),
                        static_cast<int>(plainSize)) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), blob.data() + kNonceBytes + produced, &finalProduced) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                          blob.data() + kNonceBytes + plainSize) != 1) {
    return OXPWD_E_CRYPTO;
  }
  // An 8-character password makes a blob of 12 + 8 + 16 = 36 bytes, 48 base64 characters and a
  // text of 51.
  text = prefix + Base64Encode(blob.data(), blob.size());
  return OXPWD_OK;
}

// Which form a text claims to be; false when it has neither prefix.
bool FormOf(const char* text, Form& form) {
  // strncmp stops at a NUL, so a text shorter than the prefix is simply not matched.
  if (std::strncmp(text, kPrefixV3, kPrefixLength) == 0) {
    form = Form::kV3;
    return true;
  }
  if (std::strncmp(text, kPrefixV8, kPrefixLength) == 0) {
    form = Form::kV8;
    return true;
  }
  return false;
}

// Deciphers a V3 or V8 text into plain (which the caller wipes).
unsigned long Open(const oxpwd::Key& key, const char* text, Form& form, SecretBytes& plain) {
  if (!FormOf(text, form)) return OXPWD_E_UNKNOWN_FORMAT;
  std::vector<unsigned char> blob;
  const char* body = text + kPrefixLength;
  if (!Base64Decode(body, std::strlen(body), blob)) return OXPWD_E_MALFORMED;
  // Exactly 28 bytes is valid and stands for an empty password.
  if (blob.size() < kNonceBytes + kTagBytes) return OXPWD_E_MALFORMED;
  const std::size_t cipherSize = blob.size() - kNonceBytes - kTagBytes;
  // The extra byte holds the terminator, so on success the password length is plain.size() - 1.
  plain.resize(cipherSize + 1);  // never empty, so data() is valid
  CipherContext ctx(EVP_CIPHER_CTX_new());
  const char* prefix = PrefixOf(form);
  int produced = 0;
  int finalProduced = 0;
  // Mirrors the sequence in Seal, with the same prefix as authenticated data. The expected tag has
  // to be set before the final step, which does the comparison.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes, blob.data()) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &produced,
                        reinterpret_cast<const unsigned char*>(prefix),
                        static_cast<int>(kPrefixLength)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), plain.data(), &produced, blob.data() + kNonceBytes,
                        static_cast<int>(cipherSize)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes,
                          blob.data() + kNonceBytes + cipherSize) != 1) {
    return OXPWD_E_CRYPTO;
  }
  // Until this succeeds the bytes in plain are unverified. Callers drop them on any error code,
  // and SecretBytes wipes them.
  if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + produced, &finalProduced) != 1) {
    return OXPWD_E_AUTHENTICATION;
  }
  // A password is a C text: an inner NUL would silently shorten it.
  if (std::memchr(plain.data(), 0, cipherSize) != nullptr) return OXPWD_E_MALFORMED;
  plain.data()[cipherSize] = 0;
  return OXPWD_OK;
}

}  // namespace

OXPassword::OXPassword(int /*flags*/) {}

OXPassword::~OXPassword() {
  if (!held_.empty()) OPENSSL_cleanse(&held_[0], held_.size());
}

OXPassword::OXPassword(const OXPassword& other) = default;
OXPassword& OXPassword::operator=(const OXPassword& other) = default;

unsigned long OXPassword::getLastError() const { return lastError_; }

// Returns 0 so that a method can record the code and report failure in one statement.
int OXPassword::fail(unsigned long code) {
  lastError_ = code;
  return 0;
}

// Expects a non-null length, which seal and convert check first. The result is complete before
// output is touched, so a caller may pass the same buffer as input and output.
int OXPassword::deliver(const std::string& text, char* output, unsigned long* length) {
  if (output == nullptr) {
    *length = text.size();
    lastError_ = OXPWD_OK;
    return 1;
  }
  // The refusal leaves *length as it was; the needed size comes from a query with a null output.
  if (*length < text.size()) return fail(OXPWD_E_BUFFER_TOO_SMALL);
  std::memcpy(output, text.data(), text.size());
  // A 51-character text fits a room of 51 without a terminator; with 52 it gets one.
  if (*length > text.size()) output[text.size()] = '\0';
  *length = text.size();
  lastError_ = OXPWD_OK;
  return 1;
}

int OXPassword::encrypt(const char* input, char* output, unsigned long* length) {
  return seal(input, output, length, false);
}

int OXPassword::encryptV8(const char* input, char* output, unsigned long* length) {
  return seal(input, output, length, true);
}

// A size query enciphers too. The nonce does not affect the length, so a second call with the same
// input fits the size reported, although its text differs.
int OXPassword::seal(const char* input, char* output, unsigned long* length, bool v8) {
  if (input == nullptr || length == nullptr) return fail(OXPWD_E_INVALID_ARGUMENT);
  oxpwd::Key key;
  // Only enciphering may create the key. The reading methods pass false, because a newly made key
  // could not open a text that already exists.
  if (!oxpwd::LoadKey(true, key)) return fail(OXPWD_E_KEY_UNAVAILABLE);
  std::string text;
  unsigned long code = Seal(key, v8 ? Form::kV8 : Form::kV3, input, text);
  if (code != OXPWD_OK) return fail(code);
  return deliver(text, output, length);
}

int OXPassword::decrypt(const char* input, char* output, unsigned long* length) {
  if (input == nullptr || length == nullptr) return fail(OXPWD_E_INVALID_ARGUMENT);
  Form form;
  // Checked before the key is loaded, so a text without a known prefix is reported as such even
  // when there is no key.
  if (!FormOf(input, form)) return fail(OXPWD_E_UNKNOWN_FORMAT);
  oxpwd::Key key;
  if (!oxpwd::LoadKey(false, key)) return fail(OXPWD_E_KEY_UNAVAILABLE);
  SecretBytes plain(0);
  unsigned long code = Open(key, input, form, plain);
  if (code != OXPWD_OK) return fail(code);
  const std::size_t size = plain.size() - 1;
  if (output == nullptr) {
    *length = size;
    lastError_ = OXPWD_OK;
    return 1;
  }
  if (*length < size) return fail(OXPWD_E_BUFFER_TOO_SMALL);
  // Copied straight from plain, not through deliver, whose std::string argument would be a second,
  // unwiped copy of the password.
  std::memcpy(output, plain.data(), size);
  if (*length > size) output[size] = '\0';
  *length = size;
  lastError_ = OXPWD_OK;
  return 1;
}

int OXPassword::convert(const char* input, char* output, unsigned long* length, bool toV8) {
  if (input == nullptr || length == nullptr) return fail(OXPWD_E_INVALID_ARGUMENT);
  Form form;
  if (!FormOf(input, form)) return fail(OXPWD_E_UNKNOWN_FORMAT);
  oxpwd::Key key;
  if (!oxpwd::LoadKey(false, key)) return fail(OXPWD_E_KEY_UNAVAILABLE);
  SecretBytes plain(0);
  unsigned long code = Open(key, input, form, plain);
  if (code != OXPWD_OK) return fail(code);
  std::string text;
  // Seal measures its input with strlen. Open has added the terminator and refused inner NULs, so
  // the whole password is carried over.
  code = Seal(key, toV8 ? Form::kV8 : Form::kV3, reinterpret_cast<const char*>(plain.data()), text);
  if (code != OXPWD_OK) return fail(code);
  return deliver(text, output, length);
}

int OXPassword::ConvertToV3(const char* input, char* output, unsigned long* length) {
  return convert(input, output, length, false);
}

int OXPassword::ConvertToV8(const char* input, char* output, unsigned long* length) {
  return convert(input, output, length, true);
}

int OXPassword::encrypt(const char* text) {
  if (text == nullptr) return fail(OXPWD_E_INVALID_ARGUMENT);
  oxpwd::Key key;
  if (!oxpwd::LoadKey(true, key)) return fail(OXPWD_E_KEY_UNAVAILABLE);
  std::string sealed;
  unsigned long code = Seal(key, Form::kV8, text, sealed);
  if (code != OXPWD_OK) return fail(code);
  // Swapped in only after sealing succeeded, which keeps the earlier password on failure.
  held_.swap(sealed);
  lastError_ = OXPWD_OK;
  return 1;
}

// The pointer refers to held_ and is invalid once the object is changed or destroyed.
const char* OXPassword::getEncrypted() const { return held_.c_str(); }

int OXPassword::setEncrypted(const char* v8Text) {
  if (v8Text == nullptr) return fail(OXPWD_E_INVALID_ARGUMENT);
  Form form;
  if (!FormOf(v8Text, form) || form != Form::kV8) return fail(OXPWD_E_UNKNOWN_FORMAT);
  oxpwd::Key key;
  if (!oxpwd::LoadKey(false, key)) return fail(OXPWD_E_KEY_UNAVAILABLE);
  SecretBytes plain(0);
  // A trial opening: the plain text is discarded, and just the proof that this key deciphers the
  // text is used.
  unsigned long code = Open(key, v8Text, form, plain);
  if (code != OXPWD_OK) return fail(code);
  held_ = v8Text;
  lastError_ = OXPWD_OK;
  return 1;
}

int OXPassword::compareEncPwd(const char* encrypted) {
  if (encrypted == nullptr) return fail(OXPWD_E_INVALID_ARGUMENT);
  if (held_.empty()) return fail(OXPWD_E_NO_PASSWORD);
  oxpwd::Key key;
  if (!oxpwd::LoadKey(false, key)) return fail(OXPWD_E_KEY_UNAVAILABLE);
  Form heldForm;
  Form otherForm;
  SecretBytes mine(0);
  SecretBytes theirs(0);
  // The held text is opened first, so when both are bad the recorded code is that of the held one.
  unsigned long code = Open(key, held_.c_str(), heldForm, mine);
  if (code == OXPWD_OK) code = Open(key, encrypted, otherForm, theirs);
  if (code != OXPWD_OK) return fail(code);
  // Set before the comparison, so a 0 with OXPWD_OK means the passwords differ, while a 0 with
  // another code means no comparison took place.
  lastError_ = OXPWD_OK;
  // Both sizes include the terminator. CRYPTO_memcmp takes a time that does not depend on where
  // the bytes differ, and needs equal lengths, hence the size test first.
  return mine.size() == theirs.size() && CRYPTO_memcmp(mine.data(), theirs.data(), mine.size()) == 0
             ? 1
             : 0;
}
