// Splitting of paths, operating-system texts and release texts.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

extern "C" {
// Splits at the last backslash, or, when there is none, at the last "/".
// False (outputs untouched) without a separator or when it ends the path.
OX_API bool UtilSplitDirAndFile(std::string path, std::string& directory, std::string& file);

// "a:-b:-c:-rest": out3 = a, out1 = b, out2 = c, out4 = rest (which may hold
// further ":-"). False when fewer than three separators are found; outputs
// assigned before the missing separator keep their new values.
OX_API bool UtilSplitOsInformation(std::string text, std::string& out1, std::string& out2,
                                   std::string& out3, std::string& out4);

// "11.0.0(B42)": out2 = the release before "(", cut before its last "."
// ("11.0"), out1 = the build between "(" and ")" ("B42"). Without "(", out2
// is the whole text cut the same way and out1 is empty. False for an empty
// text, or a "(" as the last character (outputs untouched).
OX_API bool UtilSplitRelAndBuild(const std::string& text, std::string& out1, std::string& out2);
}
