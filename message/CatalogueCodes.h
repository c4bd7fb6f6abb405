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

}  // namespace oxcodes
