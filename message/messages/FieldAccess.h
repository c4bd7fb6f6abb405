// Typed access to message fields through their FieldRef constants:
//   oxmsg::GetInt(setup, ClientSetup::operationType)
//   oxmsg::Object<SIMError>(setup, ClientSetup::SimError, /*forWrite=*/true)
// Each helper makes exactly one base accessor call with the field's numbers.
#pragma once

#include <string>
#include <vector>

#include "message/messages/MessageSchema.h"

namespace oxmsg {

// Needs the presence index but not the slot; GetInt is the reverse, so a number read with GetInt
// does not tell whether the field was set.
inline bool IsSet(const CNMessageBase& m, const FieldRef& f) {
  return m.isSet(f.presence, f.classKey, f.key);
}

inline long long GetInt(const CNMessageBase& m, const FieldRef& f) {
  return m.getint64(f.slot, f.classKey, f.key);
}

inline void SetInt(CNMessageBase& m, const FieldRef& f, long long value) {
  m.setint64(f.presence, f.slot, value, f.classKey, f.key);
}

inline std::string GetText(const CNMessageBase& m, const FieldRef& f) {
  return m.getstring(f.presence, f.slot, f.classKey, f.key);
}

// Hands out the base's own reference, where GetText returns a separate string that later changes
// to the message do not touch.
inline std::string& TextRef(CNMessageBase& m, const FieldRef& f) {
  return m.getstringByRef(f.presence, f.slot, f.classKey, f.key);
}

inline void SetText(CNMessageBase& m, const FieldRef& f, const std::string& value) {
  m.setstring(f.presence, f.slot, value, f.classKey, f.key);
}

// The reference is to the pointer itself, so a caller can assign a different pstring as well as
// change the one it points to.
inline pstring*& Password(CNMessageBase& m, const FieldRef& f) {
  return m.getpstringobject(f.presence, f.slot, f.classKey, f.key);
}

// The field's sub-object (made when missing). forWrite: the caller writes into it.
template <class T>
T& Object(CNMessageBase& m, const FieldRef& f, bool forWrite) {
  // The cast is not checked: T must be the class that f.sub names, for instance App::Client for
  // App::ClientInfo::client, since the base is given the numbers in f.sub and not T.
  return *static_cast<T*>(m.getObjectAccessor(true, forWrite, f.presence, f.slot, f.classKey, f.key,
                                              f.sub.ns, f.sub.cls));
}

template <class T>
void SetObject(CNMessageBase& m, const FieldRef& f, const T& value) {
  m.setObjectAccessor(&value, f.presence, f.slot, f.classKey, f.key);
}

// With create false the pointer may be null and must be tested, as
// ReEncryptInputRequestNetPwdV8ToV3 does. f.sub is not passed on, so nothing here compares T with
// the field's element class.
template <class T>
std::vector<T>*& List(CNMessageBase& m, const FieldRef& f, bool create) {
  return m.getlistobject<T>(f.presence, f.slot, f.classKey, f.key, create);
}

template <class T>
void SetList(CNMessageBase& m, const FieldRef& f, const std::vector<T>& value) {
  m.setlistobject<T>(f.presence, f.slot, &value, f.classKey, f.key);
}

inline std::vector<std::string>*& TextList(CNMessageBase& m, const FieldRef& f, bool create) {
  return m.getliststring(f.presence, f.slot, f.classKey, f.key, create);
}

inline void SetTextList(CNMessageBase& m, const FieldRef& f,
                        const std::vector<std::string>& value) {
  m.setliststring(f.presence, f.slot, &value, f.classKey, f.key);
}

}  // namespace oxmsg
