#include "platform/message/MessageClassRegistry.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <xercesc/util/PlatformUtils.hpp>

namespace MessageClassRegistry {
namespace {

// The index is released when the process ends, through the same deleter
// interface the XML library uses for its own lazily made data.
class ClassIndex : public xercesc::XMLDeleter {
 public:
  std::mutex mutex;
  std::unordered_map<uint64_t, const MessageClassInfo*> byNumbers;
  std::unordered_map<uint32_t, const MessageClassInfo*> byKey;
  std::unordered_map<std::string, const MessageClassInfo*> byXmlName;
};

ClassIndex& Index() {
  static ClassIndex index;
  return index;
}

uint64_t NumbersKey(int ns, int cls) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(ns)) << 32) | static_cast<uint32_t>(cls);
}

}  // namespace

void Register(const MessageClassInfo* info) {
  if (info == nullptr) return;
  ClassIndex& index = Index();
  std::lock_guard<std::mutex> lock(index.mutex);
  index.byNumbers[NumbersKey(info->namespaceNumber, info->classNumber)] = info;
  index.byKey[info->classKey] = info;
  index.byXmlName[info->xmlName] = info;
}

const MessageClassInfo* Find(int namespaceNumber, int classNumber) {
  ClassIndex& index = Index();
  std::lock_guard<std::mutex> lock(index.mutex);
  auto it = index.byNumbers.find(NumbersKey(namespaceNumber, classNumber));
  return it == index.byNumbers.end() ? nullptr : it->second;
}

const MessageClassInfo* FindByKey(uint32_t classKey) {
  ClassIndex& index = Index();
  std::lock_guard<std::mutex> lock(index.mutex);
  auto it = index.byKey.find(classKey);
  return it == index.byKey.end() ? nullptr : it->second;
}

const MessageClassInfo* FindByXmlName(const char* name) {
  ClassIndex& index = Index();
  std::lock_guard<std::mutex> lock(index.mutex);
  auto it = index.byXmlName.find(name);
  return it == index.byXmlName.end() ? nullptr : it->second;
}

size_t Count() {
  ClassIndex& index = Index();
  std::lock_guard<std::mutex> lock(index.mutex);
  return index.byNumbers.size();
}

}  // namespace MessageClassRegistry
