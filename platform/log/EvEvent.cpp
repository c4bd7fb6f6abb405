/*
 * Collects arguments in call order and puts them into a catalogue text, either for a caller's
 * buffer (evPrintf) or for a line in the events file (Raise). Arguments must be added before the
 * call that uses them, the first becoming %1, and they stay in the event afterwards, so a second
 * call sees them again. Raising does not test the log level threshold.
 */
#include "platform/log/EvEvent.h"

#include <cctype>
#include <cstdio>

#include "platform/log/EvCatalogue.h"
#include "platform/log/OxLogLine.h"
#include "platform/log/OxLogSettings.h"

namespace {

const char kEventsFile[] = "events.log";

// Puts the arguments into %1..%N; a placeholder without argument becomes empty,
// "%%" is a single "%".
std::string FillPlaceholders(const std::string& text, const std::vector<std::string>& args) {
  // One pass over the text: inserted arguments go to out and are not scanned again, so an argument
  // holding "%2" stays as it is.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      out += text[i];
      continue;
    }
    size_t j = i + 1;
    size_t number = 0;
    // Reads on through the digits, so %10 is the tenth argument, not the first and a 0. The bound
    // keeps the number from overflowing: "%12345" stops at 1234 and leaves the 5 as text.
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && number < 1000) {
      number = number * 10 + static_cast<size_t>(text[j] - '0');
      ++j;
    }
    if (number >= 1 && number <= args.size()) out += args[number - 1];
    i = j - 1;
  }
  return out;
}

}  // namespace

EvEvent::EvEvent() = default;
EvEvent::~EvEvent() = default;

void EvEvent::AddArgument(int type, const std::string& value) {
  arguments_.push_back(Argument{type, value});
}

std::string EvEvent::Text(unsigned long id) const {
  std::vector<std::string> values;
  for (const Argument& arg : arguments_) values.push_back(arg.value);
  const std::string text = oxlog::CatalogueText(id);
  if (!text.empty()) return FillPlaceholders(text, values);
  std::string joined;
  for (const std::string& value : values) {
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

int EvEvent::evPrintf(unsigned long id, char* buffer, unsigned long length,
                      unsigned long /*argument*/) {
  if (buffer == nullptr || length == 0) return 0;
  try {
    std::vector<std::string> values;
    for (const Argument& arg : arguments_) values.push_back(arg.value);
    // Keeps the count within the int that BoundedCopy returns.
    const long bound = length > 0x7fffffffUL ? 0x7fffffffL : static_cast<long>(length);
    return oxlog::BoundedCopy(FillPlaceholders(oxlog::CatalogueText(id), values), buffer, bound);
  } catch (...) {
    return oxlog::BoundedCopy(std::string(), buffer, 1);
  }
}

int EvEvent::Raise(const char* severity, unsigned long id) const {
  try {
    char code[24];
    snprintf(code, sizeof code, "0x%08lX", id);
    // The closing line break is added after SanitizeText, which would strip it.
    const std::string line = oxlog::TimeStamp() + " " + severity + " " + code + " " +
                             oxlog::SanitizeText(Text(id)) + "\n";
    return oxlog::AppendRecord(oxlog::ResolveLogFolder() + "/" + kEventsFile, line) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int EvEvent::InfoEvent(unsigned long id, int /*category*/, int /*flags*/) {
  return Raise("INFO", id);
}

int EvEvent::CriticalEvent(unsigned long id, int /*category*/, int /*flags*/) {
  return Raise("CRITICAL", id);
}
