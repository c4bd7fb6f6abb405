#include "message/messages/TMMsgMessages.h"

#include "message/messages/MessageClassDefinition.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace TMMsg {

OX_DEFINE_MESSAGE_CLASS(TMMsg, ProcessClientSetupMsg, OX_FIELDS_TMMsg_ProcessClientSetupMsg)

}  // namespace TMMsg
// clang-format on
