// The event catalogue: the texts of the codes that answers carry in their
// error records and that events raise.
//
// One locale; any locale id reads it. A text may hold the placeholders %1, %2,
// ... for an event's arguments (see EvEvent). Codes without text read as an
// empty text.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

// Copies the catalogue text of code into buffer, cut to length - 1 characters
// and always terminated; an empty text when the code has none. Returns the
// number of characters copied. A null buffer or a length below 1 copies
// nothing and returns 0.
OX_API int EvGetLocText(unsigned long code, char* buffer, int length, int locale);

namespace oxlog {

// The catalogue text of code, empty when it has none.
OX_API std::string CatalogueText(unsigned long code);

// Copies text into buffer with the bounds of EvGetLocText; the count copied.
int BoundedCopy(const std::string& text, char* buffer, long length);

}  // namespace oxlog
