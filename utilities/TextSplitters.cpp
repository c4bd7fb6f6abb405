#include "utilities/TextSplitters.h"

namespace {

std::string CutBeforeLastDot(const std::string& text) {
  std::size_t dot = text.rfind('.');
  return dot == std::string::npos ? text : text.substr(0, dot);
}

}  // namespace

extern "C" {

bool UtilSplitDirAndFile(std::string path, std::string& directory, std::string& file) {
  std::size_t separator = path.rfind('\\');
  if (separator == std::string::npos) separator = path.rfind('/');
  if (separator == std::string::npos || separator + 1 == path.size()) return false;
  directory = path.substr(0, separator);
  file = path.substr(separator + 1);
  return true;
}

bool UtilSplitOsInformation(std::string text, std::string& out1, std::string& out2,
                            std::string& out3, std::string& out4) {
  static const std::string kSeparator = ":-";
  std::string* targets[3] = {&out3, &out1, &out2};
  std::size_t start = 0;
  for (std::string* target : targets) {
    std::size_t found = text.find(kSeparator, start);
    if (found == std::string::npos) return false;
    *target = text.substr(start, found - start);
    start = found + kSeparator.size();
  }
  out4 = text.substr(start);
  return true;
}

bool UtilSplitRelAndBuild(const std::string& text, std::string& out1, std::string& out2) {
  if (text.empty()) return false;
  std::size_t open = text.find('(');
  if (open == std::string::npos) {
    out1.clear();
    out2 = CutBeforeLastDot(text);
    return true;
  }
  if (open + 1 == text.size()) return false;
  std::size_t close = text.find(')', open + 1);
  out1 = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  out2 = CutBeforeLastDot(text.substr(0, open));
  return true;
}

}  // extern "C"
