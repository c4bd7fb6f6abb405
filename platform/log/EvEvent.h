// An event for the product's event log, and the catalogue text of an event.
//
// Arguments added with operator<< fill the placeholders %1, %2, ... of the
// event's catalogue text. Raising appends one line to "<log folder>/events.log":
// "<time> <severity> <id in hex> <text>" (docs/log.md).
#pragma once

#include <string>
#include <vector>

#include "platform/sys/OxExport.h"

class OX_API EvEvent {
 public:
  // Argument type of a text.
  static const int kTextArgument = 11;

  EvEvent();
  ~EvEvent();

  // Copies the catalogue text of id, with this event's arguments put in, into
  // buffer (bounded as EvGetLocText: at most length - 1 characters, always
  // terminated; empty when the id has no text). argument: the locale id.
  // Returns the number of characters copied, 0 for a null buffer.
  int evPrintf(unsigned long id, char* buffer, unsigned long length, unsigned long argument);

  // Adds a text argument.
  EvEvent& operator<<(const char* text) {
    AddArgument(kTextArgument, text != nullptr ? text : "");
    return *this;
  }
  EvEvent& operator<<(const std::string& text) {
    AddArgument(kTextArgument, text);
    return *this;
  }

  void AddArgument(int type, const std::string& value);

  // Raise the event with severity "INFO" or "CRITICAL". The two further
  // arguments are accepted for the callers' form and not used. Returns 0 when
  // the line was written, -1 when the events file could not be written.
  int InfoEvent(unsigned long id, int category, int flags);
  int CriticalEvent(unsigned long id, int category, int flags);

  // The catalogue text of id with the arguments put in; without catalogue
  // text, the arguments joined by ", ".
  std::string Text(unsigned long id) const;

 private:
  int Raise(const char* severity, unsigned long id) const;

  struct Argument {
    int type;
    std::string value;
  };
  std::vector<Argument> arguments_;
};
