// The event-catalogue codes the library puts into error records and results,
// by name. Their texts are the catalogue's (platform/log/EvCatalogue.cpp).
#pragma once

namespace oxcodes {

// Request transport and server queries.
constexpr long long kRequestExchangeFailed = 0x040000BB;  // sending or receiving failed
constexpr long long kAnswerLostTimedOut = 0x04000345;     // text of a timed-out exchange

// Applying what the management server says about this client.
constexpr long long kClientInfoUpdateFailed = 0x0400015B;  // a rename or update failed

}  // namespace oxcodes
