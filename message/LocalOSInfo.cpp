#include "message/LocalOSInfo.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "message/LogModule.h"
#include "message/TrimNewline.h"
#include "message/messages/FieldAccess.h"
#include "platform/log/OXSimLog.h"
#include "platform/sys/OxPluginPath.h"
#include "platform/sys/OxProcess.h"
#include "platform/sys/mduname.h"

namespace {

constexpr char kPrimaryScript[] = "/usr/bin/detect";
constexpr char kLocalScript[] = "/usr/local/bin/detect";
constexpr std::size_t kMaxLineLength = 255;
constexpr int kLineCount = 7;
// The most of the script's output that goes into the install log (the
// launcher itself keeps at most OxProcess::kMaxCapturedBytes of it).
constexpr std::size_t kMaxOutputLogged = 2048;

enum Line { kPlatformType, kSubType, kType, kVersion, kOsBuild, kOsName, kProcessorType };

std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Runs the script and returns its output without leading or trailing newlines.
std::string RunDetect(OXSimLog& log, const char* label) {
  std::string script = Setting("OX_DETECT_SCRIPT_PRIMARY", kPrimaryScript);
  // Installed from this library's packages, the script lives in the
  // library's private folder: it runs when the product has none of its own.
  if (script == kPrimaryScript && access(kPrimaryScript, F_OK) != 0) {
    const std::string own = oxplugin::PrivateFolder() + "/detect";
    if (own.front() == '/' && access(own.c_str(), F_OK) == 0) script = own;
  }
  const std::string local = Setting("OX_DETECT_SCRIPT_LOCAL", kLocalScript);
  if (access(local.c_str(), F_OK) == 0) script = local;
  std::string output;
  // The result is not examined: a script that fails shows up as bad output.
  OxProcess::system(std::vector<std::string>{"sh", script, "-osinfo"}, &output, nullptr);
  TrimNewline(output);
  if (output.size() <= kMaxOutputLogged) {
    log.LogMessageV(label, 2, " [osinfo = %s]", output.c_str());
  } else {
    log.LogMessageV(label, 2, " [osinfo = %.*s] (first %d of %llu bytes)",
                    static_cast<int>(kMaxOutputLogged), output.c_str(),
                    static_cast<int>(kMaxOutputLogged),
                    static_cast<unsigned long long>(output.size()));
  }
  return output;
}

}  // namespace

// Seven non-empty lines. As with a scanf pattern of seven "%[^\n]\n", the
// white space after each line (empty lines, leading blanks of the next)
// is skipped; a line longer than 255 characters keeps its first 255 and its
// rest is dropped rather than taken for the next line.
bool ParseOsDescription(const std::string& output, std::vector<std::string>& lines) {
  lines.clear();
  std::size_t pos = 0;
  for (int i = 0; i < kLineCount; ++i) {
    std::size_t end = output.find('\n', pos);
    if (end == std::string::npos) end = output.size();
    if (end == pos) return false;
    lines.push_back(output.substr(pos, std::min(end - pos, kMaxLineLength)));
    pos = output.find_first_not_of(" \t\n\r\v\f", end);
    if (pos == std::string::npos) pos = output.size();
  }
  return true;
}

namespace {

bool DetectLines(OXSimLog& log, const char* label, std::vector<std::string>& lines) {
  if (!ParseOsDescription(RunDetect(log, label), lines)) {
    log.LogMessage(label, 2, " Failed to parse the output of detect -osinfo");
    return false;
  }
  log.LogMessageV(label, 2,
                  "platformtype = %s subtype = %s type = %s version = %s osbuild = %s "
                  "osname = %s processortype = %s",
                  lines[kPlatformType].c_str(), lines[kSubType].c_str(), lines[kType].c_str(),
                  lines[kVersion].c_str(), lines[kOsBuild].c_str(), lines[kOsName].c_str(),
                  lines[kProcessorType].c_str());
  return true;
}

void CopyField(char (&target)[257], const std::string& text) {
  std::snprintf(target, sizeof target, "%s", text.c_str());
}

}  // namespace

extern "C" int GetLocalOSInfo(LocalOsInfoRecord* osInfo) {
  static const char kLabel[] = "GetLocalOSInfo()";
  OXSimLog log(oxlog::kLogModule);
  log.LogMessage(kLabel, 0, "Retrieving client OS Information");
  if (osInfo == nullptr) return 0;
  std::vector<std::string> lines;
  if (!DetectLines(log, kLabel, lines)) return 0;

  CopyField(osInfo->systemName, lines[kSubType]);
  std::string node;
  OxProcess::system(std::vector<std::string>{"uname", "-n"}, &node, nullptr);
  TrimNewline(node);
  CopyField(osInfo->nodeName, node);
  CopyField(osInfo->release, lines[kOsBuild]);
  CopyField(osInfo->osVersion, lines[kVersion]);
  CopyField(osInfo->machine, lines[kProcessorType]);

  OxUtsName scratch;
  if (mduname(&scratch) < 0) {
    log.LogMessage(kLabel, -1, "Failed to get the OS info from the local system.");
    return 0;
  }
  log.LogMessageV(kLabel, 2, "osInfo->systemName = [%s]", osInfo->systemName);
  log.LogMessageV(kLabel, 2, "osInfo->nodeName = [%s]", osInfo->nodeName);
  log.LogMessageV(kLabel, 2, "osInfo->release = [%s]", osInfo->release);
  log.LogMessageV(kLabel, 2, "osInfo->osVersion = [%s]", osInfo->osVersion);
  log.LogMessageV(kLabel, 2, "osInfo->machine = [%s]", osInfo->machine);
  // idNumber is the caller's; it may hold anything, so it is bounded here.
  log.LogMessageV(kLabel, 2, "osInfo->idNumber = [%.256s]", osInfo->idNumber);
  return 1;
}

bool GetLocalOperatingSysInfo(App::OperatingSystem* os) {
  static const char kLabel[] = "GetLocalOperatingSysInfo()";
  OXSimLog log("");
  if (os == nullptr) return false;
  std::vector<std::string> lines;
  if (!DetectLines(log, kLabel, lines)) return false;
  using App::OperatingSystem;
  oxmsg::SetText(*os, OperatingSystem::Type, lines[kType]);
  oxmsg::SetText(*os, OperatingSystem::SubType, lines[kSubType]);
  oxmsg::SetText(*os, OperatingSystem::Version, lines[kVersion]);
  oxmsg::SetText(*os, OperatingSystem::PlatformType, lines[kPlatformType]);
  auto& display = oxmsg::Object<App::OSDisplayInfo>(*os, OperatingSystem::OsDisplayInfo, true);
  oxmsg::SetText(display, App::OSDisplayInfo::OSName, lines[kOsName]);
  oxmsg::SetText(display, App::OSDisplayInfo::OSBuild, lines[kOsBuild]);
  oxmsg::SetText(display, App::OSDisplayInfo::ProcessorType, lines[kProcessorType]);
  return true;
}
