// Tests only: faults of the rename service. Not exported by the library and
// not installed; tests reach them by linking the layers' object code. The
// option bits also name the changes inside the service. Not for production
// callers.
#pragma once

namespace oxnamechange {
namespace testing {

// The changes, as bits of the masks below.
enum Option : unsigned {
  kHostName = 1u << 0,
  kDisplayName = 1u << 1,
  kGUID = 1u << 2,
  kWebServerNameChange = 1u << 3,
  kWebServerDisplayName = 1u << 4,
  kWebServerHostName = 1u << 5,
  kJvmMax = 1u << 6,
  kJvmMin = 1u << 7,
};

// Faults the service shows until they are set again (Faults{} restores the
// normal service). refuse*: the set* calls of these changes return 0.
// fail*: doNameChange fails, changing nothing, while one of these changes is
// registered. failConsole: _updateGUIOEMPropertiesFile fails.
struct Faults {
  unsigned refuseVelmor = 0;
  unsigned refuseClient = 0;
  unsigned failVelmor = 0;
  unsigned failClient = 0;
  bool failConsole = false;
};
void SetFaults(const Faults& faults);

}  // namespace testing
}  // namespace oxnamechange
