#include "platform/message/MessageClassRegistry.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <xercesc/util/PlatformUtils.hpp>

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
  std::unordered_map<const MessageClassInfo*, const FieldNames*> names;
};

// Owns every snapshot ever published (readers may still hold an old one) and
// releases them when the process ends, through the same deleter interface the
// XML library uses for its own lazily made data.
class SnapshotStore : public xercesc::XMLDeleter {
 public:
  std::mutex writeMutex;
  std::vector<std::unique_ptr<Snapshot>> all;
  std::vector<std::unique_ptr<FieldNames>> names;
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
  if (next->names.count(info) == 0) {
    store.names.push_back(std::make_unique<FieldNames>(info));
    next->names[info] = store.names.back().get();
  }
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

const FieldNames* NamesOf(const MessageClassInfo* info) {
  const Snapshot* s = Current();
  if (s == nullptr || info == nullptr) return nullptr;
  auto it = s->names.find(info);
  return it == s->names.end() ? nullptr : it->second;
}

namespace {

size_t HashName(const char* name) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char* p = name; *p != '\0'; ++p) {
    hash ^= static_cast<unsigned char>(*p);
    hash *= 1099511628211ULL;
  }
  return static_cast<size_t>(hash ^ (hash >> 29));
}

bool IsElementKind(FieldKind kind) {
  return kind == FieldKind::Object || kind == FieldKind::ObjectList || kind == FieldKind::TextList;
}

}  // namespace

FieldNames::FieldNames(const MessageClassInfo* info) : info_(info) {
  size_t size = 8;
  while (size < 2 * info->fieldCount + 2) size *= 2;
  attributes_.slots.assign(size, 0);
  attributes_.mask = size - 1;
  elements_ = attributes_;
  for (size_t i = 0; i < info->fieldCount && i < 0xFFFF; ++i) {
    Add(IsElementKind(info->fields[i].kind) ? elements_ : attributes_, i);
  }
}

void FieldNames::Add(Table& table, size_t position) {
  const char* name = info_->fields[position].name;
  size_t slot = HashName(name) & table.mask;
  while (table.slots[slot] != 0) {
    // A name given twice keeps its first field, as a scan in table order would.
    if (std::strcmp(info_->fields[table.slots[slot] - 1].name, name) == 0) return;
    slot = (slot + 1) & table.mask;
  }
  table.slots[slot] = static_cast<uint16_t>(position + 1);
}

const MessageFieldInfo* FieldNames::Find(const Table& table, const char* name) const {
  size_t slot = HashName(name) & table.mask;
  while (table.slots[slot] != 0) {
    const MessageFieldInfo& field = info_->fields[table.slots[slot] - 1];
    if (std::strcmp(field.name, name) == 0) return &field;
    slot = (slot + 1) & table.mask;
  }
  return nullptr;
}

size_t Count() {
  const Snapshot* s = Current();
  return s == nullptr ? 0 : s->count;
}

}  // namespace MessageClassRegistry
