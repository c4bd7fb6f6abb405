// The process-wide table of registered message classes, looked up by
// (namespace, class) and by class key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/message/MessageClassInfo.h"

namespace MessageClassRegistry {

void Register(const MessageClassInfo* info);
const MessageClassInfo* Find(int namespaceNumber, int classNumber);
const MessageClassInfo* FindByKey(uint32_t classKey);
size_t Count();

// The fields of a class by XML name, built once when the class registers:
// attributes (scalars) and elements (objects and lists) apart, as XML keeps
// them. Null when absent.
class FieldNames {
 public:
  explicit FieldNames(const MessageClassInfo* info);
  const MessageFieldInfo* Attribute(const char* name, size_t length) const {
    return Find(attributes_, name, length);
  }
  const MessageFieldInfo* Element(const char* name, size_t length) const {
    return Find(elements_, name, length);
  }

 private:
  // Open addressing; a slot keeps the name's hash and length beside the
  // field, so that most probes are settled without touching the name.
  struct Slot {
    uint32_t hash = 0;
    uint32_t length = 0;
    uint16_t position = 0;  // field position + 1; 0 for a free slot
  };
  struct Table {
    std::vector<Slot> slots;
    size_t mask = 0;
  };
  const MessageFieldInfo* Find(const Table& table, const char* name, size_t length) const;
  void Add(Table& table, size_t position);

  const MessageClassInfo* info_;
  Table attributes_;
  Table elements_;
};

// The names table of a registered class (null for one not registered).
const FieldNames* NamesOf(const MessageClassInfo* info);

}  // namespace MessageClassRegistry
