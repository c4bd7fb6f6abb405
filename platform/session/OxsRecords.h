// The session's records handed to and from its callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sys/OxExport.h"

// One file transfer: the file's name inside the file-transfer directory
// comes first, so the record reads as that name where a text is expected.
struct oxsFilexferRequest {
  char fileName[1024];  // NUL-terminated
  uint64_t fileSize;    // bytes (filled in by the sender)
  uint32_t fileMode;    // permission bits of the file (0 = 0600)
};

// The remote library and entry point an attach names.
struct oxsExecuteRemoteDllType {
  char library[257];
  char entry[257];
  uint64_t jobId;
};

// The raw data of a received frame that is not an install request. For the
// two file-transfer types the data is an oxsFilexferRequest.
class OX_API oxsDatabuf_v2 {
 public:
  oxsDatabuf_v2(uint64_t type, const void* data, size_t size);
  ~oxsDatabuf_v2();
  oxsDatabuf_v2(const oxsDatabuf_v2&) = delete;
  oxsDatabuf_v2& operator=(const oxsDatabuf_v2&) = delete;

  // The data (null when there is none); valid while the buffer lives.
  void* getDataBuffer() { return size_ ? data_.get() : nullptr; }
  size_t getDataLength() const { return size_; }
  uint64_t getType() const { return type_; }

 private:
  uint64_t type_;
  size_t size_;
  std::unique_ptr<unsigned char[]> data_;
};
