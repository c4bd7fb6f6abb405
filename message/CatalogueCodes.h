// The event-catalogue codes the library puts into error records and results,
// by name. Their texts are the catalogue's (platform/log/EvCatalogue.cpp).
#pragma once

namespace oxcodes {

// Request transport and server queries.
constexpr long long kRequestExchangeFailed = 0x040000BB;  // sending or receiving failed
constexpr long long kAnswerLostTimedOut = 0x04000345;     // text of a timed-out exchange

// Client-information operations.
constexpr long long kOutOfMemory = 0x04000088;  // no catalogue text

// User activation.
constexpr long long kActivationNotSaved = 0x23000507;     // a registry or encryption failure
constexpr long long kActivationUnreadable = 0x230006EC;   // the server's answer is unreadable
constexpr long long kActivationNotAccepted = 0x23000859;  // the server refused the activation

// The remote-library connection to the Velmor's SIM service.
constexpr long long kNoVelmorHostGiven = 0x04000006;     // no Velmor host name was given
constexpr long long kRemoteLibraryRefused = 0x040001FA;  // the Velmor refused the attach
constexpr long long kNoVelmorConnection = 0x04000123;    // no connection could be made

// Install description writer and loader.
constexpr long long PID_ERROR_PLATFORM_TYPE = 0x1400000D;            // not one known kind
constexpr long long PID_ERROR_MISSING_ARGUMENT = 0x1400000E;         // version, path, SQL data
constexpr long long PID_ERROR_NO_NEW_PASSWORD = 0x1400000F;          // new password, none given
constexpr long long PID_ERROR_OVERRIDE_ARGUMENTS = 0x14000010;       // override lacks host/password
constexpr long long PID_ERROR_CONFLICTING_FLAGS = 0x14000011;        // new password and override
constexpr long long PID_ERROR_FRESH_INSTALL_ARGUMENTS = 0x14000012;  // fresh install lacks one
constexpr long long PID_ERROR_NO_VELMOR_HOST = 0x14000013;           // kind 32 without server host
constexpr long long PID_ERROR_FLAG_ON_FRESH_INSTALL = 0x14000014;    // update flag, fresh install
constexpr long long PID_ERROR_OVERRIDE_NOT_ALLOWED = 0x14000015;     // override, MediaAgent/client
constexpr long long PID_ERROR_FILE_NOT_WRITABLE = 0x14000016;        // file cannot be written
constexpr long long PID_ERROR_FILE_NOT_READABLE = 0x14000017;        // file cannot be opened
constexpr long long PID_ERROR_BAD_RECORD = 0x14000018;               // a malformed record line
constexpr long long PID_ERROR_AGENT_TYPE = 0x14000019;               // unknown agent type
constexpr long long PID_ERROR_AGENT_ARGUMENTS = 0x1400001A;          // agent lacks version/path
constexpr long long PID_ERROR_VELMOR_INSTALLED = 0x1400001B;         // server installed, state 3
constexpr long long PID_ERROR_MEDIAAGENT_INSTALLED = 0x1400001C;     // MediaAgent, state 3
constexpr long long PID_ERROR_CLIENT_STATE = 0x1400001D;             // client state forbids it

// Applying what the management server says about this client.
constexpr long long kClientInfoUpdateFailed = 0x0400015B;  // a rename or update failed

// Version update: the status a push job's update reports when none is recorded.
constexpr long long kPushJobStatusNotRecorded = 0x44000072;

// Cluster group configuration: the step of a configure or de-configure that failed.
constexpr long long kClusterInitializeFailed = 0x040002FF;         // request, name or cluster
constexpr long long kClusterRegistryWriteFailed = 0x04000300;      // the client's registry
constexpr long long kClusterDirectoriesFailed = 0x04000301;        // the client's directories
constexpr long long kClusterResourceCreateFailed = 0x04000302;     // the plug-in resource
constexpr long long kClusterRegistryRemovalFailed = 0x04000303;    // removal from the registry
constexpr long long kClusterResourceRemovalFailed = 0x04000304;    // removal of the resource
constexpr long long kClusterResponseFailed = 0x04000305;           // building the answer

}  // namespace oxcodes
