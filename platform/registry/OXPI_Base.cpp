/*
 * Reads directories, version and installed kinds from the registry on each call. The member
 * strings are not a cache that saves reads: they give the returned pointers storage that outlives
 * the call, one string per getter, so one getter does not disturb another's text.
 */
#include "platform/registry/OXPI_Base.h"

namespace {

const char* NonEmpty(OXPlatformInfo& registry, const char* key, const char* name,
                     std::string& cache) {
  std::string text;
  // Returns before touching the cache, so a failed read leaves the text of an earlier success in
  // place.
  if (registry.getString(key, name, &text) == 0 || text.empty()) return nullptr;
  cache = text;
  return cache.c_str();
}

}  // namespace

const char* OXPI_Base::getHomeDirectory() { return NonEmpty(registry, "Base", "dBASEHOME", home); }

const char* OXPI_Base::getPembroDirectory() {
  return NonEmpty(registry, "Base", "dPEMBROHOME", pembro);
}

unsigned long OXPI_Base::getPlatformType() {
  unsigned long type = 0;
  registry.getNumber("Base", "nPLATTYPE", &type);
  return type;
}

int OXPI_Base::isPlatformTypeVL() { return (getPlatformType() & OX_PLATFORM_VELMOR) != 0 ? 1 : 0; }

const char* OXPI_Base::getVersion() {
  const char* text = NonEmpty(registry, "Base", "sVERSION", version);
  return text ? text : "";
}
