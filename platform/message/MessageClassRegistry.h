// The process-wide table of registered message classes, looked up by
// (namespace, class), by class key and by XML element name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/message/MessageClassInfo.h"

namespace MessageClassRegistry {

void Register(const MessageClassInfo* info);
const MessageClassInfo* Find(int namespaceNumber, int classNumber);
const MessageClassInfo* FindByKey(uint32_t classKey);
const MessageClassInfo* FindByXmlName(const char* name);
size_t Count();

}  // namespace MessageClassRegistry
