// The process launcher running /bin/true and waiting, next to posix_spawn +
// waitpid, while the caller holds a large amount of memory (a launcher that
// copies the caller grows with it).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchInstance.h"
#include "platform/sys/OxProcess.h"

extern char** environ;

namespace {

// Memory the caller holds, touched so that every page is really there.
void HoldMemory(size_t mebibytes) {
  static std::vector<std::unique_ptr<char[]>> held;
  static size_t heldMiB = 0;
  while (heldMiB < mebibytes) {
    held.emplace_back(new char[1 << 20]);
    std::memset(held.back().get(), 1, 1 << 20);
    ++heldMiB;
  }
}

void Launcher(benchmark::State& state) {
  HoldMemory(static_cast<size_t>(state.range(0)));
  const std::vector<std::string> argv = {"/bin/true"};
  for (auto _ : state) benchmark::DoNotOptimize(OxProcess::system(argv, nullptr, nullptr));
}

void Launcher_Floor(benchmark::State& state) {
  HoldMemory(static_cast<size_t>(state.range(0)));
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

size_t Big() { return oxbench::Brief() ? 16 : 1024; }

}  // namespace

// Memory once held stays held: each size runs its floor and the launcher
// before the next size.
BENCHMARK(Launcher_Floor)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Launcher)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Launcher_Floor)->Arg(static_cast<int64_t>(Big()))->Unit(benchmark::kMicrosecond);
BENCHMARK(Launcher)->Arg(static_cast<int64_t>(Big()))->Unit(benchmark::kMicrosecond);
