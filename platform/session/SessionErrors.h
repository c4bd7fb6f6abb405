// Error codes of the install network session.
//
// Every failed exchange leaves one of these codes as the session's last
// error (OXInstallNetwork::GetLastOXSessionError, COxNetwork::
// GetLastSessionError). All of them lie in 0x09000000..0x090000FF. When a
// COxNetwork call reports one through a CRyError, the CRyError's code is the
// session code with the top bit set (so that it is negative and IsError()
// holds); SessionCodeOf() gives the session code back.
#pragma once

#include <cstdint>

#include "platform/sys/OxExport.h"

class CRyError;

namespace oxnet {

constexpr uint32_t kSessionOk = 0;
// A local read or write on the socket failed (errno other than a time-out).
constexpr uint32_t kSessionErrIo = 0x09000020;
// The peer sent something that is not this protocol: bad magic, unknown
// version, or a frame type that does not fit the exchange.
constexpr uint32_t kSessionErrProtocol = 0x09000021;
// A frame announced a payload larger than the session accepts.
constexpr uint32_t kSessionErrFrameTooLarge = 0x09000022;
// The peer closed the connection in the middle of a frame.
constexpr uint32_t kSessionErrTruncated = 0x09000023;
// The peer closed the connection between frames (no answer came).
constexpr uint32_t kSessionErrClosed = 0x09000024;
// The peer refused the remote-library attach.
constexpr uint32_t kSessionErrAttachRefused = 0x09000025;
// A message payload could not be rendered or read as a message of the
// expected class.
constexpr uint32_t kSessionErrBadMessage = 0x09000026;
// A file-transfer path lies outside the file-transfer directory (a ".."
// component, an absolute path elsewhere, a symbolic link) or no transfer
// directory is configured.
constexpr uint32_t kSessionErrPathRefused = 0x09000027;
// A local file of a transfer could not be opened, read or written.
constexpr uint32_t kSessionErrFileIo = 0x09000028;
// The peer answered with a failure status of its own (not a session code).
constexpr uint32_t kSessionErrPeerFailed = 0x09000029;
// A file is larger than the transfer limit, or its data did not match its
// announced size.
constexpr uint32_t kSessionErrFileTooLarge = 0x0900002A;
// No Velmor host name is known (connection information and registry empty).
constexpr uint32_t kSessionErrNoHost = 0x09000062;
// The Velmor could not be reached: the name does not resolve, the connection
// was refused or the connect timed out.
constexpr uint32_t kSessionErrConnect = 0x09000063;
// The session is not connected, or a call was made with bad arguments.
constexpr uint32_t kSessionErrNotConnected = 0x09000064;
// The peer did not send or take data within the session time-out.
constexpr uint32_t kSessionErrTimeout = 0x09000066;

// A short English text for a session code ("" for 0, a generic text for an
// unknown code). Never null.
OX_API const char* SessionErrorText(uint32_t code);

// The CRyError form of a session code (kSessionOk gives success).
OX_API CRyError MakeSessionError(uint32_t code);
// The session code carried by a CRyError made by MakeSessionError; 0 for a
// success and for errors of other origins.
OX_API uint32_t SessionCodeOf(const CRyError& error);

}  // namespace oxnet
