/*
 * Resolves paths of fields against a message one level at a time, testing presence before each
 * entry. Reach enters every step and returns the object at the end, while Holder stops one step
 * short and returns the object on which the last field is set. ReadText, TextOr and ValueOr rest
 * on Holder and then read that field through Leaf.
 */
#include "message/xmlutils/FieldPath.h"

namespace XmlUtils {
namespace path {

namespace {

// Enters one present level; null when the field is absent or the list empty.
CNMessageBase* Enter(CNMessageBase& object, const Step& step) {
  if (!oxmsg::IsSet(object, step.field)) return nullptr;
  if (step.element != nullptr) return step.element(object, step.field);
  const FieldRef& f = step.field;
  return object.getObjectAccessor(true, false, f.presence, f.slot, f.classKey, f.key, f.sub.ns,
                                  f.sub.cls);
}

}  // namespace

CNMessageBase* Reach(CNMessageBase* start, Path path) {
  CNMessageBase* object = start;
  for (const Step& step : path) {
    if (object == nullptr) return nullptr;
    object = Enter(*object, step);
  }
  return object;
}

CNMessageBase* Holder(CNMessageBase* start, Path path) {
  // An empty path has no last step, so end() - 1 below would point outside the array.
  if (start == nullptr || path.size() == 0) return nullptr;
  CNMessageBase* object = start;
  const Step* last = path.end() - 1;
  // With a single step the loop does not run and start itself is the holder.
  for (const Step* step = path.begin(); step != last && object != nullptr; ++step)
    object = Enter(*object, *step);
  if (object == nullptr || !oxmsg::IsSet(*object, last->field)) return nullptr;
  return object;
}

// Needs a non-empty path, which a successful Holder call has already proved. The reference points
// into the caller's list and must not outlive it.
const FieldRef& Leaf(Path path) { return (path.end() - 1)->field; }

int ReadText(CNMessageBase* start, Path path, TextKind kind, std::string& out) {
  CNMessageBase* holder = Holder(start, path);
  if (holder == nullptr) return -1;
  std::string text = oxmsg::GetText(*holder, Leaf(path));
  switch (kind) {
    case TextKind::TestedFirst:
      if (text.empty()) return -1;
      out = std::move(text);
      return 0;
    case TextKind::AssignedFirst:
      out = std::move(text);
      // Tests out, since text has been moved from.
      return out.empty() ? -1 : 0;
    case TextKind::AsStored:
      out = std::move(text);
      return 0;
  }
  return -1;
}

std::string TextOr(CNMessageBase* start, Path path, const std::string& otherwise) {
  CNMessageBase* holder = Holder(start, path);
  return holder == nullptr ? otherwise : oxmsg::GetText(*holder, Leaf(path));
}

long long ValueOr(CNMessageBase* start, Path path, long long otherwise) {
  CNMessageBase* holder = Holder(start, path);
  return holder == nullptr ? otherwise : oxmsg::GetInt(*holder, Leaf(path));
}

}  // namespace path
}  // namespace XmlUtils
