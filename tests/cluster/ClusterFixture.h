// A cluster node of its own for each cluster test: the registration
// fixture's instance, this node's physical client "node1", the product's
// records the configurator copies, and the cluster utility programs played by
// tests/cluster/data/cluster_utility.sh in the home folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cluster/COXInstallClientConfigureClusterGroup.h"
#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "tests/registration/RegistrationFixture.h"

namespace oxtest {

using oxmsg::MessagePtr;

// What a test request holds; every part can be left out.
struct ClusterRequest {
  // Also steers ClusterFixture::Run: 24 configures the cluster group, any other value deconfigures
  // it.
  int operation = 24;
  std::string focus = "Instance001";
  bool velmorNames = true;
  std::string client = "sqlgrp";
  std::string host = "sqlvip.site.local";
  // When false, the whole clientInfo element is dropped, and with it the host, GUID, job results,
  // version and physical machines, whatever those fields hold.
  bool clientInfo = true;
  std::string guid = "GUID-1";
  std::string jobResults;  // "" leaves it out
  std::string indexCache;
  std::string cdrLog;
  std::string release = "11.0";
  std::string build = "BUILD80";
  // False leaves out every packageInfo entry, even if packages is filled. The components element
  // itself is still written.
  bool packageList = true;
  // Identifiers in order; "" is an entry without an identifier.
  std::vector<std::string> packages = {"1002", "1301"};
  int forceSyncUp = -1;  // -1 leaves it out
  int requestFlags = -1;
  std::vector<std::string> physicalMachines = {"node1"};
  int locale = -1;

