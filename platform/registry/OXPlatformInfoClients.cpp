// The registry's derived data: this node, the management server's names,
// the clients and their installed packages (layout in docs/registry.md).
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/registry/RegistryFileSystem.h"
#include "platform/registry/RegistryKeys.h"
#include "platform/registry/RegistryStore.h"

using oxregistry::RegStatus;
using oxregistry::RegValue;

namespace {

constexpr const char* kPhysicalNodeName = "sPhysicalNodeName";
// A stored client name equal to this text counts as unset in findVelmorClientName, just as an
// empty one does.
constexpr const char* kUnassignedVelmor = "@@VELMOR@@";

// The name is joined in unchecked, so the callers run IsValidClientName first: "a/b" would
// otherwise address the nested key "Machines/a/b" instead of one client.
std::string MachineKey(const char* client) { return std::string("Machines/") + client; }

// A client key folder to move: from, to.
using FolderMove = std::pair<std::string, std::string>;

// The keys that carry the client's name, checked before anything moves.
RegStatus PlanClientKeyMoves(const std::string& instance, const char* oldName, const char* newName,
                             std::vector<FolderMove>* moves) {
  // Both parents are examined before the caller moves anything, so a name taken under the second
  // one is reported while the first is still untouched.
  const char* parents[] = {"Machines", "Installer/Machines"};
  for (const char* parent : parents) {
    std::string from;
    std::string to;
    RegStatus a =
        oxregistry::ResolveKey(instance, (std::string(parent) + "/" + oldName).c_str(), &from);
    RegStatus b =
        oxregistry::ResolveKey(instance, (std::string(parent) + "/" + newName).c_str(), &to);
    // The old folder is tested before the new one. After a rename that stopped halfway,
    // "Machines/old" is gone and "Machines/new" is there; that parent is skipped here instead of
    // failing with EEXIST, and only "Installer/Machines" remains to be moved.
    if (!a.ok() || !b.ok() || !oxregistry::FolderExists(from)) continue;
    if (oxregistry::FolderExists(to)) {
      return RegStatus{EEXIST,
                       std::string("client ") + newName + " already exists under " + parent};
    }
    moves->emplace_back(from, to);
  }
  // Ok with an empty list means no folder has the old name; renameClientName decides whether that
  // is an error.
  return RegStatus::Ok();
}

// True when a key folder of the client exists.
bool ClientKeyExists(const std::string& instance, const char* client) {
  // One of the two parents is enough, since a client need not have a folder under both.
  for (const char* parent : {"Machines", "Installer/Machines"}) {
    std::string folder;
    if (oxregistry::ResolveKey(instance, (std::string(parent) + "/" + client).c_str(), &folder)
            .ok() &&
        oxregistry::FolderExists(folder)) {
      return true;
    }
  }
  return false;
}

// Moves the first count folders back.
void UndoMoves(const std::vector<FolderMove>& moves, size_t count) {
  // Each pair is renamed from second back to first. Results are dropped because the caller is
  // already reporting the failure that led here.
  for (size_t j = 0; j < count; ++j)
    (void)::rename(moves[j].second.c_str(), moves[j].first.c_str());
}

// Renaming the folder carries the key's values and sub-keys along without rewriting a file. Old
// and new name share one parent, so syncing that single folder makes the move durable.
RegStatus MoveClientKeys(const std::vector<FolderMove>& moves) {
  for (size_t i = 0; i < moves.size(); ++i) {
    if (::rename(moves[i].first.c_str(), moves[i].second.c_str()) != 0 ||
        !oxregistry::SyncFolder(oxregistry::ParentFolder(moves[i].second)).ok()) {
      int e = errno;
      UndoMoves(moves, i);
      return RegStatus::Errno(e, "rename " + moves[i].first);
    }
  }
  return RegStatus::Ok();
}

RegStatus WriteNodeName(const std::string& instance, const std::string& instanceFolder,
                        const std::string& value) {
  // The callback changes the text of a node name that is present and adds none when it is absent,
  // so an instance without this value does not gain one through a rename.
  return oxregistry::UpdateKey(
      instance, instanceFolder,
      [&](std::vector<RegValue>* values) {
        RegValue* v = oxregistry::FindValue(values, kPhysicalNodeName);
        if (v != nullptr) v->text = value;
        return RegStatus::Ok();
      },
      true);
}

}  // namespace

