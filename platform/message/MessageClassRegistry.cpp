#include "platform/message/MessageClassRegistry.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <atomic>
#include <cstring>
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
  std::unordered_map<uint64_t, const MessageClassInfo*> byNumbers;
  std::unordered_map<uint32_t, const MessageClassInfo*> byKey;
  std::unordered_map<std::string, const MessageClassInfo*> byXmlName;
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

uint64_t NumbersKey(int ns, int cls) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(ns)) << 32) | static_cast<uint32_t>(cls);
}

const Snapshot* Current() { return Store().current.load(std::memory_order_acquire); }

}  // namespace

void Register(const MessageClassInfo* info) {
  if (info == nullptr) return;
  SnapshotStore& store = Store();
  std::lock_guard<std::mutex> lock(store.writeMutex);
  const Snapshot* old = store.current.load(std::memory_order_relaxed);
  auto next = old ? std::make_unique<Snapshot>(*old) : std::make_unique<Snapshot>();
  next->byNumbers[NumbersKey(info->namespaceNumber, info->classNumber)] = info;
  next->byKey[info->classKey] = info;
  next->byXmlName[info->xmlName] = info;
  store.current.store(next.get(), std::memory_order_release);
  store.all.push_back(std::move(next));
}

const MessageClassInfo* Find(int namespaceNumber, int classNumber) {
  const Snapshot* s = Current();
  if (s == nullptr) return nullptr;
  auto it = s->byNumbers.find(NumbersKey(namespaceNumber, classNumber));
  return it == s->byNumbers.end() ? nullptr : it->second;
}

const MessageClassInfo* FindByKey(uint32_t classKey) {
  const Snapshot* s = Current();
  if (s == nullptr) return nullptr;
  auto it = s->byKey.find(classKey);
  return it == s->byKey.end() ? nullptr : it->second;
}

const MessageClassInfo* FindByXmlName(const char* name) {
  const Snapshot* s = Current();
  if (s == nullptr) return nullptr;
  auto it = s->byXmlName.find(name);
  return it == s->byXmlName.end() ? nullptr : it->second;
}

size_t Count() {
  const Snapshot* s = Current();
  return s == nullptr ? 0 : s->byNumbers.size();
}

}  // namespace MessageClassRegistry
