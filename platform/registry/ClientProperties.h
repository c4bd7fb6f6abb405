// The properties of one client of the product's database, found by its
// numeric id: the client under "Machines/<name>" of the focus instance whose
// "nCLIENTID" is that id (layout in docs/queries.md). Id 0 names no client:
// it is what a failed id lookup leaves.
//
//   "sJOBRESULTSDIRUSER"      the account that reaches its job results directory
//   "pJOBRESULTSDIRPASSWORD"  that account's password, enciphered as stored
//   "sGUID"                   the client's GUID
//
// Results are 0 for success, else one of the codes below (the output is
// then untouched). Not thread-safe; build one object per lookup.
#pragma once

#include <string>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxExport.h"

class OX_API ClientProperties {
 public:
  static constexpr int kSuccess = 0;
  static constexpr int kNoSuchClient = 1;   // no client of the instance has the id
  static constexpr int kNoValue = 2;        // the value is not recorded
  static constexpr int kRegistryError = 3;  // the registry could not be read or written

  explicit ClientProperties(unsigned long clientId);
  virtual ~ClientProperties();
  ClientProperties(const ClientProperties&) = delete;
  ClientProperties& operator=(const ClientProperties&) = delete;

  int getJobResultsDirUserName(std::string& user, void* reserved);
  // The password in its enciphered form, never in clear.
  int getJobResultsDirUserPassword(std::string& password, void* reserved);
  // Records the client's GUID.
  virtual int setGUID(std::string& guid, void* reserved);
  // A text for a result code of this class.
  virtual const char* getErrorString(int code);

 private:
  int read(const char* name, std::string& value);
  // The key of the client, "" when no client has the id.
  const std::string& clientKey();

  unsigned long clientId_;
  bool looked_ = false;
  bool registryFailed_ = false;
  std::string key_;
  OXPlatformInfo registry_;
};
