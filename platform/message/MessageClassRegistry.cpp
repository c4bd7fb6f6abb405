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
  // The names table of each class stands beside it, so that reading an
  // element finds both with the same two indexings.
  struct Entry {
    const MessageClassInfo* info = nullptr;
    const FieldNames* names = nullptr;
  };
  std::vector<std::vector<Entry>> byNamespace;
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
  next->byKey[info->classKey] = info;
  if (next->names.count(info) == 0) {
    store.names.push_back(std::make_unique<FieldNames>(info));
    next->names[info] = store.names.back().get();
  }
  if (info->namespaceNumber >= 0 && info->namespaceNumber < 256 && info->classNumber >= 0 &&
      info->classNumber < 65536) {
    auto ns = static_cast<size_t>(info->namespaceNumber);
    auto cls = static_cast<size_t>(info->classNumber);
    if (next->byNamespace.size() <= ns) next->byNamespace.resize(ns + 1);
    if (next->byNamespace[ns].size() <= cls) next->byNamespace[ns].resize(cls + 1);
    Snapshot::Entry& entry = next->byNamespace[ns][cls];
    if (entry.info == nullptr) ++next->count;
    entry.info = info;
    entry.names = next->names[info];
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
  return s->byNamespace[ns][cls].info;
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
  if (info->namespaceNumber >= 0 && info->classNumber >= 0) {
    auto ns = static_cast<size_t>(info->namespaceNumber);
    auto cls = static_cast<size_t>(info->classNumber);
    if (ns < s->byNamespace.size() && cls < s->byNamespace[ns].size() &&
        s->byNamespace[ns][cls].info == info) {
      return s->byNamespace[ns][cls].names;
    }
  }
  // A table registered under numbers outside the array, or replaced there by
  // another table of the same numbers.
  auto it = s->names.find(info);
  return it == s->names.end() ? nullptr : it->second;
}

namespace {

inline uint64_t Load8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

inline uint32_t Load4(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Field names are short identifiers: their length and up to sixteen bytes
// from both ends tell nearly all of them apart, and names of one hash are
// still compared whole.
inline uint32_t HashName(const char* name, size_t length) {
  uint64_t a = 0;
  uint64_t b = 0;
  if (length >= 8) {
    a = Load8(name);
    b = Load8(name + length - 8);
  } else if (length >= 4) {
    a = Load4(name);
    b = Load4(name + length - 4);
  } else if (length > 0) {
    a = static_cast<unsigned char>(name[0]) |
        (static_cast<uint64_t>(static_cast<unsigned char>(name[length / 2])) << 8) |
        (static_cast<uint64_t>(static_cast<unsigned char>(name[length - 1])) << 16);
  }
  uint64_t h =
      (a ^ (static_cast<uint64_t>(length) * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
  h ^= b * 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 29;
  h *= 0x94D049BB133111EBULL;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// Overlapping words cover the tail, so a name takes a few loads whatever
// its length.
inline bool SameBytes(const char* a, const char* b, size_t length) {
  if (length >= 8) {
    for (size_t at = 0; at + 8 < length; at += 8) {
      if (Load8(a + at) != Load8(b + at)) return false;
    }
    return Load8(a + length - 8) == Load8(b + length - 8);
  }
  if (length >= 4) return Load4(a) == Load4(b) && Load4(a + length - 4) == Load4(b + length - 4);
  for (size_t at = 0; at < length; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

bool IsElementKind(FieldKind kind) {
  return kind == FieldKind::Object || kind == FieldKind::ObjectList || kind == FieldKind::TextList;
}

}  // namespace

FieldNames::FieldNames(const MessageClassInfo* info) : info_(info) {
  size_t size = 8;
  while (size < 2 * info->fieldCount + 2) size *= 2;
  attributes_.slots.assign(size, Slot());
  attributes_.mask = size - 1;
  elements_ = attributes_;
  for (size_t i = 0; i < info->fieldCount && i < 0xFFFF; ++i) {
    Add(IsElementKind(info->fields[i].kind) ? elements_ : attributes_, i);
  }
}

void FieldNames::Add(Table& table, size_t position) {
  const char* name = info_->fields[position].name;
  const size_t length = std::strlen(name);
  const uint32_t hash = HashName(name, length);
  size_t slot = hash & table.mask;
  while (table.slots[slot].position != 0) {
    // A name given twice keeps its first field, as a scan in table order would.
    if (std::strcmp(info_->fields[table.slots[slot].position - 1].name, name) == 0) return;
    slot = (slot + 1) & table.mask;
  }
  table.slots[slot].hash = hash;
  table.slots[slot].length = static_cast<uint32_t>(length);
  table.slots[slot].position = static_cast<uint16_t>(position + 1);
}

const MessageFieldInfo* FieldNames::Find(const Table& table, const char* name,
                                         size_t length) const {
  const uint32_t hash = HashName(name, length);
  size_t slot = hash & table.mask;
  for (;;) {
    const Slot& entry = table.slots[slot];
    if (entry.position == 0) return nullptr;
    if (entry.hash == hash && entry.length == length) {
      const MessageFieldInfo& field = info_->fields[entry.position - 1];
      if (SameBytes(field.name, name, length)) return &field;
    }
    slot = (slot + 1) & table.mask;
  }
}

size_t Count() {
  const Snapshot* s = Current();
  return s == nullptr ? 0 : s->count;
}

}  // namespace MessageClassRegistry
