/*
 * Turns the exception being handled into a line of text and logs such lines, both steps swallowing
 * exceptions raised on the way so that none reaches the noexcept boundary.
 */
#include "message/EntryGuard.h"

#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"

namespace oxguard {

std::string DescribeCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const OxException& e) {
      return std::string("service exception: ") + e.getMessage();
    } catch (const std::bad_alloc&) {
      // bad_alloc has its own handler ahead of std::exception, its base class, which would
      // otherwise take it.
      return "out of memory";
    } catch (const std::exception& e) {
      return std::string("exception: ") + e.what();
    } catch (const char* text) {
      return std::string("exception: ") + (text != nullptr ? text : "(null)");
    } catch (const std::string& text) {
      return "exception: " + text;
    } catch (...) {
      return "unknown exception";
    }
  } catch (...) {
    // Building the text itself ran out of memory.
    return std::string();
  }
}

void LogEscapedException(const char* entry, const char* what) noexcept {
  try {
    OXSimLog log(oxlog::kLogModule);
    // An empty what is DescribeCurrentException's sign that building its text failed, hence the
    // fallback wording.
    log.LogMessageV(entry != nullptr ? entry : "", -1, "Unhandled failure: %s",
                    what != nullptr && *what != '\0' ? what : "out of memory");
  } catch (...) {
    // Logging never fails the caller.
  }
}

}  // namespace oxguard
