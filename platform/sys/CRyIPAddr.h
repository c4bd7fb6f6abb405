// Addresses and names of this host, as the utility library gives them.
//
// Thread-safe, except that tests must not replace the host-name source while
// another thread asks for the local host.
#pragma once

#include <functional>

#include "platform/sys/CRyError.h"
#include "platform/sys/CRyString.h"
#include "platform/sys/OxExport.h"

class OX_API CRyIPAddr {
 public:
  // Error code of GetLocalHost when the system gives no name (the text says
  // why).
  static constexpr int32_t kNoLocalHost = -2;

  // The local host name as the system gives it (gethostname; a fully
  // qualified name when the system is configured with one). On failure the
  // name is untouched and the error (code kNoLocalHost) carries the reason.
  static CRyError GetLocalHost(CRyString& name);

  // Test hook: a function that answers GetLocalHost in place of the system.
  // An empty function restores the system's answer.
  using LocalHostSource = std::function<CRyError(CRyString& name)>;
  static void SetLocalHostSource(LocalHostSource source);
};
