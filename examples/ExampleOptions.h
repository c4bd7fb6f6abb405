// The example programs' reading of numeric arguments: the whole text must be
// the number, so "84x" is refused instead of being taken as 84.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace oxexample {

// The value of option as a port (decimal digits only, 1 to 65535). False,
// with the option, the text and what is expected on standard error, for
// anything else.
inline bool ReadPort(const std::string& option, const std::string& text, long* port) {
  long value = -1;
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) != 0) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') value = -1;
  }
  if (value < 1 || value > 65535) {
    std::cerr << option << " \"" << text << "\": not a port number; give 1 to 65535\n";
    return false;
  }
  *port = value;
  return true;
}

// Makes folder (its parent must exist) unless it is there, and checks that
// this user can write in it. False, with the folder, the reason and what to
// do on standard error, when it cannot be had; option names the argument
// that gave it.
inline bool WritableFolder(const std::string& option, const std::string& folder) {
  struct stat info {};
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::cerr << "cannot create the folder " << folder << ": " << std::strerror(errno)
              << "; give a " << option << " in a folder that this user can write\n";
    return false;
  }
  if (::stat(folder.c_str(), &info) != 0) {
    std::cerr << "cannot use the folder " << folder << ": " << std::strerror(errno)
              << "; give another " << option << "\n";
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    std::cerr << "cannot use " << folder << " as a folder: it is a file; remove it or give another "
              << option << "\n";
    return false;
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    std::cerr << "cannot write in the folder " << folder << ": " << std::strerror(errno)
              << "; make it writable for this user or give another " << option << "\n";
    return false;
  }
  return true;
}

}  // namespace oxexample