const char* OXPlatformInfo::getPhysicalMachine() {
  std::string name;
  if (getString("", kPhysicalNodeName, &name) == 0 || name.empty()) return nullptr;
  // The text is copied into the member because the returned pointer must outlive the local string.
  // A later successful call overwrites it, so callers that keep the name must copy it.
  physicalMachine = name;
  return physicalMachine.c_str();
}

int OXPlatformInfo::findVelmorClientName(char* buffer, int size) {
  std::string name;
  if (getString("Velmor", "sVLCLIENTNAME", &name) == 0 || name.empty() ||
      name == kUnassignedVelmor) {
    // On the management server itself its own client name is this node's.
    unsigned long type = 0;
    // Only the lowest bit counts: a stored 3 goes on to this node's own name, while a stored 2 or
    // a missing number ends in ENOENT.
    if (getNumber("Base", "nPLATTYPE", &type) == 0 || (type & 1UL) == 0) {
      fail(ENOENT, "the management server's client name is not known");
      return 0;
    }
    const char* self = getPhysicalMachine();
    if (self == nullptr) return 0;
    name = self;
  }
  return copyOut(name, buffer, size);
}

int OXPlatformInfo::pellitName(const char* name, char* buffer, int size) {
  // Cleared before the lookups so that each failing path leaves "" in a usable buffer; a null
  // buffer or a size of 0 or less is not written to.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  std::string text;
  // An empty value counts as missing, so an empty "Tarvokin" entry does not hide a filled one
  // under "Velmor".
  if ((getString("Tarvokin", name, &text) == 0 || text.empty()) &&
      (getString("Velmor", name, &text) == 0 || text.empty())) {
    fail(ENOENT, std::string("no value ") + name + " under \"Tarvokin\" or \"Velmor\"");
    return 0;
  }
  if (copyOut(text, buffer, size) == 0) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  return 1;
}

int OXPlatformInfo::getPellitVLClientName(char* buffer, int size) {
  return pellitName("sVLCLIENTNAME", buffer, size);
}

int OXPlatformInfo::getPellitVLHostName(char* buffer, int size) {
  return pellitName("sVLHOSTNAME", buffer, size);
}

int OXPlatformInfo::getClientGUID(const char* client, std::string& guid) {
  if (!oxregistry::IsValidClientName(client)) {
    fail(EINVAL, "invalid client name");
    return 0;
  }
  return getString(MachineKey(client).c_str(), "sGUID", &guid);
}

int OXPlatformInfo::getClientHostName(const char* client, std::string& hostName) {
  if (!oxregistry::IsValidClientName(client)) {
    fail(EINVAL, "invalid client name");
    return 0;
  }
  return getString(MachineKey(client).c_str(), "sHOSTNAME", &hostName);
}

int OXPlatformInfo::setClientHostName(const char* client, const char* hostName) {
  if (!oxregistry::IsValidClientName(client)) {
    fail(EINVAL, "invalid client name");
    return 0;
  }
  // A null host name is passed on as empty text, so it does not remove the value.
  return setRegString(MachineKey(client).c_str(), "sHOSTNAME", hostName ? hostName : "");
}

std::vector<std::string> OXPlatformInfo::getClientList() {
  std::vector<std::string> clients;
  if (!checkUsable()) return clients;
  std::string folder;
  RegStatus status = oxregistry::ResolveKey(instance, "Machines", &folder);
  std::vector<std::string> names;
  if (status.ok()) status = oxregistry::ListKeyFolders(folder, &names);
  if (!status.ok()) {
    fail(status.code, status.text);
    return clients;
  }
  clients.reserve(names.size());
  std::string client;
  for (const std::string& stored : names) {
    // Folder names are in stored form: a client "a%b" lies in the folder "a%25b" and is listed as
    // "a%b". Names that cannot be decoded are left out without failing the call.
    if (oxregistry::DecodeComponent(stored, &client)) clients.push_back(std::move(client));
  }
  // Sorted after decoding, because the folder listing has no fixed order and an encoded name can
  // sort differently from the real one.
  std::sort(clients.begin(), clients.end());
  return clients;
}

