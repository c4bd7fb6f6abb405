/*
 * Implements a generic message whose typed fields are described by a class table from
 * MessageClassRegistry and stored in fields_ as they are needed. An accessor hands its indices and
 * keys to checkField, which compares them with the table and gives back the entry; fieldFor turns
 * that entry into the stored Field. fieldIsSet decides by kind whether a stored field counts as
 * present, and isSet and hasContent build on it. Classes must be registered before their messages
 * are constructed, because the constructor looks up the table that the accessors depend on.
 */
#include "platform/message/CNMessageBase.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/message/MessageClassRegistry.h"
#include "platform/message/MessageField.h"

bstring::~bstring() = default;
pstring::~pstring() = default;
MessageListHolder::~MessageListHolder() = default;

namespace {

const char* KindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Int64:
      return "64-bit integer";
    case FieldKind::Text:
      return "text";
    case FieldKind::Password:
      return "password text";
    case FieldKind::Object:
      return "object";
    case FieldKind::ObjectList:
      return "object list";
    case FieldKind::TextList:
      return "text list";
  }
  return "?";
}

// A wrong key or index is a bug in the caller: stop in debug builds, and in
// release builds say so and leave every field alone.
void ReportFieldFault(const CNMessageBase& message, const char* accessor, int presence, int slot,
                      uint32_t classKey, uint32_t fieldKey, const char* why) {
  // Null for an unregistered class: its names then print as "?", and the two numbers still
  // identify it.
  const MessageClassInfo* info = message.classInfo();
  std::fprintf(stderr,
               "CNMessageBase: %s on %s_%s (%d,%d): presence %d, slot %d, class key 0x%08" PRIx32
               ", field key 0x%06" PRIx32 ": %s\n",
               accessor, info ? info->namespaceName : "?", info ? info->className : "?",
               message.namespaceNumber(), message.classNumber(), presence, slot, classKey, fieldKey,
               why);
#ifndef NDEBUG
  // With NDEBUG defined the function returns instead, so each caller must go on to give a harmless
  // result of its own.
  std::abort();
#endif
}

}  // namespace

// The lookup gives null for an unregistered class. Such a message can still carry unknown
// attributes and children, but its typed accessors report a fault.
CNMessageBase::CNMessageBase(int namespaceNumber, int classNumber)
    : namespace_(namespaceNumber),
      class_(classNumber),
      info_(MessageClassRegistry::Find(namespaceNumber, classNumber)) {}

// Class and table come from the source without a new lookup. xmlError_ is not carried over, so the
// copy starts with none.
CNMessageBase::CNMessageBase(const CNMessageBase& other)
    : namespace_(other.namespace_), class_(other.class_), info_(other.info_) {
  copyFrom(other);
}

CNMessageBase& CNMessageBase::operator=(const CNMessageBase& other) {
  // Without this test a self-assignment would clear the content before copyFrom could read it.
  if (this != &other) {
    if (namespace_ != other.namespace_ || class_ != other.class_) {
      // Only the content moves: an object keeps its own class.
      ReportFieldFault(*this, "operator=", -1, -1, other.info_ ? other.info_->classKey : 0, 0,
                       "assigned from a message of another class");
      return *this;
    }
    clearContent();
    copyFrom(other);
  }
  return *this;
}

// The source is left empty but keeps its numbers and table, so it can be filled again as a message
// of the same class.
CNMessageBase::CNMessageBase(CNMessageBase&& other) noexcept
    : namespace_(other.namespace_),
      class_(other.class_),
      info_(other.info_),
      fields_(std::move(other.fields_)),
      unknownAttributes_(std::move(other.unknownAttributes_)),
      unknownChildren_(std::move(other.unknownChildren_)),
      writeFlag_(other.writeFlag_) {
  other.fields_.clear();
  other.unknownAttributes_.clear();
  other.unknownChildren_.clear();
}

CNMessageBase& CNMessageBase::operator=(CNMessageBase&& other) noexcept {
  if (this == &other) return *this;
  // Tested before anything is moved, so after a refused assignment in a release build both
  // messages still have their content.
  if (namespace_ != other.namespace_ || class_ != other.class_) {
    ReportFieldFault(*this, "operator=", -1, -1, other.info_ ? other.info_->classKey : 0, 0,
                     "assigned from a message of another class");
    return *this;
  }
  fields_ = std::move(other.fields_);
  unknownAttributes_ = std::move(other.unknownAttributes_);
  unknownChildren_ = std::move(other.unknownChildren_);
  writeFlag_ = other.writeFlag_;
  xmlError_.clear();
  other.fields_.clear();
  other.unknownAttributes_.clear();
  other.unknownChildren_.clear();
  return *this;
}

