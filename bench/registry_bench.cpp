// The registry next to its floor: reading one value of a key of N values
// against open+read+close of that key's file; one durable write against
// write+fsync+rename+fsync(folder) of the same bytes; the client list against
// readdir + sort.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchInstance.h"
#include "platform/registry/OXPlatformInfo.h"

namespace {

// Must name the same file that WriteKeyDirectly writes, since the floors read it straight from
// disk.
std::string KeyFile(const std::string& key) {
  return oxbench::RegistryRoot() + "/Instance001/" + key + "/.values";
}

void RegistryRead(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string key = "BenchRead/Values" + std::to_string(count);
  oxbench::Instance();
  oxbench::WriteKeyDirectly(key, count);
  // Asks for the last value written: with 10 values that is sValue9, so a front-to-back scan of
  // the file has to pass all the others.
  const std::string name = "sValue" + std::to_string(count - 1);
  for (auto _ : state) {
    // The registry object is made anew in each iteration, so its construction and destruction
    // count towards the read.
    OXPlatformInfo registry;
    std::string value;
    benchmark::DoNotOptimize(registry.getString(key.c_str(), name.c_str(), &value));
  }
}

void RegistryRead_Floor(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string key = "BenchRead/Values" + std::to_string(count);
  oxbench::Instance();
  oxbench::WriteKeyDirectly(key, count);
  const std::string path = KeyFile(key);
  // 64 KiB per read: the file of 1000 values (about 53 KB) fits in one, while that of 10000 (about
  // 548 KB) needs at least nine. The loop then needs one more read, returning 0, to see the end.
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
}

void RegistryWrite(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string key = "BenchWrite/Values" + std::to_string(count);
  oxbench::Instance();
  oxbench::WriteKeyDirectly(key, count);
  long round = 0;
  for (auto _ : state) {
    OXPlatformInfo registry;
    // The counter makes each text differ from the one before ("changed 1", "changed 2"), so no
    // iteration stores a value that is already there.
    std::string text = "changed " + std::to_string(++round);
    benchmark::DoNotOptimize(registry.setString(key.c_str(), "sValue0", text.data(), text.size()));
  }
}

void RegistryWrite_Floor(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string key = "BenchWrite/Values" + std::to_string(count);
  oxbench::Instance();
  // Writes the key afresh, so the bytes taken below do not depend on what RegistryWrite left in
  // the same key.
  oxbench::WriteKeyDirectly(key, count);
  const std::string bytes = oxbench::ReadWholeFile(KeyFile(key));
  // A folder a size, as the figure writes each size's key in its own: how
  // much a folder has seen created and deleted moves the cost of making a
  // file in it.
  const std::string floors = oxbench::Instance() + "/floor";
  ::mkdir(floors.c_str(), 0700);
  const std::string folder = floors + "/" + std::to_string(count);
  ::mkdir(folder.c_str(), 0700);
  const std::string temp = folder + "/values.tmp";
  const std::string target = folder + "/values";
  for (auto _ : state) {
    // The new contents go to a temporary name and are synced before the rename, so the target name
    // never refers to data that has not reached the disk.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), target.c_str());
    // The rename changes the folder, not the file, so it takes an fsync of the folder itself to
    // make the new name durable.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
}

// Each size lists its own instance, "Clients<count>", made once with that
// many clients: sizes never see each other's clients, whatever ran first.
std::string ClientsInstance(int count) { return "Clients" + std::to_string(count); }

std::string MakeClients(int count) {
  oxbench::Instance();
  const std::string instance = ClientsInstance(count);
  const std::string machines = oxbench::RegistryRoot() + "/" + instance + "/Machines";
  if (::access((machines + "/client" + std::to_string(count - 1)).c_str(), F_OK) != 0) {
    for (int i = 0; i < count; ++i) {
      oxbench::WriteKeyDirectly("Machines/client" + std::to_string(i), 2, instance);
    }
  }
  return machines;
}

void ClientList(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  MakeClients(count);
  const std::string instance = ClientsInstance(count);
  for (auto _ : state) {
    OXPlatformInfo registry;
    if (registry.setFocus(instance.c_str()) == 0) {
      state.SkipWithError("cannot focus the clients' instance");
      return;
    }
    benchmark::DoNotOptimize(registry.getClientList());
  }
}

void ClientList_Floor(benchmark::State& state) {
  const std::string machines = MakeClients(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(machines.c_str());
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    benchmark::DoNotOptimize(names);
  }
}

// Runs while the benchmarks are being registered, before main, so OX_BENCH_BRIEF has to be in the
// environment when the process starts.
void ReadSizes(benchmark::internal::Benchmark* b) {
  if (oxbench::Brief()) {
    b->Arg(10);
  } else {
    b->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
  }
}
void WriteSizes(benchmark::internal::Benchmark* b) {
  if (oxbench::Brief()) {
    b->Arg(10);
  } else {
    b->Arg(10)->Arg(1000)->Arg(10000);
  }
}
void ClientCounts(benchmark::internal::Benchmark* b) {
  if (oxbench::Brief()) {
    b->Arg(10);
  } else {
    b->Arg(10)->Arg(100)->Arg(1000);
  }
}

}  // namespace

BENCHMARK(RegistryRead)->Apply(ReadSizes);
BENCHMARK(RegistryRead_Floor)->Apply(ReadSizes);
BENCHMARK(RegistryWrite)->Apply(WriteSizes);
BENCHMARK(RegistryWrite_Floor)->Apply(WriteSizes);
BENCHMARK(ClientList)->Apply(ClientCounts);
BENCHMARK(ClientList_Floor)->Apply(ClientCounts);
