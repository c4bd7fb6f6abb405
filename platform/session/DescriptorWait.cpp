#include "platform/session/DescriptorWait.h"

#include <poll.h>

#include <cerrno>

#include "platform/session/ByteStream.h"

namespace oxnet {

int WaitForDescriptor(int fd, short events, int64_t deadlineMs) {
  for (;;) {
    int64_t left = deadlineMs - SteadyMilliseconds();
    if (left <= 0) return 0;
    pollfd p{fd, events, 0};
    // A long wait is cut in minutes, so the count fits poll's int.
    int rc = ::poll(&p, 1, left > 60000 ? 60000 : static_cast<int>(left));
    if (rc > 0) return 1;
    if (rc < 0 && errno != EINTR) return -1;
  }
}

}  // namespace oxnet
