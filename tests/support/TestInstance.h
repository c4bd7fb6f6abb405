// The one builder of a product instance for a test.
//
// A TestInstance makes a folder of its own holding the instance's registry
// root, home, log and file-transfer folders, its password key file and its
// session TLS files (the test authority's anchor and client identity, at the
// default places below the home: home/Certificates), points
// the environment the library reads at them, moves the process focus to the
// instance and, unless told not to, switches to virtual time. Its destructor
// puts the environment, the focus and the clock back as they were, so tests
// never see each other's instance. Every fixture builds its instance here.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oxtest {

class TestInstance {
 public:
  struct Options {
    std::string instance = "Instance001";
    // The process focus moves to the instance (else it is cleared).
    bool focus = true;
    // Waits run on the virtual clock.
    bool virtualTime = true;
    // "Base"/"dBASEHOME" names the home folder.
    bool registerHome = true;
    // "Session"/"dFILEXFERDIR" names the file-transfer folder.
    bool registerTransferDir = false;
    // The session TLS files are installed in tlsDir.
    bool installTlsFiles = true;
  };

  TestInstance();
  explicit TestInstance(const Options& options);
  ~TestInstance();
  TestInstance(const TestInstance&) = delete;
  TestInstance& operator=(const TestInstance&) = delete;

  // Sets an environment variable until the instance ends (restored then).
  void SetEnv(const std::string& name, const std::string& value);
  void UnsetEnv(const std::string& name);

  // Registry values of the instance; setters fail the test when refused.
  void SetText(const std::string& key, const std::string& name, const std::string& value) const;
  void SetNumber(const std::string& key, const std::string& name, unsigned long value) const;
  std::string GetText(const std::string& key, const std::string& name) const;
  unsigned long GetNumber(const std::string& key, const std::string& name) const;
  void Delete(const std::string& key, const std::string& name) const;

  // The install log of the instance, as written so far.
  std::string InstallLog() const;

  const std::string instance;
  const std::string base;          // holds everything below
  const std::string registryRoot;  // OX_REGISTRY_ROOT
  const std::string home;          // the instance's home folder
  const std::string logDir;        // OX_LOG_DIR
  const std::string transferDir;   // the file-transfer folder
  const std::string keyFile;       // OX_KEY_FILE (made on first use)
  const std::string tlsDir;        // the session TLS files (home/Certificates)

 private:
  bool virtualTime_;
  std::vector<std::pair<std::string, std::unique_ptr<std::string>>> savedEnv_;
};

}  // namespace oxtest
