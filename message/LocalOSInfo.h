// The local operating system as the product's "detect" script describes it.
//
// The script is run as "sh <script> -osinfo", where <script> is
// /usr/local/bin/detect when that file exists, else /usr/bin/detect, and when
// neither exists the copy in the library's private folder
// (<libdir>/oxinstallclient/detect, as the packages install it); the two
// paths can be changed through the environment variables
// OX_DETECT_SCRIPT_LOCAL and OX_DETECT_SCRIPT_PRIMARY. Its output must hold
// seven non-empty lines: platform type, sub-type, type, version, OS build, OS
// name, processor type; each is kept up to its first 255 characters. The
// launcher keeps at most 16 MiB of the output, and at most its first 2 KiB go
// into the install log.
#pragma once

#include <string>
#include <vector>

#include "message/messages/AppMessages.h"
#include "platform/sys/OxExport.h"

// Filled by GetLocalOSInfo; each text at most 256 characters, terminated.
struct LocalOsInfoRecord {
  char systemName[257];
  char nodeName[257];
  char release[257];
  char osVersion[257];
  char machine[257];
  char idNumber[257];  // never written by GetLocalOSInfo
};

// 1 when filled, 0 when the script's output cannot be parsed (nothing
// written), the system information cannot be read, or osInfo is null.
extern "C" OX_API int GetLocalOSInfo(LocalOsInfoRecord* osInfo);

// Sets Type, SubType, Version, PlatformType and OsDisplayInfo's OSName,
// OSBuild and ProcessorType on os. False (nothing written) when the script's
// output cannot be parsed or os is null.
OX_API bool GetLocalOperatingSysInfo(App::OperatingSystem* os);

// Reads the seven lines out of the script's output (white space after each
// line skipped, each line cut to 255 characters). False when there are fewer
// than seven non-empty lines.
bool ParseOsDescription(const std::string& output, std::vector<std::string>& lines);
