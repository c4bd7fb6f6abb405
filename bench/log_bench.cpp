// One install-log line next to write(2) of the same bytes to an open
// O_APPEND file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bench/BenchInstance.h"
#include "platform/log/OXSimLog.h"

namespace {

const char kLabel[] = "int ProcessClientSetupRequest(ClientSetup*, ClientSetup**)";
const char kText[] = "Successfully sent/received data to the management server";

void LogLine(benchmark::State& state) {
  // The instance comes first so that OX_LOG_DIR points into the temporary folder before the logger
  // is built.
  oxbench::Instance();
  OXSimLog log("OxInstallClient");
  for (auto _ : state) log.LogMessage(kLabel, 0, kText);
}

void LogLine_Floor(benchmark::State& state) {
  const std::string path = oxbench::LogDir() + "/floor.log";
  // The record is built once with a fixed time stamp and ids, so the loop pays for the write alone
  // and not for formatting.
  const std::string record = std::string("2026-12-19 06:40:00 12345 12345 [OxInstallClient] [") +
                             kLabel + "] 0 " + kText + "\n";
  // The descriptor stays open across all iterations, which keeps the cost of opening the file out
  // of the figure.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  for (auto _ : state) benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
  ::close(fd);
}

}  // namespace

BENCHMARK(LogLine);
BENCHMARK(LogLine_Floor);
