// UTF-8 validation for text that enters or leaves a message.
#pragma once

#include <cstddef>

namespace oxutf8 {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF). On false, *badOffset gets the first bad byte.
bool IsValid(const char* data, size_t size, size_t* badOffset);

}  // namespace oxutf8
