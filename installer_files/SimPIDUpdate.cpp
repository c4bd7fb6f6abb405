// The install description writer: checks an install's parameters, writes the
// records it needs and optionally loads them.
#include "installer_files/SimPIDUpdate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "installer_files/PIDFileFormat.h"
#include "installer_files/PIDRecordTables.h"
#include "installer_files/PIDWrite.h"
#include "message/CatalogueCodes.h"
#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "platform/log/EvCatalogue.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPassword.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"

namespace {

using namespace oxcodes;

// Turns an installer's parameters into a description file of registry records and, when asked,
// loads that file into the registry. SimPIDUpdate packs its parameters into Arguments, and Run
// logs them and branches on the platform kind: 0 takes the agent path, a known kind the platform
// path. Both paths check first, build the text in memory, replace the file and only then hand its
// path to PIDWrite. The platform path settles its decisions in a Plan, which the record appenders
// follow without asking the registry again. Helpers return a code of 0 for success, and the path's
// top function logs a failure through Fail.
constexpr char kLabel[] = "simPIDUpdate";
constexpr mode_t kFileMode = 0600;  // the file holds clear passwords

// The kinds are separate bits, so the installed ones can be held in one number: kinds 1 and 4
// together are 5.
constexpr unsigned long kVelmor = 1;
constexpr unsigned long kMediaAgent = 2;
constexpr unsigned long kClient = 4;
constexpr unsigned long kKind32 = 32;

// Installed in a state that forbids installing another kind beside it.
constexpr int kBlockingInstallStatus = 3;

// Treats an empty text like a missing one. Checks that compare with nullptr instead let an empty
// text through.
bool Given(const char* text) { return text != nullptr && *text != '\0'; }
// Formatting a null pointer with %s is undefined, so each optional text passes through here before
// it is logged.
const char* OrNull(const char* text) { return text != nullptr ? text : "NULL"; }
const char* Flag(int flag) { return flag != 0 ? "TRUE" : "FALSE"; }

// Logs the catalogue text of a failure code (the code itself when the
// catalogue has no text for it) and returns the code.
long Fail(OXSimLog& log, long code) {
  // Zeroed so that it still reads as empty when the catalogue puts nothing into it, which selects
  // the numeric message below.
  char text[1024] = {};
  EvGetLocText(static_cast<unsigned long>(code), text, sizeof text, 0);
  if (text[0] != '\0') {
    log.LogMessage(kLabel, -1, text);
  } else {
    log.LogMessageV(kLabel, -1, "Failed with error %ld (0x%lX)", code,
                    static_cast<unsigned long>(code));
  }
  return code;
}

// Replaces path with the text; the file is created 0600, never wider. The
// failure code, not yet logged, when it cannot be written.
long WriteFile(OXSimLog& log, const char* path, const oxpid::FileText& text) {
  std::string why;
  if (oxfile::ReplaceFileAtomically(path, text.str(), kFileMode, &why)) return 0;
  // The path and the cause are known only here; the caller's Fail adds just the general text of
  // the code.
  log.LogMessageV(kLabel, -1, "Cannot write [%s]: %s", path, why.c_str());
  return PID_ERROR_FILE_NOT_WRITABLE;
}

// The texts are borrowed from the caller and must stay valid for the whole call. SimPIDUpdate
// fills this struct by position, so the field order is part of the contract: two swapped text
// fields would still compile.
struct Arguments {
  const char* configFile;
  unsigned long platformType;
  unsigned long agentType;
  const char* platformVersion;
  const char* baseVersion;
  const char* targetDirectory;
  const char* logDirectory;
  const char* jobDirectory;
  const char* localHostName;
  const char* localClientName;
  const char* networkPassword;
  const char* velmorHostName;
  const char* sqlUserName;
  const char* sqlPassword;
  const char* sqlDomain;
  bool changeNetPassword;
  bool velmorOverride;
  bool updatePID;
  bool deletePIDFirst;
};

void LogArguments(OXSimLog& log, const Arguments& a) {
  log.LogMessage(kLabel, 0, "PIDUpdate Started!");
  log.LogMessageV(kLabel, 0, "configFile = [%s]", OrNull(a.configFile));
  log.LogMessageV(kLabel, 0, "platformType = [0x%lX]", a.platformType);
  log.LogMessageV(kLabel, 0, "agentType = [%lu]", a.agentType);
  log.LogMessageV(kLabel, 0, "platformVersion = [%s]", OrNull(a.platformVersion));
  log.LogMessageV(kLabel, 0, "baseVersion = [%s]", OrNull(a.baseVersion));
  log.LogMessageV(kLabel, 0, "targetDirectory = [%s]", OrNull(a.targetDirectory));
  log.LogMessageV(kLabel, 0, "logDirectory = [%s]", OrNull(a.logDirectory));
  log.LogMessageV(kLabel, 0, "JobDirectory = [%s]", OrNull(a.jobDirectory));
  log.LogMessageV(kLabel, 0, "localHostName = [%s]", OrNull(a.localHostName));
  log.LogMessageV(kLabel, 0, "localClientName = [%s]", OrNull(a.localClientName));
  // The log tells only whether a password was given. An empty one shows stars as well, since just
  // null is told apart.
  log.LogMessageV(kLabel, 0, "networkPassword = [%s]",
                  a.networkPassword != nullptr ? "*****" : "NULL");
  log.LogMessageV(kLabel, 0, "velmorHostName = [%s]", OrNull(a.velmorHostName));
  log.LogMessageV(kLabel, 0, "changeNetPassword = [%s]", Flag(a.changeNetPassword));
  log.LogMessageV(kLabel, 0, "velmorOverride = [%s]", Flag(a.velmorOverride));
  log.LogMessageV(kLabel, 0, "updatePID = [%s]", Flag(a.updatePID));
  log.LogMessageV(kLabel, 0, "deletePIDFirst = [%s]", Flag(a.deletePIDFirst));
  log.LogMessageV(kLabel, 0, "sqlUserName = [%s]", OrNull(a.sqlUserName));
  log.LogMessageV(kLabel, 0, "sqlPassword = [%s]", a.sqlPassword != nullptr ? "******" : "NULL");
}

// The description file of one application agent.
long PIDAgentUpdate(unsigned long agentType, const char* key, const char* version,
                    const char* directoryName, const char* path, OXSimLog& log) {
  OXPI_Pellit client;
  const char* clientHome = client.invalidOXPlatform() != 0 ? nullptr : client.getHomeDirectory();
  if (clientHome == nullptr) {
    // A home stored empty leaves no error code: it is no usable client either.
    const long code = static_cast<long>(client.getLastError());
    return code != 0 ? code : PID_ERROR_CLIENT_STATE;
  }
  const std::string home = clientHome;
  const int status = client.getInstallStatus(OXPI_Focus::getFocusClientName(true), false);
  // An agent needs a client in status 1 or 2; any other status, the blocking 3 included, refuses
  // it.
  if (status != 1 && status != 2) return PID_ERROR_CLIENT_STATE;

  unsigned long installed = 0;
  OXPlatformInfo registry;
  // A value that cannot be read counts as not installed, so the install records below are written.
  if (registry.getNumber(key, "nINSTALL", &installed) == 0) installed = 0;

  oxpid::FileText text;
  text.Blank();
  text.Text(key, "sVERSION", version);
  // The version is recorded each time, but the install mark and the home only for an agent not yet
  // in state 1 or 2. An update therefore leaves the recorded home alone.
  if (installed != 1 && installed != 2) {
    text.Number(key, "nINSTALL", 1);
    text.Path(key, "dHOME", home.c_str(), directoryName);
  }
  oxpid::AppendAgentExtras(agentType, key, text);
  return WriteFile(log, path, text);
}

// The agent is looked up before the arguments are checked, so an unknown type is reported first.
// The file is written before the optional load, and a failed load leaves it in place.
long AgentUpdate(OXSimLog& log, const Arguments& a) {
  oxpid::Agent agent{};
  if (!oxpid::FindAgent(a.agentType, &agent)) return Fail(log, PID_ERROR_AGENT_TYPE);
  // The version would be skipped silently as a null text, so it is required here. baseVersion is
  // not needed for an agent.
  if (a.platformVersion == nullptr || a.configFile == nullptr) {
    return Fail(log, PID_ERROR_AGENT_ARGUMENTS);
  }
  log.LogMessage(kLabel, 0, "simPIDAgentUpdate Started!");
  long result = PIDAgentUpdate(a.agentType, agent.key, a.platformVersion, agent.directoryName,
                               a.configFile, log);
  if (result != 0) return Fail(log, result);
  log.LogMessage(kLabel, 0, "simPIDAgentUpdate Completed Successfully!");
  if (a.updatePID) {
    log.LogMessage(kLabel, 0, "simPIDWrite Started!");
    // An agent never wipes the registry.
    result = static_cast<long>(PIDWrite(0, a.configFile));
    if (result != 0) {
      Fail(log, result);
    } else {
      log.LogMessage(kLabel, 0, "simPIDWrite Completed Successfully!");
    }
  }
  if (result == 0) log.LogMessage(kLabel, 0, "Completed Successfully!");
  return result;
}

// The checks of a platform kind before anything is written.
long CheckPlatformArguments(const Arguments& a) {
  // Only null is refused: an empty version passes and is recorded as an empty value.
  if (a.baseVersion == nullptr || a.platformVersion == nullptr || a.configFile == nullptr) {
    return PID_ERROR_MISSING_ARGUMENT;
  }
  if (a.changeNetPassword && a.networkPassword == nullptr) return PID_ERROR_NO_NEW_PASSWORD;
  if (a.velmorOverride && (a.velmorHostName == nullptr || a.networkPassword == nullptr)) {
    return PID_ERROR_OVERRIDE_ARGUMENTS;
  }
  // Both flags draw on the one networkPassword, as the new password or as the overriding server's,
  // so a call can carry only one of them. This also keeps AppendRolePassword from writing the
  // password twice.
  if (a.velmorOverride && a.changeNetPassword) return PID_ERROR_CONFLICTING_FLAGS;
  // AppendDatabaseRecords builds strings from the user name and password, which must not be null.
  // The check holds for an update too, although that writes no database records.
  if (a.platformType == kVelmor &&
      (a.sqlUserName == nullptr || a.sqlPassword == nullptr || a.sqlDomain == nullptr)) {
    return PID_ERROR_MISSING_ARGUMENT;
  }
  return 0;
}

// A kind installed in the blocking state forbids installing another kind.
long CheckInstalledKinds(unsigned long installed, unsigned long requested) {
  const char* client = OXPI_Focus::getFocusClientName(true);
  // The requested kind itself is never tested, so it can be updated in any state. With 5 installed
  // and 4 requested, only the state of kind 1 is examined.
  if ((installed & kVelmor) != 0 && requested != kVelmor &&
      OXPI_Velmor().getInstallStatus(client, false) == kBlockingInstallStatus) {
    return PID_ERROR_VELMOR_INSTALLED;
  }
  if ((installed & kMediaAgent) != 0 && requested != kMediaAgent &&
      OXPI_MediaAgent().getInstallStatus(client, false) == kBlockingInstallStatus) {
    return PID_ERROR_MEDIAAGENT_INSTALLED;
  }
  if ((installed & kClient) != 0 && requested != kClient &&
      OXPI_Pellit().getInstallStatus(client, false) == kBlockingInstallStatus) {
    return PID_ERROR_CLIENT_STATE;
  }
  return 0;
}

// The management server's database instance: the host name up to its first
// "." (at most 1023 characters of it), then "_velmor".
std::string DatabaseInstance(const char* hostName) {
  // The cut to 1023 characters comes before the search for the dot. "db1.site" gives "db1_velmor";
  // a name without a dot is kept whole, because find then returns npos and substr takes
  // everything.
  std::string host(hostName);
  host.resize(std::min<size_t>(host.size(), 1023));
  return host.substr(0, host.find('.')) + "_velmor";
}

// What the writer knows once the checks are done.
struct Plan {
  // Bits of the kinds found in the registry; 0 when the caller asked for the registry to be
  // deleted first.
  unsigned long installed;
  // The value recorded as nPLATTYPE: the installed kinds joined with the requested one, except
  // that kind 32 is replaced.
  unsigned long newType;
  // True when installed is 0. It brings in the records shared by all kinds and makes more
  // arguments mandatory.
  bool fresh;
  bool isNew;  // the requested kind is not among the installed ones
  // The install root under which the recorded paths are built: the given target directory or, on
  // an update without one, the recorded dPEMBROHOME.
  std::string home;
  // This flag and the next are set only for a password change on an existing install, when the
  // requested role already holds its own pVLNETPWD. If both stay false, the new password goes to
  // the Session key.
  bool passwordToMediaAgent;
  bool passwordToClient;
};

// Relies on PlatformUpdate having refused empty directories, names and password, so no record here
// is dropped for a null text.
void AppendFreshInstallRecords(const Arguments& a, const Plan& p, oxpid::FileText& text) {
  const char* home = p.home.c_str();
  text.Path("Base", "dBASEHOME", home, "Base");
  // PlatformUpdate reads this value back when a later update comes without a target directory.
  text.Text("Base", "dPEMBROHOME", home);
  text.Path("Base", "dPEMBROTEMPDIR", home, "Base/Temp");
  text.Blank();
  text.Path("EventManager", "dEVLOGDIR", a.logDirectory, "Log_Files");
  text.Number("EventManager", "nDEBUG", 0);
  text.Blank();

  text.Number("Session", "nOXDPORT", 8400);
  text.Number("Session", "nATTACH_TIMEOUT", 120);
  text.Number("Session", "nEMSPORT", 8401);
  text.Number("Session", "nEVMGRCPORT", 8402);
  // Written as the text "-1"; the loader parses number records as unsigned, so the registry call
  // receives the largest unsigned long.
  text.Number("Session", "nJMPORT", -1);
  text.Number("Session", "nSMMLMPORT", -1);
  text.Number("Session", "nOXMLMPORT", -1);
  text.Text("Session", "sOXDNAME", "oxd");
  text.Text("Session", "sEMSNAME", oxpid::kEventManagerServerName);
  text.Text("Session", "sEMCNAME", oxpid::kEventManagerClientName);
  text.Text("Session", "sJMNAME", oxpid::kJobManagerName);
  text.Text("Session", "sSMMLMNAME", oxpid::kServiceManagerName);
  text.Text("Session", "sOXMLMNAME", oxpid::kMediaManagerName);
  text.Path("Session", "dFILEXFERDIR", home, "Base/Temp");
  // Stands in clear in the file, and the "p" letter makes the loader encipher it. A later password
  // change may write this same value again.
  text.Text("Session", "pCntInfo", a.networkPassword);

  static const struct {
    const char* name;
    int value;
  } kOxd[] = {
      {"nDSBACKUPDEBUG", 1},
      {"nFSRESTOREDEBUG", 1},
      {"nALLOCTIMEOUT", 5000},
      {"nMAXBUFF", 30},
      {"nOXDDEBUG", 1},
      {"nINDEXDEBUG", 1},
      {"nVOXARCHIVE", 1},
      {"nVCOMPRESS", 1},
      {"nVUNCOMPRESS", 1},
      {"nVHEAD", 1},
      {"nVMIDDLE", 1},
      {"nVTAIL", 1},
      {"nVNETWORK", 1},
      {"nVREADER", 1},
      {"nVWRITER", 1},
      {"nVSEQUENCER", 1},
      {"nVRESEQUENCER", 1},
      {"nVFSRESTORE", 1},
      {"nVSTARTTEST", 1},
      {"nSIM", 1},
      {"nKILLTIMEOUT", 5000},
      {"nKEEPALIVEINTERVAL", 30},
      {"nMONITORFREQ", 2000},
      {"nNUMBUFFERS", 30},
      {"nBUFSIZE", 64},
      {"nCNTMSGSIZE", 64},
      {"nSQL", 0},
  };
  for (const auto& record : kOxd) text.Number("Oxd", record.name, record.value);
}

void AppendDatabaseRecords(const Arguments& a, oxpid::FileText& text) {
  text.Number("Database", "nLOCKTIMEOUT", 60);
  text.Number("Database", "nQUERYTIMEOUT", 75);
  text.Number("Database", "nDEBUG", 0);
  text.Text("Database", "sDBTYPE", "odbc");
  // A fresh install guarantees a host name, but adding this kind to an existing install does not,
  // and DatabaseInstance cannot take null.
  if (a.localHostName != nullptr) {
    text.Text("Database", "sINSTANCE", DatabaseInstance(a.localHostName));
  }
  // An empty text still produces a record, with an empty value; only null would leave it out.
  text.Text("Database", "sLOGFILE", "");
  // The access text: the user name's length (two digits at least), the user
  // name, the password. It is clear text: wiped after use.
  std::string access(std::to_string(std::string(a.sqlUserName).size()));
  // The length prefix marks where the user name ends, as no separator follows it. User "sa" with
  // password "pw" gives "02sapw"; a name of 12 characters starts with "12" and needs no padding.
  if (access.size() < 2) access.insert(0, 1, '0');
  access += a.sqlUserName;
  access += a.sqlPassword;
  text.Text("Database", "pACCESS", access);
  oxpid::WipeText(access);
  text.Text("Database", "sDOMAIN", a.sqlDomain);
}

void AppendMediaAgentRecords(const Plan& p, oxpid::FileText& text) {
  const char* home = p.home.c_str();
  text.Path("MediaAgent", "dHOME", home, "MediaAgent");
  text.Number("MediaAgent", "nINSTALL", 1);
  text.Path("MediaAgent", "dCONFIGDIR", home, "MediaAgent/Config");
  // The library group of this kind, appended later, names these two values again with the same
  // text.
  oxpid::AppendLibraryRecord("sLNIDXMA", p.home, text);
  oxpid::AppendLibraryRecord("sLPIDXMA", p.home, text);
  text.Text("MediaAgent", "sARCHIVEDIR", home);
  text.Text("MediaAgent", "sPARTITION", "tape");
  text.Number("MediaAgent", "nDEBUG", 2);
  text.Number("MediaAgent", "nOXMAResyncTime", 5000);
  text.Number("MediaAgent", "nAdminWakeUpTime", 60);
  text.Number("MediaAgent", "nTimeoutToMediaManager", 300000);
  // The slash does no harm, since fields are split at ";" only. The loader upper-cases the name,
  // so the value is stored as nTIMEOUTTOLMS/DMS.
  text.Number("MediaAgent", "nTimeoutToLMS/DMS", 0);
  text.Number("MediaAgent", "nThreadPoolTimeout", 300000);
}

// The network password of a MediaAgent or a client ("MediaAgent" or
// "Tarvokin" key): a new one for the kind chosen by the password rule, then
// the overriding server's.
void AppendRolePassword(const Arguments& a, const char* key, bool chosen, oxpid::FileText& text) {
  // chosen needs changeNetPassword, which CheckPlatformArguments refuses together with the
  // override, so at most one of the two branches writes the password.
  if (chosen) text.Text(key, "pVLNETPWD", a.networkPassword);
  if (a.velmorOverride) {
    text.Text(key, "pVLNETPWD", a.networkPassword);
    text.Text(key, "sVLHOSTNAME", a.velmorHostName);
  }
}

// Appends in a fixed order: platform type, records shared by a fresh install, those of the
// requested kind, then the libraries. The loader stores them in that order, so moving a block
// changes which of two records with the same name is stored last.
void AppendRecords(const Arguments& a, const Plan& p, oxpid::FileText& text) {
  const unsigned long requested = a.platformType;
  const char* home = p.home.c_str();
  text.Blank();
  // A comment line for human readers: the loader ignores it because it does not begin with "r".
  text.Previous("Base", "nPLATTYPE", static_cast<int>(p.installed));
  text.Number("Base", "nPLATTYPE", static_cast<int>(p.newType));
  text.Text("Base", "sVERSION", a.baseVersion);
  if (p.fresh) AppendFreshInstallRecords(a, p, text);
  // The fallback for a changed password when the requested role has none of its own. A fresh
  // install has already written this value.
  if (!p.fresh && a.changeNetPassword && !p.passwordToMediaAgent && !p.passwordToClient) {
    text.Text("Session", "pCntInfo", a.networkPassword);
  }
  if (requested == kVelmor) {
    text.Blank();
    text.Text("Velmor", "sVERSION", a.platformVersion);
    text.Number("Session", "nMLMTIMEOUT", 300);
    if (p.isNew) {
      text.Path("Velmor", "dHOME", home, "Velmor");
      text.Number("Velmor", "nINSTALL", 1);
      // This kind is its own server, so it records the local host. When an existing install gives
      // no local host name, the record is left out.
      text.Text("Velmor", "sVLHOSTNAME", a.localHostName);
      text.Blank();
      AppendDatabaseRecords(a, text);
    }
  }
  // Only the first install records the server's host here. A null host writes no record, because
  // no check demands one for these two kinds.
  if ((requested == kMediaAgent || requested == kClient) && p.fresh) {
    text.Blank();
    text.Text("Velmor", "sVLHOSTNAME", a.velmorHostName);
  }
  if (requested == kMediaAgent) {
    text.Blank();
    text.Text("MediaAgent", "sVERSION", a.platformVersion);
    text.Number("Session", "nMLMTIMEOUT", 300);
    if (p.isNew) AppendMediaAgentRecords(p, text);
    AppendRolePassword(a, "MediaAgent", p.passwordToMediaAgent, text);
  }
  if (requested == kClient) {
    text.Blank();
    text.Text("Tarvokin", "sVERSION", a.platformVersion);
    if (p.isNew) {
      text.Path("Tarvokin", "dHOME", home, "Tarvokin");
      text.Number("Tarvokin", "nINSTALL", 1);
      text.Path("Tarvokin", "dCONFIGDIR", home, "Tarvokin/Config");
    }
    AppendRolePassword(a, "Tarvokin", p.passwordToClient, text);
  }
  text.Blank();
  // Must precede the group of the kind, whose entries can give the same name another value: for
  // kinds 1 and 2, sLNMLMRC is first bare and then a path.
  if (p.fresh) oxpid::AppendLibraryGroup(oxpid::LibraryGroup::kBase, p.home, text);
  if (p.isNew && requested == kVelmor) {
    oxpid::AppendLibraryGroup(oxpid::LibraryGroup::kVelmor, p.home, text);
  }
  if (p.isNew && requested == kMediaAgent) {
    oxpid::AppendLibraryGroup(oxpid::LibraryGroup::kMediaAgent, p.home, text);
  }
  if (p.isNew && requested == kClient) {
    oxpid::AppendLibraryGroup(oxpid::LibraryGroup::kClient, p.home, text);
  }
  if (p.isNew && (requested == kVelmor || requested == kMediaAgent)) {
    text.Number("MediaManager", "nMLMTOOXMOUNTDTIMEOUT", 300);
    text.Number("MediaManager", "nMLMTOMEDIAMGRTIMEOUT", 300);
  }
}

// The install home: the target directory (which, with the other texts, a
// fresh install must give), else the one the registry records. False with the
// failure's code (logged) when there is none.
bool PlanHome(OXSimLog& log, OXPlatformInfo& registry, const Arguments& a, Plan& plan,
              long& failure) {
  if (plan.fresh) {
    // Empty texts name nothing: a fresh install needs every one of these.
    if (!Given(a.targetDirectory) || !Given(a.localHostName) || !Given(a.localClientName) ||
        !Given(a.networkPassword) || !Given(a.logDirectory)) {
      failure = Fail(log, PID_ERROR_FRESH_INSTALL_ARGUMENTS);
      return false;
    }
    if (a.platformType == kKind32 && a.velmorHostName == nullptr) {
      failure = Fail(log, PID_ERROR_NO_VELMOR_HOST);
      return false;
    }
    if (a.changeNetPassword || a.velmorOverride) {
      failure = Fail(log, PID_ERROR_FLAG_ON_FRESH_INSTALL);
      return false;
    }
    plan.home = a.targetDirectory;
  } else if (Given(a.targetDirectory)) {
    plan.home = a.targetDirectory;
  } else {
    char home[1024] = {};
    int size = sizeof home;
    if (registry.getDirectory("Base", "dPEMBROHOME", home, &size) == 0) {
      log.LogMessageV(kLabel, -1, "Cannot read the install home: %s", registry.getLastErrorMsg());
      failure = Fail(log, registry.getLastError());
      return false;
    }
    plan.home = home;
  }
  return true;
}

// Writes the configuration file and, when asked, loads it into the registry.
long WriteConfiguration(OXSimLog& log, const Arguments& a, const Plan& plan) {
  {
    oxpid::FileText text;
    AppendRecords(a, plan, text);
    if (const long code = WriteFile(log, a.configFile, text)) return Fail(log, code);
  }

  long result = 0;
  if (a.updatePID) {
    log.LogMessage(kLabel, 0, "simPIDWrite Started!");
    result = static_cast<long>(PIDWrite(a.deletePIDFirst ? 1 : 0, a.configFile));
    if (result != 0) {
      Fail(log, result);
    } else {
      log.LogMessage(kLabel, 0, "simPIDWrite Completed!");
    }
  }
  if (result == 0) log.LogMessage(kLabel, 0, "Completed Successfully!");
  return result;
}

long PlatformUpdate(OXSimLog& log, const Arguments& a) {
  if (const long code = CheckPlatformArguments(a)) return Fail(log, code);

  Plan plan{};
  plan.installed = a.deletePIDFirst ? 0 : OXPI_Base().getPlatformType();
  plan.newType = plan.installed == kKind32 ? a.platformType : (a.platformType | plan.installed);
  plan.fresh = plan.installed == 0;
  plan.isNew = (plan.installed & a.platformType) == 0;
  if (!plan.fresh) {
    if (const long code = CheckInstalledKinds(plan.installed, a.platformType)) {
      return Fail(log, code);
    }
  }

  OXPlatformInfo registry;
  long failure = 0;
  if (!PlanHome(log, registry, a, plan, failure)) return failure;
  if (a.velmorOverride && (plan.installed & (kMediaAgent | kClient)) != 0) {
    return Fail(log, PID_ERROR_OVERRIDE_NOT_ALLOWED);
  }
  if (!plan.fresh && a.changeNetPassword) {
    OXPassword stored;
    plan.passwordToMediaAgent = a.platformType == kMediaAgent &&
                                registry.getPassword("MediaAgent", "pVLNETPWD", stored) != 0;
    plan.passwordToClient =
        a.platformType == kClient && registry.getPassword("Tarvokin", "pVLNETPWD", stored) != 0;
  }

  return WriteConfiguration(log, a, plan);
}

// The kind must match one case exactly, so a combination such as 5 is refused although it is a
// valid installed type. Kind 0 means that agentType says what to install.
long Run(const Arguments& a) {
  OXSimLog log(oxlog::kLogModule);
  LogArguments(log, a);
  switch (a.platformType) {
    case 0:
      return AgentUpdate(log, a);
    case kVelmor:
    case kMediaAgent:
    case kClient:
    case kKind32:
      return PlatformUpdate(log, a);
    default:
      return Fail(log, PID_ERROR_PLATFORM_TYPE);
  }
}

}  // namespace

extern "C" long SimPIDUpdate(const char* configFile, unsigned long platformType,
                             unsigned long agentType, const char* platformVersion,
                             const char* baseVersion, const char* targetDirectory,
                             const char* logDirectory, const char* JobDirectory,
                             const char* localHostName, const char* localClientName,
                             const char* networkPassword, const char* velmorHostName,
                             const char* sqlUserName, const char* sqlPassword,
                             const char* sqlDomain, int changeNetPassword, int velmorOverride,
                             int updatePID, int deletePIDFirst) {
  // The order must match the fields of Arguments. The integer flags become bool here, so any
  // non-zero value counts as set.
  const Arguments arguments{
      configFile,          platformType,    agentType,          platformVersion,
      baseVersion,         targetDirectory, logDirectory,       JobDirectory,
      localHostName,       localClientName, networkPassword,    velmorHostName,
      sqlUserName,         sqlPassword,     sqlDomain,          changeNetPassword != 0,
      velmorOverride != 0, updatePID != 0,  deletePIDFirst != 0};
  // Running out of memory is the one failure that throws; it is reported.
  return oxguard::Guarded("SimPIDUpdate", static_cast<long>(ENOMEM),
                          [&] { return Run(arguments); });
}