long long OXPlatformInfo::getBinarySetId() {
  unsigned long id = 0;
  // A stored 0 and a missing number give the same result; only the missing one is a failed lookup.
  if (getNumber("Base", "lBINARYSETID", &id) == 0) return 0;
  return static_cast<long long>(id);
}

int OXPlatformInfo::readPackages(const std::string& key, std::vector<int>& packageIds) {
  if (!checkUsable()) return 0;
  std::string folder;
  RegStatus status = oxregistry::ResolveKey(instance, key.c_str(), &folder);
  std::vector<std::string> names;
  if (status.ok()) status = oxregistry::ListKeyFolders(folder, &names);
  if (!status.ok()) {
    fail(status.code, status.text);
    return 0;
  }
  std::vector<int> ids;
  for (const std::string& name : names) {
    // Nine digits at most keep atoi within int: 999999999 fits below 2147483647, while a ten-digit
    // name might not and is skipped. The digit test also drops signs and blanks.
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos) {
      continue;  // not a package id ("OXPbNull" and the like)
    }
    ids.push_back(std::atoi(name.c_str()));
  }
  // Sorted as numbers, so 3 comes before 12. Duplicates stay: folders "7" and "007" both give 7.
  std::sort(ids.begin(), ids.end());
  // The caller's list is replaced only here, after the last step that can fail.
  packageIds = ids;
  return 1;
}

int OXPlatformInfo::GetListOfInstalledPackages(std::vector<int>& packageIds) {
  return readPackages("Installer/Subsystems", packageIds);
}

int OXPlatformInfo::GetListOfInstalledPackagesOnVM(const char* client,
                                                   std::vector<int>& packageIds) {
  if (!oxregistry::IsValidClientName(client)) {
    fail(EINVAL, "invalid client name");
    return 0;
  }
  return readPackages(std::string("Installer/Machines/") + client + "/Subsystems", packageIds);
}

int OXPlatformInfo::renameClientName(const char* oldName, const char* newName) {
  if (!checkUsable()) return 0;
  if (!oxregistry::IsValidClientName(oldName) || !oxregistry::IsValidClientName(newName)) {
    fail(EINVAL, "invalid client name");
    return 0;
  }
  // The comparison is exact, so a change of case alone ("nodea" to "NodeA") is still carried out.
  // Identical names succeed without a check that the client exists.
  if (std::strcmp(oldName, newName) == 0) return 1;
  const std::string instanceFolder = oxregistry::InstanceFolder(instance);
  oxregistry::InstanceLock lock;
  // Held until the function returns, so no other writer that takes this lock can create the new
  // name or change the node name between the plan and the moves.
  RegStatus status = lock.Acquire(instanceFolder);
  std::vector<FolderMove> moves;
  if (status.ok()) status = PlanClientKeyMoves(instance, oldName, newName, &moves);
  bool renameNode = false;
  if (status.ok()) {
    // The read status is dropped on purpose: client folders can exist without a values file at the
    // top level, and then there is simply no node name to update.
    std::vector<RegValue> top;
    (void)oxregistry::ReadValuesFile(instanceFolder, &top);
    const RegValue* nodeValue = oxregistry::FindValue(top, kPhysicalNodeName);
    renameNode = nodeValue != nullptr && strcasecmp(nodeValue->text.c_str(), oldName) == 0;
    // Either one is enough to go on. A node name without client folders is still updated, and
    // client folders are moved when the node name belongs to another machine.
    if (moves.empty() && !renameNode) {
      // Nothing has the old name. When the new one is there, this rename was
      // done already (a caller killed after it asks again): that is success.
      if ((nodeValue != nullptr && strcasecmp(nodeValue->text.c_str(), newName) == 0) ||
          ClientKeyExists(instance, newName)) {
        return 1;
      }
      status = RegStatus{ENOENT, std::string("no client ") + oldName + " in instance " + instance};
    }
  }
  if (status.ok()) status = MoveClientKeys(moves);
  // The node name goes last: a move interrupted before it is finished by
  // doing the same rename again.
  if (status.ok() && renameNode) {
    status = WriteNodeName(instance, instanceFolder, newName);
    // With the node name not written, the folders go back too, so that both keep agreeing on the
    // old name.
    if (!status.ok()) UndoMoves(moves, moves.size());
  }
  if (!status.ok()) {
    fail(status.code, status.text);
    return 0;
  }
  return 1;
}
