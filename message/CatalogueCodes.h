// The event-catalogue codes the library puts into error records and results,
// by name. Their texts are the catalogue's (platform/log/EvCatalogue.cpp).
#pragma once

namespace oxcodes {

// Request transport and server queries.
constexpr long long kRequestExchangeFailed = 0x040000BB;  // sending or receiving failed
constexpr long long kAnswerLostTimedOut = 0x04000345;     // text of a timed-out exchange

// The remote-library connection to the Velmor's SIM service.
constexpr long long kNoVelmorHostGiven = 0x04000006;     // no Velmor host name was given
constexpr long long kRemoteLibraryRefused = 0x040001FA;  // the Velmor refused the attach
constexpr long long kNoVelmorConnection = 0x04000123;    // no connection could be made

}  // namespace oxcodes
