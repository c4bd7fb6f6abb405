// Message classes of the namespace App (number 30): one field table a class.
// Columns: field name, kind, presence index, slot index, field key, sub-object class.
#pragma once

#include "message/messages/MessageClassIds.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace App {

// Each table is a macro that applies another macro, FIELD, to its rows, so the same rows give the
// FieldRef constants of the class and, in the .cpp file, its run-time field table. Slots do not
// advance like presence indexes: between rows with neighbouring presence indexes, the slot grows
// by four after a Text row and by one after other kinds. Here OSName has slot 1, OSBuild 5 and
// ProcessorType 9. Gaps, as in Client, where presence goes from 3 to 5 and slot from 3 to 11, must
// stay, since the base accessors receive these numbers.
#define OX_FIELDS_App_OSDisplayInfo(FIELD) \
  FIELD(OSName, Text, 1, 1, 0x85668f, kNoClass) \
  FIELD(OSBuild, Text, 2, 5, 0x875aea, kNoClass) \
  FIELD(ProcessorType, Text, 3, 9, 0x09e6cc, kNoClass)
// Declares the class with a constant for each row, so OSDisplayInfo::OSName holds class key
// 0x1e9b080c, presence 1, slot 1, field key 0x85668f, kind Text and kNoClass. The macro looks the
// name up in the unqualified ClassIds, so it must stand inside namespace App, and the class needs
// an entry there. Object and ObjectList rows name their class by its ClassId, not its type, which
// lets ClientProps refer to JvmSettings before that class is declared. A new class also needs an
// OX_DEFINE_MESSAGE_CLASS line in the .cpp file, or its constructors and Table stay undefined.
OX_MESSAGE_CLASS(OSDisplayInfo, OX_FIELDS_App_OSDisplayInfo)

#define OX_FIELDS_App_OperatingSystem(FIELD) \
  FIELD(osId, Int64, 1, 1, 0x342e1f, kNoClass) \
  FIELD(Type, Text, 2, 2, 0x28035a, kNoClass) \
  FIELD(SubType, Text, 3, 6, 0xd9397a, kNoClass) \
  FIELD(PlatformType, Text, 4, 10, 0x114e6d, kNoClass) \
  FIELD(Version, Text, 5, 14, 0x2db4b8, kNoClass) \
  FIELD(OsDisplayInfo, Object, 6, 18, 0xcfb3ec, ::App::ClassIds::OSDisplayInfo)
OX_MESSAGE_CLASS(OperatingSystem, OX_FIELDS_App_OperatingSystem)

#define OX_FIELDS_App_FilePath(FIELD) \
  FIELD(path, Text, 1, 1, 0x346425, kNoClass)
OX_MESSAGE_CLASS(FilePath, OX_FIELDS_App_FilePath)

#define OX_FIELDS_App_VersionInfo(FIELD) \
  FIELD(releaseEntity, Object, 1, 1, 0xb1bab7, ::OxEntities::ClassIds::ReleaseEntity) \
  FIELD(buildName, Text, 2, 2, 0xa23e07, kNoClass)
OX_MESSAGE_CLASS(VersionInfo, OX_FIELDS_App_VersionInfo)

#define OX_FIELDS_App_Client(FIELD) \
  FIELD(clientEntity, Object, 1, 1, 0x647f8e, ::OxEntities::ClassIds::ClientEntity) \
  FIELD(osInfo, Object, 2, 2, 0xe154b2, ::App::ClassIds::OperatingSystem) \
  FIELD(clientPassword, Text, 3, 3, 0x181786, kNoClass) \
  FIELD(jobResultsDirectory, Object, 5, 11, 0xd26794, ::App::ClassIds::FilePath) \
  FIELD(IPList, TextList, 9, 15, 0x1d4265, kNoClass) \
  FIELD(oxdPort, Int64, 10, 16, 0x0bfe72, kNoClass) \
  FIELD(evmgrcPort, Int64, 11, 17, 0x28581d, kNoClass) \
  FIELD(installDirectory, Text, 13, 19, 0xf53712, kNoClass) \
  FIELD(versionInfo, Object, 14, 23, 0x0dc9a6, ::App::ClassIds::VersionInfo)
