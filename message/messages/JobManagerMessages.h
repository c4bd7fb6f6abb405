// Message classes of the namespace JobManager (number 21): one field table a class.
// Columns: field name, kind, presence index, slot index, field key, sub-object class.
#pragma once

#include "message/messages/MessageClassIds.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace JobManager {

#define OX_FIELDS_JobManager_ClientPackageReqList(FIELD) \
  FIELD(reqList, ObjectList, 1, 1, 0x3c5e5c, ::JobManager::ClassIds::ClientPackageReqNode)
OX_MESSAGE_CLASS(ClientPackageReqList, OX_FIELDS_JobManager_ClientPackageReqList)

#define OX_FIELDS_JobManager_ClientPackageReqNode(FIELD) \
  FIELD(client, Object, 1, 1, 0x12f3cb, ::OxEntities::ClassIds::ClientEntity) \
  FIELD(packageInfoList, ObjectList, 2, 2, 0x9974d2, ::OxEntities::ClassIds::PackageEntity)
OX_MESSAGE_CLASS(ClientPackageReqNode, OX_FIELDS_JobManager_ClientPackageReqNode)

}  // namespace JobManager
// clang-format on
