// The password encoder's key file.
//
// The key is 32 random bytes in a file readable by its owner only. Its path is
// the environment variable OX_KEY_FILE when set and not empty, else
// $HOME/.oxinstall/password.key (the home directory of the effective user when
// HOME is unset). The file is created on first use, race-free between
// processes: the bytes are written to a private temporary file that is then
// hard-linked to the final name, which never replaces a key another process
// created first. An existing key is never overwritten.
#pragma once

#include <string>

namespace oxpwd {

constexpr unsigned kKeyBytes = 32;

// Key material, wiped when it goes out of scope.
struct Key {
  unsigned char bytes[kKeyBytes] = {};
  Key() = default;
  ~Key();
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
};

// The path of the key file (see above); empty when none can be found.
std::string KeyFilePath();

// Reads the key; when the file does not exist and create is true, makes it
// first. False when the file is missing (and not created), unreadable, a
// symbolic link, not a regular file of the effective user (a FIFO or device
// is refused without waiting on it), open to group or others, or not exactly
// 32 bytes long.
bool LoadKey(bool create, Key& key);

}  // namespace oxpwd
