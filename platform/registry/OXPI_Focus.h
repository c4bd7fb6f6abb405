// The process focus: the product instance that the registry, the logs and
// the platform objects of this process follow.
//
// Process-wide. Starts as the environment variable OX_INSTANCE (empty when
// unset). A change outlives the call that made it. Names handed out stay
// valid for the life of the process, so a pointer from getFocus never
// dangles when another thread moves the focus.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

class OX_API OXPI_Focus {
 public:
  // The focus instance name; "" when none (never null).
  static const char* getFocus();
  // Moves the process to an instance; null or "" clears the focus.
  static void setFocus(const char* instance);
  static void setFocus(const std::string& instance) { setFocus(instance.c_str()); }
  // The client name of this node in the focus instance (its physical node
  // name; "Instance001" serves when there is no focus); "" when unset. The
  // flag is accepted for compatibility and has no effect.
  static const char* getFocusClientName(bool physicalNode = true);
};
