// Loading, inspecting and freeing install-request messages.
#pragma once

#include <string>

#include "message/messages/OXInstallManagerMessages.h"

// Loads XML text into an existing message. 0 on success (error untouched);
// -1 with error set.
extern "C" OX_API int ConvertStringToClientSetup(std::string xml,
                                                 OXInstallManager::ClientSetup* message,
                                                 std::string& error);

// Loads an XML file into an existing message, its lines joined with nothing
// between them. 0 or -1 as above. Files larger than the message size limit are
// refused unread.
extern "C" OX_API int PopulateClientSetupFromXmlFile(OXInstallManager::ClientSetup* message,
                                                     std::string& path, std::string& error);

// The message's top-level SimError.ErrorCode, or -1 when there is none.
extern "C" OX_API long long GetSIMErrorCodeFromXML(OXInstallManager::ClientSetup* message);

// Destroys a message made with new; null is allowed. Always 0. Inside the
// library a message is owned by oxmsg::MessagePtr (message/MessagePtr.h).
extern "C" OX_API int FreeMessageObject(OXInstallManager::ClientSetup* message);
