/*
 * Maps numeric codes to fixed English texts and hands them out as a string or as a bounded C
 * string. A lookup scans the constant table and copies the match; the bounded copy then cuts it to
 * the caller's buffer. Placeholders such as %1 leave here unfilled: EvEvent puts its arguments in
 * after calling CatalogueText and uses BoundedCopy for its own buffers. The table is constant, so
 * lookups need no lock.
 */
#include "platform/log/EvCatalogue.h"

#include <algorithm>
#include <cstring>

namespace oxlog {
namespace {

struct CatalogueEntry {
  unsigned long code;
  const char* text;
};

// Keep the table sorted by code; docs/log.md lists the same entries.
const CatalogueEntry kCatalogue[] = {
    // Request transport and server queries.
    {0x040000BBul,
     "The request could not be sent to the management server or its answer could "
     "not be received."},
    // Cluster group configuration.
    {0x040002FFul,
     "The cluster group client could not be configured: the request, the client "
     "name or the cluster discovery is not valid."},
    {0x04000300ul, "The registry entries of the cluster group client could not be written."},
    {0x04000301ul, "The directories of the cluster group client could not be created."},
    {0x04000302ul, "The cluster plug-in resource could not be created."},
    {0x04000303ul, "The cluster group client could not be removed from the registry."},
    {0x04000304ul, "The cluster plug-in resource could not be removed."},
    {0x04000305ul, "The response for the management server could not be built."},
    {0x04000345ul,
     "The connection to the management server was lost before its answer "
     "arrived."},
    // Install description file writer and loader.
    {0x1400000Dul, "The platform type is not supported for the install description."},
    {0x1400000Eul, "A required argument of the install description is missing."},
    {0x1400000Ful, "A new network password was requested but none was given."},
    {0x14000010ul,
     "Pointing at another management server needs its host name and a network "
     "password."},
    {0x14000011ul,
     "Changing the network password and pointing at another management server "
     "cannot be asked together."},
    {0x14000012ul,
     "A fresh install needs the target directory, the local host name, the local "
     "client name and a network password."},
    {0x14000013ul,
     "A fresh install of this platform kind needs the management server's host "
     "name."},
    {0x14000014ul,
     "A network password change or a management server change is not allowed on a "
     "fresh install."},
    {0x14000015ul,
     "The management server cannot be changed while a MediaAgent or a client is "
     "installed."},
    {0x14000016ul, "The install description file cannot be opened for writing."},
    {0x14000017ul, "The install description file cannot be opened for reading."},
    {0x14000018ul, "The install description file holds a malformed record."},
    {0x14000019ul, "The agent type is not known."},
    {0x1400001Aul,
     "An agent install needs the platform version and the install description "
     "file path."},
    {0x1400001Bul,
     "The management server is installed in a state that does not allow this "
     "install."},
    {0x1400001Cul, "A MediaAgent is installed in a state that does not allow this install."},
    {0x1400001Dul, "The client is installed in a state that does not allow this install."},
    // User activation.
    {0x23000507ul, "The user activation details could not be saved on this client."},
    {0x230006ECul, "The user activation answer of the server could not be read."},
    {0x23000859ul, "The user activation was not accepted by the server."},
    // Service events.
    {0x44000119ul, "The services of client %1 were restarted after a name change."},
    {0x440001C7ul, "The services of client %1 could not be restarted after a name change."},
};

}  // namespace

std::string CatalogueText(unsigned long code) {
  // A linear scan: the first entry with the code wins, so a second entry with the same code would
  // never be reached. The result does not depend on the sort order.
  for (const CatalogueEntry& entry : kCatalogue) {
    if (entry.code == code) return entry.text;
  }
  return std::string();
}

int BoundedCopy(const std::string& text, char* buffer, long length) {
  // Must come before the cast below: with length 0, length - 1 is -1 and would turn into a huge
  // size_t, so the whole text would be copied whatever the buffer's size.
  if (buffer == nullptr || length < 1) return 0;
  // One byte is kept for the terminator: a 20-byte text with length 10 gives count 9, and
  // buffer[9] gets the zero; length 1 gives an empty text. The cut counts bytes, so it can fall
  // inside a multi-byte character.
  const size_t count = std::min(text.size(), static_cast<size_t>(length - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

}  // namespace oxlog

int EvGetLocText(unsigned long code, char* buffer, int length, int /*locale*/) {
  try {
    return oxlog::BoundedCopy(oxlog::CatalogueText(code), buffer, length);
  } catch (...) {
    // Building the string can run out of memory; the exception stops here, and the caller still
    // gets a terminated empty text and 0.
    return oxlog::BoundedCopy(std::string(), buffer, length);
  }
}
