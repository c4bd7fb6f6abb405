/*
 * Reads one named number from the registry afresh on each call, falling back to the caller's
 * default when the name is null or empty or the read fails.
 */
#include "platform/registry/OXGlobalParam.h"

#include "platform/registry/OXPlatformInfo.h"

int OXGlobalParam::get(const char* name, int defaultValue) {
  if (name == nullptr || *name == '\0') return defaultValue;
  OXPlatformInfo registry;
  int value = 0;
  if (registry.getRegInt(kRegistryKey, name, &value) == 0) return defaultValue;
  return value;
}
