// Message classes of the namespace UserAccounts (number 20): one field table a class.
// Columns: field name, kind, presence index, slot index, field key, sub-object class.
#pragma once

#include "message/messages/MessageClassIds.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace UserAccounts {

#define OX_FIELDS_UserAccounts_UserPassword(FIELD) \
  FIELD(userName, Text, 1, 1, 0x1afcf6, kNoClass) \
  FIELD(password, Password, 2, 5, 0x89ba9b, kNoClass) \
  FIELD(domainName, Text, 3, 6, 0xd8c16f, kNoClass)
OX_MESSAGE_CLASS(UserPassword, OX_FIELDS_UserAccounts_UserPassword)

}  // namespace UserAccounts
// clang-format on
