#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/session/SessionErrors.h"
#include "platform/session/SessionFrame.h"

namespace {

using namespace oxnet;

TEST(SessionFrameTest, HeaderRoundTripsTypeAndLength) {
  unsigned char raw[kFrameHeaderSize];
  EncodeFrameHeader(0x085FA552, 1234, raw);
  EXPECT_EQ(0, std::memcmp(raw, "OXSN\x00\x01\x00\x00", 8));
  FrameHeader header;
  ASSERT_EQ(kSessionOk, DecodeFrameHeader(raw, &header));
  EXPECT_EQ(0x085FA552u, header.type);
  EXPECT_EQ(1234u, header.length);
}

TEST(SessionFrameTest, BadHeadersAreRefusedWithTheirCode) {
  struct Case {
    const char* what;
    size_t offset;
    unsigned char value;
    uint64_t length;
    uint32_t expected;
  } cases[] = {
      {"bad magic", 0, 'X', 10, kSessionErrProtocol},
      {"unknown version", 5, 2, 10, kSessionErrProtocol},
      {"length at the limit", 6, 0, kMaxFramePayload, kSessionOk},
      {"length above the limit", 6, 0, kMaxFramePayload + 1, kSessionErrFrameTooLarge},
      {"length of 2^64-1", 6, 0, ~0ull, kSessionErrFrameTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned char raw[kFrameHeaderSize];
    EncodeFrameHeader(kMsgAnswer, c.length, raw);
    raw[c.offset] = c.value;
    FrameHeader header;
    EXPECT_EQ(c.expected, DecodeFrameHeader(raw, &header));
  }
}

TEST(SessionFrameTest, RecordsRoundTripAndRefuseDamage) {
  AttachRequest attach{"sLNSIMSERVER", "sLPSIMCINST", 77, "client1", 1};
  AttachRequest gotAttach;
  ASSERT_TRUE(DecodeAttach(EncodeAttach(attach), &gotAttach));
  EXPECT_EQ("sLNSIMSERVER", gotAttach.library);
  EXPECT_EQ("sLPSIMCINST", gotAttach.entry);
  EXPECT_EQ(77u, gotAttach.jobId);
  EXPECT_EQ("client1", gotAttach.clientName);
  EXPECT_EQ(1u, gotAttach.authMethod);

  FileRecord record{"dir/file.txt", 99, 0640};
  std::string encoded = EncodeFileRecord(record);
  FileRecord got;
  ASSERT_TRUE(DecodeFileRecord(encoded, &got));
  EXPECT_EQ("dir/file.txt", got.name);
  EXPECT_EQ(99u, got.size);
  EXPECT_EQ(0640u, got.mode);

  int32_t code = 0;
  std::string text;
  ASSERT_TRUE(DecodeStatus(EncodeStatus(-5, "no"), &code, &text));
  EXPECT_EQ(-5, code);
  EXPECT_EQ("no", text);

  // Every shortened payload, a trailing byte, and an embedded NUL in a name
  // are refused rather than read past their end.
  for (size_t cut = 0; cut < encoded.size(); ++cut) {
    EXPECT_FALSE(DecodeFileRecord(encoded.substr(0, cut), &got)) << cut;
  }
  EXPECT_FALSE(DecodeFileRecord(encoded + "x", &got));
  EXPECT_FALSE(DecodeFileRecord(EncodeFileRecord({std::string("a\0b", 3), 1, 0}), &got));
  EXPECT_FALSE(
      DecodeFileRecord(EncodeFileRecord({std::string(kMaxTransferName + 1, 'n'), 1, 0}), &got));
  std::string attachBytes = EncodeAttach(attach);
  EXPECT_FALSE(DecodeAttach(attachBytes.substr(0, attachBytes.size() - 1), &gotAttach));
}

// A peer held in memory: its bytes, then a close. Notes the largest read
// that was asked for, which is what the reader had to hold at once.
class ScriptedPeer : public ByteStream {
 public:
  explicit ScriptedPeer(std::string bytes) : bytes_(std::move(bytes)) {}
  IoStatus ReadExact(void* buffer, size_t size, int64_t, size_t* done) override {
    largestRead = std::max(largestRead, size);
    const size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    if (done != nullptr) *done = n;
    return n == size ? IoStatus::Ok : IoStatus::Closed;
  }
  IoStatus WriteAll(const void*, size_t, int64_t) override { return IoStatus::Ok; }
  void Close() override {}
  bool IsOpen() const override { return true; }
  size_t largestRead = 0;

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

std::string Header(uint64_t type, uint64_t length) {
  unsigned char raw[kFrameHeaderSize];
  EncodeFrameHeader(type, length, raw);
  return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
}

TEST(SessionFrameTest, ADeclaredLengthAloneDoesNotMakeTheReaderHoldIt) {
  ScriptedPeer peer(Header(kMsgRawData, kMaxFramePayload) + "only a few bytes");
  FrameHeader header;
  std::string payload;
  EXPECT_EQ(kSessionErrTruncated, ReadFrame(peer, &header, &payload, 0));
  EXPECT_LE(peer.largestRead, 64u * 1024);
  EXPECT_LE(payload.capacity(), 128u * 1024);
}

TEST(SessionFrameTest, PayloadsOfEverySizeReadWhole) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{64 * 1024}, size_t{64 * 1024 + 1},
                      size_t{3 * 1024 * 1024 + 7}, static_cast<size_t>(kMaxFramePayload)}) {
    SCOPED_TRACE(size);
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 131 + (i >> 16));
    ScriptedPeer peer(Header(kMsgRawData, size) + data);
    FrameHeader header;
    std::string payload;
    ASSERT_EQ(kSessionOk, ReadFrame(peer, &header, &payload, 0));
    EXPECT_EQ(kMsgRawData, header.type);
    EXPECT_TRUE(payload == data);
  }
}

}  // namespace