CNMessageBase::~CNMessageBase() = default;

// Expects fields_ to be empty, as after construction or clearContent: the fields are appended
// without a search, so an existing one would end up twice and lookups would find the old one.
void CNMessageBase::copyFrom(const CNMessageBase& other) {
  // Room for every field up front: a field never moves once made, so the
  // references the accessors hand out stay valid while the message lives.
  if (info_ != nullptr && !other.fields_.empty()) {
    fields_.reserve(info_->fieldCount);
    for (const Field& field : other.fields_) fields_.push_back(field);
  }
  unknownAttributes_ = other.unknownAttributes_;
  unknownChildren_ = other.unknownChildren_;
  writeFlag_ = other.writeFlag_;
}

// Destroys the stored fields, so references handed out earlier by the accessors end here. The
// class numbers, the table and writeFlag_ stay.
void CNMessageBase::clearContent() {
  fields_.clear();
  unknownAttributes_.clear();
  unknownChildren_.clear();
  xmlError_.clear();
}

// Returns 0 when at least one class is registered, else 1.
int CNMessageBase::Initialize() { return MessageClassRegistry::Count() > 0 ? 0 : 1; }

void CNMessageBase::RegisterClass(const MessageClassInfo* info) {
  MessageClassRegistry::Register(info);
}

const MessageClassInfo* CNMessageBase::FindClass(int namespaceNumber, int classNumber) {
  return MessageClassRegistry::Find(namespaceNumber, classNumber);
}

const MessageClassInfo* CNMessageBase::FindClassByKey(uint32_t classKey) {
  return MessageClassRegistry::FindByKey(classKey);
}

// An unregistered class, or one without a create function, gives a plain CNMessageBase with the
// same numbers. The caller owns the object.
CNMessageBase* CNMessageBase::Create(int namespaceNumber, int classNumber) {
  const MessageClassInfo* info = MessageClassRegistry::Find(namespaceNumber, classNumber);
  if (info != nullptr && info->create != nullptr) return info->create();
  return new CNMessageBase(namespaceNumber, classNumber);
}

// Gives the table entry for an accessor's arguments, or null after reporting the first mismatch.
// The class key is compared first because slots and field keys mean something only within one
// class; the kind comes last, once the field is certain. The result points into info_->fields,
// which fieldFor needs to work out the field's index.
const MessageFieldInfo* CNMessageBase::checkField(const char* accessor, int presence, int slot,
                                                  uint32_t classKey, uint32_t fieldKey,
                                                  FieldKind kind, bool checkPresence) const {
  if (info_ == nullptr) {
    ReportFieldFault(*this, accessor, presence, slot, classKey, fieldKey,
                     "the message class is not registered");
    return nullptr;
  }
  if (classKey != info_->classKey) {
    ReportFieldFault(*this, accessor, presence, slot, classKey, fieldKey,
                     "the class key is not this message's");
    return nullptr;
  }
  const MessageFieldInfo* match = nullptr;
  if (slot >= 0) {
    for (size_t i = 0; i < info_->fieldCount; ++i) {
      if (info_->fields[i].slot == slot) {
        match = &info_->fields[i];
        break;
      }
    }
  } else {
    // isSet passes only the presence index.
    for (size_t i = 0; i < info_->fieldCount; ++i) {
      // The key is part of this search, so a right presence index with a wrong key ends as "no
      // field of the class has these indices", not as a key mismatch.
      if (info_->fields[i].presence == presence && info_->fields[i].key == fieldKey) {
        match = &info_->fields[i];
        break;
      }
    }
  }
  if (match == nullptr) {
    ReportFieldFault(*this, accessor, presence, slot, classKey, fieldKey,
                     "no field of the class has these indices");
    return nullptr;
  }
  if (match->key != fieldKey) {
    ReportFieldFault(*this, accessor, presence, slot, classKey, fieldKey,
                     "the field key is not the key of the field at this slot");
    return nullptr;
  }
  // getint64 has no presence argument, passes -1 and turns this test off.
  if (checkPresence && match->presence != presence) {
    ReportFieldFault(*this, accessor, presence, slot, classKey, fieldKey,
                     "the presence index is not the field's");
    return nullptr;
  }
  if (match->kind != kind) {
    std::string why =
        std::string("the field is a ") + KindName(match->kind) + ", not a " + KindName(kind);
    ReportFieldFault(*this, accessor, presence, slot, classKey, fieldKey, why.c_str());
    return nullptr;
  }
  return match;
}

