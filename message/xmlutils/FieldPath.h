// Walking a path of fields down a message, with presence tested at every
// level before anything is read. Readers are written as one call each:
//
//   ReadText(setup, {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo,
//                    ClientEntity::hostName}, TextKind::TestedFirst, out);
//
// Every step but the last names an object field to enter (or, through
// FirstOf<T>, a list whose first element to enter); the last step names the
// field that is read. A walk only enters fields that are present, so it never
// adds anything to the message. A null start fails like an absent level.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "message/OxCast.h"
#include "message/messages/FieldAccess.h"

namespace XmlUtils {
namespace path {

using ElementTaker = CNMessageBase* (*)(CNMessageBase& holder, const FieldRef& list);

// One level of a path.
struct Step {
  constexpr Step(const FieldRef& f) : field(f), element(nullptr) {}  // NOLINT: implicit on purpose
  constexpr Step(const FieldRef& f, ElementTaker take) : field(f), element(take) {}
  FieldRef field;
  ElementTaker element;  // null: an object field (or the field read last)
};

using Path = std::initializer_list<Step>;

template <class T>
CNMessageBase* TakeFirstElement(CNMessageBase& holder, const FieldRef& list) {
  std::vector<T>* items = oxmsg::List<T>(holder, list, false);
  if (items == nullptr || items->empty()) return nullptr;
  return &items->front();
}

// A step into the first element of a list field; an empty list ends the walk.
template <class T>
constexpr Step FirstOf(const FieldRef& list) {
  return Step(list, &TakeFirstElement<T>);
}

// The object at the end of a path of object steps, when every level is
// present; null otherwise.
CNMessageBase* Reach(CNMessageBase* start, Path path);

template <class T>
T* Reach(CNMessageBase* start, Path path) {
  return static_cast<T*>(Reach(start, path));
}

// The object holding the path's last field, when every object on the way and
// that field are present; null otherwise.
CNMessageBase* Holder(CNMessageBase* start, Path path);

// The last field of a path.
const FieldRef& Leaf(Path path);

// The list that the path's last field names, when every level is present.
template <class T>
std::vector<T>* ReachList(CNMessageBase* start, Path path) {
  CNMessageBase* holder = Holder(start, path);
  return holder == nullptr ? nullptr : oxmsg::List<T>(*holder, Leaf(path), false);
}

// How a stored text reaches the output.
enum class TextKind {
  TestedFirst,    // an empty stored text fails and leaves the output untouched
  AssignedFirst,  // the text is assigned, then an empty output fails
  AsStored,       // the text is assigned, empty or not, and the read succeeds
};

// 0 with the output written, or -1 with it untouched (AssignedFirst: emptied
// when the stored text is empty).
int ReadText(CNMessageBase* start, Path path, TextKind kind, std::string& out);

// The stored text, or `otherwise` when any level is absent.
std::string TextOr(CNMessageBase* start, Path path, const std::string& otherwise);

// The stored integer, or `otherwise` when any level is absent.
long long ValueOr(CNMessageBase* start, Path path, long long otherwise);

// Integer conversions of stored 64-bit values.
using oxcast::Low32;
using oxcast::Low32Unsigned;
inline bool NonZero(long long v) { return v != 0; }
// Ids: the low 32 bits taken as a signed number and widened.
inline unsigned long SignWidened(long long v) {
  return static_cast<unsigned long>(static_cast<long>(Low32(v)));
}
inline unsigned long Whole64(long long v) { return static_cast<unsigned long>(v); }

// 0 with out = convert(stored value), or -1 with out untouched.
template <class Out, class Convert>
int ReadInt(CNMessageBase* start, Path path, Convert convert, Out& out) {
  CNMessageBase* holder = Holder(start, path);
  if (holder == nullptr) return -1;
  out = static_cast<Out>(convert(oxmsg::GetInt(*holder, Leaf(path))));
  return 0;
}

}  // namespace path
}  // namespace XmlUtils
