// Instance-wide tuning parameters: named numbers that switch optional
// behaviour on or off for every process of the focus instance.
//
// A parameter is the value of its own name under the registry key
// "GlobalParams" of the focus instance ("GlobalParams"/
// "EnableVCSClusterResourceDiscovery" = 1). A parameter that is absent, or
// whose text is not a decimal number, reads as the default.
#pragma once

#include "platform/sys/OxExport.h"

class OX_API OXGlobalParam {
 public:
  // The registry key that holds the parameters.
  static constexpr const char* kRegistryKey = "GlobalParams";

  // The parameter's value as a signed int (the low 32 bits of the stored
  // number); defaultValue when it is absent, not a number, or name is null
  // or empty.
  static int get(const char* name, int defaultValue = 0);
};
