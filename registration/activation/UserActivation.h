// User activation records: what the management server's activation reply
// says about the users of this machine, kept in the local registry for the
// product's other programs (docs/user-activation.md).
//
// The classes declare the product's full set of activation operations; on a
// client only the operations that record a reply do work, the others are
// stubs that answer with the object's current result. Every operation
// returns its result with a message text (the catalogue text of the result's
// event unless the object already holds a text). No exception leaves the
// recording operations. They log only through g_evDebug; per-user values
// are written encrypted and no clear value is logged.
//
// One object serves one thread.
#pragma once

#include <memory>
#include <string>
#include <tuple>

#include "platform/log/EvDebug.h"
#include "platform/sys/OxExport.h"

// The product's database transaction; passed through, never used here.
class DBtran;

namespace App {

// ActivateClientResp.activatedMode, and the mode the feature savers take.
enum ActivatedModes : int {
  ACTIVATED_MODE_ALL_USERS = 1,
  ACTIVATED_MODE_USER = 2,
  // For the feature savers: leave the record's mode as it is.
  ACTIVATED_MODE_KEEP = 3,
};

}  // namespace App

namespace UserActivation {

enum ACTIVATE_RET : int {
  ACTIVATE_SUCCESS = 0,
  ACTIVATE_BAD_RESPONSE = 1,     // the reply is unreadable
  ACTIVATE_AUTO_ACTIVATION = 4,  // the server activates the users itself
  ACTIVATE_REGISTRY_ERROR = 8,   // a registry write failed, or the reply lacked the mode
};

// "Tarvokin"/"nSetLoggedInUserAsOwnersOnce".
enum LOGGEDIN_USER_OWNER_STATE : int {
  LOGGEDIN_USER_OWNER_NOT_SET = 0,
  LOGGEDIN_USER_OWNER_SET_ONCE = 1,  // make the logged-in user the owner, once
};

using ActivateResult = std::tuple<ACTIVATE_RET, std::string>;

// The activation record.
struct ActivatedUserConfig {
  int userId = 0;
  int physicalClientId = 0;
  std::string userName;  // domain, backslash, user name
  int clientId = 0;      // the user's pseudo client
  int subclientId = 0;   // the pseudo client's subclient
  int tesselEnabled = 0;
  int dlpEnabled = 0;
  int deactivate = 0;
  std::string pseudoClientDisplayName;
  int needActivation = 0;
  int activatedMode = 0;  // App::ActivatedModes
};

class OX_API UserActivationInfo {
 public:
  // A fresh record.
  UserActivationInfo();
  // A fresh record with every field of source (none when source is null).
  explicit UserActivationInfo(ActivatedUserConfig* source);

  UserActivationInfo(const UserActivationInfo&) = delete;
  UserActivationInfo& operator=(const UserActivationInfo&) = delete;

  // The operations of the product's activation interface. Here each writes
  // "NOT IMPLEMENTED." to the debug log and answers getError(result, message).
  virtual ActivateResult isActivationNeeded(bool& needed, DBtran* transaction);
  virtual ActivateResult getActivatedMode(App::ActivatedModes& mode);
  virtual ActivateResult GetActivatedUserInfo(int userId, std::string& userName,
                                              ActivatedUserConfig& user);
  virtual ActivateResult GetUserCentricClientAssociation(std::string& association,
                                                         DBtran* transaction);
  virtual ActivateResult CheckIfAlreadyAssociated(unsigned long, unsigned long, int, std::string&,
                                                  DBtran* transaction, int);
  virtual ActivateResult deactivateUser(unsigned long, unsigned long, unsigned long,
                                        DBtran* transaction, unsigned long);
  virtual ActivateResult activateUser(std::string& request, DBtran* transaction);
  virtual ActivateResult deactivateUser(std::string& request, DBtran* transaction);

  // Virtual, so that a derived object deleted through this class is
  // destroyed whole; declared after the operations to keep their order.
  virtual ~UserActivationInfo();

  // Copies every field of source into the record (nothing when null).
  void init(const ActivatedUserConfig* source);

