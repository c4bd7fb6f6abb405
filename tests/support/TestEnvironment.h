// Small helpers shared by every test program.
#pragma once

#include <string>

namespace oxtest {

// Creates a fresh empty directory under the system's temporary folder and
// returns its path. The directory is removed with its contents at exit.
std::string MakeTempDir(const std::string& prefix = "oxtest");

// Removes a directory tree (no error when it does not exist).
void RemoveTree(const std::string& path);

// Reads a whole file; empty when it does not exist.
std::string ReadFile(const std::string& path);

// Writes a whole file (creating or truncating it); false on failure.
bool WriteFile(const std::string& path, const std::string& contents, int mode = 0644);

}  // namespace oxtest
