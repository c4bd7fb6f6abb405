// Message classes of the namespace OxEntities (number 18): one field table a class.
// Columns: field name, kind, presence index, slot index, field key, sub-object class.
#pragma once

#include "message/messages/MessageClassIds.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace OxEntities {

// Positions start at 0 here, and each Text field moves the slot on by four: clientName is at 1 and
// 1, hostName at 2 and 5. The jump to displayName at 5 and 14 covers positions that have no row.
// This class is the sub-object of several fields elsewhere, among them VelmorHostInfo and
// reassociateLaptop, so a changed row affects all of those places.
#define OX_FIELDS_OxEntities_ClientEntity(FIELD) \
  FIELD(clientId, Int64, 0, 0, 0x253646, kNoClass) \
  FIELD(clientName, Text, 1, 1, 0xb304f6, kNoClass) \
  FIELD(hostName, Text, 2, 5, 0x12d053, kNoClass) \
  FIELD(displayName, Text, 5, 14, 0x2bd66d, kNoClass) \
  FIELD(halvornId, Int64, 6, 18, 0x10e449, kNoClass) \
  FIELD(halvornName, Text, 7, 19, 0x6b3e39, kNoClass) \
  FIELD(vlGUID, Text, 8, 23, 0x65e2f9, kNoClass) \
  FIELD(type, Int64, 9, 27, 0x368f3a, kNoClass) \
  FIELD(GUID, Text, 11, 29, 0x218e89, kNoClass) \
  FIELD(newName, Text, 12, 33, 0xf8c84b, kNoClass)
// Declares the class from the table above; the matching definition line expands the same table, so
// the two can't list different fields. The SubClientEntity table further down has rows whose
// presence index is the slot plus 1000: subclientId has 1000 for slot 0 and clientId has 1037 for
// slot 37. Its clientId shares the key 0x253646 with the one here, though the indexes differ.
OX_MESSAGE_CLASS(ClientEntity, OX_FIELDS_OxEntities_ClientEntity)

#define OX_FIELDS_OxEntities_UserEntity(FIELD) \
  FIELD(userId, Int64, 0, 0, 0x2b2e46, kNoClass) \
  FIELD(userName, Text, 2, 5, 0x1afcf6, kNoClass)
OX_MESSAGE_CLASS(UserEntity, OX_FIELDS_OxEntities_UserEntity)

#define OX_FIELDS_OxEntities_StoragePolicyEntity(FIELD) \
  FIELD(storagePolicyName, Text, 1, 1, 0x722bb8, kNoClass)
OX_MESSAGE_CLASS(StoragePolicyEntity, OX_FIELDS_OxEntities_StoragePolicyEntity)

#define OX_FIELDS_OxEntities_SubclientPolicyEntity(FIELD) \
  FIELD(subclientPolicyName, Text, 1, 1, 0xa0b748, kNoClass)
OX_MESSAGE_CLASS(SubclientPolicyEntity, OX_FIELDS_OxEntities_SubclientPolicyEntity)

#define OX_FIELDS_OxEntities_ClientGroupEntity(FIELD) \
  FIELD(clientGroupName, Text, 2, 2, 0xd5ce1f, kNoClass)
OX_MESSAGE_CLASS(ClientGroupEntity, OX_FIELDS_OxEntities_ClientGroupEntity)

#define OX_FIELDS_OxEntities_ReleaseEntity(FIELD) \
  FIELD(ReleaseString, Text, 1, 1, 0xa842d8, kNoClass)
OX_MESSAGE_CLASS(ReleaseEntity, OX_FIELDS_OxEntities_ReleaseEntity)

#define OX_FIELDS_OxEntities_PackageEntity(FIELD) \
  FIELD(packageId, Int64, 0, 0, 0x694401, kNoClass) \
  FIELD(flagged, Int64, 6, 15, 0x16dcea, kNoClass)
OX_MESSAGE_CLASS(PackageEntity, OX_FIELDS_OxEntities_PackageEntity)

#define OX_FIELDS_OxEntities_PlanEntity(FIELD) \
  FIELD(planId, Int64, 0, 0, 0x3e6e24, kNoClass) \
  FIELD(planName, Text, 1, 1, 0x5dbd54, kNoClass)
OX_MESSAGE_CLASS(PlanEntity, OX_FIELDS_OxEntities_PlanEntity)

#define OX_FIELDS_OxEntities_SubClientEntity(FIELD) \
  FIELD(displayName, Text, 17, 50, 0x2bd66d, kNoClass) \
  FIELD(subclientId, Int64, 1000, 0, 0xa4b486, kNoClass) \
  FIELD(clientId, Int64, 1037, 37, 0x253646, kNoClass)
OX_MESSAGE_CLASS(SubClientEntity, OX_FIELDS_OxEntities_SubClientEntity)

#define OX_FIELDS_OxEntities_PermissionEntity(FIELD) \
  FIELD(permissionId, Int64, 0, 0, 0xcb974a, kNoClass)
OX_MESSAGE_CLASS(PermissionEntity, OX_FIELDS_OxEntities_PermissionEntity)

}  // namespace OxEntities
// clang-format on
