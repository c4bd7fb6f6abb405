// The text that explains a failed launcher run in a log line.
#pragma once

#include <string>

// The launcher's error text (the program's error output, or why it could not
// be started), trimmed of trailing line breaks; when a program that ran and
// failed wrote nothing, "exit status N" so the line still says something.
std::string LauncherErrorText(int result, const std::string& errors);
