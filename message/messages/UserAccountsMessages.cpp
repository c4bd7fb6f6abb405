#include "message/messages/UserAccountsMessages.h"

#include "message/messages/MessageClassDefinition.h"

namespace UserAccounts {

OX_DEFINE_MESSAGE_CLASS(UserAccounts, UserPassword, OX_FIELDS_UserAccounts_UserPassword)

}  // namespace UserAccounts
