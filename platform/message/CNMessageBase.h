// CNMessageBase: the base of every message class.
//
// A message is an object of a message class, identified by a namespace number
// and a class number. Its fields are addressed by a presence index, a slot
// index, the class key and the field key, exactly as the class's table gives
// them (MessageClassInfo). Every accessor checks that the keys and indices it
// is given name a field of this object's class of the right kind; a mismatch is
// a programming error: it aborts in debug builds, and in release builds it is
// reported on standard error and the call reads a default value or writes
// nothing. It never touches another field.
//
// Sub-objects and list elements belong to their parent and are objects of
// their concrete message class (made through the class registry), so callers
// may cast what getObjectAccessor and getlistobject give. Copies are deep.
//
// XML: see docs/message-xml.md. unserialize refuses documents over 32 MiB,
// deeper than 64 elements, not valid UTF-8 or carrying a document type
// declaration; nothing is fetched and no entity beyond XML's predefined ones is
// expanded. Elements and attributes the class tables do not name are kept and
// written back.
//
// Not thread-safe: one message is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/message/MessageClassInfo.h"
#include "platform/message/bstring.h"
#include "platform/sys/OxExport.h"

namespace oxmsgdetail {

// What a message keeps beside its fields: a list of content the class tables
// do not name, or an error text. Rare, so held out of line and made when
// first written; an empty one costs a pointer. Copies are deep.
template <class T>
class OutOfLineList {
 public:
  OutOfLineList() = default;
  OutOfLineList(const OutOfLineList& other)
      : items_(other.empty() ? nullptr : new std::vector<T>(*other.items_)) {}
  OutOfLineList& operator=(const OutOfLineList& other) {
    if (this != &other) {
      OutOfLineList copy(other);
      std::swap(items_, copy.items_);
    }
    return *this;
  }
  OutOfLineList(OutOfLineList&& other) noexcept : items_(other.items_) { other.items_ = nullptr; }
  OutOfLineList& operator=(OutOfLineList&& other) noexcept {
    std::swap(items_, other.items_);
    return *this;
  }
  ~OutOfLineList() { delete items_; }

  bool empty() const { return items_ == nullptr || items_->empty(); }
  size_t size() const { return items_ == nullptr ? 0 : items_->size(); }
  const T* begin() const { return items_ == nullptr ? nullptr : items_->data(); }
  const T* end() const { return items_ == nullptr ? nullptr : items_->data() + items_->size(); }
  template <class... Args>
  void emplace_back(Args&&... args) {
    if (items_ == nullptr) items_ = new std::vector<T>();
    items_->emplace_back(std::forward<Args>(args)...);
  }
  void push_back(T item) { emplace_back(std::move(item)); }
  void clear() {
    if (items_ != nullptr) items_->clear();
  }

 private:
  std::vector<T>* items_ = nullptr;
};

// The error text: the string is made when first written or asked for, and
// then stays (references to it stay valid while the message lives).
class OutOfLineText {
 public:
  OutOfLineText() = default;
  OutOfLineText(const OutOfLineText& other)
      : text_(other.text_ == nullptr ? nullptr : new std::string(*other.text_)) {}
  OutOfLineText& operator=(const OutOfLineText& other) {
    if (this != &other) *this = other.text_ == nullptr ? std::string() : *other.text_;
    return *this;
  }
  ~OutOfLineText() { delete text_; }

  std::string& text() {
    if (text_ == nullptr) text_ = new std::string();
    return *text_;
  }
  operator std::string&() { return text(); }  // NOLINT: stands for the string
  OutOfLineText& operator=(std::string value) {
    text() = std::move(value);
    return *this;
  }
  void clear() {
    if (text_ != nullptr) text_->clear();
  }

 private:
  std::string* text_ = nullptr;
};

}  // namespace oxmsgdetail

class OX_API CNMessageBase {
 public:
  static constexpr size_t kMaxXmlBytes = 32u << 20;
  static constexpr int kMaxXmlDepth = 64;

  CNMessageBase(int namespaceNumber, int classNumber);
  CNMessageBase(const CNMessageBase& other);
  CNMessageBase& operator=(const CNMessageBase& other);
  // Moving leaves the source an empty message of its class; lists of
  // messages grow without copying their elements.
  CNMessageBase(CNMessageBase&& other) noexcept;
  CNMessageBase& operator=(CNMessageBase&& other) noexcept;
  virtual ~CNMessageBase();

  // 0 when the message classes are registered and messages can be loaded.
  static int Initialize();

  // Class registry. Registering the same table twice is harmless.
  static void RegisterClass(const MessageClassInfo* info);
  static const MessageClassInfo* FindClass(int namespaceNumber, int classNumber);
  static const MessageClassInfo* FindClassByKey(uint32_t classKey);
  // A new object of the registered concrete class (a bare CNMessageBase of
  // that identity when the class is not registered). The caller owns it.
  static CNMessageBase* Create(int namespaceNumber, int classNumber);

  int namespaceNumber() const { return namespace_; }
  int classNumber() const { return class_; }
  // Null for a class that is not registered.
  const MessageClassInfo* classInfo() const { return info_; }

  // Replaces the content of this message with the XML text. 0 = success; on
  // failure getXmlError() says why and the message keeps what was read so far.
  int unserialize(const char* xml);
  int unserialize(std::string& xml);
  int unserialize(const char* data, size_t size);

