// Fuzz entry for the records of changes in progress that the registry keeps
// across a kill: the switch record ("Velmor"/"sVLSwitchPending") and the
// rename record ("Session"/"sClientRenamePending"). A damaged registry file
// can hold any text there. Any text must be read or refused without a crash;
// a switch record that is read must come back the same through its writer,
// and a usable rename record must name what a rename can use.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "registration/answer/ClientNameCheck.h"
#include "registration/answer/ClientRenameIntent.h"
#include "registration/switch/SwitchRecord.h"

namespace {

bool SamePlan(const oxswitch::SwitchPlan& a, const oxswitch::SwitchPlan& b) {
  return a.flags == b.flags && a.client == b.client && a.oldClient == b.oldClient &&
         a.newClient == b.newClient && a.newHost == b.newHost && a.oldHost == b.oldHost &&
         a.host == b.host && a.placeholder == b.placeholder && a.move == b.move &&
         a.serialized == b.serialized && a.preImage == b.preImage && a.hasBlock == b.hasBlock &&
         a.block == b.block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  oxswitch::SwitchPlan plan;
  if (oxswitch::DecodeSwitchPlan(text, &plan)) {
    oxswitch::SwitchPlan again;
    if (!oxswitch::DecodeSwitchPlan(oxswitch::EncodeSwitchPlan(plan), &again) ||
        !SamePlan(plan, again)) {
      std::abort();
    }
  }

  const oxinstallclient::RenameRecord record = oxinstallclient::ParseRenameRecord(text);
  if (record.usable && !record.serverDriven &&
      (record.from.empty() || !oxinstallclient::IsUsableClientName(record.to))) {
    std::abort();
  }
  if (record.usable &&
      (record.from.find('/') != std::string::npos || record.to.find('/') != std::string::npos)) {
    std::abort();
  }
  return 0;
}
