// The error records the install-client object writes into its replies.
#pragma once

namespace oxinstallclient {

// errorLevel of every failure record this client writes into a reply.
constexpr long long kReplyErrorLevel = 2;

// ErrorCode of a registration request that names no client.
constexpr long long kNoClientError = 1;

}  // namespace oxinstallclient
