// The session's framing: a fixed 24-byte header and a payload.
//
// Header, all numbers big-endian:
//   offset 0  u32 magic   0x4F58534E ("OXSN")
//   offset 4  u16 version 1
//   offset 6  u16 reserved, 0
//   offset 8  u64 message type
//   offset 16 u64 payload length, at most kMaxFramePayload
// The payload codecs of the non-message frames (status, attach, file
// record) are here too, so the session and a test peer speak one format.
// See docs/network.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/session/ByteStream.h"
#include "platform/sys/OxExport.h"

namespace oxnet {

constexpr uint32_t kFrameMagic = 0x4F58534E;
constexpr uint16_t kFrameVersion = 1;
constexpr size_t kFrameHeaderSize = 24;
// The largest payload of one frame (message XML, one file chunk, records).
constexpr uint64_t kMaxFramePayload = 16u * 1024 * 1024;
// File data travels in chunks of at most this size.
constexpr size_t kFileChunkSize = 256 * 1024;
// The largest file a transfer carries.
constexpr uint64_t kMaxFileSize = 1024ull * 1024 * 1024;
// The longest file name of a transfer record (bytes, without the NUL).
constexpr size_t kMaxTransferName = 1023;

// Message types. Install requests travel under their class key.
constexpr uint64_t kMsgClientSetup = 0x085FA552;        // install request
constexpr uint64_t kMsgSimLicenseRequest = 0x0880EFA5;  // SIM query
// A package request for the job manager (XMLHandler), answered by a status.
constexpr uint64_t kMsgClientPackageRequest = 0x15167C01;
constexpr uint64_t kMsgDisconnect = 0x09000102;
constexpr uint64_t kMsgDisconnectReply = 0x09000103;
constexpr uint64_t kMsgAttach = 0x09000110;
constexpr uint64_t kMsgStatus = 0x09000200;   // i32 code + text
constexpr uint64_t kMsgAnswer = 0x09000201;   // the XML answer to a message
constexpr uint64_t kMsgRawData = 0x09000202;  // SendMessage with a raw buffer
constexpr uint64_t kMsgFilePut = 0x09000300;  // file record, then data, end
constexpr uint64_t kMsgFileData = 0x09000301;
constexpr uint64_t kMsgFileEnd = 0x09000302;
constexpr uint64_t kMsgReceiveFileFromClient = 0x09000308;  // peer pushes a file here
constexpr uint64_t kMsgSendFileFromClient = 0x09000309;     // peer asks for a file

struct FrameHeader {
  uint64_t type = 0;
  uint64_t length = 0;
};

// Writes the 24 header bytes for (type, length) into out.
OX_API void EncodeFrameHeader(uint64_t type, uint64_t length, unsigned char out[kFrameHeaderSize]);
// Checks and reads a header: kSessionOk, kSessionErrProtocol (magic or
// version) or kSessionErrFrameTooLarge (length above maxPayload).
OX_API uint32_t DecodeFrameHeader(const unsigned char in[kFrameHeaderSize], FrameHeader* header,
                                  uint64_t maxPayload = kMaxFramePayload);

// One frame over a stream. Both return a session code: kSessionOk, or
// kSessionErrTimeout, kSessionErrClosed (closed before the first header
// byte), kSessionErrTruncated (closed inside a frame), kSessionErrIo,
// kSessionErrProtocol, kSessionErrFrameTooLarge.
OX_API uint32_t WriteFrame(ByteStream& stream, uint64_t type, const std::string& payload,
                           int64_t deadlineMs);
OX_API uint32_t ReadFrame(ByteStream& stream, FrameHeader* header, std::string* payload,
                          int64_t deadlineMs, uint64_t maxPayload = kMaxFramePayload);

// Status payload: i32 code (0 = success), u32 text length, text.
OX_API std::string EncodeStatus(int32_t code, const std::string& text);
OX_API bool DecodeStatus(const std::string& payload, int32_t* code, std::string* text);

// Attach payload: library, entry (each u32 length + bytes), u64 job id,
// client name (u32 length + bytes), u32 authentication method.
struct AttachRequest {
  std::string library;
  std::string entry;
  uint64_t jobId = 0;
  std::string clientName;
  uint32_t authMethod = 0;
};
OX_API std::string EncodeAttach(const AttachRequest& attach);
OX_API bool DecodeAttach(const std::string& payload, AttachRequest* attach);

// File record payload: name (u32 length + bytes, at most kMaxTransferName,
// no NUL), u64 size, u32 mode bits.
struct FileRecord {
  std::string name;
  uint64_t size = 0;
  uint32_t mode = 0;
};
OX_API std::string EncodeFileRecord(const FileRecord& record);
OX_API bool DecodeFileRecord(const std::string& payload, FileRecord* record);

}  // namespace oxnet
