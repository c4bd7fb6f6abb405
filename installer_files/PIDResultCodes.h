// The result codes of the install description writer and loader: ids of the
// event catalogue (their texts: platform/log/EvCatalogue.cpp).
#pragma once

namespace oxcodes {

constexpr long PID_ERROR_PLATFORM_TYPE = 0x1400000D;          // not one known platform kind
constexpr long PID_ERROR_MISSING_ARGUMENT = 0x1400000E;       // a version, the path or SQL data
constexpr long PID_ERROR_NO_NEW_PASSWORD = 0x1400000F;        // new password asked, none given
constexpr long PID_ERROR_OVERRIDE_ARGUMENTS = 0x14000010;     // override without host or password
constexpr long PID_ERROR_CONFLICTING_FLAGS = 0x14000011;      // new password and override together
constexpr long PID_ERROR_FRESH_INSTALL_ARGUMENTS = 0x14000012;  // fresh install lacks an argument
constexpr long PID_ERROR_NO_VELMOR_HOST = 0x14000013;         // kind 32 without the server's host
constexpr long PID_ERROR_FLAG_ON_FRESH_INSTALL = 0x14000014;  // update-only flag on a fresh install
constexpr long PID_ERROR_OVERRIDE_NOT_ALLOWED = 0x14000015;   // override with MediaAgent/client
constexpr long PID_ERROR_FILE_NOT_WRITABLE = 0x14000016;      // the file cannot be written
constexpr long PID_ERROR_FILE_NOT_READABLE = 0x14000017;      // the file cannot be opened
constexpr long PID_ERROR_BAD_RECORD = 0x14000018;             // a malformed record line
constexpr long PID_ERROR_AGENT_TYPE = 0x14000019;             // unknown agent type
constexpr long PID_ERROR_AGENT_ARGUMENTS = 0x1400001A;        // agent without version or path
constexpr long PID_ERROR_VELMOR_INSTALLED = 0x1400001B;       // server installed in state 3
constexpr long PID_ERROR_MEDIAAGENT_INSTALLED = 0x1400001C;   // MediaAgent installed in state 3
constexpr long PID_ERROR_CLIENT_STATE = 0x1400001D;           // client state forbids the install

}  // namespace oxcodes
