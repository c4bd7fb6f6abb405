// Message classes of the namespace TMMsg (number 12): one field table a class.
// Columns: field name, kind, presence index, slot index, field key, sub-object class.
#pragma once

#include "message/messages/MessageClassIds.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace TMMsg {

#define OX_FIELDS_TMMsg_ProcessClientSetupMsg(FIELD) \
  FIELD(client, Object, 1, 1, 0x12f3cb, ::OXInstallManager::ClassIds::ClientSetup)
OX_MESSAGE_CLASS(ProcessClientSetupMsg, OX_FIELDS_TMMsg_ProcessClientSetupMsg)

}  // namespace TMMsg
// clang-format on
