#include "utilities/SystemUtils.h"

#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

extern "C" {

unsigned long GetLastError() { return static_cast<unsigned long>(static_cast<uint32_t>(errno)); }

unsigned long GetCurrentThreadID() { return static_cast<unsigned long>(pthread_self()); }

long mdTime(long* out) {
  std::time_t now = std::time(nullptr);
  if (out != nullptr) *out = static_cast<long>(now);
  return static_cast<long>(now);
}

int getAtTimeForScheds(unsigned long time, int& seconds) {
  std::time_t t = static_cast<std::time_t>(time);
  std::tm local;
  if (localtime_r(&t, &local) == nullptr) return -1;
  seconds = local.tm_hour * 3600 + local.tm_min * 60;
  return 0;
}

bool IsFocusExist(const char*) { return true; }
bool IsTuvolenLessInstall(const char*) { return false; }
bool isDebugLogLevelSet(int) { return false; }

}  // extern "C"
