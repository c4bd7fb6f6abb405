/*
 * Keeps one process-wide render function in an atomic pointer, so setting and calling it need no
 * lock.
 */
#include "platform/log/MessageRenderHook.h"

#include <atomic>

namespace oxlog {

namespace {
std::atomic<MessageRenderer> g_renderer{nullptr};
}  // namespace

void SetMessageRenderer(MessageRenderer renderer) {
  g_renderer.store(renderer, std::memory_order_release);
}

int RenderMessage(const CNMessageBase* message, std::string& xml) {
  // Loaded once, so the pointer tested is the one called.
  MessageRenderer renderer = g_renderer.load(std::memory_order_acquire);
  if (renderer == nullptr || message == nullptr) return -1;
  return renderer(message, xml);
}

}  // namespace oxlog
