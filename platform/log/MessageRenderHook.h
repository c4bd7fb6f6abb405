// How the install log renders a whole message for its XML lines.
//
// The log sits below the message base, so it cannot call a message's
// serialisation itself: the message base sets this hook when the platform
// library loads. Until it is set (or when it fails) LogXML reports the
// message as not renderable.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

class CNMessageBase;

namespace oxlog {

// 0 and the message's XML text on success, non-zero when it cannot be
// rendered. Must not throw.
using MessageRenderer = int (*)(const CNMessageBase* message, std::string& xml);

OX_API void SetMessageRenderer(MessageRenderer renderer);

// Renders through the hook; -1 when none is set or the message is null.
int RenderMessage(const CNMessageBase* message, std::string& xml);

}  // namespace oxlog
