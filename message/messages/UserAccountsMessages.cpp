#include "message/messages/UserAccountsMessages.h"

#include "message/messages/MessageClassDefinition.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace UserAccounts {

OX_DEFINE_MESSAGE_CLASS(UserAccounts, UserPassword, OX_FIELDS_UserAccounts_UserPassword)

}  // namespace UserAccounts
// clang-format on
