// Converts the client passwords inside an install request from the V8 form
// (kept in the registry) to the V3 form (carried in messages).
#pragma once

#include <string>

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/sys/OxExport.h"

// Result when a password cannot be converted.
constexpr int kReEncryptFailed = -22;

// Converts the clientPassword of every composition that has one, in list
// order, in place. 0 when all converted (or there was nothing to convert; a
// null request included); kReEncryptFailed with error set to the converter's
// text at the first failure, compositions before it keeping their new value.
OX_API int ReEncryptInputRequestNetPwdV8ToV3(OXInstallManager::ClientSetup*& request,
                                             std::string& error);
