// Built against the installed library only. Loads an install request from XML
// text and checks its error code, opens the operating-system information
// plug-in and runs the description script from the library's private folder:
// proof that headers, libraries, package files and the private folder fit.
// Prints what it found; exit status 0 when everything did.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "message/LocalOSInfo.h"
#include "message/MessageFiles.h"
#include "platform/sys/OxPluginPath.h"

namespace {

bool LoadsARequest() {
  const std::string xml =
      "<OXInstallManager_ClientSetup operationType=\"35\">"
      "<SimError ErrorCode=\"7\"/></OXInstallManager_ClientSetup>";
  auto* request = new OXInstallManager::ClientSetup();
  std::string error;
  if (ConvertStringToClientSetup(xml, request, error) != 0) {
    std::printf("consumer: the request could not be loaded: %s\n", error.c_str());
    FreeMessageObject(request);
    return false;
  }
  long long code = GetSIMErrorCodeFromXML(request);
  FreeMessageObject(request);
  std::printf("consumer: error code %lld\n", code);
  return code == 7;
}

bool OpensThePlugin() {
  const std::string folder = oxplugin::PrivateFolder();
  const std::string path = oxplugin::PluginPath("OxPatchesUpdateDBClient.dll");
  if (path.compare(0, folder.size() + 1, folder + "/") != 0) {
    std::printf("consumer: the plug-in is not in the private folder %s (got %s)\n", folder.c_str(),
                path.c_str());
    return false;
  }
  void* plugin = ::dlopen(path.c_str(), RTLD_LAZY);
  if (plugin == nullptr || ::dlsym(plugin, "fnOxComputeOSInfo") == nullptr) {
    std::printf("consumer: cannot use the plug-in %s: %s\n", path.c_str(), ::dlerror());
    return false;
  }
  std::printf("consumer: plug-in %s\n", path.c_str());
  return true;
}

bool DescribesTheSystem() {
  LocalOsInfoRecord info{};
  if (GetLocalOSInfo(&info) != 1) {
    std::printf("consumer: the description script gave no operating-system description\n");
    return false;
  }
  std::printf("consumer: operating system %s %s (%s)\n", info.systemName, info.release,
              info.machine);
  return true;
}

}  // namespace

int main() {
  const bool loads = LoadsARequest();
  const bool opens = OpensThePlugin();
  const bool describes = DescribesTheSystem();
  return loads && opens && describes ? 0 : 1;
}
