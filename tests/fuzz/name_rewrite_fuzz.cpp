// Fuzz entry for the rewrites of name-bearing configuration files (firewall
// lines and words, the console's properties). Input: the old name, a line
// break, the new name, a line break, the file's text. Every rewrite keeps
// the file's line structure, and a rename to the same name changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/firewall/FirewallNameText.h"
#include "platform/rename/ConsoleProperties.h"
#include "registration/answer/FirewallClientLines.h"

namespace {

size_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

bool OneWord(const std::string& name) {
  return !name.empty() && name.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find('\n');
  if (first == std::string::npos) return 0;
  const size_t second = input.find('\n', first + 1);
  if (second == std::string::npos) return 0;
  const std::string from = input.substr(0, first);
  const std::string to = input.substr(first + 1, second - first - 1);
  const std::string text = input.substr(second + 1);

  if (oxinstallclient::RenameClientLines(text, from, from) != text) std::abort();
  if (oxfw::ReplaceNameWords(text, from, from) != text) std::abort();
  if (OneWord(from) && OneWord(to)) {
    if (Lines(oxinstallclient::RenameClientLines(text, from, to)) != Lines(text)) std::abort();
    const std::string words = oxfw::ReplaceNameWords(text, from, to);
    if (Lines(words) != Lines(text)) std::abort();
    // Renaming back restores the text when the new name was not there before.
    if (text.find(to) == std::string::npos && oxfw::ReplaceNameWords(words, to, from) != text) {
      std::abort();
    }
    const std::string properties = oxconsole::WithServerName(text, to);
    const size_t added = Lines(properties) - Lines(text);
    if (Lines(properties) < Lines(text) || added > 2) std::abort();
    if (properties.find(std::string(oxconsole::kServerNameProperty) + "=" + to) ==
        std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
