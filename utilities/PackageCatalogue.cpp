#include "utilities/PackageCatalogue.h"

#include <algorithm>

namespace {

std::vector<DbPackageInfo> BuildDbPackages() {
  std::vector<DbPackageInfo> rows;
  for (int id : {801, 802, 804}) rows.emplace_back(id, true, false);
  rows.emplace_back(803, true, true);
  for (int id = 805; id <= 816; ++id) rows.emplace_back(id, true, true);
  rows.emplace_back(851, true, false);
  for (int id = 852; id <= 862; ++id) rows.emplace_back(id, true, true);
  return rows;
}

// Built when the library is loaded, read-only afterwards.
const std::vector<DbPackageInfo> DBPackages = BuildDbPackages();

bool OneOf(unsigned long id, std::initializer_list<unsigned long> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const DbPackageInfo* FindDbPackage(unsigned long id) {
  for (const DbPackageInfo& row : DBPackages) {
    if (static_cast<unsigned long>(row.packageId) == id) return &row;
  }
  return nullptr;
}

}  // namespace

extern "C" {

bool IsBasePackage(const unsigned long& id) { return OneOf(id, {1, 2, 1002, 1003}); }
bool IsMediaAgentPackage(const unsigned long& id) { return OneOf(id, {51, 1301, 2003}); }
bool IsFSPackage(const unsigned long& id) { return OneOf(id, {1, 702, 1002, 1101, 2001}); }
bool IsSRMAgentPackage(const unsigned long& id) { return (id >= 402 && id <= 408) || id == 1123; }
bool isThirdPartyPackage(int id) { return id >= 6000 && id <= 7000; }
bool IsDBPackage(const unsigned long& id) { return FindDbPackage(id) != nullptr; }
bool IsNonVL_DBPackage(const unsigned long& id) {
  const DbPackageInfo* row = FindDbPackage(id);
  return row != nullptr && row->nonServerDb;
}

void GetAllMediaAgentPackages(std::vector<int>& ids) { ids = {51, 1301, 2003}; }
void GetAllBasePackages(std::vector<int>& ids) { ids = {1, 1002, 1003, 2}; }
void GetAllVLPackages(std::vector<int>& ids) { ids = {20, 21, 801, 851}; }
void GetAllDBPackages(std::vector<int>& ids) {
  ids.clear();
  for (const DbPackageInfo& row : DBPackages) ids.push_back(row.packageId);
}

bool IsPembroVersionSupported(int& release) {
  return release == 14 || release == 15 || release == 16;
}

}  // extern "C"

bool GetCommaSeperatedList(const std::vector<int>& ids, std::string& out) {
  out = "(";
  if (ids.empty()) return false;
  for (int id : ids) out += ", " + std::to_string(id);
  out += ")";
  out.erase(1, 1);
  return true;
}

bool GetCommaSeperatedList(const std::vector<std::string>& items, std::string& out) {
  out = "(";
  if (items.empty()) return false;
  for (const std::string& item : items) {
    out += ",'";
    for (char c : item) {
      if (c == '\'') out += '\'';
      out += c;
    }
    out += "'";
  }
  out += ")";
  out.erase(1, 1);
  return true;
}