OX_MESSAGE_CLASS(Client, OX_FIELDS_App_Client)

#define OX_FIELDS_App_ClientProps(FIELD) \
  FIELD(BinarySetID, Int64, 2, 2, 0x91395c, kNoClass) \
  FIELD(byteOrder, Text, 3, 3, 0xdb9b26, kNoClass) \
  FIELD(clientHostName, Text, 4, 7, 0xc5658e, kNoClass) \
  FIELD(IsVirtualClient, Int64, 39, 54, 0x64598c, kNoClass) \
  FIELD(WebServer, Object, 91, 127, 0xa23797, ::OxEntities::ClassIds::ClientEntity) \
  FIELD(virtualDiscoveredClient, Int64, 114, 168, 0x24255e, kNoClass) \
  FIELD(newBinarySetName, Text, 120, 186, 0x820d0c, kNoClass) \
  FIELD(jvmSettings, Object, 138, 210, 0x865b77, ::App::ClassIds::JvmSettings) \
  FIELD(vmInstanceId, Int64, 187, 271, 0xd7fea7, kNoClass)
OX_MESSAGE_CLASS(ClientProps, OX_FIELDS_App_ClientProps)

#define OX_FIELDS_App_ClientInfo(FIELD) \
  FIELD(client, Object, 1, 1, 0x12f3cb, ::App::ClassIds::Client) \
  FIELD(clientProps, Object, 3, 3, 0xd18c65, ::App::ClassIds::ClientProps) \
  FIELD(clientGroups, ObjectList, 4, 4, 0x04757f, ::OxEntities::ClassIds::ClientGroupEntity) \
  FIELD(associatedPhysicalMachines, ObjectList, 7, 7, 0x3397a7, ::OxEntities::ClassIds::ClientEntity) \
  FIELD(ActivePhysicalNode, Object, 8, 8, 0xa0f5bf, ::OxEntities::ClassIds::ClientEntity)
OX_MESSAGE_CLASS(ClientInfo, OX_FIELDS_App_ClientInfo)

#define OX_FIELDS_App_JvmSettings(FIELD) \
  FIELD(jvmMax, Int64, 1, 1, 0x934103, kNoClass) \
  FIELD(jvmMin, Int64, 2, 2, 0x9341f1, kNoClass)
OX_MESSAGE_CLASS(JvmSettings, OX_FIELDS_App_JvmSettings)

#define OX_FIELDS_App_ActivateClientResp(FIELD) \
  FIELD(error, Object, 1, 1, 0xc4d208, ::App::ClassIds::GenericResp) \
  FIELD(userCentricClient, ObjectList, 2, 2, 0xc07944, ::OxEntities::ClassIds::SubClientEntity) \
  FIELD(user, Object, 3, 3, 0x36ebcb, ::OxEntities::ClassIds::UserEntity) \
  FIELD(associatedPlan, Object, 4, 4, 0xf9e14f, ::App::ClassIds::AssociatedPlanInfo) \
  FIELD(physicalClient, Object, 5, 5, 0x778382, ::OxEntities::ClassIds::ClientEntity) \
  FIELD(activatedMode, Int64, 8, 8, 0x482714, kNoClass) \
  FIELD(needActivation, Int64, 9, 9, 0xe6a24c, kNoClass)
OX_MESSAGE_CLASS(ActivateClientResp, OX_FIELDS_App_ActivateClientResp)

#define OX_FIELDS_App_AssociatedPlanInfo(FIELD) \
  FIELD(plan, Object, 1, 1, 0x348b29, ::OxEntities::ClassIds::PlanEntity) \
  FIELD(permissions, ObjectList, 2, 2, 0x92f484, ::OxEntities::ClassIds::PermissionEntity)
OX_MESSAGE_CLASS(AssociatedPlanInfo, OX_FIELDS_App_AssociatedPlanInfo)

#define OX_FIELDS_App_GenericResp(FIELD) \
  FIELD(errorCode, Int64, 1, 1, 0x9cb015, kNoClass)
OX_MESSAGE_CLASS(GenericResp, OX_FIELDS_App_GenericResp)

}  // namespace App
// clang-format on
