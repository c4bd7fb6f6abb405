#include "message/messages/TMMsgMessages.h"

#include "message/messages/MessageClassDefinition.h"

namespace TMMsg {

OX_DEFINE_MESSAGE_CLASS(TMMsg, ProcessClientSetupMsg, OX_FIELDS_TMMsg_ProcessClientSetupMsg)

}  // namespace TMMsg
