// The record of a switch to other Velmor names in progress
// ("Velmor"/"sVLSwitchPending", ServerSwitchPending.h): what one call of
// NeedToRegisterToDifferentVL writes, decided before its first write, and
// the text it is kept as.
#pragma once

#include <string>

#include "registration/switch/ManagementServerSwitch.h"

namespace oxswitch {

// What one call writes.
struct SwitchPlan {
  unsigned long flags = 0;
  // The message's Velmor client name: none, the stored one, or another.
  enum Client { kNoClient, kSameClient, kNewClient } client = kNoClient;
  std::string oldClient, newClient;
  bool newHost = false;
  std::string oldHost, host;
  bool placeholder = false;
  // A move: the pre-image request and the firewall block follow.
  bool move = false;
  bool serialized = false;
  std::string preImage;
  bool hasBlock = false;
  std::string block;  // as it goes to the firewall updater

  bool Writes() const {
    return client == kNewClient || newHost ||
           ((flags & NEED_REGISTER_FIREWALL_ONLY) != 0 && hasBlock);
  }
};

// The record's text: each field as its length in decimal, ':' and its bytes.
std::string EncodeSwitchPlan(const SwitchPlan& plan);

// Reads a record's text back; false (plan unusable) for any text
// EncodeSwitchPlan does not make, as a damaged registry file may hold.
bool DecodeSwitchPlan(const std::string& text, SwitchPlan* plan);

}  // namespace oxswitch
