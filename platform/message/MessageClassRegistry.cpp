#include "platform/message/MessageClassRegistry.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace MessageClassRegistry {
namespace {

// Classes register themselves while the libraries load; every message made
// afterwards looks its class up. Lookups therefore read an immutable snapshot
// without a lock, and a registration publishes a new snapshot.
struct Snapshot {
  // byNamespace[ns][cls]: every message object looks its class up here, so
  // this is two array indexings rather than a hash.
  std::vector<std::vector<const MessageClassInfo*>> byNamespace;
  size_t count = 0;
  std::unordered_map<uint32_t, const MessageClassInfo*> byKey;
};

// Owns every snapshot ever published (readers may still hold an old one) and
// releases them when the process ends, through the same deleter interface the
// XML library uses for its own lazily made data.
class SnapshotStore : public xercesc::XMLDeleter {
 public:
  std::mutex writeMutex;
  std::vector<std::unique_ptr<Snapshot>> all;
  std::atomic<const Snapshot*> current{nullptr};
};

SnapshotStore& Store() {
  static SnapshotStore store;
  return store;
}

const Snapshot* Current() { return Store().current.load(std::memory_order_acquire); }

}  // namespace

void Register(const MessageClassInfo* info) {
  if (info == nullptr) return;
  SnapshotStore& store = Store();
  std::lock_guard<std::mutex> lock(store.writeMutex);
  const Snapshot* old = store.current.load(std::memory_order_relaxed);
  auto next = old ? std::make_unique<Snapshot>(*old) : std::make_unique<Snapshot>();
  if (info->namespaceNumber >= 0 && info->namespaceNumber < 256 && info->classNumber >= 0 &&
      info->classNumber < 65536) {
    auto ns = static_cast<size_t>(info->namespaceNumber);
    auto cls = static_cast<size_t>(info->classNumber);
    if (next->byNamespace.size() <= ns) next->byNamespace.resize(ns + 1);
    if (next->byNamespace[ns].size() <= cls) next->byNamespace[ns].resize(cls + 1, nullptr);
    if (next->byNamespace[ns][cls] == nullptr) ++next->count;
    next->byNamespace[ns][cls] = info;
  }
  next->byKey[info->classKey] = info;
  store.current.store(next.get(), std::memory_order_release);
  store.all.push_back(std::move(next));
}

const MessageClassInfo* Find(int namespaceNumber, int classNumber) {
  const Snapshot* s = Current();
  if (s == nullptr) return nullptr;
  if (namespaceNumber < 0 || classNumber < 0) return nullptr;
  auto ns = static_cast<size_t>(namespaceNumber);
  auto cls = static_cast<size_t>(classNumber);
  if (ns >= s->byNamespace.size() || cls >= s->byNamespace[ns].size()) return nullptr;
  return s->byNamespace[ns][cls];
}

const MessageClassInfo* FindByKey(uint32_t classKey) {
  const Snapshot* s = Current();
  if (s == nullptr) return nullptr;
  auto it = s->byKey.find(classKey);
  return it == s->byKey.end() ? nullptr : it->second;
}

size_t Count() {
  const Snapshot* s = Current();
  return s == nullptr ? 0 : s->count;
}

}  // namespace MessageClassRegistry
