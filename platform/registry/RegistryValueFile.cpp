/*
 * Converts between the text of a values file and typed values in memory, with a name index over
 * them. Parsing splits each line at its tabs, unescapes the fields and adds the value through Put;
 * writing serialises all values, or patches one line of the kept text in Set, and then replaces
 * the whole file. KeyValues holds up to three views of the same data that must agree: the values,
 * a hash table of their positions, and the text with its line starts. EditValues gives up the last
 * two, and they are rebuilt when next needed.
 */
#include "platform/registry/RegistryValueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/registry/RegistryFileSystem.h"
#include "platform/registry/RegistryReadCache.h"
#include "platform/sys/ByteWords.h"
#include "platform/sys/DurableFile.h"

namespace oxregistry {
namespace {

struct TypeName {
  ValueType type;
  const char* word;
};
// These words are part of the file format: after a change to one, existing lines with the old word
// count as damaged.
constexpr TypeName kTypeNames[] = {
    {ValueType::kString, "string"},
    {ValueType::kNumber, "number"},
    {ValueType::kInt, "int"},
    {ValueType::kInt64, "int64"},
    {ValueType::kDirectory, "directory"},
    {ValueType::kPassword, "password"},
};

// Gives -1 for anything else, so the caller can refuse the escape. Both cases are read, though
// PutEscaped writes capitals only.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

const char* TypeWord(ValueType type) {
  for (const TypeName& t : kTypeNames) {
    if (t.type == type) return t.word;
  }
  return "string";
}

namespace {

// Filled at compile time and indexed by unsigned byte. Bytes from 0x80 up stay plain, so UTF-8
// text is stored as it is.
struct EscapeTable {
  bool needs[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) needs[c] = true;
    needs[0x7F] = true;
    needs[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr EscapeTable kEscapeTable;

bool NeedsEscape(unsigned char c) { return kEscapeTable.needs[c]; }

// True when one of the eight bytes of word needs an escape: a control byte
// (below 0x20 or 0x7F) or a backslash.
bool WordNeedsEscape(uint64_t word) {
  // This must catch every byte that kEscapeTable marks: one missed here would be copied raw and
  // could break the line format.
  return oxbytes::HasByteBelow(word, 0x20) || oxbytes::HasByte(word, 0x7F) ||
         oxbytes::HasByte(word, '\\');
}

// The end of the run of bytes from p that need no escape: eight bytes at a
// time while they are plain; the last few in one word that ends at the end
// and overlaps bytes already seen, when the text is that long; else byte by
// byte.
const char* PlainRunEnd(const char* p, const char* end) {
  const char* const start = p;
  uint64_t word;
  while (end - p >= 8) {
    // memcpy reads the word from any address, aligned or not.
    std::memcpy(&word, p, sizeof word);
    if (WordNeedsEscape(word)) break;
    p += 8;
  }
  // With 13 plain bytes the loop passes 0 to 7, and this word covers 5 to 12. The length test
  // against start keeps the load from reaching before the text. If the word holds a byte to
  // escape, the loop below finds its exact place.
  if (end - p < 8 && end - start >= 8) {
    std::memcpy(&word, end - 8, sizeof word);
    if (!WordNeedsEscape(word)) return end;
  }
  while (p < end && !NeedsEscape(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The most bytes one raw byte escapes to ("\xNN").
constexpr size_t kMaxEscapeGrowth = 4;

// Writes raw[0, size) escaped at w, which has room for kMaxEscapeGrowth
// bytes a raw byte; the end of what was written.
char* PutEscaped(char* w, const char* p, size_t size) {
  const char* const end = p + size;
  while (p < end) {
    // Runs of plain bytes go in at once.
    const char* run = PlainRunEnd(p, end);
    std::memcpy(w, p, static_cast<size_t>(run - p));
    w += run - p;
    if (run == end) break;
    const unsigned char c = static_cast<unsigned char>(*run);
    *w++ = '\\';
    switch (c) {
      case '\\':
        *w++ = '\\';
        break;
      case '\t':
        *w++ = 't';
        break;
      case '\n':
        *w++ = 'n';
        break;
      case '\r':
        *w++ = 'r';
        break;
      // Byte 0x1B becomes "\x1B": the high four bits pick "1", the low four pick "B".
      default: {
        static const char kHex[] = "0123456789ABCDEF";
        *w++ = 'x';
        *w++ = kHex[c >> 4];
        *w++ = kHex[c & 0xF];
      }
    }
    p = run + 1;
  }
  return w;
}

// Unescapes text[0, size) into *raw; false on a bad escape or a raw tab or
// line break.
bool UnescapeInto(const char* text, size_t size, std::string* raw) {
  const char* const end = text + size;
  const char* p = text;
  while (p < end && *p != '\\' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
  if (p == end) {
    raw->assign(text, size);  // the common case: nothing escaped
    return true;
  }
  std::string out;
  // Unescaping never makes text longer, so this is room enough.
  out.reserve(size);
  out.append(text, static_cast<size_t>(p - text));
  for (; p < end; ++p) {
    char c = *p;
    // In a parsed line this catches a third tab, which falls into the value's text because only
    // the first two separate fields.
    if (c == '\t' || c == '\n' || c == '\r') return false;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash as the last byte has nothing to escape.
    if (++p >= end) return false;
    switch (*p) {
      case '\\':
        out.push_back('\\');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'x': {
        // p stands on the "x", so three bytes are needed: the "x" and two digits. "\x1B" gives 1 *
        // 16 + 11 = 27.
        if (end - p < 3) return false;
        int hi = HexDigit(p[1]);
        int lo = HexDigit(p[2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        p += 2;
        break;
      }
      default:
        return false;
    }
  }
  raw->swap(out);
  return true;
}

bool TypeFromWord(const char* word, size_t length, ValueType* type) {
  for (const TypeName& t : kTypeNames) {
    // Comparing lengths first keeps "int" from matching "int64", and word need not end in a NUL.
    if (std::strlen(t.word) == length && std::memcmp(word, t.word, length) == 0) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

// Independent of the locale; bytes outside A to Z are left alone, so accented letters in two cases
// remain different names.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const char* b, size_t length) {
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// FNV-1a over the ASCII-lowered bytes.
size_t HashIgnoringCase(const char* name, size_t length) {
  uint64_t hash = 14695981039346656037ULL;
  for (size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(LowerAscii(name[i]));
    hash *= 1099511628211ULL;
  }
  // Slots are chosen by the low bits, so the high half is mixed into them.
  return static_cast<size_t>(hash ^ (hash >> 32));
}

}  // namespace

std::string Escape(const std::string& raw) {
  // Sized for the worst case, then cut to what was written: 5 raw bytes get 20 at first.
  std::string out(raw.size() * kMaxEscapeGrowth, '\0');
  out.resize(static_cast<size_t>(PutEscaped(&out[0], raw.data(), raw.size()) - out.data()));
  return out;
}

bool Unescape(const std::string& text, std::string* raw) {
  return UnescapeInto(text.data(), text.size(), raw);
}

// Finds the slot holding name, or the empty slot where it belongs, by stepping on from its hash. A
// slot holds position + 1, with 0 for empty. The table must exist, its size must be a power of two
// for the mask to work, and it must have a free slot or the search for an absent name would not
// end.
size_t KeyValues::Slot(const char* name, size_t length) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = HashIgnoringCase(name, length) & mask;
  while (slots_[slot] != 0 && !SameIgnoringCase(values_[slots_[slot] - 1].name, name, length)) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

// Makes room before a parse so that Put need not rehash on the way: 100 values give 256 slots, the
// first doubling of 16 that reaches 200. The relaxed store relies on one thread having the object
// to itself.
void KeyValues::Reserve(size_t count) {
  values_.reserve(count);
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  if (size > slots_.size()) Rehash(size);
  indexed_.store(true, std::memory_order_relaxed);
}

// Names are not compared here. If an edit left duplicates, each gets a slot and the earliest in
// the list is met first, which agrees with FindValue.
void KeyValues::Rehash(size_t slotCount) const {
  slots_.assign(slotCount, 0);
  const size_t mask = slotCount - 1;
  for (size_t i = 0; i < values_.size(); ++i) {
    size_t slot = HashIgnoringCase(values_[i].name.data(), values_[i].name.size()) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(i + 1);
  }
}

const RegValue* KeyValues::Find(const std::string& name) const {
  // Readers may share one parse, so the first lookup builds the index under the lock. The acquire
  // here pairs with the release below: a thread that sees the flag set also sees the finished
  // slots.
  if (!indexed_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(indexMutex_);
    // Another thread may have built the index while this one waited for the lock.
    if (!indexed_.load(std::memory_order_relaxed)) {
      size_t size = 16;
      while (size < 2 * values_.size()) size *= 2;
      Rehash(size);
      indexed_.store(true, std::memory_order_release);
    }
  }
  const uint32_t at = slots_[Slot(name.data(), name.size())];
  return at == 0 ? nullptr : &values_[at - 1];
}

// Adds or replaces a value and returns its position. The kept text is not touched, so once there
// is text, changes must go through Set.
size_t KeyValues::Put(RegValue value) {
  // Growing before the insertion keeps the table at most half full: with 16 slots the ninth value
  // needs 18, so it grows to 32. A stale index is rebuilt here too.
  if (!indexed_.load(std::memory_order_relaxed) || 2 * (values_.size() + 1) > slots_.size()) {
    size_t size = slots_.empty() ? 16 : slots_.size() * 2;
    while (size < 2 * (values_.size() + 1)) size *= 2;
    Rehash(size);
    indexed_.store(true, std::memory_order_relaxed);
  }
  const size_t slot = Slot(value.name.data(), value.name.size());
  if (slots_[slot] != 0) {
    // A name that occurs twice keeps its last value, as a write would have.
    values_[slots_[slot] - 1] = std::move(value);
    return slots_[slot] - 1;
  }
  values_.push_back(std::move(value));
  slots_[slot] = static_cast<uint32_t>(values_.size());
  return values_.size() - 1;
}

namespace {

// The most bytes the line of v can take.
size_t LineRoom(const RegValue& v) {
  // The 3 is two tabs and the line feed. An int named "ab" with text "7" gets 3 + 3 + 3 * 4 = 18
  // bytes, though its line takes 9.
  return std::strlen(TypeWord(v.type)) + 3 + (v.name.size() + v.text.size()) * kMaxEscapeGrowth;
}

// Writes the line of v at w, which has LineRoom(v) bytes; the end of the line.
char* PutLine(char* w, const RegValue& v) {
  const char* word = TypeWord(v.type);
  const size_t wordSize = std::strlen(word);
  std::memcpy(w, word, wordSize);
  w += wordSize;
  *w++ = '\t';
  w = PutEscaped(w, v.name.data(), v.name.size());
  *w++ = '\t';
  w = PutEscaped(w, v.text.data(), v.text.size());
  *w++ = '\n';
  return w;
}

std::string Line(const RegValue& v) {
  std::string line(LineRoom(v), '\0');
  line.resize(static_cast<size_t>(PutLine(&line[0], v) - line.data()));
  return line;
}

// The file's text; with lineStarts, where each value's line starts, and the
// end.
std::string Serialise(const std::vector<RegValue>& values, std::vector<size_t>* lineStarts) {
  // Written through a cursor into a text sized for the values as they are
  // (with room for the largest value escaped whole at the end), grown only
  // when escapes need more room than that.
  const size_t headerSize = std::strlen(kValuesHeader);
  size_t size = headerSize + 1;
  size_t largest = 0;
  for (const RegValue& v : values) {
    // 12 covers the longest type word, "directory" with 9 letters, plus two tabs and a line feed.
    size += 12 + v.name.size() + v.text.size();
    largest = std::max(largest, v.name.size() + v.text.size());
  }
  size += 12 + largest * kMaxEscapeGrowth;
  std::string out(size, '\0');
  char* w = &out[0];
  std::memcpy(w, kValuesHeader, headerSize);
  w += headerSize;
  *w++ = '\n';
  if (lineStarts != nullptr) {
    lineStarts->clear();
    lineStarts->reserve(values.size() + 1);
  }
  for (const RegValue& v : values) {
    const size_t used = static_cast<size_t>(w - out.data());
    const size_t needed = LineRoom(v);
    // PutLine checks no bounds, so room for the worst case must exist before it runs.
    if (out.size() - used < needed) {
      out.resize(std::max(out.size() * 2, used + needed));
      // The resize may have moved the text, so the cursor is made again from its offset.
      w = &out[used];
    }
    if (lineStarts != nullptr) lineStarts->push_back(used);
    w = PutLine(w, v);
  }
  out.resize(static_cast<size_t>(w - out.data()));
  // With this closing entry, line i runs from entry i to entry i + 1, the last line included.
  if (lineStarts != nullptr) lineStarts->push_back(out.size());
  return out;
}

}  // namespace

std::string SerialiseValues(const std::vector<RegValue>& values) {
  return Serialise(values, nullptr);
}

void KeyValues::Set(RegValue value) {
  // Taken before Put, so that a returned position equal to it means the value was added, not
  // replaced.
  const size_t count = values_.size();
  const size_t at = Put(std::move(value));
  // Without kept text there is nothing to patch; Text() will write all values when asked.
  if (!hasText_) return;
  const std::string line = Line(values_[at]);
  if (at == count) {
    // A new name: its line goes last, as it does in the values.
    text_.append(line);
    // The former closing entry is already the new line's start, so only the new end is added.
    lineStarts_.push_back(text_.size());
    return;
  }
  const size_t start = lineStarts_[at];
  const size_t oldSize = lineStarts_[at + 1] - start;
  text_.replace(start, oldSize, line);
  // Later lines shift by the difference: with starts 10, 20, 35 and a first line growing from 10
  // to 13 bytes, they become 10, 23, 38.
  if (line.size() != oldSize) {
    for (size_t i = at + 1; i < lineStarts_.size(); ++i) {
      lineStarts_[i] = lineStarts_[i] - oldSize + line.size();
    }
  }
}

// The caller may rename, reorder or remove values, so index and text are given up first. Finish
// editing before the next Find, Put or Text: what those rebuild does not notice later changes made
// through the same reference.
std::vector<RegValue>& KeyValues::EditValues() {
  hasText_ = false;
  // Swapping with an empty string frees the memory, which clear() need not do.
  std::string().swap(text_);
  std::vector<size_t>().swap(lineStarts_);
  indexed_.store(false, std::memory_order_relaxed);
  return values_;
}

// Builds the text on first use without a lock, so it is for a writer that has the object to
// itself.
const std::string& KeyValues::Text() {
  if (!hasText_) {
    text_ = Serialise(values_, &lineStarts_);
    hasText_ = true;
  }
  return text_;
}

// Counts capacity, the memory really held, and leaves out the values; KeepWrittenValues adds this
// to its estimate of the entry's size.
size_t KeyValues::TextBytes() const {
  return hasText_ ? text_.capacity() + lineStarts_.capacity() * sizeof(size_t) : 0;
}

std::unique_ptr<KeyValues> KeyValues::Copy() const {
  auto copy = std::make_unique<KeyValues>();
  copy->values_ = values_;
  // Other readers may be building the index right now. The slots are copied only once the flag
  // shows them finished; otherwise the copy builds its own later.
  if (indexed_.load(std::memory_order_acquire)) {
    copy->slots_ = slots_;
    copy->indexed_.store(true, std::memory_order_relaxed);
  }
  copy->hasText_ = hasText_;
  copy->text_ = text_;
  copy->lineStarts_ = lineStarts_;
  return copy;
}

void ParseKeyValues(const char* contents, size_t size, KeyValues* values, int* damagedLines) {
  int damaged = 0;
  const char* p = contents;
  const char* const end = contents + size;
  // Counts line feeds as an estimate for Reserve. Comments and the header make it too high, which
  // costs only room.
  size_t lines = 0;
  for (const char* q = p;
       (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(end - q)))) !=
       nullptr;
       ++q) {
    ++lines;
  }
  values->Reserve(lines);
  bool first = true;
  const size_t headerLength = std::strlen(kValuesHeader);
  RegValue value;
  while (p < end) {
    const char* lineEnd =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    // A last line without a line feed is still parsed; p then ends up past end and the loop stops.
    if (lineEnd == nullptr) lineEnd = end;
    const char* line = p;
    const size_t length = static_cast<size_t>(lineEnd - line);
    p = lineEnd + 1;
    if (first) {
      first = false;
      // A wrong first line is counted but still parsed below, so a value standing there is not
      // lost.
      if (length != headerLength || std::memcmp(line, kValuesHeader, headerLength) != 0) ++damaged;
    }
    if (length == 0 || line[0] == '#') continue;
    const char* tab1 = static_cast<const char*>(std::memchr(line, '\t', length));
    const char* tab2 = tab1 == nullptr
                           ? nullptr
                           : static_cast<const char*>(std::memchr(
                                 tab1 + 1, '\t', static_cast<size_t>(lineEnd - tab1 - 1)));
    // The tests run left to right, so the missing tab is ruled out before the fields are measured.
    // A refused line may leave parts in value, but the next good line overwrites type, name and
    // text.
    if (tab2 == nullptr || !TypeFromWord(line, static_cast<size_t>(tab1 - line), &value.type) ||
        !UnescapeInto(tab1 + 1, static_cast<size_t>(tab2 - tab1 - 1), &value.name) ||
        !UnescapeInto(tab2 + 1, static_cast<size_t>(lineEnd - tab2 - 1), &value.text)) {
      ++damaged;
      continue;
    }
    values->Put(std::move(value));
    // A moved-from value has unspecified contents, so the next line starts from a fresh one.
    value = RegValue();
  }
  // An empty file has no first line for the header check to judge, so it is reported as damaged
  // here.
  if (size == 0) damaged = 1;
  *damagedLines = damaged;
}

std::vector<RegValue> ParseValues(const std::string& contents, int* damagedLines) {
  KeyValues values;
  ParseKeyValues(contents.data(), contents.size(), &values, damagedLines);
  // EditValues returns a reference, so the move is needed to avoid copying the list out of the
  // local object.
  return std::move(values.EditValues());
}

RegStatus ReadValuesFile(const std::string& keyFolder, std::vector<RegValue>* values) {
  values->clear();
  std::shared_ptr<const KeyValues> parsed;
  RegStatus status = ReadKeyValues(keyFolder, &parsed);
  // Copied, because the parse may be shared with the cache and other readers. A damaged file gives
  // its readable values along with the failure status.
  if (parsed != nullptr) *values = parsed->values();
  return status;
}

RegStatus WriteValuesFile(const std::string& keyFolder, const std::string& contents) {
  const std::string path = keyFolder + "/" + kValuesFileName;
  // A file past the read limit could never be read back: refuse it, so the
  // key keeps the values it had.
  if (contents.size() > kMaxValuesFileSize) {
    RegStatus status;
    status.code = EFBIG;
    status.text = "the values of " + path + " would exceed the " +
                  std::to_string(kMaxValuesFileSize >> 20) + " MiB limit of a values file";
    return status;
  }
  std::string why;
  if (!oxfile::ReplaceFileAtomically(path, contents, 0600, &why)) {
    RegStatus status;
    // errno is saved before the text is built, as that may change it; 0 becomes EIO so the failure
    // cannot pass for success.
    status.code = errno == 0 ? EIO : errno;
    status.text = "write " + path + ": " + why;
    return status;
  }
  return RegStatus::Ok();
}

// A plain list has no index, so this scans and returns the first match. The pointer lasts only
// until the list is changed in a way that moves its elements.
const RegValue* FindValue(const std::vector<RegValue>& values, const std::string& name) {
  for (const RegValue& v : values) {
    if (SameIgnoringCase(v.name, name.data(), name.size())) return &v;
  }
  return nullptr;
}

RegValue* FindValue(std::vector<RegValue>* values, const std::string& name) {
  // Casting const away is allowed because the list came in as one the caller may change.
  return const_cast<RegValue*>(FindValue(*static_cast<const std::vector<RegValue>*>(values), name));
}

}  // namespace oxregistry
