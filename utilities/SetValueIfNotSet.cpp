#include "utilities/SetValueIfNotSet.h"

#include <utility>

void SetValueIfNotSet(std::string& target, std::string value) {
  if (target.empty()) target = std::move(value);
}
void SetValueIfNotSet(int& target, int value) {
  if (target == 0) target = value;
}
void SetValueIfNotSet(unsigned long& target, int value) {
  if (target == 0) target = static_cast<unsigned long>(static_cast<long>(value));
}
void SetValueIfNotSet(unsigned char& target, unsigned char value) {
  if (target == 0) target = value;
}
void SetValueIfNotSet(bool& target, bool value) {
  if (!target) target = value;
}
