#include "message/messages/JobManagerMessages.h"

#include "message/messages/MessageClassDefinition.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace JobManager {

OX_DEFINE_MESSAGE_CLASS(JobManager, ClientPackageReqList, OX_FIELDS_JobManager_ClientPackageReqList)
OX_DEFINE_MESSAGE_CLASS(JobManager, ClientPackageReqNode, OX_FIELDS_JobManager_ClientPackageReqNode)

}  // namespace JobManager
// clang-format on
