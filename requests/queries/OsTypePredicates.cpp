// The operating-system predicates: one question to GetOSInfo each.
#include "requests/queries/VelmorQueries.h"

namespace {

// The result of GetOSInfo; a failed query leaves type 0, which no
// predicate matches.
template <class Test>
int AskOsType(bool* out, Test test) {
  int osType = 0;
  int result = GetOSInfo(&osType);
  // Written even after a failed query, so false alone may mean another system or an unknown one;
  // the returned code tells which.
  if (out != nullptr) *out = test(osType);
  return result;
}

}  // namespace

int IsNAS(bool* out) {
  return AskOsType(out, [](int t) { return t == 1; });
}
// The range is inclusive and overlaps a narrower predicate: type 12 answers true here and in the
// next one.
int IsWindows(bool* out) {
  return AskOsType(out, [](int t) { return t >= 11 && t <= 19; });
}
int IsWindows2008OrHigher(bool* out) {
  return AskOsType(out, [](int t) { return t == 12; });
}
int IsNetware(bool* out) {
  return AskOsType(out, [](int t) { return t == 21; });
}
// Open upward, so it takes in the Linux types as well: 51 is true here, in IsLinux and in
// IsLinuxIA64, while 34 is true here and in IsAIX.
int IsUnix(bool* out) {
  return AskOsType(out, [](int t) { return t >= 31; });
}
int IsHP(bool* out) {
  return AskOsType(out, [](int t) { return t == 32; });
}
int IsSolaris(bool* out) {
  return AskOsType(out, [](int t) { return t == 33; });
}
int IsAIX(bool* out) {
  return AskOsType(out, [](int t) { return t == 34; });
}
int IsTRU64(bool* out) {
  return AskOsType(out, [](int t) { return t == 35; });
}
int IsLinux(bool* out) {
  return AskOsType(out, [](int t) { return t >= 50; });
}
int IsLinuxIA64(bool* out) {
  return AskOsType(out, [](int t) { return t == 51; });
}
int IsLinuxMainFrame(bool* out) {
  return AskOsType(out, [](int t) { return t == 52; });
}
