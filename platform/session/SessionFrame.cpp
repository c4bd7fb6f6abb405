#include "platform/session/SessionFrame.h"

#include <algorithm>

#include "platform/session/SessionErrors.h"

namespace oxnet {
namespace {

// The first part of a payload read at once; later reads double what came.
constexpr size_t kFirstReadStep = 64 * 1024;

void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v & 0xFF));
}
void PutU32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out->push_back(static_cast<char>((v >> shift) & 0xFF));
}
void PutU64(std::string* out, uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8)
    out->push_back(static_cast<char>((v >> shift) & 0xFF));
}
void PutText(std::string* out, const std::string& text) {
  PutU32(out, static_cast<uint32_t>(text.size()));
  out->append(text);
}

uint64_t GetBE(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// Reads fields off a payload; any overrun makes the reader fail.
class Reader {
 public:
  explicit Reader(const std::string& data) : data_(data) {}
  bool U32(uint32_t* v) {
    if (data_.size() - pos_ < 4 || pos_ > data_.size()) return false;
    *v = static_cast<uint32_t>(GetBE(Bytes(), 4));
    pos_ += 4;
    return true;
  }
  bool U64(uint64_t* v) {
    if (data_.size() - pos_ < 8 || pos_ > data_.size()) return false;
    *v = GetBE(Bytes(), 8);
    pos_ += 8;
    return true;
  }
  bool Text(std::string* v, size_t maxLength) {
    uint32_t n = 0;
    if (!U32(&n) || n > maxLength || data_.size() - pos_ < n) return false;
    v->assign(data_, pos_, n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == data_.size(); }

 private:
  const unsigned char* Bytes() const {
    return reinterpret_cast<const unsigned char*>(data_.data()) + pos_;
  }
  const std::string& data_;
  size_t pos_ = 0;
};

uint32_t FromIo(IoStatus status, bool midFrame) {
  switch (status) {
    case IoStatus::Ok:
      return kSessionOk;
    case IoStatus::TimedOut:
      return kSessionErrTimeout;
    case IoStatus::Closed:
      return midFrame ? kSessionErrTruncated : kSessionErrClosed;
    case IoStatus::Failed:
      return kSessionErrIo;
  }
  return kSessionErrIo;
}

}  // namespace

void EncodeFrameHeader(uint64_t type, uint64_t length, unsigned char out[kFrameHeaderSize]) {
  std::string h;
  PutU32(&h, kFrameMagic);
  PutU16(&h, kFrameVersion);
  PutU16(&h, 0);
  PutU64(&h, type);
  PutU64(&h, length);
  for (size_t i = 0; i < kFrameHeaderSize; ++i) out[i] = static_cast<unsigned char>(h[i]);
}

uint32_t DecodeFrameHeader(const unsigned char in[kFrameHeaderSize], FrameHeader* header,
                           uint64_t maxPayload) {
  if (GetBE(in, 4) != kFrameMagic || GetBE(in + 4, 2) != kFrameVersion) return kSessionErrProtocol;
  header->type = GetBE(in + 8, 8);
  header->length = GetBE(in + 16, 8);
  if (header->length > maxPayload) return kSessionErrFrameTooLarge;
  return kSessionOk;
}

uint32_t WriteFrame(ByteStream& stream, uint64_t type, const std::string& payload,
                    int64_t deadlineMs) {
  if (payload.size() > kMaxFramePayload) return kSessionErrFrameTooLarge;
  unsigned char header[kFrameHeaderSize];
  EncodeFrameHeader(type, payload.size(), header);
  std::string frame(reinterpret_cast<const char*>(header), kFrameHeaderSize);
  frame.append(payload);
  return FromIo(stream.WriteAll(frame.data(), frame.size(), deadlineMs), false);
}

uint32_t ReadFrame(ByteStream& stream, FrameHeader* header, std::string* payload,
                   int64_t deadlineMs, uint64_t maxPayload) {
  unsigned char raw[kFrameHeaderSize];
  size_t got = 0;
  IoStatus status = stream.ReadExact(raw, sizeof(raw), deadlineMs, &got);
  if (status != IoStatus::Ok) return FromIo(status, got > 0);
  uint32_t code = DecodeFrameHeader(raw, header, maxPayload);
  if (code != kSessionOk) return code;
  // The buffer grows with the bytes that arrive, never ahead of them by more
  // than what has come already (or one first step): a header alone cannot
  // make the reader hold the whole declared length.
  payload->clear();
  const size_t length = static_cast<size_t>(header->length);
  while (payload->size() < length) {
    const size_t have = payload->size();
    const size_t step = std::min(length - have, std::max(kFirstReadStep, have));
    payload->resize(have + step);
    got = 0;
    status = stream.ReadExact(&(*payload)[have], step, deadlineMs, &got);
    if (status != IoStatus::Ok) {
      payload->resize(have + std::min(got, step));
      return FromIo(status, true);
    }
  }
  return kSessionOk;
}

std::string EncodeStatus(int32_t code, const std::string& text) {
  std::string out;
  PutU32(&out, static_cast<uint32_t>(code));
  PutText(&out, text);
  return out;
}

bool DecodeStatus(const std::string& payload, int32_t* code, std::string* text) {
  Reader r(payload);
  uint32_t raw = 0;
  std::string t;
  if (!r.U32(&raw) || !r.Text(&t, payload.size()) || !r.AtEnd()) return false;
  *code = static_cast<int32_t>(raw);
  *text = t;
  return true;
}

std::string EncodeAttach(const AttachRequest& attach) {
  std::string out;
  PutText(&out, attach.library);
  PutText(&out, attach.entry);
  PutU64(&out, attach.jobId);
  PutText(&out, attach.clientName);
  PutU32(&out, attach.authMethod);
  return out;
}

bool DecodeAttach(const std::string& payload, AttachRequest* attach) {
  Reader r(payload);
  AttachRequest a;
  if (!r.Text(&a.library, 257) || !r.Text(&a.entry, 257) || !r.U64(&a.jobId) ||
      !r.Text(&a.clientName, 1024) || !r.U32(&a.authMethod) || !r.AtEnd())
    return false;
  *attach = a;
  return true;
}

std::string EncodeFileRecord(const FileRecord& record) {
  std::string out;
  PutText(&out, record.name);
  PutU64(&out, record.size);
  PutU32(&out, record.mode);
  return out;
}

bool DecodeFileRecord(const std::string& payload, FileRecord* record) {
  Reader r(payload);
  FileRecord f;
  if (!r.Text(&f.name, kMaxTransferName) || !r.U64(&f.size) || !r.U32(&f.mode) || !r.AtEnd())
    return false;
  if (f.name.find('\0') != std::string::npos) return false;
  *record = f;
  return true;
}

}  // namespace oxnet
