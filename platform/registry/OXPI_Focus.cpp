#include "platform/registry/OXPI_Focus.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/registry/OXPlatformInfo.h"

namespace {

// Every name the focus or the client name ever held; entries are never
// removed, so the pointers handed out stay valid.
struct FocusState {
  std::mutex mutex;
  std::set<std::string> names;
  const std::string* focus = nullptr;

  const char* Intern(const std::string& name) { return names.insert(name).first->c_str(); }
};

FocusState& State() {
  static FocusState* state = [] {
    auto* s = new FocusState();  // lives for the process
    const char* initial = std::getenv("OX_INSTANCE");
    s->focus = &*s->names.insert(initial ? initial : "").first;
    return s;
  }();
  return *state;
}

}  // namespace

const char* OXPI_Focus::getFocus() {
  FocusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.focus->c_str();
}

void OXPI_Focus::setFocus(const char* instance) {
  FocusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.focus = &*state.names.insert(instance ? instance : "").first;
}

const char* OXPI_Focus::getFocusClientName(bool /*physicalNode*/) {
  OXPlatformInfo registry;  // the focus instance, or the default one
  const char* name = registry.getPhysicalMachine();
  FocusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.Intern(name ? name : "");
}
