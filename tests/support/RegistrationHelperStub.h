// The registration helper for tests (registration_helper_main.cpp), put in
// place of the product's "SIMCallWrapper" in a home folder.
#pragma once

#include <string>
#include <vector>

namespace oxtest {

class RegistrationHelperStub {
 public:
  // Copies the built helper to "<folder>/SIMCallWrapper" (mode 0755).
  // Check Installed() afterwards.
  explicit RegistrationHelperStub(const std::string& folder);

  bool Installed() const { return installed_; }
  const std::string& Path() const { return path_; }

  // The answer the helper writes to its "-output" path (none when not set).
  bool SetAnswer(const std::string& answer) const;

  // Waits (real time, up to timeoutMs) for a run's argument record and
  // returns the arguments, argv[0] first; false when none appeared.
  bool WaitForArguments(std::vector<std::string>& arguments, int timeoutMs = 20000) const;
  // True when a run has left its record (no waiting).
  bool HasRun() const;
  // Forgets the last run's record.
  void Reset() const;

 private:
  std::string path_;
  bool installed_ = false;
};

}  // namespace oxtest
