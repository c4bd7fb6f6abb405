// OxCriticalSectionH: the platform mutex.
//
// A recursive mutex: the thread that holds it may enter again and must leave
// as often as it entered.
#pragma once

#include <pthread.h>

#include "platform/sys/OxExport.h"

class OX_API OxCriticalSectionH {
 public:
  OxCriticalSectionH();
  ~OxCriticalSectionH();
  OxCriticalSectionH(const OxCriticalSectionH&) = delete;
  OxCriticalSectionH& operator=(const OxCriticalSectionH&) = delete;

  // Takes the mutex. wait true blocks until it is free; wait false takes it
  // only when it is free now. Returns 1 when taken, 0 when not.
  int enter(bool wait);
  // Gives back one entry of the calling thread.
  void leave();

 private:
  pthread_mutex_t mutex_;
};
