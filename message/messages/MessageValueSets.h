// Value sets carried by integer fields of the install messages.
#pragma once

namespace OXInstallManager {

// ClientSetup.operationType and ClientsComposition.clientOperationType.
enum SIMOperationType {
  SIM_OP_CLIENT_CONFIG = 0,
  SIM_OP_CLIENT_CONFIG_CHECK = 1,
  SIM_OP_UNINSTALL = 6,
  SIM_OP_INSTALL = 7,
  SIM_OP_GET_PHYSICAL_CLIENT = 12,
  SIM_OP_GET_ALL_CLIENTS = 13,
  SIM_OP_GET_CLIENT_LIST = 15,
  SIM_OP_SYNC_PACKAGES = 16,
  SIM_OP_DOCK_CLIENT = 18,
  SIM_OP_SYNC_CLIENT_INFO = 21,
  SIM_OP_CONFIGURE_CLUSTER_GROUP = 24,
  SIM_OP_DECONFIGURE_CLUSTER_GROUP = 25,
  SIM_OP_SET_CLIENT_INFO = 27,
  SIM_OP_GET_TIME_ZONE = 28,
  SIM_OP_GET_REMOTE_IP_LIST = 29,
  SIM_OP_GET_PREIMAGE_FILE = 30,
  SIM_OP_SP_VERSION_UPDATE = 33,
  SIM_OP_LOCAL_REGISTRATION = 35,
  SIM_OP_INSTALL_RESPONSE = 36,
  SIM_OP_REGISTER_TO_NEW_HV = 39,
};

// ClientSetup.requestType: where a request comes from.
enum RequestSource {
  REQUEST_SOURCE_LOCAL = 0,
  REQUEST_SOURCE_INSTALLER = 1,
  REQUEST_SOURCE_CLIENT_SYNC = 3,
};

// ClientSetup.requestFlags bits.
enum RequestFlags : long long {
  REQUEST_FLAG_VERSION_UPDATE = 0x10,
  REQUEST_FLAG_BUILTIN_CERT = 0x1000,
  REQUEST_FLAG_CLIENT_NAMES_UPDATED = 0x2000,
  REQUEST_FLAG_CLUSTER_SERVICE_ONLY = 0x10000,
  REQUEST_FLAG_AUTO_REGISTERED = 0x20000,
  REQUEST_FLAG_ASYNC = 0x80000,
  REQUEST_FLAG_LONG_TIMEOUT = 0x400000,
  REQUEST_FLAG_CLIENT_INSTALL = 0x1000000,
  REQUEST_FLAG_PUSH = 0x2000000,
};

// SILInstall.silType.
enum SILType {
  SIL_TYPE_SERVER = 1,
  SIL_TYPE_CLIENT = 2,
};

}  // namespace OXInstallManager

namespace App {

// ActivateClientResp.activatedMode. ACTIVATED_MODE_KEEP is passed only between
// this library's own operations.
enum ActivatedModes {
  ACTIVATED_MODE_ALL_USERS = 1,
  ACTIVATED_MODE_USER = 2,
  ACTIVATED_MODE_KEEP = 3,
};

}  // namespace App
