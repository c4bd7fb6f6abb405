// The event-catalogue codes the library puts into error records and results,
// by name. Their texts are the catalogue's (platform/log/EvCatalogue.cpp).
#pragma once

namespace oxcodes {

// Request transport and server queries.
constexpr long long kRequestExchangeFailed = 0x040000BB;  // sending or receiving failed
constexpr long long kAnswerLostTimedOut = 0x04000345;     // text of a timed-out exchange

// Cluster group configuration: the step of a configure or de-configure that failed.
constexpr long long kClusterInitializeFailed = 0x040002FF;         // request, name or cluster
constexpr long long kClusterRegistryWriteFailed = 0x04000300;      // the client's registry
constexpr long long kClusterDirectoriesFailed = 0x04000301;        // the client's directories
constexpr long long kClusterResourceCreateFailed = 0x04000302;     // the plug-in resource
constexpr long long kClusterRegistryRemovalFailed = 0x04000303;    // removal from the registry
constexpr long long kClusterResourceRemovalFailed = 0x04000304;    // removal of the resource
constexpr long long kClusterResponseFailed = 0x04000305;           // building the answer

}  // namespace oxcodes
