// The status object that the periodic-task scheduler hands to every callback
// of one task: how often the task ticks, and one user-data pointer that the
// scheduler keeps for the task between callbacks and never interprets.
//
// A tick callback ends its task by returning 1 and keeps it by returning 0;
// the next tick then comes after the frequency the tick may just have set.
// One object belongs to one task; not thread-safe.
#pragma once

#include "platform/sys/OxExport.h"

class OX_API OxPeriodicTaskStatus {
 public:
  // frequencySeconds: seconds between two ticks.
  explicit OxPeriodicTaskStatus(int frequencySeconds = 0) : frequency(frequencySeconds) {}

  int getFrequency() const { return frequency; }
  void setFrequency(int seconds) { frequency = seconds; }

  // The task's user-data pointer, null until a callback stores one.
  void*& refUserData() { return userData; }

 private:
  int frequency;
  void* userData = nullptr;
};
