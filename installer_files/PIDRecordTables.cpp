// The fixed data of the install description writer.
#include "installer_files/PIDRecordTables.h"

#include <cstring>

namespace oxpid {

namespace {

// Holds the constant tables of agents, process names and library values, and turns them into
// records appended to the caller's FileText. An agent type is looked up by a linear scan that
// yields its registry key and folder. A library group is only a list of value names; each name is
// resolved through one shared table, so its file or symbol is spelled in one place, and the group
// entry decides only between bare name and path. Nothing here changes at run time, and records
// land in the text in table order and in the order of the calls.
struct AgentEntry {
  unsigned long type;
  Agent agent;
};

// Several types may share one agent, as 1 and 17 do, but a type stands here once, since the scan
// stops at its first match. Key and folder can differ: type 4 has the key MSSQLAgent and the
// folder "MS SQL Agent", spaces included.
const AgentEntry kAgents[] = {
    {1, {"FileSystemAgent", "FileSystemAgent"}},
    {17, {"FileSystemAgent", "FileSystemAgent"}},
    {18, {"FileSystemAgent", "FileSystemAgent"}},
    {19, {"FileSystemAgent", "FileSystemAgent"}},
    {20, {"FileSystemAgent", "FileSystemAgent"}},
    {21, {"FileSystemAgent", "FileSystemAgent"}},
    {29, {"FileSystemAgent", "FileSystemAgent"}},
    {36, {"FileSystemAgent", "FileSystemAgent"}},
    {63, {"FileSystemAgent", "FileSystemAgent"}},
    {64, {"FileSystemAgent", "FileSystemAgent"}},
    {74, {"FileSystemAgent", "FileSystemAgent"}},
    {3, {"InformixAgent", "InformixAgent"}},
    {4, {"MSSQLAgent", "MS SQL Agent"}},
    {5, {"SybaseAgent", "SybaseAgent"}},
    {6, {"LotusNotesDBAgent", "LndbDataAgent"}},
    {51, {"LotusNotesDBAgent", "LndbDataAgent"}},
    {77, {"LotusNotesDBAgent", "LndbDataAgent"}},
    {7, {"LotusNotesDOCAgent", "LndocDataAgent"}},
    {52, {"LotusNotesDOCAgent", "LndocDataAgent"}},
    {8, {"MSExchangeMBAgent", "MS Exchange MB Agent"}},
    {9, {"MSExchangeDBAgent", "MS Exchange DB Agent"}},
    {22, {"OracleAgent", "OracleAgent"}},
    {40, {"ProxyHost", "ProxyHost Agent"}},
    {48, {"SANVolBackup", "SDM"}},
    {50, {"ReplicationTVKAgent", "Replication TVK Agent"}},
    {66, {"UnixFsDataMigrator", "Unix FileSystem Data Migrator"}},
    {72, {"UnixRecoveryDirector", "UnixRecoveryDirector"}},
    {75, {"UnixImageTVK", "UnixImageTVK"}},
    {90, {"LotusNotesDMAgent", "LotusNotesDMAgent"}},
    {1017, {"QuillanEnabler", "Quillan Enabler"}},
    {1029, {"SnapVault", "SnapVaultAgent"}},
    {1031, {"ONTAPSnapVault", "ONTAPSnapVaultAgent"}},
    {1066, {"FilerSnapshot", "FilerSnapshot"}},
};

// What a "Library" value name stands for: a module library (its file) or an
// entry symbol. Each name stands for the same thing in every group.
struct LibraryValue {
  // The whole registry name, type letter included. The leading "s" makes the record a string
  // record even when its value is a path.
  const char* valueName;
  const char* text;
  // True lets AppendEntry put the install path before text; false writes text as it stands,
  // whatever the group entry's bare flag says.
  bool isLibrary;
};

// A name used in a group needs a row here, because AppendEntry writes nothing for a name it cannot
// find.
const LibraryValue kLibraryValues[] = {
    {"sLNSIM", "libOxSim.so", true},
    {"sLPSIMCINST", "SimClientInstall", false},
    {"sLNMLMRC", "libOxMlmRc.so", true},
    {"sLPMLMRC", "MlmRcEntry", false},
    {"sLNFBMA", "libOxFbMa.so", true},
    {"sLPFMMA_INIT", "FmMaInit", false},
    {"sLPFMMA_REQ", "FmMaRequest", false},
    {"sLPFMMA_CLEAN", "FmMaCleanup", false},
    {"sLNSVCRC", "libOxSvcRc.so", true},
    {"sLPSVCRC", "SvcRcEntry", false},
    {"sLNOXVOLSNAP", "libOxVolSnap.so", true},
    {"sLPOXVOLSNAP", "OxVolSnapEntry", false},
    {"sLNOXVOLCOPY", "libOxVolCopy.so", true},
    {"sLPOXVOLCOPY", "OxVolCopyEntry", false},
    {"sLNRCM", "libOxRcm.so", true},
    {"sLPRCM", "RcmEntry", false},
    {"sLNPATCHUPDATECLIENT", "libOxPatchUpdateClient.so", true},
    {"sLPUPDATEPATCHES", "UpdatePatches", false},
    {"sLPSIMVLVAL", "SimVelmorValidate", false},
    {"sLNPOSTMESSAGE", "libOxPostMessage.so", true},
    {"sLPPOSTMESSAGE", "PostMessage", false},
    {"sLNSQL", "libOxSql.so", true},
    {"sLPSQLMSG", "SqlMessage", false},
    {"sLNOXSVL", "libOxSvl.so", true},
    {"sLPOXSVLENTRY", "OxSvlEntry", false},
    {"sLNSIMVL", "libOxSimVelmor.so", true},
    {"sLNDSBKUP", "libOxDsBackup.so", true},
    {"sLPDSBKUP", "DsBackupEntry", false},
    {"sLNFSRST", "libOxFsRestore.so", true},
    {"sLPFSRST", "FsRestoreEntry", false},
    {"sLPSIMMAVAL", "SimMediaAgentValidate", false},
    {"sLNIDXMA", "libOxIndexMa.so", true},
    {"sLPIDXMA", "IndexMaEntry", false},
    {"sLPGETBKPLIST", "GetBackupList", false},
};

// A group entry: the value name and, for a library, whether it is written
// bare (the file name alone) instead of as a path.
struct GroupEntry {
  const char* valueName;
  // For sLNMLMRC, true gives the value "libOxMlmRc.so", and false with home "/opt/x" gives
  // "/opt/x/Base/libOxMlmRc.so".
  bool bare;
};

// Written on a fresh install, ahead of the group of the requested kind. Names that also stand in
// that later group are then recorded twice, and the loader stores the two in file order.
const GroupEntry kBaseGroup[] = {
    {"sLNSIM", false},           {"sLPSIMCINST", false},
    {"sLNMLMRC", true},          {"sLNFBMA", false},
    {"sLPFMMA_INIT", false},     {"sLPFMMA_REQ", false},
    {"sLPFMMA_CLEAN", false},    {"sLNSVCRC", false},
    {"sLPSVCRC", false},         {"sLNOXVOLSNAP", false},
    {"sLPOXVOLSNAP", false},     {"sLNOXVOLCOPY", false},
    {"sLPOXVOLCOPY", false},     {"sLNRCM", false},
    {"sLPRCM", false},           {"sLNPATCHUPDATECLIENT", false},
    {"sLPUPDATEPATCHES", false},
};

// The bare flags differ from the base group: here sLNMLMRC is a path and sLNSVCRC is bare, so the
// same name gets another value than in kBaseGroup.
const GroupEntry kVelmorGroup[] = {
    {"sLNSIM", false},         {"sLPSIMVLVAL", false}, {"sLNPOSTMESSAGE", false},
    {"sLPPOSTMESSAGE", false}, {"sLPSIMVLVAL", false}, {"sLNMLMRC", false},
    {"sLPMLMRC", false},       {"sLPSVCRC", false},    {"sLNSVCRC", true},
    {"sLNSQL", false},         {"sLPSQLMSG", false},   {"sLNOXSVL", false},
    {"sLPOXSVLENTRY", false},  {"sLNSIMVL", false},
};

// No entry is bare, so each library of this group is recorded with its path.
const GroupEntry kMediaAgentGroup[] = {
    {"sLNDSBKUP", false},    {"sLPDSBKUP", false},    {"sLNFSRST", false},
    {"sLPFSRST", false},     {"sLPSIMMAVAL", false},  {"sLNMLMRC", false},
    {"sLPMLMRC", false},     {"sLNSVCRC", false},     {"sLPSVCRC", false},
    {"sLNOXVOLSNAP", false}, {"sLPOXVOLSNAP", false}, {"sLNOXVOLCOPY", false},
    {"sLPOXVOLCOPY", false}, {"sLNRCM", false},       {"sLPRCM", false},
    {"sLNIDXMA", false},     {"sLPIDXMA", false},     {"sLPGETBKPLIST", false},
};

// Has no sLNMLMRC entry, so a fresh client install keeps the bare file name that the base group
// records.
const GroupEntry kClientGroup[] = {
    {"sLNSQL", false},       {"sLPSQLMSG", false},    {"sLNOXVOLSNAP", false},
    {"sLPOXVOLSNAP", false}, {"sLNOXVOLCOPY", false}, {"sLPOXVOLCOPY", false},
    {"sLNRCM", false},       {"sLPRCM", false},
};

// Compares names exactly, case included. The result points into the constant table, so it stays
// valid and is not to be freed; null means the name has no row.
const LibraryValue* FindLibraryValue(const char* valueName) {
  for (const LibraryValue& value : kLibraryValues) {
    if (std::strcmp(value.valueName, valueName) == 0) return &value;
  }
  return nullptr;
}

void AppendEntry(const GroupEntry& entry, const std::string& home, FileText& text) {
  const LibraryValue* value = FindLibraryValue(entry.valueName);
  // An unknown name is skipped without an error, so a missing table row shows only as a missing
  // record.
  if (value == nullptr) return;
  if (value->isLibrary && !entry.bare) {
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // Path to copy it. Path adds the "/" before the file name itself.
    text.Path("Library", entry.valueName, (home + "/Base").c_str(), value->text);
  } else {
    text.Text("Library", entry.valueName, value->text);
  }
}

// Taking the array by reference keeps its length N in the type, so a table can grow without a
// count to maintain.
template <size_t N>
void AppendGroup(const GroupEntry (&group)[N], const std::string& home, FileText& text) {
  for (const GroupEntry& entry : group) AppendEntry(entry, home, text);
}

}  // namespace

// These names are visible to other sources because the header declares them extern first; a
// namespace-level const without that would be local to this file.
const char* const kEventManagerServerName = "oxevmgrs";
const char* const kEventManagerClientName = "oxevmgrc";
const char* const kJobManagerName = "oxjobmgr";
const char* const kServiceManagerName = "oxsvcmgr";
const char* const kMediaManagerName = "oxmediamgr";

// On false, *agent is left as it was, so the caller must test the result before using it.
bool FindAgent(unsigned long agentType, Agent* agent) {
  for (const AgentEntry& entry : kAgents) {
    if (entry.type == agentType) {
      *agent = entry.agent;
      return true;
    }
  }
  return false;
}

// Types 22, 3 and 40 have extras; any other type appends nothing. They go under the key the caller
// passes, beside the agent's version record.
void AppendAgentExtras(unsigned long agentType, const char* key, FileText& text) {
  switch (agentType) {
    case 22:
      text.Text(key, "sCLORAAGENT", "N");
      break;
    case 3:
      text.Text(key, "sCLIFXAGENT", "N");
      text.Text(key, "sIFXBACKUPRESTOREDEBUG", "N");
      text.Text(key, "sIFXXBSADEBUG", "N");
      text.Text(key, "sUSESEPLOGPOLICY", "Y");
      break;
    case 40:
      text.Text(key, "sPROXYHOST", "N");
      break;
    default:
      break;
  }
}

// There is no default branch: a new enumerator needs its own case here, or its group appends
// nothing.
void AppendLibraryGroup(LibraryGroup group, const std::string& home, FileText& text) {
  switch (group) {
    case LibraryGroup::kBase:
      AppendGroup(kBaseGroup, home, text);
      break;
    case LibraryGroup::kVelmor:
      AppendGroup(kVelmorGroup, home, text);
      break;
    case LibraryGroup::kMediaAgent:
      AppendGroup(kMediaAgentGroup, home, text);
      break;
    case LibraryGroup::kClient:
      AppendGroup(kClientGroup, home, text);
      break;
  }
}

// Passes bare as false, so a library is recorded with its path under home, while an entry symbol
// is still written as it stands.
void AppendLibraryRecord(const char* valueName, const std::string& home, FileText& text) {
  AppendEntry(GroupEntry{valueName, false}, home, text);
}

}  // namespace oxpid
