// A throw-away product instance for benchmarks: a registry root, a log folder
// and a home under the temporary folder, named by the environment the library
// reads, removed at exit.
#pragma once

#include <string>

namespace oxbench {

// The instance the benchmarks run in: the process focus once Instance() ran.
constexpr char kInstance[] = "Instance001";

// Makes the instance once per process and returns its base folder.
const std::string& Instance();
std::string RegistryRoot();
std::string LogDir();

// Writes a key's values file directly in the registry's file format, with
// `count` string values named "sValue<i>": quicker than `count` writes when a
// benchmark only needs a big key to read.
// The key is written in `instance`, "Instance001" when not named.
void WriteKeyDirectly(const std::string& key, int count, const std::string& instance = kInstance);

// The whole contents of a file.
std::string ReadWholeFile(const std::string& path);

// True when OX_BENCH_BRIEF is set: sizes and repetitions shrink so the run
// only proves that every benchmark still builds and runs.
bool Brief();

}  // namespace oxbench
