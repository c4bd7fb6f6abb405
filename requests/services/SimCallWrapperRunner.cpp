#include "requests/services/SimCallWrapperRunner.h"

#include <strings.h>

#include <cstddef>
#include <string>
#include <vector>

#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"
#include "platform/log/OxSecretMask.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/sys/OxProcess.h"
#include "requests/services/LauncherErrorText.h"

namespace {

const char* const kModule = oxlog::kLogModule;
const char kLabel[] = "bool RunSimCallWrapper(const char*, bool)";

// Options of the helper whose value is a key, a password or an
// authorization code.
bool IsSecretOption(const std::string& option) {
  for (const char* name : {"-enc", "-password", "-authCode"}) {
    if (::strcasecmp(option.c_str(), name) == 0) return true;
  }
  return false;
}

// The argument text as it may be logged: the value after each secret option
// is masked, everything else stays as the caller wrote it. Arguments are
// found by the launcher's own splitting rule, so the masked stretch is
// exactly the argument the helper gets.
std::string MaskedArgumentText(const std::string& text) {
  std::string masked;
  std::string previous;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      masked += text[i++];
      continue;
    }
    const std::size_t start = i;
    std::string value;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      } else {
        value += c;
      }
    }
    const std::string raw = text.substr(start, i - start);
    if (IsSecretOption(previous) && !value.empty()) {
      const std::string mask = oxlog::MaskSecret(value);
      masked += raw[0] == '"' ? "\"" + mask + "\"" : mask;
    } else {
      masked += raw;
    }
    previous = value;
  }
  return masked;
}

}  // namespace

bool RunSimCallWrapper(const char* arguments, bool wait) {
  OXSimLog log(kModule);
  OXPI_Base platform;
  const char* homeDirectory = platform.getHomeDirectory();
  const std::string program =
      std::string(homeDirectory != nullptr ? homeDirectory : ".") + "/SIMCallWrapper";
  const std::string argumentText = arguments != nullptr ? arguments : "";
  // The command text as logged: a secret the caller passes to the helper
  // never reaches the log in the clear.
  const std::string command = program + " " + MaskedArgumentText(argumentText);
  log.LogMessageV(kLabel, 2, "Starting command: %s", command.c_str());

  // The program path is one argument whatever it holds; only the caller's
  // text is split.
  std::vector<std::string> argv = OxProcess::SplitCommandLine(argumentText);
  argv.insert(argv.begin(), program);

  std::string errors;
  int result = 0;
  if (wait) {
    result = OxProcess::system(argv, nullptr, &errors, 0, false);
  } else {
    result = OxProcess::StartProcess(nullptr, argv, &errors, 0);
  }
  if (result != 0) {
    const std::string message =
        "Couldn't start \"" + command + "\"" + (wait ? LauncherErrorText(result, errors) : errors);
    log.LogMessage(kLabel, -1, message.c_str());
    return false;
  }
  return true;
}
