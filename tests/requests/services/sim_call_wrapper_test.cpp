/*
 * Puts a shell script in the place of the helper program and checks which arguments reach it, what
 * RunSimCallWrapper returns and what it logs. The script writes its arguments to argsFile. After a
 * waited run a test can read that file at once, while a detached run needs AwaitArgs first. Tests
 * that write no script cover a helper that cannot be run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/registry/OXPlatformInfo.h"
#include "requests/services/SimCallWrapperRunner.h"
#include "tests/support/ServiceTestEnvironment.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {
namespace {

const char kLabel[] = "[bool RunSimCallWrapper(const char*, bool)] ";

class SimCallWrapperTest : public ServiceTestEnvironment {
 protected:
  void SetUp() override {
    // The base goes first, as argsFile is built from its stateDir.
    ServiceTestEnvironment::SetUp();
    argsFile = stateDir + "/wrapper.args";
  }
  // A helper that records its arguments, one a line, then runs tail.
  void WriteWrapper(const std::string& tail = "exit 0\n") {
    // The record is written under another name and then moved, so a reader that waits for argsFile
    // to exist does not see half of it. The move comes before tail, so a helper that fails or
    // sleeps has left its record by then. An empty argument shows up as an empty line.
    WriteHomeScript("SIMCallWrapper", "printf '%s\\n' \"$@\" > '" + argsFile + ".tmp'\nmv '" +
                                          argsFile + ".tmp' '" + argsFile + "'\n" + tail);
  }
  // A detached helper runs on its own: waits (in real time) for its record.
  std::string AwaitArgs() {
    // 500 rounds of 10 ms give up after about five seconds; the read below then finds no record
    // and the caller's comparison fails.
    for (int i = 0; i < 500 && ::access(argsFile.c_str(), F_OK) != 0; ++i) ::usleep(10000);
    return ReadFile(argsFile);
  }
  std::string argsFile;
};

TEST_F(SimCallWrapperTest, ArgumentsAreSplitAtBlanksOutsideQuotes) {
  WriteWrapper();
  const std::string marker = stateDir + "/shell-ran";
  // The cases in turn: quotes hold blanks together and are dropped; runs of blanks and tabs, also
  // at the ends, make no empty arguments; a quoted nothing does make one; shell characters arrive
  // as plain text, split only at the blank after "touch".
  struct Case {
    std::string text;
    std::string recorded;
  } cases[] = {
      {"-input \"/tmp/my requests/pre image.xml\" -output /tmp/answer.xml",
       "-input\n/tmp/my requests/pre image.xml\n-output\n/tmp/answer.xml\n"},
      {"  -ClientName   c7\t-AsyncRequest ", "-ClientName\nc7\n-AsyncRequest\n"},
      {"-ClientHostName \"\"", "-ClientHostName\n\n"},
      {"-input $(touch " + marker + ");x|y", "-input\n$(touch\n" + marker + ");x|y\n"},
  };
  // The previous record is deleted in each round, so a helper that did not run cannot pass on an
  // old one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ::unlink(argsFile.c_str());
    EXPECT_TRUE(RunSimCallWrapper(c.text.c_str(), true));
    EXPECT_EQ(c.recorded, ReadFile(argsFile));
  }
  EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "a shell ran the arguments";
  // The log shows the text as given, with its quotes, rather than the split arguments. Only the
  // first case has this text, hence one line.
  EXPECT_EQ(1, CountLogLines(kLabel + std::string("2 Starting command: ") + home +
                             "/SIMCallWrapper -input \"/tmp/my requests/pre image.xml\" -output "
                             "/tmp/answer.xml"));
}

TEST_F(SimCallWrapperTest, HomeDirectoryWithBlanksIsOneProgramPath) {
  const std::string spaced = home + "/product home";
  ASSERT_EQ(0, ::mkdir(spaced.c_str(), 0755));
  SetText("Base", "dBASEHOME", spaced);
  // Written directly instead of through WriteWrapper because it belongs in the new folder, so it
  // brings its own interpreter line and executable mode.
  ASSERT_TRUE(WriteFile(spaced + "/SIMCallWrapper",
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile + "'\n", 0755));
  EXPECT_TRUE(RunSimCallWrapper("-input a.xml", true));
  EXPECT_EQ("-input\na.xml\n", ReadFile(argsFile));
}

TEST_F(SimCallWrapperTest, WaitedHelperThatCannotRun) {
  EXPECT_FALSE(RunSimCallWrapper("-input a.xml -output b.xml", true));
  // The error text follows the closing quote of the command with no blank between them.
  const std::string expected = kLabel + std::string("-1 Couldn't start \"") + home +
                               "/SIMCallWrapper -input a.xml -output b.xml\"Cannot run \"" + home +
                               "/SIMCallWrapper\"";
  EXPECT_EQ(1, CountLogLines(expected)) << LogText();
}

TEST_F(SimCallWrapperTest, WaitedHelperThatFails) {
  struct Case {
    const char* tail;
    // Starts with the quote that closes the command in the log line. What the helper wrote to its
    // error output is preferred; the exit status is named only when it wrote nothing.
    const char* errorText;
  } cases[] = {
      {"echo 'no route to server' >&2\nexit 2\n", "\"no route to server"},
      {"exit 5\n", "\"exit status 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    WriteWrapper(c.tail);
    EXPECT_FALSE(RunSimCallWrapper("-input a.xml", true));
    EXPECT_EQ(1, CountLogLines("-1 Couldn't start \"" + home + "/SIMCallWrapper -input a.xml" +
                               c.errorText))
        << LogText();
  }
}

TEST_F(SimCallWrapperTest, DetachedHelperRunsOnItsOwn) {
  WriteWrapper("sleep 0.2\nexit 7\n");
  // True although the helper will exit with 7: a detached call does not wait for the exit status.
  EXPECT_TRUE(RunSimCallWrapper("-input \"a b.xml\"", false));
  EXPECT_EQ("-input\na b.xml\n", AwaitArgs());
  EXPECT_EQ(0, CountLogLines("Couldn't start"));
}

TEST_F(SimCallWrapperTest, DetachedHelperThatCannotRun) {
  // A detached call still reports a program that cannot be run, so false here concerns the start
  // alone.
  EXPECT_FALSE(RunSimCallWrapper("-input a.xml", false));
  EXPECT_EQ(1, CountLogLines("-1 Couldn't start \"" + home + "/SIMCallWrapper -input a.xml\"" +
                             "Cannot run"))
      << LogText();
}

TEST_F(SimCallWrapperTest, SecretsReachTheHelperButNotTheLog) {
  WriteWrapper();
  const std::string text =
      "-instance Instance001 -enc K3y-T0ken -user admin -password \"enc pw 42\" "
      "-passwordEncrypted -authCode AB12CD -PASSWORD Upper9 -output \"/tmp/a b.xml\"";
  EXPECT_TRUE(RunSimCallWrapper(text.c_str(), true));
  EXPECT_EQ(
      "-instance\nInstance001\n-enc\nK3y-T0ken\n-user\nadmin\n-password\nenc pw 42\n"
      "-passwordEncrypted\n-authCode\nAB12CD\n-PASSWORD\nUpper9\n-output\n/tmp/a b.xml\n",
      ReadFile(argsFile));
  // The value after -enc, -password and -authCode is masked, in any letter case as -PASSWORD
  // shows. The mask has eight stars whether the value has six characters or nine, and quotes
  // around a value stay. -passwordEncrypted takes no value, so the -authCode after it remains
  // readable.
  EXPECT_EQ(1, CountLogLines(kLabel + std::string("2 Starting command: ") + home +
                             "/SIMCallWrapper -instance Instance001 -enc ******** -user admin "
                             "-password \"********\" -passwordEncrypted -authCode ******** "
                             "-PASSWORD ******** -output \"/tmp/a b.xml\""))
      << LogText();

  // A helper that fails: the failure line quotes the masked command too.
  WriteWrapper("exit 3\n");
  // An empty password is logged as it is, with no stars.
  EXPECT_FALSE(RunSimCallWrapper("-enc K3y-T0ken -password \"\" -input a.xml", true));
  EXPECT_EQ(1, CountLogLines("-1 Couldn't start \"" + home +
                             "/SIMCallWrapper -enc ******** -password \"\" -input a.xml\"exit "
                             "status 3"))
      << LogText();
  // Holds the lines of both runs, so the search covers the start lines as well as the failure
  // line.
  const std::string log = LogText();
  for (const char* secret : {"K3y-T0ken", "enc pw 42", "AB12CD", "Upper9"}) {
    EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
  }
}

TEST_F(SimCallWrapperTest, WithoutHomeTheHelperIsLookedForInTheWorkingFolder) {
  OXPlatformInfo registry(kInstance);
  // A result other than 0 means that the field was deleted.
  ASSERT_NE(0, registry.delRegField("Base", "dBASEHOME"));
  // A null argument text counts as no arguments; the logged command then ends in the blank that
  // follows the program name.
  EXPECT_FALSE(RunSimCallWrapper(nullptr, true));
  EXPECT_EQ(1, CountLogLines("2 Starting command: ./SIMCallWrapper "));
  EXPECT_EQ(1, CountLogLines("Couldn't start \"./SIMCallWrapper \"Cannot run"));
}

}  // namespace
}  // namespace oxtest
