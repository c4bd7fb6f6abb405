// Readers and the two writers of the request-level fields of an install
// request or answer (OXInstallManager::ClientSetup).
//
// Shape of every reader with an output: the message first, then the outputs;
// presence is tested at every level of the field's path before anything is
// read; 0 with the output written, -1 (null message or first absent level)
// with the output untouched. Text outputs differ only when the stored text is
// empty: "tested first" readers fail and keep the output, "assigned first"
// readers empty the output and fail, "as stored" readers succeed. Readers that
// return their value give 0, false or null where the others give -1.
#pragma once

#include <string>

#include "message/messages/InstallMessages.h"

namespace XmlUtils {

using OXInstallManager::ClientSetup;

// The Velmor: VelmorInfo -> VelmorHostInfo -> GUID (assigned first),
// hostName and clientName (tested first), halvornId, type (low 32 bits).
OX_API int GetVLGUID(ClientSetup* message, std::string& guid);
OX_API int GetVLHostName(ClientSetup* message, std::string& hostName);
OX_API int GetVLClientName(ClientSetup* message, std::string& clientName);
OX_API int GetVLID(ClientSetup* message, int& id);
OX_API int GetVLType(ClientSetup* message, int& type);
// VelmorInfo -> connectionURL / networkGateway (assigned first).
OX_API int GetConnectionUrl(ClientSetup* message, std::string& url);
OX_API int GetiNetworkGateway(ClientSetup* message, std::string& gateway);

OX_API int GetOperationType(ClientSetup* message, OXInstallManager::SIMOperationType& type);
// LocaleID and User -> userId: the low 32 bits as a signed number, widened.
OX_API int GetlocaleID(ClientSetup* message, unsigned long& localeId);
OX_API int GetUserID(ClientSetup* message, unsigned long& userId);
OX_API int GetRemoteClient(ClientSetup* message, bool& remote);
OX_API int GetXMLRequestID(ClientSetup* message, int& requestId);

// installFlags -> ...
OX_API int GetUpgradeMode(ClientSetup* message, bool& upgrade);
OX_API int IsUserAuthenticationRequested(ClientSetup* message, bool& requested);
OX_API int GetRestoreOnlyAgentsMode(ClientSetup* message, bool& restoreOnly);
OX_API int GetRolesManagerProperties(ClientSetup* message, std::string& properties);
OX_API int GetiFirewallConfigBlock(ClientSetup* message, std::string& block);

// organizationProperties -> authCode, as stored. 0 for every message that is
// not null; the output is written only when the code is there.
OX_API int GetOrganizationAuthcode(ClientSetup* message, std::string& authCode);

// Values returned directly; 0 / null / false when anything is absent.
OX_API int GetRequestFlags(ClientSetup* message);
OX_API int GetRequestType(ClientSetup* message);
OX_API long long GetJobId(ClientSetup* message);  // all 64 bits
OX_API int GetSubcriptionID(ClientSetup* message);
// The message's own sub-object; valid while the message lives.
OX_API OXInstallManager::ClientAuthentication* GetClientAuthentication(ClientSetup* message);
OX_API bool IsBuiltinCertUsed(ClientSetup* message);
OX_API bool IsAutoRegisteredClient(ClientSetup* message);
OX_API bool IsAsyncRequest(ClientSetup* message);
OX_API bool IsClientInstallRequest(ClientSetup* message);

// The answer's error code (low 32 bits): SimError's when it has one, else the
// first client's error record's; -1 when neither has a code.
OX_API int GetResponseErrorCode(ClientSetup* message);
// The chosen record is SimError when present (with or without a code), else
// the first client's error record. 0 with the whole 64-bit code and its text
// (empty when it has none); -1 with both outputs untouched when the chosen
// record has no code.
OX_API int GetResponseInfo(ClientSetup* message, unsigned long& code, std::string& text);
// True, with the first client's new name written, when the request says the
// client names were updated and that name is present and not empty.
OX_API bool GetUpdatedClientNames(ClientSetup* message, std::string& name);
// ClientAuthentication -> userAccountToLogin: account = "domain\user" (or the
// user alone without a domain), password = the encrypted text as held, or
// empty. -1, outputs untouched, when there is no user name.
OX_API int GetUserAccountToLogin(ClientSetup* message, std::string& account, std::string& password);

// Writers. ORs bits into requestFlags (stored as a signed 32-bit number).
OX_API int UpdateRequestFlags(ClientSetup* message, int bits);
// Zeroes the code of SimError and of the first client's error record where
// they have one; texts stay. 0 for any message that is not null.
OX_API int ClearSIMError(ClientSetup* message);

}  // namespace XmlUtils