  // Writes the message as XML into out (replacing it). withDeclaration puts an
  // XML declaration first. 0 = success; non-zero when a text cannot be written
  // as XML (a NUL character or invalid UTF-8), getXmlError() says which.
  int serialize(std::string& out, bool withDeclaration) const;

  const std::string& getXmlError() const { return xmlError_.text(); }

  // Marks a message that this program made up and fills itself; kept with the
  // message and copied with it.
  void setXmlWriteFlag(bool on) { writeFlag_ = on; }
  bool getXmlWriteFlag() const { return writeFlag_; }

  // True when the field holds a value.
  bool isSet(int presence, uint32_t classKey, uint32_t fieldKey) const;

  long long getint64(int slot, uint32_t classKey, uint32_t fieldKey) const;
  std::string getstring(int presence, int slot, uint32_t classKey, uint32_t fieldKey) const;
  // The field's own text; a non-empty text written into it is the field's value.
  std::string& getstringByRef(int presence, int slot, uint32_t classKey, uint32_t fieldKey);
  pstring*& getpstringobject(int presence, int slot, uint32_t classKey, uint32_t fieldKey);

  // The field's sub-object, made first (of class subNamespace/subClass) when
  // missing and create is true. forWrite marks the field as holding a value.
  CNMessageBase*& getObjectAccessor(bool create, bool forWrite, int presence, int slot,
                                    uint32_t classKey, uint32_t fieldKey, int subNamespace,
                                    int subClass);

  // The field's list, made first when missing and create is true; a reference
  // to a null pointer when it is missing and create is false.
  template <class T>
  std::vector<T>*& getlistobject(int presence, int slot, uint32_t classKey, uint32_t fieldKey,
                                 bool create);
  std::vector<std::string>*& getliststring(int presence, int slot, uint32_t classKey,
                                           uint32_t fieldKey, bool create);

  void setint64(int presence, int slot, long long value, uint32_t classKey, uint32_t fieldKey);
  void setstring(int presence, int slot, const std::string& value, uint32_t classKey,
                 uint32_t fieldKey);
  // The set* calls below store copies; the argument stays the caller's.
  void setObjectAccessor(const CNMessageBase* object, int presence, int slot, uint32_t classKey,
                         uint32_t fieldKey);
  template <class T>
  void setlistobject(int presence, int slot, const std::vector<T>* list, uint32_t classKey,
                     uint32_t fieldKey);
  void setliststring(int presence, int slot, const std::vector<std::string>* list,
                     uint32_t classKey, uint32_t fieldKey);

  // True when any field holds a value or unknown XML content is kept.
  bool hasContent() const;

 private:
  struct Field;
  friend class MessageXmlReader;
  friend class MessageXmlWriter;

  const MessageFieldInfo* checkField(const char* accessor, int presence, int slot,
                                     uint32_t classKey, uint32_t fieldKey, FieldKind kind,
                                     bool checkPresence) const;
  Field* fieldFor(const MessageFieldInfo* info);
  // For the XML reader, which holds no reference into the fields: room is
  // made for expected fields first, not for every field of the class.
  Field* fieldForLoad(const MessageFieldInfo* info, size_t expected);
  // The same for a field known not to be there yet.
  Field* newFieldForLoad(const MessageFieldInfo* info, size_t expected);
  const Field* fieldFor(const MessageFieldInfo* info) const;
  bool fieldIsSet(const MessageFieldInfo& info, const Field& field) const;
  MessageListHolder*& listHolder(int presence, int slot, uint32_t classKey, uint32_t fieldKey,
                                 bool create, int elementNamespace, int elementClass,
                                 MessageListHolder* (*make)());
  void clearContent();
  void copyFrom(const CNMessageBase& other);

  int namespace_;
  int class_;
  const MessageClassInfo* info_;
  std::vector<Field> fields_;  // the fields written so far, room reserved for all
  oxmsgdetail::OutOfLineList<std::pair<std::string, std::string>> unknownAttributes_;
  // Raw XML of nodes the table does not name.
  oxmsgdetail::OutOfLineList<std::string> unknownChildren_;
  mutable oxmsgdetail::OutOfLineText xmlError_;
  bool writeFlag_ = false;
};

template <class T>
std::vector<T>*& CNMessageBase::getlistobject(int presence, int slot, uint32_t classKey,
                                              uint32_t fieldKey, bool create) {
  static thread_local std::vector<T>* missing = nullptr;
  MessageListHolder*& holder =
      listHolder(presence, slot, classKey, fieldKey, create, T::kNamespaceNumber, T::kClassNumber,
                 []() -> MessageListHolder* { return new TypedMessageList<T>(); });
  if (holder == nullptr) {
    missing = nullptr;
    return missing;
  }
  return static_cast<TypedMessageList<T>*>(holder)->items;
}

template <class T>
void CNMessageBase::setlistobject(int presence, int slot, const std::vector<T>* list,
                                  uint32_t classKey, uint32_t fieldKey) {
  std::vector<T>*& items = getlistobject<T>(presence, slot, classKey, fieldKey, true);
  if (items != nullptr) {
    if (list != nullptr) {
      if (items != list) *items = *list;
    } else {
      items->clear();
    }
  }
}
