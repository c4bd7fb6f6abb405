#include "registration/switch/SwitchRecord.h"

#include <string>
#include <vector>

namespace oxswitch {

std::string EncodeSwitchPlan(const SwitchPlan& plan) {
  const std::string fields[] = {std::to_string(plan.flags),
                                std::to_string(static_cast<int>(plan.client)),
                                plan.oldClient,
                                plan.newClient,
                                plan.newHost ? "1" : "0",
                                plan.oldHost,
                                plan.host,
                                plan.placeholder ? "1" : "0",
                                plan.move ? "1" : "0",
                                plan.serialized ? "1" : "0",
                                plan.preImage,
                                plan.hasBlock ? "1" : "0",
                                plan.block};
  std::string text;
  for (const std::string& field : fields) text += std::to_string(field.size()) + ":" + field;
  return text;
}

bool DecodeSwitchPlan(const std::string& text, SwitchPlan* plan) {
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < text.size()) {
    const size_t colon = text.find(':', at);
    if (colon == std::string::npos || colon == at || colon - at > 12) return false;
    const std::string digits = text.substr(at, colon - at);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const size_t length = std::stoul(digits);
    if (length > text.size() - colon - 1) return false;
    fields.push_back(text.substr(colon + 1, length));
    at = colon + 1 + length;
  }
  if (fields.size() != 13) return false;
  auto flag = [&](size_t i) { return fields[i] == "1"; };
  const std::string& number = fields[0];
  if (number.empty() || number.size() > 12 ||
      number.find_first_not_of("0123456789") != std::string::npos || fields[1].size() != 1 ||
      fields[1][0] < '0' || fields[1][0] > '2') {
    return false;
  }
  plan->flags = std::stoul(number);
  plan->client = static_cast<SwitchPlan::Client>(fields[1][0] - '0');
  plan->oldClient = fields[2];
  plan->newClient = fields[3];
  plan->newHost = flag(4);
  plan->oldHost = fields[5];
  plan->host = fields[6];
  plan->placeholder = flag(7);
  plan->move = flag(8);
  plan->serialized = flag(9);
  plan->preImage = fields[10];
  plan->hasBlock = flag(11);
  plan->block = fields[12];
  return true;
}

}  // namespace oxswitch
