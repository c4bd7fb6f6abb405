// The undo record of a move to another Velmor (see the header).
#include "registration/switch/ServerSwitchUndo.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/firewall/OxFwClient.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/TextFileRead.h"
#include "registration/state/RegistrationState.h"
#include "registration/switch/ServerSwitchPending.h"

namespace oxswitch {
namespace {

const char kLabel[] = "bool RollBackInterruptedMove()";
const char kRecordName[] = "ServerSwitchUndo";
const char kPreImageCopy[] = "PreImageModeFile";
const char* const kNames[] = {"sVLCLIENTNAME", "sVLHOSTNAME"};

using oxfile::FolderOf;

// An original and its copy's name in the record.
struct Saved {
  std::string path;
  std::string copy;
};

// The base directory, ending in "/"; empty when unknown.
std::string BaseFolder() {
  OXPI_Base platform;
  const char* home = platform.getHomeDirectory();
  if (home == nullptr) return std::string();
  std::string base = home;
  if (base.back() != '/') base += '/';
  return base;
}

// The files a move may change; without a known base directory, only the
// pre-image request (the firewall writers then fail too).
std::vector<Saved> SavedFiles(const std::string& base) {
  std::string preImage;
  oxstate::PreimageModeFilePathQuietly(preImage);
  std::vector<Saved> files{{preImage, kPreImageCopy}};
  if (base.empty()) return files;
  // Every firewall file a move writes: the name changes touch all of them,
  // the configuration block goes into one of them.
  for (const char* const* name = OxFwClient::kNameFiles; *name != nullptr; ++name) {
    files.push_back({base + *name, std::string("fw-") + *name});
  }
  return files;
}

// The firewall files are read and written under the lock their other
// writers take, so a copy or a put-back never mixes with their changes.
struct FirewallFolderLock {
  explicit FirewallFolderLock(const std::string& base) {
    if (!base.empty()) lock.emplace(base);
  }
  std::optional<oxfile::FolderLock> lock;
};

std::string RecordFolder() {
  std::string preImage;
  oxstate::PreimageModeFilePathQuietly(preImage);
  return FolderOf(preImage) + "/" + kRecordName;
}

// Removes a record folder (its files, then itself); no error when absent.
void RemoveFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : names) (void)::unlink((folder + "/" + name).c_str());
  (void)::rmdir(folder.c_str());
}

bool Fail(std::string* why, const std::string& what) {
  *why = what + ": " + std::strerror(errno);
  return false;
}

// Copies original into folder as copy, with its mode; nothing when it does
// not exist.
bool CopyIn(const std::string& original, const std::string& folder, const std::string& copy,
            std::string* why) {
  std::string contents;
  mode_t mode = 0600;
  if (!oxfile::ReadFileForRewrite(original, &contents, &mode, why)) return errno == ENOENT;
  return oxfile::ReplaceFileAtomically(folder + "/" + copy, contents, mode, why);
}

bool WriteRecord(const std::string& record, std::string* why) {
  const std::string fresh = record + ".new";
  RemoveFolder(fresh);
  RemoveFolder(record + ".old");
  if (::mkdir(fresh.c_str(), 0700) != 0) return Fail(why, "mkdir " + fresh);
  OXPlatformInfo registry;
  for (const char* name : kNames) {
    std::string value;
    if (registry.getString("Velmor", name, &value) != 1) continue;
    if (!oxfile::ReplaceFileAtomically(fresh + "/" + name, value, 0600, why)) return false;
  }
  const std::string base = BaseFolder();
  {
    FirewallFolderLock lock(base);
    for (const Saved& file : SavedFiles(base)) {
      if (!CopyIn(file.path, fresh, file.copy, why)) return false;
    }
  }
  if (::rename(fresh.c_str(), record.c_str()) != 0) return Fail(why, "rename " + fresh);
  if (!oxfile::SyncFolder(FolderOf(record))) return Fail(why, "fsync " + FolderOf(record));
  return true;
}

// Puts one file back as the record has it (or removes it when the record
// says it did not exist).
void RestoreFile(OXSimLog& log, const std::string& record, const Saved& file) {
  std::string contents, why;
  mode_t mode = 0600;
  if (oxfile::ReadFileForRewrite(record + "/" + file.copy, &contents, &mode, &why)) {
    if (!oxfile::ReplaceFileAtomically(file.path, contents, mode, &why)) {
      log.LogMessageV(kLabel, -1, "Failed to restore file [%s]: %s", file.path.c_str(),
                      why.c_str());
    }
  } else if (errno == ENOENT && ::unlink(file.path.c_str()) == 0) {
    (void)oxfile::SyncFolder(FolderOf(file.path));
  }
}

void RestoreNames(OXSimLog& log, const std::string& record) {
  OXPlatformInfo registry;
  for (const char* name : kNames) {
    std::string value, why;
    mode_t mode = 0;
    if (oxfile::ReadFileForRewrite(record + "/" + name, &value, &mode, &why)) {
      if (registry.setString("Velmor", name, value.data(), value.size()) == 0) {
        log.LogMessageV(kLabel, -1, "Failed to restore [%s] to [%s]: %s", name, value.c_str(),
                        registry.getLastErrorMsg());
      }
    } else if (errno == ENOENT) {
      (void)registry.delRegField("Velmor", name);
    }
  }
}

void RestoreAllFiles(OXSimLog& log, const std::string& record) {
  const std::string base = BaseFolder();
  FirewallFolderLock lock(base);
  for (const Saved& file : SavedFiles(base)) RestoreFile(log, record, file);
}

// The record goes under another name first, so that a kill while it is
// being removed never leaves half a record to put back.
void RemoveRecord(const std::string& record) {
  const std::string old = record + ".old";
  RemoveFolder(old);
  if (::rename(record.c_str(), old.c_str()) == 0) {
    (void)oxfile::SyncFolder(FolderOf(record));
    RemoveFolder(old);
  }
}

// A killed move's record: all of it goes back, then the record goes.
void PutBack(OXSimLog& log, const std::string& record) {
  log.LogMessage(kLabel, 0, "Rolling back the move to another VL that was interrupted");
  RestoreNames(log, record);
  RestoreAllFiles(log, record);
  // The switch inside the move is undone too: it must not be finished.
  DropInterruptedSwitch();
  RemoveRecord(record);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

MoveUndo::~MoveUndo() = default;

bool MoveUndo::Begin(std::string* why) {
  const std::string record = RecordFolder();
  lock_ = std::make_unique<oxfile::FileLock>(record + ".lock");
  if (!lock_->held()) return Fail(why, "lock " + record + ".lock");
  // A record still here is a killed move's: put it back before this one.
  if (Exists(record)) PutBack(log_, record);
  return WriteRecord(record, why);
}

void MoveUndo::RestoreFiles() { RestoreAllFiles(log_, RecordFolder()); }

void MoveUndo::Finish() { RemoveRecord(RecordFolder()); }

bool MoveRecorded() { return Exists(RecordFolder()); }

bool RollBackInterruptedMove(OXSimLog& log) {
  const std::string record = RecordFolder();
  if (!Exists(record)) return false;
  // A move under way holds the lock, in this process or another.
  const oxfile::FileLock lock(record + ".lock", oxfile::FileLock::kTry);
  if (!lock.held() || !Exists(record)) return false;
  PutBack(log, record);
  return true;
}

}  // namespace oxswitch
