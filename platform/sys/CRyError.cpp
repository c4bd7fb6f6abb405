/*
 * Builds an error's text once and keeps it behind a shared pointer to const, so copies read one
 * text that no longer changes.
 */
#include "platform/sys/CRyError.h"

#include <cstdio>

struct CRyError::Private {
  std::string text;
};

namespace {

std::string DefaultText(int32_t code) {
  char text[64];
  std::snprintf(text, sizeof text, "error %d (0x%08X)", code, static_cast<unsigned>(code));
  return text;
}

}  // namespace

CRyError::CRyError(int32_t errorCode, const char* text) : code(errorCode) {
  auto p = std::make_shared<Private>();
  p->text = (text != nullptr && text[0] != '\0') ? std::string(text) : DefaultText(errorCode);
  priv = p;
}

CRyError::CRyError(int32_t errorCode, const std::string& text)
    : CRyError(errorCode, text.c_str()) {}

// A default-constructed object has no private part, hence the empty text.
const char* CRyError::AsString() const { return priv ? priv->text.c_str() : ""; }