// Finds the field or makes it, so the result is never null. Non-const methods get this overload
// even where they only look, so a lookup through them can add an entry to fields_.
CNMessageBase::Field* CNMessageBase::fieldFor(const MessageFieldInfo* info) {
  // Room for every field before any reference into them is handed out: made
  // fields then stay in place while the message lives (see copyFrom).
  if (fields_.capacity() < info_->fieldCount) fields_.reserve(info_->fieldCount);
  return fieldForLoad(info, info_->fieldCount);
}

// The index is the entry's position in the table, so info must point into this message's own
// info_->fields; a copy of the entry would give a meaningless number.
CNMessageBase::Field* CNMessageBase::fieldForLoad(const MessageFieldInfo* info, size_t expected) {
  const auto index = static_cast<uint16_t>(info - info_->fields);
  for (Field& field : fields_) {
    if (field.index == index) return &field;
  }
  return newFieldForLoad(info, expected);
}

// Appends without searching, so the caller must know that the field does not exist yet. The
// returned pointer holds only until fields_ grows again.
CNMessageBase::Field* CNMessageBase::newFieldForLoad(const MessageFieldInfo* info,
                                                     size_t expected) {
  // While a document is read no reference is out yet: room for the fields the
  // element can set, and for all of them once that is not enough.
  if (fields_.size() == fields_.capacity()) {
    fields_.reserve(fields_.capacity() == 0 && expected < info_->fieldCount ? expected
                                                                            : info_->fieldCount);
  }
  fields_.emplace_back(static_cast<uint16_t>(info - info_->fields), info->kind);
  return &fields_.back();
}

// Null means the field was never made; readers treat that as unset, not as a fault.
const CNMessageBase::Field* CNMessageBase::fieldFor(const MessageFieldInfo* info) const {
  const auto index = static_cast<uint16_t>(info - info_->fields);
  for (const Field& field : fields_) {
    if (field.index == index) return &field;
  }
  return nullptr;
}

// Presence differs by kind. Text and objects can be filled through a reference without the set
// flag being touched, so their content counts too. A password is present when its pointer is. An
// empty list is present once its flag is set, and a number needs the flag because 0 is a valid
// value.
bool CNMessageBase::fieldIsSet(const MessageFieldInfo& info, const Field& field) const {
  switch (info.kind) {
    case FieldKind::Text:
      return field.set || !field.text.empty();
    case FieldKind::Password:
      return field.password != nullptr;
    case FieldKind::Object:
      // An object made just for reading stays absent while it is empty. hasContent asks its own
      // fields in turn, so a value deep inside makes every object above it present.
      return field.object != nullptr && (field.set || field.object->hasContent());
    case FieldKind::ObjectList:
      return field.list != nullptr && field.set;
    case FieldKind::TextList:
      return field.texts != nullptr && field.set;
    case FieldKind::Int64:
      return field.set;
  }
  return false;
}

// Works for a field of any kind, so it searches by presence index itself and compares no kind. The
// first entry with that index decides; a wrong key there is a fault, not a reason to search on.
bool CNMessageBase::isSet(int presence, uint32_t classKey, uint32_t fieldKey) const {
  if (info_ == nullptr || classKey != info_->classKey) {
    ReportFieldFault(
        *this, "isSet", presence, -1, classKey, fieldKey,
        info_ ? "the class key is not this message's" : "the message class is not registered");
    return false;
  }
  for (size_t i = 0; i < info_->fieldCount; ++i) {
    const MessageFieldInfo& f = info_->fields[i];
    if (f.presence == presence) {
      if (f.key != fieldKey) {
        ReportFieldFault(*this, "isSet", presence, -1, classKey, fieldKey,
                         "the field key is not the key of the field with this presence index");
        return false;
      }
      const Field* field = fieldFor(&f);
      return field != nullptr && fieldIsSet(f, *field);
    }
  }
  ReportFieldFault(*this, "isSet", presence, -1, classKey, fieldKey,
                   "no field of the class has this presence index");
  return false;
}

// Unknown attributes and children count as content, so an object holding nothing but those is
// still reported as present by its parent.
bool CNMessageBase::hasContent() const {
  if (!unknownAttributes_.empty() || !unknownChildren_.empty()) return true;
  if (info_ == nullptr) return false;
  for (const Field& field : fields_) {
    if (fieldIsSet(info_->fields[field.index], field)) return true;
  }
  return false;
}

