// The storage of one message field (internal to the message base).
//
// A field holds one value of its kind only, so the values share one place:
// the kind, fixed when the field is made, says which member is live. Every
// reader of a field looks at its table kind first.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/message/CNMessageBase.h"

struct CNMessageBase::Field {
  // The member of the field's kind is made (a pointer member is the live one
  // for a pointer kind, so it is the one set).
  Field(uint16_t position, FieldKind fieldKind) : index(position), kind(fieldKind) {
    switch (kind) {
      case FieldKind::Int64:
        number = 0;
        break;
      case FieldKind::Text:
        new (&text) std::string();
        break;
      case FieldKind::Password:
        password = nullptr;
        break;
      case FieldKind::Object:
        object = nullptr;
        break;
      case FieldKind::ObjectList:
        list = nullptr;
        break;
      case FieldKind::TextList:
        texts = nullptr;
        break;
    }
  }
  Field(const Field& other) : index(other.index), kind(other.kind), set(other.set) {
    switch (kind) {
      case FieldKind::Int64:
        number = other.number;
        break;
      case FieldKind::Text:
        new (&text) std::string(other.text);
        break;
      case FieldKind::Password:
        password = other.password ? new pstring(*other.password) : nullptr;
        break;
      case FieldKind::Object:
        object = nullptr;
        if (other.object) {
          std::unique_ptr<CNMessageBase> copy(
              CNMessageBase::Create(other.object->namespaceNumber(), other.object->classNumber()));
          *copy = *other.object;
          object = copy.release();
        }
        break;
      case FieldKind::ObjectList:
        list = other.list ? other.list->clone() : nullptr;
        break;
      case FieldKind::TextList:
        texts = other.texts ? new std::vector<std::string>(*other.texts) : nullptr;
        break;
    }
  }
  Field& operator=(const Field& other) {
    if (this != &other) {
      Field copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Field(Field&& other) noexcept : index(other.index), kind(other.kind), set(other.set) {
    take(other);
  }
  Field& operator=(Field&& other) noexcept {
    if (this != &other) {
      release();
      index = other.index;
      kind = other.kind;
      set = other.set;
      take(other);
    }
    return *this;
  }
  ~Field() { release(); }

  uint16_t index;  // position of the field in the class table
  FieldKind kind;  // the table kind of that field: which member below is live
  bool set = false;
  union {
    long long number;                 // Int64
    std::string text;                 // Text
    pstring* password;                // Password
    CNMessageBase* object;            // Object
    MessageListHolder* list;          // ObjectList
    std::vector<std::string>* texts;  // TextList
  };

 private:
  // Takes other's value (of this field's kind); other keeps an empty one.
  void take(Field& other) noexcept {
    switch (kind) {
      case FieldKind::Int64:
        number = other.number;
        break;
      case FieldKind::Text:
        new (&text) std::string(std::move(other.text));
        break;
      case FieldKind::Password:
        password = other.password;
        other.password = nullptr;
        break;
      case FieldKind::Object:
        object = other.object;
        other.object = nullptr;
        break;
      case FieldKind::ObjectList:
        list = other.list;
        other.list = nullptr;
        break;
      case FieldKind::TextList:
        texts = other.texts;
        other.texts = nullptr;
        break;
    }
    other.set = false;
  }

  void release() noexcept {
    switch (kind) {
      case FieldKind::Int64:
        break;
      case FieldKind::Text:
        text.~basic_string();
        break;
      case FieldKind::Password:
        delete password;
        break;
      case FieldKind::Object:
        delete object;
        break;
      case FieldKind::ObjectList:
        delete list;
        break;
      case FieldKind::TextList:
        delete texts;
        break;
    }
  }
};