  // Renders the fields as request XML by joining text. Values are inserted without escaping, so
  // they must not contain quotes, ampersands or angle brackets.
  std::string Xml() const {
    std::ostringstream xml;
    xml << "<OXInstallManager_ClientSetup operationType=\"" << operation << "\" requestType=\"1\"";
    if (!focus.empty()) xml << " Focus=\"" << focus << "\"";
    if (forceSyncUp >= 0) xml << " forceSyncUp=\"" << forceSyncUp << "\"";
    if (requestFlags >= 0) xml << " requestFlags=\"" << requestFlags << "\"";
    if (locale >= 0) xml << " LocaleID=\"" << locale << "\"";
    xml << ">";
    if (velmorNames) {
      xml << "<VelmorInfo><VelmorHostInfo clientName=\"velmor\" hostName=\"velmor.example\"/>"
          << "</VelmorInfo>";
    }
    xml << "<clientComposition>";
    if (clientInfo) {
      xml << "<clientInfo><client><clientEntity";
      if (!client.empty()) xml << " clientName=\"" << client << "\"";
      if (!host.empty()) xml << " hostName=\"" << host << "\"";
      if (!guid.empty()) xml << " GUID=\"" << guid << "\"";
      xml << "/>";
      if (!jobResults.empty()) xml << "<jobResultsDirectory path=\"" << jobResults << "\"/>";
      // versionInfo is left out only when release and build are both empty. With just one of them
      // empty, the element is written with an empty attribute for it.
      if (!release.empty() || !build.empty()) {
        xml << "<versionInfo buildName=\"" << build << "\"><releaseEntity ReleaseString=\""
            << release << "\"/></versionInfo>";
      }
      xml << "</client>";
      for (const std::string& machine : physicalMachines) {
        xml << "<associatedPhysicalMachines clientName=\"" << machine << "\"/>";
      }
      // Without clientInfo, a non-empty client name yields a composition that has a clientRoles
      // element but names no client. With an empty name the composition holds only its components.
      xml << "</clientInfo>";
    } else if (!client.empty()) {
      xml << "<clientRoles laptopBackupRole=\"0\"/>";
    }
    xml << "<components>";
    if (packageList) {
      for (const std::string& id : packages) {
        if (id.empty()) {
          xml << "<packageInfo osType=\"Unix\"/>";
        } else {
          xml << "<packageInfo packageIdentifier=\"" << id << "\"/>";
        }
      }
    }
    if (!indexCache.empty()) {
      xml << "<mediaAgent><indexCacheDirectory path=\"" << indexCache << "\"/></mediaAgent>";
    }
    if (!cdrLog.empty()) xml << "<cdrDriver logFileLocation=\"" << cdrLog << "\"/>";
    xml << "</components></clientComposition></OXInstallManager_ClientSetup>";
    return xml.str();
  }
};

// Puts the stand-in cluster utility programs into home, with an empty
// script folder.
inline void InstallClusterUtilities(const std::string& home) {
  const std::string script =
      ReadFile(std::string(OX_TEST_SOURCE_DIR) + "/cluster/data/cluster_utility.sh");
  // In a helper a failed ASSERT returns from the helper alone; the calling test is marked as
  // failed but carries on. ASSERT also requires the function to return void, as the helpers here
  // do.
  ASSERT_FALSE(script.empty());
  // The same script is installed under three program names. The explicit chmod sets the execute
  // bits whatever the process's umask is.
  for (const char* program : {"ox_vcs_util", "name2ip", "isvmactive"}) {
    ASSERT_TRUE(WriteFile(home + "/" + program, script, 0755));
    ::chmod((home + "/" + program).c_str(), 0755);
  }
  ::mkdir((home + "/script").c_str(), 0755);
}

// Scripts one answer of a stand-in utility (key: "name2ip", "isvmactive",
// "ox_vcs_util-<verb>").
inline void ScriptClusterUtility(const std::string& home, const std::string& key,
                                 const std::string& out, const std::string& err = "",
                                 int status = 0) {
  // One answer consists of three files that share the key as their base name, holding the output,
  // the error text and the exit status. Scripting a key again replaces its earlier answer. The
  // script folder must already exist, so InstallClusterUtilities has to run first.
  const std::string base = home + "/script/" + key;
  ASSERT_TRUE(WriteFile(base + ".out", out));
  ASSERT_TRUE(WriteFile(base + ".err", err));
  ASSERT_TRUE(WriteFile(base + ".status", std::to_string(status)));
}

// The focus instance as a cluster node: physical client "node1" on
// node1.site.local, the product installed in installDir, its own base and
// null package records, the Velmor's names.
inline void SeedClusterNode(const std::string& installDir) {
  OXPlatformInfo registry;
  // A failed ASSERT leaves only this lambda, so the remaining values are still written and each
  // failure names its own key.
  auto set = [&registry](const char* key, const char* name, const std::string& value) {
    ASSERT_NE(registry.setString(key, name, value.data(), value.size()), 0) << key << "/" << name;
  };
  set("", "sPhysicalNodeName", "node1");
  set("Machines/node1", "sHOSTNAME", "node1.site.local");
  set("Base", "dPEMBROHOME", installDir);
  set("Base", "sVERSION", "11.0(BUILD80)");
  set("Installer/Subsystems/1002", "nBITS", "64");
  set("Installer/Subsystems/OXPbNull", "sPKGINFO", installDir + "/OXPbNull/pkginfo");
  set("Velmor", "sVLHOSTNAME", "velmor.example");
  set("Velmor", "sVLCLIENTNAME", "velmor");
}

// A Veritas node: discovery on, groups sg1 and sg2, the client's address in
// sg2, this node active.
inline void MakeVeritasNode(const std::string& home) {
  // Needs the focus instance and the script folder in place. The active node "node1" matches both
  // the seeded physical node name and the default physicalMachines of ClusterRequest, so a default
  // request concerns the node that is active.
  OXPlatformInfo registry;
  ASSERT_NE(registry.setNumber("GlobalParams", "EnableVCSClusterResourceDiscovery", 1), 0);
  ScriptClusterUtility(home, "ox_vcs_util-listSGandIP", "sg1;10.0.0.1\nsg2;10.0.0.2\n");
  ScriptClusterUtility(home, "name2ip", "10.0.0.2\n");
  ScriptClusterUtility(home, "ox_vcs_util-get_active_node", "node1\n");
}

// Gives each test a seeded node with scripted utilities. A test typically scripts answers, fills a
// ClusterRequest, passes it to Run, and then inspects the answer, the registry and the utility
// calls with the helpers below.
class ClusterFixture : public RegistrationFixture {
 protected:
  // The order matters: the base SetUp comes first because home is used here, and installDir must
  // be filled before SeedClusterNode writes it to the registry as the product's home.
  void SetUp() override {
    RegistrationFixture::SetUp();
    installDir = MakeTempDir("oxclusterinstall");
    workDir = MakeTempDir("oxclusterwork");
    InstallClusterUtilities(home);
    SeedClusterNode(installDir);
  }

