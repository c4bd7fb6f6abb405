/*
 * Runs oxlog::LogWrite through OXSimLog and EvDebug with the same table of cases and compares what
 * reaches each log's file. A stored value of 0 must log the failure line and return false; 1 must
 * return true and log the success line if one is given, else nothing. Records are cut to level and
 * text before the comparison.
 */
#include <optional>
#include <string>
#include <vector>

#include "platform/log/EvDebug.h"
#include "platform/log/OXSimLog.h"
#include "platform/log/RegistryWriteLog.h"
#include "tests/platform/log/LogTestFixture.h"

namespace {

using oxlogtest::LogFolderTest;

// The level and text that end each record of a log file.
std::vector<std::string> Tails(const std::vector<std::string>& records) {
  std::vector<std::string> tails;
  for (const std::string& record : records) {
    // In "[OxInstallClient] [SetValue] -1 Failed", the first search stops after the log's name,
    // the second after the label, leaving "-1 Failed". A record without these marks is kept whole,
    // so it shows up as a mismatch.
    const std::string::size_type label = record.find("] [");
    const std::string::size_type level = record.find("] ", label + 3);
    tails.push_back(level == std::string::npos ? record : record.substr(level + 2));
  }
  return tails;
}

TEST_F(LogFolderTest, AWriteLogsItsFailureOrTheSuccessLineWhenThereIsOne) {
  const struct {
    const char* what;
    int stored;
    bool withSuccess;
    bool result;
    std::vector<std::string> lines;
  } cases[] = {
      {"failed", 0, true, false, {"-1 Failed to set [nValue=7] under Session"}},
      {"failed without a success line",
       0,
       false,
       false,
       {"-1 Failed to set [nValue=7] under Session"}},
      {"stored", 1, true, true, {"2 Updated nValue to [7] (100%s kept)"}},
      {"stored without a success line", 1, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"OxInstallClient.log", "OxDebug.log"}) ::unlink(Path(name).c_str());
    const oxlog::LogLine failure =
        oxlog::Line(-1, "Failed to set [%s=%d] under %s", "nValue", 7, "Session");
    // The argument "100%s" must come out unchanged: a finished line used as a format again would
    // read an argument that is not there.
    const std::optional<oxlog::LogLine> success =
        c.withSuccess ? std::optional<oxlog::LogLine>(
                            oxlog::Line(2, "Updated %s to [%d] (%s kept)", "nValue", 7, "100%s"))
                      : std::nullopt;

    OXSimLog log("OxInstallClient");
    EXPECT_EQ(c.result, oxlog::LogWrite(log, "SetValue", c.stored, failure, success));
    EXPECT_EQ(c.lines, Tails(Records("OxInstallClient.log")));

    EvDebug debug;
    EXPECT_EQ(c.result, oxlog::LogWrite(debug, "SetValue", c.stored, failure, success));
    EXPECT_EQ(c.lines, Tails(Records("OxDebug.log")));
  }
}

}  // namespace
