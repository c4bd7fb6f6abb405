// The process-wide table of registered message classes, looked up by
// (namespace, class) and by class key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message/MessageClassInfo.h"

namespace MessageClassRegistry {

void Register(const MessageClassInfo* info);
const MessageClassInfo* Find(int namespaceNumber, int classNumber);
const MessageClassInfo* FindByKey(uint32_t classKey);
size_t Count();

}  // namespace MessageClassRegistry