long long CNMessageBase::getint64(int slot, uint32_t classKey, uint32_t fieldKey) const {
  const MessageFieldInfo* f =
      checkField("getint64", -1, slot, classKey, fieldKey, FieldKind::Int64, false);
  if (f == nullptr) return 0;
  const Field* field = fieldFor(f);
  // An unset field and a rejected call both read as 0; isSet tells an unset field from a stored 0.
  return field != nullptr && field->set ? field->number : 0;
}

// Returns a copy. It is empty for a field never made, for one holding empty text and for a
// rejected call.
std::string CNMessageBase::getstring(int presence, int slot, uint32_t classKey,
                                     uint32_t fieldKey) const {
  const MessageFieldInfo* f =
      checkField("getstring", presence, slot, classKey, fieldKey, FieldKind::Text, true);
  if (f == nullptr) return std::string();
  const Field* field = fieldFor(f);
  return field != nullptr ? field->text : std::string();
}

// Writing through the reference does not touch the set flag: assigning "" to a fresh field leaves
// it absent, while setstring with "" marks it present.
std::string& CNMessageBase::getstringByRef(int presence, int slot, uint32_t classKey,
                                           uint32_t fieldKey) {
  const MessageFieldInfo* f =
      checkField("getstringByRef", presence, slot, classKey, fieldKey, FieldKind::Text, true);
  if (f == nullptr) {
    // A rejected call still needs a string to refer to. This one is per thread and emptied each
    // time, so what a caller writes there reaches no message and no later call.
    static thread_local std::string scratch;
    scratch.clear();
    return scratch;
  }
  return fieldFor(f)->text;
}

// Hands out the field's own pointer, so a caller that stores a pstring there makes the field
// present and one that stores null makes it absent.
pstring*& CNMessageBase::getpstringobject(int presence, int slot, uint32_t classKey,
                                          uint32_t fieldKey) {
  const MessageFieldInfo* f =
      checkField("getpstringobject", presence, slot, classKey, fieldKey, FieldKind::Password, true);
  if (f == nullptr) {
    static thread_local pstring* scratch = nullptr;
    scratch = nullptr;
    return scratch;
  }
  return fieldFor(f)->password;
}

// The reference is to the field's own pointer, which is null when no object exists and create is
// false. The sub-object's class must match the table, since callers treat the object as that
// class.
CNMessageBase*& CNMessageBase::getObjectAccessor(bool create, bool forWrite, int presence, int slot,
                                                 uint32_t classKey, uint32_t fieldKey,
                                                 int subNamespace, int subClass) {
  static thread_local CNMessageBase* scratch = nullptr;
  const MessageFieldInfo* f =
      checkField("getObjectAccessor", presence, slot, classKey, fieldKey, FieldKind::Object, true);
  if (f != nullptr && (f->subNamespace != subNamespace || f->subClass != subClass)) {
    ReportFieldFault(*this, "getObjectAccessor", presence, slot, classKey, fieldKey,
                     "the sub-object class is not the field's");
    f = nullptr;
  }
  if (f == nullptr) {
    // Hand out a throw-away object so that the caller's pointer is usable.
    delete scratch;
    // Made with the class the caller asked for, not the field's. It lives until the next rejected
    // call on this thread, so the pointer must not be kept.
    scratch = CNMessageBase::Create(subNamespace, subClass);
    return scratch;
  }
  Field* field = fieldFor(f);
  if (field->object == nullptr && create)
    field->object = CNMessageBase::Create(subNamespace, subClass);
  // Asking for write access marks the field present even if the object stays empty; with create
  // alone, it becomes present when it gets content.
  if (forWrite && field->object != nullptr) field->set = true;
  return field->object;
}

