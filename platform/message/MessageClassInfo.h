// Run-time description of a message class: its identity, its fields and how
// to make objects and lists of its concrete C++ class.
//
// The tables themselves belong to the message classes (constant data defined
// with each class); the message base only reads them, to check accessor calls,
// to build sub-objects of the right class and to name things in XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sys/OxExport.h"

class CNMessageBase;

enum class FieldKind : uint8_t {
  Int64,       // getint64 / setint64
  Text,        // getstring / getstringByRef / setstring
  Password,    // getpstringobject: an encrypted text held as a pstring
  Object,      // getObjectAccessor / setObjectAccessor
  ObjectList,  // getlistobject / setlistobject
  TextList,    // getliststring / setliststring
};

struct MessageFieldInfo {
  const char* name;  // the XML name
  FieldKind kind;
  int presence;      // presence index
  int slot;          // slot index (unique within a class)
  uint32_t key;      // 24-bit field key
  int subNamespace;  // Object and ObjectList: the element's class
  int subClass;
};

class MessageListHolder;

struct MessageClassInfo {
  const char* namespaceName;
  const char* className;
  const char* xmlName;  // namespace_class
  int namespaceNumber;
  int classNumber;
  uint32_t classKey;
  const MessageFieldInfo* fields;
  size_t fieldCount;
  CNMessageBase* (*create)();          // a new default object of the class
  MessageListHolder* (*createList)();  // a new empty list of the class
};

// A list of message objects of one concrete class, seen through the base.
class OX_API MessageListHolder {
 public:
  virtual ~MessageListHolder();
  virtual size_t size() const = 0;
  virtual CNMessageBase& at(size_t index) = 0;
  virtual const CNMessageBase& at(size_t index) const = 0;
  virtual CNMessageBase& appendNew() = 0;
  virtual void reserve(size_t count) = 0;
  virtual MessageListHolder* clone() const = 0;
  virtual int elementNamespace() const = 0;
  virtual int elementClass() const = 0;
};

// The list of class T: the vector callers get from getlistobject<T>.
template <class T>
class TypedMessageList final : public MessageListHolder {
 public:
  TypedMessageList() : items(new std::vector<T>()) {}
  explicit TypedMessageList(const std::vector<T>& source) : items(new std::vector<T>(source)) {}
  ~TypedMessageList() override { delete items; }
  TypedMessageList(const TypedMessageList&) = delete;
  TypedMessageList& operator=(const TypedMessageList&) = delete;

  size_t size() const override { return items ? items->size() : 0; }
  CNMessageBase& at(size_t index) override { return (*items)[index]; }
  const CNMessageBase& at(size_t index) const override { return (*items)[index]; }
  CNMessageBase& appendNew() override {
    if (!items) items = new std::vector<T>();
    items->emplace_back();
    return items->back();
  }
  void reserve(size_t count) override {
    if (!items) items = new std::vector<T>();
    items->reserve(count);
  }
  MessageListHolder* clone() const override {
    return items ? new TypedMessageList<T>(*items) : new TypedMessageList<T>();
  }
  int elementNamespace() const override { return T::kNamespaceNumber; }
  int elementClass() const override { return T::kClassNumber; }

  // Callers may size, index, append to and clear the vector in place.
  std::vector<T>* items;
};
