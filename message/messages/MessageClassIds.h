// The identity of every message class: namespace number, class number and
// class key (whose top byte is the namespace number). Field tables refer to
// their sub-object classes through these, so each number is written once.
#pragma once

#include "message/messages/MessageSchema.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace OXInstallManager {
namespace ClassIds {
constexpr ClassId InstallFlags{8, 2, 0x081607ffu};
constexpr ClassId SIMError{8, 3, 0x080f7b91u};
constexpr ClassId ClientSetup{8, 8, 0x085fa552u};
constexpr ClassId CDRDriver{8, 10, 0x08f97799u};
constexpr ClassId ClientRoles{8, 12, 0x0855f992u};
constexpr ClassId CommonInfo{8, 16, 0x081c3be6u};
constexpr ClassId ClientAuthentication{8, 17, 0x081ed743u};
constexpr ClassId SimLicenseRequest{8, 18, 0x0880efa5u};
constexpr ClassId SIMServerInfo{8, 21, 0x08e492a8u};
constexpr ClassId MetricsReportingInfo{8, 29, 0x08f2f699u};
constexpr ClassId FirewallInstall{8, 33, 0x084d585bu};
constexpr ClassId PatchInformation{8, 41, 0x08cec3e4u};
constexpr ClassId PackagePatchInfo{8, 43, 0x08623390u};
constexpr ClassId FileSystem{8, 44, 0x087c22ebu};
constexpr ClassId MediaAgent{8, 52, 0x08c50da1u};
constexpr ClassId ClientsComposition{8, 53, 0x081e52a2u};
constexpr ClassId PackageInformation{8, 57, 0x08a95d26u};
constexpr ClassId VLClientInfo{8, 64, 0x082707a9u};
constexpr ClassId SimLicenseResponse{8, 68, 0x08c4b9ebu};
constexpr ClassId Components{8, 71, 0x08265f36u};
constexpr ClassId SILInstall{8, 91, 0x08136405u};
constexpr ClassId UserActivationInfo{8, 94, 0x082253afu};
constexpr ClassId OrganizationProperties{8, 98, 0x08385ee6u};
constexpr ClassId FailoverVL{8, 101, 0x0897c502u};
}  // namespace ClassIds
}  // namespace OXInstallManager

namespace TMMsg {
namespace ClassIds {
constexpr ClassId ProcessClientSetupMsg{12, 615, 0x0cadb0deu};
}  // namespace ClassIds
}  // namespace TMMsg

namespace OxEntities {
namespace ClassIds {
constexpr ClassId ClientEntity{18, 4, 0x122fd3aeu};
constexpr ClassId UserEntity{18, 15, 0x128053aeu};
constexpr ClassId StoragePolicyEntity{18, 19, 0x12a8c5b0u};
constexpr ClassId SubclientPolicyEntity{18, 25, 0x12903540u};
constexpr ClassId ClientGroupEntity{18, 28, 0x12bde257u};
constexpr ClassId ReleaseEntity{18, 39, 0x12994eeeu};
constexpr ClassId PackageEntity{18, 42, 0x12c467a9u};
constexpr ClassId PlanEntity{18, 125, 0x1214748cu};
constexpr ClassId SubClientEntity{18, 900, 0x12d8e9ceu};
constexpr ClassId PermissionEntity{18, 901, 0x12ef02b2u};
}  // namespace ClassIds
}  // namespace OxEntities

namespace UserAccounts {
namespace ClassIds {
constexpr ClassId UserPassword{20, 0, 0x148f63a6u};
}  // namespace ClassIds
}  // namespace UserAccounts

namespace JobManager {
namespace ClassIds {
constexpr ClassId ClientPackageReqList{21, 268, 0x15167c01u};
constexpr ClassId ClientPackageReqNode{21, 271, 0x15177965u};
}  // namespace ClassIds
}  // namespace JobManager

namespace App {
namespace ClassIds {
constexpr ClassId OSDisplayInfo{30, 17, 0x1e9b080cu};
constexpr ClassId OperatingSystem{30, 18, 0x1e7036b0u};
constexpr ClassId FilePath{30, 19, 0x1e0113e1u};
constexpr ClassId VersionInfo{30, 20, 0x1e777186u};
constexpr ClassId Client{30, 115, 0x1e77dfebu};
constexpr ClassId ClientProps{30, 136, 0x1e3b3445u};
constexpr ClassId ClientInfo{30, 163, 0x1e82cb39u};
constexpr ClassId JvmSettings{30, 381, 0x1eaccb97u};
constexpr ClassId ActivateClientResp{30, 546, 0x1ef2ffaeu};
constexpr ClassId AssociatedPlanInfo{30, 550, 0x1e689793u};
constexpr ClassId GenericResp{30, 1595, 0x1ef2be27u};
}  // namespace ClassIds
}  // namespace App
// clang-format on
