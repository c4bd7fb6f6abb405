// The packages a cluster group client can hold, by identifier, install key
// and module name, and the registry keys of the client.
#include <string>

#include "cluster/COXInstallClientConfigureClusterGroup.h"

namespace {

// Both names are string literals, so the pointers stay valid for the whole run and a row needs no
// ownership or cleanup.
struct PackageRow {
  int id;
  const char* installKey;
  const char* moduleName;
};

// In this order; a lookup takes the first row of an identifier.
const PackageRow kPackageRows[] = {
    {1003, "Base0", "OXPbBase0"},
    {1002, "Base", "OXPbBase"},
    {1101, "FileSystemAgent", "OXPbTVK"},
    {1301, "MediaAgent", "OXPbMA"},
    {1105, "WA", "OXPbWA"},
    {1102, "ProxyHost", "OXPbProxyTVK"},
    {1126, "DocumentumAgent", "OXPbDctmTVK"},
    {1204, "OracleAgent", "OXPbOrTVK"},
    {1205, "OracleSapAgent", "OXPbOrSAP"},
    {1206, "SapMaxDbAgent", "OXPbSAPMAXDB"},
    {1201, "InformixAgent", "OXPbIfTVK"},
    {1202, "SybaseAgent", "OXPbSybTVK"},
    {1207, "Db2Agent", "OXPbDB2"},
    {1208, "MySQL", "OXPbMySQL"},
    {1209, "PostGres", "OXPbPostGres"},
    {1051, "LotusNotesDBAgent", "OXPbLndbTVK"},
    {1052, "LotusNotesDOCAgent", "OXPbLndocTVK"},
    {1053, "LotusNotesDMAgent", "OXPbLndmTVK"},
    {1103, "SANVolBackup", "OXPbSDM"},
    {1109, "UnixFsDataMigrator", "OXPbFSDM"},
    {1113, "FSF", "OXPbFSF"},
    {1114, "CDR", "OXPbCDR"},
    {1401, "ContentStore", "OXPbContentStore"},
    {1104, "UnixImageTVK", "OXPbImgTVK"},
    {1302, "NDMP_API", "OXPbNRS"},
    {1303, "NDMPRestoreEnabler", "OXPbNRE"},
    {1118, "JavaGUI", "OXPbGUI"},
    {1119, "ConsoleWeb", "OXPbConsoleWeb"},
    {1122, "GW", "OXPbGW"},
    {1121, "OESDataAgent", "OXPbOES"},
    {1123, "SRM", "OXPbSRM"},
    {1124, "NDS", "OXPbNDS"},
    {1112, "DataClassification", "OXPbDC"},
    {1129, "OBJSRV", "OXPbOBJSRV"},
    {1128, "ExternalDataConnector", "OXPbEDC"},
    {1130, "RP", "OXPbRP"},
    {1131, "RPL", "OXPbRPL"},
    {1132, "RPI", "OXPbRPI"},
    {1110, "DataArchiver", "OXPbDataArchiver"},
    {1133, "CDRP", "OXPbCDRP"},
};

}  // namespace

// Copies the fixed rows into packageTable in their given order. It has to run before GetInstallKey
// or GetOXPIKeyName, which search packageTable and not the fixed rows. It appends without
// clearing, so a second call doubles the table, though lookups still give the same answers because
// they stop at the first match.
void COXInstallClientConfigureClusterGroup::MapPackageIdWithInstallKeyNameAndOXPIName() {
  for (const PackageRow& row : kPackageRows) {
    packageTable.push_back({row.id, {row.installKey, row.moduleName}});
  }
}

// Scans packageTable from the front and hands out the first half of the name pair, so 1101 gives
// "FileSystemAgent". For an unknown identifier it logs an error, returns false and leaves
// installKey as the caller passed it.
bool COXInstallClientConfigureClusterGroup::GetInstallKey(int packageId, std::string& installKey) {
  const char* label = "GetInstallKey";
  for (const auto& row : packageTable) {
    if (row.first != packageId) continue;
    installKey = row.second.first;
    log.LogMessageV(label, 2, "Found InstallKey='%s' for Package Id =%d", installKey.c_str(),
                    packageId);
    return true;
  }
  log.LogMessageV(label, -1, "Package Id (=%d) not identfied", packageId);
  return false;
}

// The same scan as GetInstallKey, but it hands out the second half of the pair: 1101 gives
// "OXPbTVK". On false, moduleName keeps its old value, so test the result before using it.
bool COXInstallClientConfigureClusterGroup::GetOXPIKeyName(int packageId, std::string& moduleName) {
  const char* label = "GetOXPIKeyName";
  for (const auto& row : packageTable) {
    if (row.first != packageId) continue;
    moduleName = row.second.second;
    log.LogMessageV(label, 2, "Found OXPIName='%s' for Package Id =%d", moduleName.c_str(),
                    packageId);
    return true;
  }
  log.LogMessageV(label, -1, "Package Id (=%d) not identfied", packageId);
  return false;
}

// For a client named "c1" this is "~Machines/c1". The leading std::string is needed because two
// string literals cannot be joined with +. An empty clusterClientName leaves a key that ends in
// "/".
std::string COXInstallClientConfigureClusterGroup::GetClientRegKey() {
  return std::string("~") + "Machines" + "/" + clusterClientName;
}

// For "c1" this is "~Installer/Machines/c1", a separate branch from the key GetClientRegKey gives.
std::string COXInstallClientConfigureClusterGroup::GetClientUnderInstallerRegKey() {
  return std::string("~") + "Installer" + "/" + "Machines" + "/" + clusterClientName;
}

// Built on GetClientRegKey so that both keys change together: "c1" gives "~Machines/c1/Install".
std::string COXInstallClientConfigureClusterGroup::GetClientInstallRegKey() {
  return GetClientRegKey() + "/Install";
}
