// Defines what OX_MESSAGE_CLASS declares: the members that forward to the
// base, and the class's run-time table, registered when the library loads so
// that the message base can make objects and lists of the concrete class.
// Include only from the .cpp files of message/messages.
#pragma once

#include <utility>

#include "message/messages/MessageSchema.h"

// Makes one initializer with a trailing comma, so that rows placed one after another form an
// array. OSName of App::OSDisplayInfo becomes {"OSName", FieldKind::Text, 1, 1, 0x85668f, -1, -1}.
// Of the sub-object class only the two numbers are kept, not its key.
#define OX_MESSAGE_FIELD_INFO(NAME_, KIND_, PRESENCE_, SLOT_, KEY_, SUB_) \
  {#NAME_, FieldKind::KIND_, PRESENCE_, SLOT_, KEY_, (SUB_).ns, (SUB_).cls},

// Use it once per class, inside the class's namespace; a second use would define the members
// twice. The tables have static storage because RegisterClass is given a pointer to them, and the
// unnamed namespace keeps their names local to the .cpp file. The field count comes from sizeof,
// so it follows the table. The two lambdas capture nothing and so convert to plain function
// pointers, through which the base can make a NAME_ or a list of them. Copies and moves only
// forward to the base; a data member added to the class would not be carried over.
#define OX_DEFINE_MESSAGE_CLASS(NS_, NAME_, FIELDS_)                            \
  namespace {                                                                   \
  const MessageFieldInfo k##NAME_##Fields[] = {FIELDS_(OX_MESSAGE_FIELD_INFO)}; \
  const MessageClassInfo k##NAME_##Info = {                                     \
      #NS_,                                                                     \
      #NAME_,                                                                   \
      #NS_ "_" #NAME_,                                                          \
      NAME_::kNamespaceNumber,                                                  \
      NAME_::kClassNumber,                                                      \
      NAME_::kClassKey,                                                         \
      k##NAME_##Fields,                                                         \
      sizeof(k##NAME_##Fields) / sizeof(k##NAME_##Fields[0]),                   \
      []() -> CNMessageBase* { return new NAME_(); },                           \
      []() -> MessageListHolder* { return new TypedMessageList<NAME_>(); }};    \
  __attribute__((constructor)) void Register##NAME_() {                         \
    CNMessageBase::RegisterClass(&k##NAME_##Info);                              \
  }                                                                             \
  }                                                                             \
  NAME_::NAME_() : CNMessageBase(kNamespaceNumber, kClassNumber) {}             \
  NAME_::NAME_(const NAME_& other) : CNMessageBase(other) {}                    \
  NAME_& NAME_::operator=(const NAME_& other) {                                 \
    CNMessageBase::operator=(other);                                            \
    return *this;                                                               \
  }                                                                             \
  NAME_::NAME_(NAME_&& other) noexcept : CNMessageBase(std::move(other)) {}     \
  NAME_& NAME_::operator=(NAME_&& other) noexcept {                             \
    CNMessageBase::operator=(std::move(other));                                 \
    return *this;                                                               \
  }                                                                             \
  NAME_::~NAME_() = default;                                                    \
  const MessageClassInfo& NAME_::Table() { return k##NAME_##Info; }
