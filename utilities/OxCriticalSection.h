// OxCriticalSection: a critical section over the platform mutex, and
// OxCriticalSectionLock, its scoped lock.
#pragma once

#include <new>

#include "platform/sys/OxCriticalSectionH.h"

class OxCriticalSection {
 public:
  // Throws the text "Not enough memory to initialize OxCriticalSection"
  // (a const char*) when the mutex cannot be allocated.
  OxCriticalSection() : handle_(new (std::nothrow) OxCriticalSectionH) {
    if (handle_ == nullptr) throw "Not enough memory to initialize OxCriticalSection";
  }
  ~OxCriticalSection() {
    delete handle_;
    handle_ = nullptr;
  }
  // It owns its mutex: copying would free it twice.
  OxCriticalSection(const OxCriticalSection&) = delete;
  OxCriticalSection& operator=(const OxCriticalSection&) = delete;

  // wait true blocks until entered; false only tries. 1 = entered, 0 = not.
  int enter(bool wait) { return handle_->enter(wait); }
  void leave() { handle_->leave(); }

 private:
  OxCriticalSectionH* handle_;
};

class OxCriticalSectionLock {
 public:
  // Enters section (waiting) unless it is null; leaves it on destruction.
  explicit OxCriticalSectionLock(OxCriticalSection* section) : section_(section) {
    if (section_ != nullptr) section_->enter(true);
  }
  ~OxCriticalSectionLock() {
    if (section_ != nullptr) section_->leave();
  }
  OxCriticalSectionLock(const OxCriticalSectionLock&) = delete;
  OxCriticalSectionLock& operator=(const OxCriticalSectionLock&) = delete;

 private:
  OxCriticalSection* section_;
};