  void Script(const std::string& key, const std::string& out, const std::string& err = "",
              int status = 0) const {
    ScriptClusterUtility(home, key, out, err, status);
  }
  // The qualifier is needed because this member hides the free function of the same name.
  void MakeVeritasNode() const { oxtest::MakeVeritasNode(home); }

  // Returns the utility calls in the order of the log, one string for each line. An empty log
  // gives an empty vector.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(home + "/calls.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A parse failure
  // is reported with the XML, and the message is returned all the same.
  static MessagePtr Parse(const std::string& xml) {
    MessagePtr message(new OXInstallManager::ClientSetup());
    std::string error;
    EXPECT_EQ(ConvertStringToClientSetup(xml, message.get(), error), 0) << error << "\n" << xml;
    return message;
  }

  // Returns the configurator's verdict and passes its response to the caller through answer. The
  // request is declared before the configurator, so it outlives the object that was given its raw
  // pointer.
  bool Run(const ClusterRequest& spec, MessagePtr* answer) const {
    MessagePtr request = Parse(spec.Xml());
    COXInstallClientConfigureClusterGroup configurator(request.get());
    const bool done = spec.operation == 24 ? configurator.ConfigureClusterGroup(false)
                                           : configurator.DeConfigureClusterGroup();
    // The caller's MessagePtr now owns the response, so it can be examined after the configurator
    // is gone. A response left from an earlier Run is freed here.
    answer->reset(configurator.GetResponseMessage());
    return done;
  }

  // Looks at the registry's files directly: a key is a folder below the instance's folder, so
  // "Machines/node1" is sought as that path. A plain file of that name does not count.
  bool KeyExists(const std::string& key) const {
    struct stat info {};
    return ::stat((root + "/" + kInstance + "/" + key).c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
  }
  std::string Value(const std::string& key, const char* name) const {
    return GetText(key.c_str(), name);
  }

  // The answer must hold at least one composition. The reference points into the answer and is
  // valid only while the answer lives and its list is unchanged.
  static OXInstallManager::ClientsComposition& Composition(OXInstallManager::ClientSetup& answer) {
    auto* list = oxmsg::List<OXInstallManager::ClientsComposition>(
        answer, OXInstallManager::ClientSetup::clientComposition, false);
    EXPECT_TRUE(list != nullptr && !list->empty());
    return list->front();
  }
  // Reads the error record of the answer as a whole; ClientErrorCode reads the one inside the
  // first composition. The two are separate records, so a test can check them independently.
  static long long TopErrorCode(OXInstallManager::ClientSetup& answer) {
    auto& error = oxmsg::Object<OXInstallManager::SIMError>(
        answer, OXInstallManager::ClientSetup::SimError, false);
    return oxmsg::GetInt(error, OXInstallManager::SIMError::ErrorCode);
  }
  static std::string TopErrorText(OXInstallManager::ClientSetup& answer) {
    auto& error = oxmsg::Object<OXInstallManager::SIMError>(
        answer, OXInstallManager::ClientSetup::SimError, false);
    return oxmsg::GetText(error, OXInstallManager::SIMError::ErrorString);
  }
  static long long ClientErrorCode(OXInstallManager::ClientSetup& answer) {
    auto& error = oxmsg::Object<OXInstallManager::SIMError>(
        Composition(answer), OXInstallManager::ClientsComposition::clientError, false);
    return oxmsg::GetInt(error, OXInstallManager::SIMError::ErrorCode);
  }

  // Both folders are made anew in SetUp for each test. installDir is also what the seeded registry
  // gives as the product's home.
  std::string installDir;
  std::string workDir;
};

}  // namespace oxtest
