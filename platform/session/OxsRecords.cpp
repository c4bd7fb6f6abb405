#include "platform/session/OxsRecords.h"

#include <cstring>

oxsDatabuf_v2::oxsDatabuf_v2(uint64_t type, const void* data, size_t size)
    : type_(type), size_(data != nullptr ? size : 0), data_(new unsigned char[size_ + 1]) {
  if (size_ > 0) std::memcpy(data_.get(), data, size_);
  data_[size_] = 0;
}

oxsDatabuf_v2::~oxsDatabuf_v2() = default;
