// UXService: the services of one product instance and their control.
//
// An instance's services are described in its local registry (layout in
// docs/services.md): the list "Services"/"sServiceNames" names them in start
// order, and each service has a key "Services/<name>" with its resident
// flag, its start and stop commands and a way to tell whether it runs (a pid
// file or a status command). Commands are texts split into arguments at
// blanks outside double quotes and run by the process launcher directly,
// never through a command interpreter.
//
// A UXService object is a name and the instance it acts for; every query
// reads the registry afresh, so objects never go stale. Not thread-safe per
// object; separate objects may be used from separate threads.
#pragma once

#include <list>
#include <string>

#include "platform/sys/OxExport.h"

class OX_API UXService {
 public:
  UXService() = default;
  UXService(std::string name, std::string instance);
  ~UXService() = default;

  // The services of an instance in start order, each focused on it. Empty
  // when the instance lists none or its name cannot be an instance name.
  // Names in the list that cannot be a registry key component are skipped.
  // Never throws OxException.
  static std::list<UXService> getAllServices(const char* instance);

  // Stores the instance this service acts for (null or "": the process
  // focus).
  void setFocus(const char* instance) { instance_ = instance != nullptr ? instance : ""; }

  const std::string& getName() const { return name_; }
  const std::string& getInstance() const { return instance_; }

  // The service's "nResident" value is non-zero (missing: not resident).
  bool isResident() const;
  // With a pid file: the file holds the pid of a live process (a zombie does
  // not count). Else with a status command: it exits with status 0. With
  // neither, or when the service is not described: false.
  bool isRunning() const;

  // Starts every resident service of the instance that does not run, in
  // list order, each by its start command (waited for; exit status 0 is
  // success). A failing service does not stop the others from being
  // started. Throws OxException when the instance lists no services, when
  // a service has no start command, or when any start command fails; the
  // message names every service that failed and why.
  static void startAllServices(const char* instance);

  // Stops every service of the instance, resident or not, in reverse list
  // order, each by its stop command (waited for). A service that can be
  // told not to run is skipped. Throws OxException as startAllServices.
  static void stopAllServices(const char* instance);

 private:
  std::string name_;
  std::string instance_;
};
