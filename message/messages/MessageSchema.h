// Compile-time names for message classes and fields.
//
// Each message class declares, from its one field table, a constant per field
// (a FieldRef: class key, presence index, slot index, field key, kind and the
// class of a sub-object or list element). Code reads and writes fields through
// these constants and the accessors of message/messages/FieldAccess.h, so no
// key or index is ever typed at a call site.
#pragma once

#include <cstdint>

#include "platform/message/CNMessageBase.h"

struct ClassId {
  int ns;
  int cls;
  uint32_t key;
};

constexpr ClassId kNoClass{-1, -1, 0};

struct FieldRef {
  uint32_t classKey;
  int presence;
  int slot;
  uint32_t key;
  FieldKind kind;
  ClassId sub;
};

#define OX_MESSAGE_FIELD_REF(NAME_, KIND_, PRESENCE_, SLOT_, KEY_, SUB_) \
  static constexpr FieldRef NAME_{kClassKey, PRESENCE_, SLOT_, KEY_, FieldKind::KIND_, SUB_};

// Declares a message class: a thin class over CNMessageBase with the class's
// numbers and one FieldRef per field of FIELDS_.
#define OX_MESSAGE_CLASS(NAME_, FIELDS_)                        \
  class OX_API NAME_ : public CNMessageBase {                   \
   public:                                                      \
    static constexpr int kNamespaceNumber = ClassIds::NAME_.ns; \
    static constexpr int kClassNumber = ClassIds::NAME_.cls;    \
    static constexpr uint32_t kClassKey = ClassIds::NAME_.key;  \
    FIELDS_(OX_MESSAGE_FIELD_REF)                               \
    NAME_();                                                    \
    NAME_(const NAME_& other);                                  \
    NAME_& operator=(const NAME_& other);                       \
    NAME_(NAME_&& other) noexcept;                              \
    NAME_& operator=(NAME_&& other) noexcept;                   \
    ~NAME_() override;                                          \
    static const MessageClassInfo& Table();                     \
  };
