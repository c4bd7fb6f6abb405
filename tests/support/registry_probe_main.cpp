// Prints the process focus and the instance a default registry object opens,
// as a fresh process sees them at start.
#include <cstdio>

#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"

int main() {
  std::printf("%s|%s\n", OXPI_Focus::getFocus(), OXPlatformInfo().getInstanceName());
  return 0;
}
