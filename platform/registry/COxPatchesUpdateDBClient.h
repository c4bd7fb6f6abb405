// The installed-updates reader: what the installer records of the updates
// installed on top of each package, in the focus instance's registry
// (docs/installed-packages.md).
//
//   "Installer/UpdateInfo/<entry id>"/"sUPDATEINFO"
//
// One key per update entry. The entry id is a package id, or 801..899 for a
// service-pack entry; the text is the entry's update text, e.g.
// "SP12;AdditionalUpdates:a(U1),U2".
#pragma once

#include <map>
#include <string>

#include "platform/registry/NameValList.h"
#include "platform/sys/OxExport.h"

class OX_API COxPatchesUpdateDBClient {
 public:
  // Installed updates by package id (kept for the callers' signature).
  using InstalledUpdatesMap = std::map<int, std::string>;

  // Appends one entry per key below "Installer/UpdateInfo" to list: name =
  // the key's name, value = its "sUPDATEINFO" ("" when unset). Entries come
  // in ascending order of their numeric names, other names after them in
  // text order. The caller owns the new entries. installedUpdates, the flag
  // and buffer are accepted for the callers' signature and not used.
  // Returns 0 when the updates were read (none recorded is no failure), -1
  // for a null list or an unreadable registry.
  static int GatherUpdateInfoFromRegistry_Unix(NameValList* list,
                                               InstalledUpdatesMap* installedUpdates,
                                               bool allInstances, char* buffer);
};
