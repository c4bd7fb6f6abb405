// A small owned buffer of T (the utility library's automatic memory).
//
// Ptr_const gives null while the buffer is empty, the buffer's first element
// otherwise. Copying copies the elements. Not thread-safe.
#pragma once

#include <cstddef>
#include <vector>

template <typename T>
class CAutoMemory {
 public:
  CAutoMemory() = default;
  explicit CAutoMemory(size_t count) : items(count) {}

  // Resizes to count elements; new elements are value-initialised.
  void Resize(size_t count) { items.resize(count); }
  void Free() { std::vector<T>().swap(items); }

  size_t Size() const { return items.size(); }
  T* Ptr() { return items.empty() ? nullptr : items.data(); }
  const T* Ptr_const() const { return items.empty() ? nullptr : items.data(); }

 private:
  std::vector<T> items;
};
