// Base of the instance-wide platform object: owns the registry object that
// its getters read, bound to the process focus when built.
//
// Not thread-safe.
#pragma once

#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxExport.h"

class OX_API OXPI_EventManager {
 public:
  OXPI_EventManager() = default;
  virtual ~OXPI_EventManager() = default;

  // Rebinds to another instance (null: the process focus).
  int setFocus(const char* instance) { return registry.setFocus(instance); }

 protected:
  OXPlatformInfo registry;
};
