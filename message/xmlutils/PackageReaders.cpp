// Readers over a client's package list, and the package-list search.
#include <algorithm>

#include "message/xmlutils/CompositionReaders.h"
#include "message/xmlutils/FieldPath.h"

namespace {

using OXInstallManager::PackageInformation;

// A package's identifier (low 32 bits), 0 when it has none.
int PackageId(const PackageInformation& package) {
  // 0 doubles as "no identifier", so callers that must tell a stored 0 from an absent one test
  // presence themselves.
  if (!oxmsg::IsSet(package, PackageInformation::packageIdentifier)) return 0;
  return XmlUtils::path::Low32(oxmsg::GetInt(package, PackageInformation::packageIdentifier));
}

// Database packages: the 802..899 range, and 24 where the caller counts it.
bool IsDatabasePackage(int id, bool withId24) {
  return (id >= 802 && id <= 899) || (withId24 && id == 24);
}

}  // namespace

namespace XmlUtils {

int IsRestoreOnlyClient(ClientSetup* message, unsigned long index, bool& restoreOnly) {
  // Written before anything can fail, so restoreOnly is false on -1 as well.
  restoreOnly = false;
  std::vector<PackageInformation>* packages = nullptr;
  if (GetPackageList(message, index, packages) != 0) return -1;
  // all_of is true for an empty range, so without this return a client with no packages would
  // count as restore-only.
  if (packages->empty()) return 0;
  // Only a stored 0 counts. One package with consumeLicense absent or nonzero makes the whole
  // answer false.
  restoreOnly = std::all_of(packages->begin(), packages->end(), [](const PackageInformation& p) {
    return oxmsg::IsSet(p, PackageInformation::consumeLicense) &&
           oxmsg::GetInt(p, PackageInformation::consumeLicense) == 0;
  });
  return 0;
}

// A failed list lookup reads as false, the same as a list without a match. Identifiers 802 and 899
// match, 900 does not, and 24 does only when withId24 is set.
bool IsDBPackageSelected(ClientSetup* message, unsigned long index, bool withId24) {
  std::vector<PackageInformation>* packages = nullptr;
  if (GetPackageList(GetClientComposition(message, index), packages) != 0) return false;
  return std::any_of(packages->begin(), packages->end(), [withId24](const PackageInformation& p) {
    int id = PackageId(p);
    return id != 0 && IsDatabasePackage(id, withId24);
  });
}

int GetPackageList(ClientSetup* message, unsigned long index, std::vector<int>& ids) {
  std::vector<PackageInformation>* packages = nullptr;
  if (GetPackageList(message, index, packages) != 0) return -1;
  for (const PackageInformation& package : *packages) {
    int id = PackageId(package);
    // Absent, zero and negative identifiers are skipped, so 0 can be returned with nothing added.
    // Earlier contents of ids are kept.
    if (id >= 1) ids.push_back(id);
  }
  return 0;
}

}  // namespace XmlUtils

std::vector<PackageInformation>::iterator GetIterToPackageInVector(
    std::vector<PackageInformation>* packages, int id) {
  // This iterator belongs to no vector and must not be compared with end(), so FindPackageInVector
  // tests for null before it searches.
  if (packages == nullptr) return std::vector<PackageInformation>::iterator();
  return std::find_if(packages->begin(), packages->end(), [id](const PackageInformation& p) {
    // PackageId gives 0 for a missing identifier, so without the presence test a search for 0
    // would match packages that have none.
    return oxmsg::IsSet(p, PackageInformation::packageIdentifier) && PackageId(p) == id;
  });
}

bool FindPackageInVector(std::vector<PackageInformation>* packages, int id) {
  return packages != nullptr && GetIterToPackageInVector(packages, id) != packages->end();
}