  std::unique_ptr<ActivatedUserConfig> config;
  ACTIVATE_RET result = ACTIVATE_SUCCESS;
  std::string message;
};

class OX_API UserActivationClient : public UserActivationInfo {
 public:
  UserActivationClient();
  explicit UserActivationClient(ActivatedUserConfig* source);

  using UserActivationInfo::getActivatedMode;
  using UserActivationInfo::GetActivatedUserInfo;

  // needed = the record's needActivation != 0.
  ActivateResult isActivationNeeded(bool& needed, DBtran* transaction) override;
  // Still a stub on a client.
  ActivateResult GetUserCentricClientAssociation(std::string& association,
                                                 DBtran* transaction) override;
  // mode = the record's activatedMode.
  virtual ActivateResult getActivatedMode(App::ActivatedModes& mode, DBtran* transaction);
  // Nothing to do on a client.
  virtual void GetActivatedUserInfo();

  // Records the activation reply (an App::ActivateClientResp in XML): the two
  // flags, and for an accepted activation the user, its pseudo client and
  // the plan features. 0 also when the server reported an error other than
  // auto-activation (only the flags are written then).
  ActivateResult SaveActivatedUserResponse(std::string& replyXml);
  // Writes the record: the two flags, then the per-user values.
  ActivateResult SaveActivatedUserInfo();
  // Write one plan feature flag of user (mode ACTIVATED_MODE_KEEP keeps the
  // record's mode).
  ActivateResult SaveTesselFeatureInfo(std::string& user, bool enabled, App::ActivatedModes mode);
  ActivateResult SaveDLPFeatureInfo(std::string& user, bool enabled, App::ActivatedModes mode);

  // Writers. Per-user values go under the user key: "UserCentricUsers/AllUsers"
  // (mode 1) or "UserCentricUsers/<domain>/<user>" (mode 2); other modes and
  // user names that are no key component fail.
  bool SaveUsers(const char* name, const std::string& value);   // encrypted text
  bool SaveUsers(const char* name, const int& value);           // encrypted decimal text
  bool SaveUsers(const char* name, const unsigned int& value);  // number, not encrypted
  // "FileSystemAgent"/name = the value as decimal text.
  bool SaveActivationInfo(const char* name, const int& value);
  // "FileSystemAgent"/"UserCentricAutoActivation" = value.
  bool SaveAutoActivationInfo(int value);
  // "Tarvokin"/"nSetLoggedInUserAsOwnersOnce" = state.
  bool SaveLoggedInUserAsOwner(LOGGEDIN_USER_OWNER_STATE state);
  // User key/"RefreshAppSettings" = 1: 0, or ACTIVATE_REGISTRY_ERROR.
  ACTIVATE_RET SetAppRefresh();
};

// Each operation runs on a fresh UserActivationClient.
class OX_API UserActivationClientOperations {
 public:
  static ActivateResult SaveActivatedUserResponse(std::string& replyXml);
  // Writes exactly the given record.
  static ActivateResult SaveActivatedUserResponse(ActivatedUserConfig& record);
  // On a fresh record, whose mode is 0: ACTIVATED_MODE_KEEP fails.
  static ActivateResult SaveTesselFeatureInfo(std::string& user, bool enabled,
                                              App::ActivatedModes mode);
  static ActivateResult SaveDLPFeatureInfo(std::string& user, bool enabled,
                                           App::ActivatedModes mode);
};

// The catalogue event of a result: 0 and 4 none (0); 1 and 2 0x230006EC; 10
// 0x23000859; any other 0x23000507.
OX_API unsigned long getEvent(ACTIVATE_RET result);

// (result, message), message first set to the catalogue text of
// getEvent(result) when it is empty and result is not 0.
OX_API ActivateResult getError(ACTIVATE_RET result, std::string& message);

// Replace value by its encrypted (V3) or decrypted form. Encrypt: false with
// value unchanged on failure; Decrypt: false with value emptied.
OX_API bool Encrypt(std::string& value);
OX_API bool Decrypt(std::string& value);

// The debug log of user activation, built when the library is loaded.
OX_API extern EvDebug g_evDebug;

}  // namespace UserActivation
