#include "message/messages/JobManagerMessages.h"

#include "message/messages/MessageClassDefinition.h"

namespace JobManager {

OX_DEFINE_MESSAGE_CLASS(JobManager, ClientPackageReqList, OX_FIELDS_JobManager_ClientPackageReqList)
OX_DEFINE_MESSAGE_CLASS(JobManager, ClientPackageReqNode, OX_FIELDS_JobManager_ClientPackageReqNode)

}  // namespace JobManager
