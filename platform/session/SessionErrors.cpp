#include "platform/session/SessionErrors.h"

#include "platform/sys/CRyError.h"

namespace oxnet {

const char* SessionErrorText(uint32_t code) {
  switch (code) {
    case kSessionOk:
      return "";
    case kSessionErrIo:
      return "session: socket read or write failed";
    case kSessionErrProtocol:
      return "session: the peer does not speak the session protocol";
    case kSessionErrFrameTooLarge:
      return "session: frame larger than the session limit";
    case kSessionErrTruncated:
      return "session: the peer closed the connection inside a frame";
    case kSessionErrClosed:
      return "session: the peer closed the connection";
    case kSessionErrAttachRefused:
      return "session: the peer refused the remote-library attach";
    case kSessionErrBadMessage:
      return "session: message payload is not a message of the expected class";
    case kSessionErrPathRefused:
      return "session: file path outside the file-transfer directory";
    case kSessionErrFileIo:
      return "session: local file of the transfer could not be read or written";
    case kSessionErrPeerFailed:
      return "session: the peer reported a failure";
    case kSessionErrFileTooLarge:
      return "session: file larger than the transfer limit or size mismatch";
    case kSessionErrNoHost:
      return "session: no Velmor host name is known";
    case kSessionErrConnect:
      return "session: the Velmor could not be reached";
    case kSessionErrNotConnected:
      return "session: not connected or bad argument";
    case kSessionErrTimeout:
      return "session: the peer did not answer within the time-out";
    default:
      return "session: unknown error";
  }
}

CRyError MakeSessionError(uint32_t code) {
  if (code == kSessionOk) return CRyError::Success();
  return CRyError(static_cast<int32_t>(code | 0x80000000u), SessionErrorText(code));
}

uint32_t SessionCodeOf(const CRyError& error) {
  if (!error.IsError()) return kSessionOk;
  uint32_t raw = static_cast<uint32_t>(error.GetErrorCode() & 0xFFFFFFFF) & 0x7FFFFFFFu;
  return (raw & 0xFFFFFF00u) == 0x09000000u ? raw : kSessionOk;
}

}  // namespace oxnet
