/*
 * Wraps a pthread mutex made recursive through its attributes.
 */
#include "platform/sys/OxCriticalSectionH.h"

OxCriticalSectionH::OxCriticalSectionH() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

OxCriticalSectionH::~OxCriticalSectionH() { pthread_mutex_destroy(&mutex_); }

int OxCriticalSectionH::enter(bool wait) {
  // A failed trylock or a lock error both become 0, and the caller must then not call leave.
  int rc = wait ? pthread_mutex_lock(&mutex_) : pthread_mutex_trylock(&mutex_);
  return rc == 0 ? 1 : 0;
}

void OxCriticalSectionH::leave() { pthread_mutex_unlock(&mutex_); }
