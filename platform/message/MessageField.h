// The storage of one message field (internal to the message base).
#pragma once

#include <string>
#include <vector>

#include "platform/message/CNMessageBase.h"

struct CNMessageBase::Field {
  Field() = default;
  Field(const Field& other) { *this = other; }
  Field& operator=(const Field& other) {
    if (this == &other) return *this;
    release();
    index = other.index;
    set = other.set;
    number = other.number;
    text = other.text;
    if (other.password) password = new pstring(*other.password);
    if (other.object) {
      object = CNMessageBase::Create(other.object->namespaceNumber(), other.object->classNumber());
      *object = *other.object;
    }
    if (other.list) list = other.list->clone();
    if (other.texts) texts = new std::vector<std::string>(*other.texts);
    return *this;
  }
  Field(Field&& other) noexcept { take(other); }
  Field& operator=(Field&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~Field() { release(); }

  void take(Field& other) noexcept {
    index = other.index;
    set = other.set;
    number = other.number;
    text = std::move(other.text);
    password = other.password;
    object = other.object;
    list = other.list;
    texts = other.texts;
    other.password = nullptr;
    other.object = nullptr;
    other.list = nullptr;
    other.texts = nullptr;
    other.set = false;
  }

  void release() {
    delete password;
    delete object;
    delete list;
    delete texts;
    password = nullptr;
    object = nullptr;
    list = nullptr;
    texts = nullptr;
  }

  uint16_t index = 0;  // position of the field in the class table
  bool set = false;
  long long number = 0;
  std::string text;
  pstring* password = nullptr;
  CNMessageBase* object = nullptr;
  MessageListHolder* list = nullptr;
  std::vector<std::string>* texts = nullptr;
};