// The element type is known only to the caller, so make supplies the holder for a list that does
// not exist yet. It is called at most once per call, and not at all when the arguments are
// rejected.
MessageListHolder*& CNMessageBase::listHolder(int presence, int slot, uint32_t classKey,
                                              uint32_t fieldKey, bool create, int elementNamespace,
                                              int elementClass, MessageListHolder* (*make)()) {
  static thread_local MessageListHolder* missing = nullptr;
  // Reset on every call, because an earlier caller may have stored a pointer through the reference
  // it was given.
  missing = nullptr;
  const MessageFieldInfo* f =
      checkField("getlistobject", presence, slot, classKey, fieldKey, FieldKind::ObjectList, true);
  if (f != nullptr && (f->subNamespace != elementNamespace || f->subClass != elementClass)) {
    ReportFieldFault(*this, "getlistobject", presence, slot, classKey, fieldKey,
                     "the element class is not the field's");
    f = nullptr;
  }
  if (f == nullptr) return missing;
  // Without create, an absent list gives the null stand-by pointer and the set flag stays as it
  // was, so merely looking does not make the field present.
  if (!create) {
    const Field* field = fieldFor(f);
    if (field == nullptr || field->list == nullptr) return missing;
  }
  Field* field = fieldFor(f);
  if (field->list == nullptr) field->list = make();
  // From here the field counts as present even if no element is ever added.
  field->set = true;
  return field->list;
}

// Follows listHolder for lists of strings: a null pointer for a rejected call or for an absent
// list without create, otherwise the field's own list, now marked present.
std::vector<std::string>*& CNMessageBase::getliststring(int presence, int slot, uint32_t classKey,
                                                        uint32_t fieldKey, bool create) {
  static thread_local std::vector<std::string>* missing = nullptr;
  missing = nullptr;
  const MessageFieldInfo* f =
      checkField("getliststring", presence, slot, classKey, fieldKey, FieldKind::TextList, true);
  if (f == nullptr) return missing;
  if (!create) {
    const Field* field = fieldFor(f);
    if (field == nullptr || field->texts == nullptr) return missing;
  }
  Field* field = fieldFor(f);
  if (field->texts == nullptr) field->texts = new std::vector<std::string>();
  field->set = true;
  return field->texts;
}

// The flag is what makes the value visible: getint64 returns 0 for a field without it, whatever
// number holds.
void CNMessageBase::setint64(int presence, int slot, long long value, uint32_t classKey,
                             uint32_t fieldKey) {
  const MessageFieldInfo* f =
      checkField("setint64", presence, slot, classKey, fieldKey, FieldKind::Int64, true);
  if (f == nullptr) return;
  Field* field = fieldFor(f);
  field->number = value;
  field->set = true;
}

void CNMessageBase::setstring(int presence, int slot, const std::string& value, uint32_t classKey,
                              uint32_t fieldKey) {
  const MessageFieldInfo* f =
      checkField("setstring", presence, slot, classKey, fieldKey, FieldKind::Text, true);
  if (f == nullptr) return;
  Field* field = fieldFor(f);
  field->text = value;
  field->set = true;
}

// Stores a copy, so the caller keeps its object. Null deletes the held object and makes the field
// absent.
void CNMessageBase::setObjectAccessor(const CNMessageBase* object, int presence, int slot,
                                      uint32_t classKey, uint32_t fieldKey) {
  const MessageFieldInfo* f =
      checkField("setObjectAccessor", presence, slot, classKey, fieldKey, FieldKind::Object, true);
  if (f == nullptr) return;
  if (object != nullptr &&
      (object->namespaceNumber() != f->subNamespace || object->classNumber() != f->subClass)) {
    ReportFieldFault(*this, "setObjectAccessor", presence, slot, classKey, fieldKey,
                     "the object is not of the field's class");
    return;
  }
  Field* field = fieldFor(f);
  if (object == nullptr) {
    delete field->object;
    field->object = nullptr;
    field->set = false;
    return;
  }
  // The caller passed the object the field already holds, for example one from getObjectAccessor.
  // Copying it would gain nothing, so it is just marked present.
  if (field->object == object) {
    field->set = true;
    return;
  }
  // The copy is finished before the old object is deleted, because the source may be a part of
  // that old object.
  CNMessageBase* copy = CNMessageBase::Create(f->subNamespace, f->subClass);
  *copy = *object;
  delete field->object;
  field->object = copy;
  field->set = true;
}

// Copies the strings into the field's list. Null empties the list but leaves the field present,
// unlike setObjectAccessor, where null makes it absent.
void CNMessageBase::setliststring(int presence, int slot, const std::vector<std::string>* list,
                                  uint32_t classKey, uint32_t fieldKey) {
  // The checks and the set flag are left to getliststring, so a fault is reported under that name.
  // Null comes back just for rejected arguments, as create is true.
  std::vector<std::string>*& texts = getliststring(presence, slot, classKey, fieldKey, true);
  if (texts == nullptr) return;
  if (list == nullptr) {
    texts->clear();
  } else if (texts != list) {
    *texts = *list;
  }
}
