/*
 * Supplies the definitions behind the entity message classes that the header declares. Each line
 * hands the definition macro the same field table the header gave to the declaration macro, so a
 * field is added or changed in the table alone and both sides follow.
 */
#include "message/messages/OxEntitiesMessages.h"

#include "message/messages/MessageClassDefinition.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace OxEntities {

// The namespace, class and table names must agree with the header's; a class added there needs its
// own line here.
OX_DEFINE_MESSAGE_CLASS(OxEntities, ClientEntity, OX_FIELDS_OxEntities_ClientEntity)
OX_DEFINE_MESSAGE_CLASS(OxEntities, UserEntity, OX_FIELDS_OxEntities_UserEntity)
OX_DEFINE_MESSAGE_CLASS(OxEntities, StoragePolicyEntity, OX_FIELDS_OxEntities_StoragePolicyEntity)
OX_DEFINE_MESSAGE_CLASS(OxEntities, SubclientPolicyEntity, OX_FIELDS_OxEntities_SubclientPolicyEntity)
OX_DEFINE_MESSAGE_CLASS(OxEntities, ClientGroupEntity, OX_FIELDS_OxEntities_ClientGroupEntity)
OX_DEFINE_MESSAGE_CLASS(OxEntities, ReleaseEntity, OX_FIELDS_OxEntities_ReleaseEntity)
OX_DEFINE_MESSAGE_CLASS(OxEntities, PackageEntity, OX_FIELDS_OxEntities_PackageEntity)
OX_DEFINE_MESSAGE_CLASS(OxEntities, PlanEntity, OX_FIELDS_OxEntities_PlanEntity)
OX_DEFINE_MESSAGE_CLASS(OxEntities, SubClientEntity, OX_FIELDS_OxEntities_SubClientEntity)
OX_DEFINE_MESSAGE_CLASS(OxEntities, PermissionEntity, OX_FIELDS_OxEntities_PermissionEntity)

}  // namespace OxEntities
// clang-format on
