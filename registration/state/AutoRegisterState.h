// The registration state of the machine: the number "Session"/"nAutoRegister"
// of the local registry. The installer leaves 1 (a pre-image registration is
// pending) or 5 (a version update is pending); the registration engine
// writes 0 when the work is done, 2 once a request went out and 3 after an
// answer that carried an error.
#pragma once

enum AutoRegisterState {
  AUTO_REGISTER_NONE = 0,
  AUTO_REGISTER_PREIMAGE = 1,
  AUTO_REGISTER_REQUEST_SENT = 2,
  AUTO_REGISTER_FAILED = 3,
  AUTO_REGISTER_VERSION_UPDATE = 5,
};
