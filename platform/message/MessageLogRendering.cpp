// Lets the install log render whole messages: set once, when the platform
// library loads.
#include "platform/log/MessageRenderHook.h"
#include "platform/message/CNMessageBase.h"

namespace {

int RenderForLog(const CNMessageBase* message, std::string& xml) {
  try {
    return message->serialize(xml, false);
  } catch (...) {
    return -1;
  }
}

[[maybe_unused]] const bool kRendererSet = (oxlog::SetMessageRenderer(&RenderForLog), true);

}  // namespace
