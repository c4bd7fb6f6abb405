/*
 * Runs real programs through OxProcess and checks what they receive, what is captured and how
 * failures are reported. A command given as text is split into arguments without a shell, while a
 * vector is passed on as it stands. The system calls wait for the program and return its exit
 * status along with its output; StartProcess detaches the program, so those tests have it write a
 * file and poll for that file. Where a test must alter its own standard streams, it does so in a
 * forked child.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/sys/OxProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Args = std::vector<std::string>;

// Quotes group characters but do not end an argument, so a"b c"d becomes the single argument ab
// cd. An empty pair gives an empty argument, and an unclosed quote runs to the end of the text.
// Characters special to a shell are ordinary text.
TEST(ProcessSplitTest, BlanksOutsideQuotesSeparateArguments) {
  struct Case {
    const char* text;
    Args expected;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog \t a   b  ", {"prog", "a", "b"}},
      {"prog \"/opt/my dir/file\" x", {"prog", "/opt/my dir/file", "x"}},
      {"prog \"\" -password \"\"", {"prog", "", "-password", ""}},
      {"prog a\"b c\"d", {"prog", "ab cd"}},
      {"prog \"unterminated rest", {"prog", "unterminated rest"}},
      {"prog ;ls $(id) `id` |x", {"prog", ";ls", "$(id)", "`id`", "|x"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(OxProcess::SplitCommandLine(k.text), k.expected);
  }
}

TEST(ProcessSystemTest, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  std::string out, err;
  // printf repeats its format for each argument, so the brackets show where each one begins and
  // ends. The seven output lines match seven arguments: the double blank survives, the quoted
  // empty one is kept, and single quotes are not treated as quotes.
  int rc = OxProcess::system("printf [%s]\\n a \"b  c\" ; $(echo) \"*\" \"\" '$HOME'", &out, &err);
  EXPECT_EQ(rc, 0) << err;
  EXPECT_EQ(out, "[a]\n[b  c]\n[;]\n[$(echo)]\n[*]\n[]\n['$HOME']\n");

  // The vector form does no splitting, so the inner quotes reach the program as part of the
  // argument.
  rc = OxProcess::system(Args{"printf", "%s|", "one arg with \"quotes\"", "two"}, &out, &err);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "one arg with \"quotes\"|two|");
}

// A program ended by a signal reports 128 plus the signal number, so SIGTERM, which is 15, gives
// 143.
TEST(ProcessSystemTest, CapturesBothStreamsAndReportsExitStatus) {
  struct Case {
    const char* script;
    int rc;
    const char* out;
    const char* err;
  } cases[] = {
      {"echo out; echo err >&2", 0, "out\n", "err\n"},
      {"echo partial; exit 3", 3, "partial\n", ""},
      {"kill -TERM $$", 128 + 15, "", ""},
      {"cat", 0, "", ""},  // standard input is empty, not the caller's
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    // The preset text proves that both strings are replaced even when the program prints nothing.
    std::string out = "old", err = "old";
    EXPECT_EQ(OxProcess::system(Args{"sh", "-c", k.script}, &out, &err), k.rc);
    EXPECT_EQ(out, k.out);
    EXPECT_EQ(err, k.err);
  }
  EXPECT_EQ(OxProcess::system("true", nullptr, nullptr, 0, false), 0);
  EXPECT_EQ(OxProcess::system("false", nullptr, nullptr), 1);
}

// Both amounts far exceed what a pipe holds. Reading standard output to its end before touching
// standard error would deadlock, as the child would block on the second pipe. The five bytes
// beyond 2000000 are "done" and its newline.
TEST(ProcessSystemTest, DrainsLargeOutputOnBothStreamsAndCapsIt) {
  std::string out, err;
  int rc = OxProcess::system(
      Args{"sh", "-c", "head -c 3000000 /dev/zero; head -c 2000000 /dev/zero >&2; echo done >&2"},
      &out, &err);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out.size(), 3000000u);
  EXPECT_EQ(err.size(), 2000005u);

  // Output above the limit is cut, yet the status is still 0: the rest is read and dropped, since
  // closing the pipe early would make head fail.
  rc = OxProcess::system(Args{"head", "-c", "17000000", "/dev/zero"}, &out, nullptr);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out.size(), OxProcess::kMaxCapturedBytes);
}

TEST(ProcessSystemTest, MissingOrUnrunnableProgramFailsWithText) {
  std::string dir = oxtest::MakeTempDir("oxproc");
  ASSERT_TRUE(oxtest::WriteFile(dir + "/plain.txt", "not a program", 0644));
  struct Case {
    Args argv;
    const char* reason;
  } cases[] = {
      {{"no-such-program-ox"}, "No such file or directory"},
      {{dir + "/missing"}, "No such file or directory"},
      {{dir + "/plain.txt"}, "Permission denied"},
      {{""}, "Empty command"},
      {{}, "Empty command"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.argv.empty() ? "(none)" : k.argv[0]);
    // The output is cleared even though no program ran, so a caller cannot take old text for a
    // result.
    std::string out = "old", err;
    EXPECT_EQ(OxProcess::system(k.argv, &out, &err), OxProcess::kStartFailed);
    EXPECT_NE(err.find(k.reason), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
  std::string err;
  // The cast picks the overload that takes a C string.
  EXPECT_EQ(OxProcess::system(static_cast<const char*>(nullptr), nullptr, &err), -1);
  EXPECT_EQ(err, "Empty command");
}

TEST(ProcessSystemTest, CallerDescriptorsAreNotInherited) {
  int fd = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  // Descriptors 0 to 2 are replaced in the child anyway, so only a higher one can show a leak.
  ASSERT_GE(fd, 3);
  // The shell looks for the number among its own open descriptors, which relies on Linux's /proc.
  std::string check =
      "test -e /proc/self/fd/" + std::to_string(fd) + " && echo leaked || echo clean";
  std::string out;
  EXPECT_EQ(OxProcess::system(Args{"sh", "-c", check}, &out, nullptr), 0);
  EXPECT_EQ(out, "clean\n");
  close(fd);
}

// Waits (really) until a file written by a detached child is complete.
std::string AwaitFile(const std::string& path) {
  // Tries 500 times at 10 ms, about five seconds in all, then gives back an empty string so that
  // the caller's comparison fails.
  for (int i = 0; i < 500; ++i) {
    std::string text = oxtest::ReadFile(path);
    if (!text.empty() && text.back() == '\n') return text;
    usleep(10000);
  }
  return std::string();
}

TEST(ProcessStartTest, StartsDetachedWithArgumentsAndLeavesNoChild) {
  std::string dir = oxtest::MakeTempDir("oxproc");
  std::string script = dir + "/helper";
  // The script writes a temporary file and renames it when finished, so the poller never sees half
  // a result. The sleep keeps the program running while the test checks that it has no children.
  ASSERT_TRUE(oxtest::WriteFile(script,
                                "#!/bin/sh\nsleep 0.2\nprintf '[%s]' \"$0\" \"$@\" > \"$OUT.tmp\"\n"
                                "echo >> \"$OUT.tmp\"\nmv \"$OUT.tmp\" \"$OUT\"\n",
                                0755));
  // The script inherits OUT from this process, so it has to be set before each start; a new name
  // each time keeps an earlier result from being mistaken for the next.
  setenv("OUT", (dir + "/args").c_str(), 1);
  std::string failure = "old";
  // The first word, "helper", is only the argv[0] handed over. The kernel gives a script's
  // interpreter the file path instead, which is why the expected output begins with the script's
  // path.
  ASSERT_EQ(OxProcess::StartProcess(script.c_str(), "helper -a \"x y\" ;rm", &failure, 0), 0)
      << failure;
  EXPECT_EQ(failure, "");
  // The intermediate child is already reaped and the program is not ours.
  errno = 0;
  // With no child left to wait for, waitpid gives -1 and ECHILD; a zombie or a direct child would
  // give another result.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(AwaitFile(dir + "/args"), "[" + script + "][-a][x y][;rm]\n");

  setenv("OUT", (dir + "/args2").c_str(), 1);
  OxProcess launcher;
  // Without a separate program path, the first word of the command names the program. The quotes
  // keep that path in one piece if the directory contains blanks.
  std::string command = "\"" + script + "\" \"$(id)\"";
  ASSERT_EQ(launcher.StartProcess(nullptr, command.c_str(), &failure, 0), 0) << failure;
  EXPECT_EQ(AwaitFile(dir + "/args2"), "[" + script + "][$(id)]\n");

  setenv("OUT", (dir + "/args3").c_str(), 1);
  ASSERT_EQ(OxProcess::StartProcess(script.c_str(), Args{"helper", "p q"}, &failure), 0);
  EXPECT_EQ(AwaitFile(dir + "/args3"), "[" + script + "][p q]\n");
  unsetenv("OUT");
}

TEST(ProcessStartTest, FailureToStartGivesCodeAndText) {
  std::string dir = oxtest::MakeTempDir("oxproc");
  ASSERT_TRUE(oxtest::WriteFile(dir + "/plain.txt", "x", 0644));
  std::string failure;
  // A failed exec happens in another process, yet its errno comes back as the return value, so the
  // caller can tell ENOENT from EACCES. An empty command never gets that far and gives -1.
  EXPECT_EQ(OxProcess::StartProcess((dir + "/missing").c_str(), "missing", &failure, 0), ENOENT);
  EXPECT_NE(failure.find("No such file or directory"), std::string::npos) << failure;
  EXPECT_EQ(OxProcess::StartProcess(nullptr, "no-such-program-ox -x", &failure, 0), ENOENT);
  EXPECT_EQ(OxProcess::StartProcess((dir + "/plain.txt").c_str(), "plain", &failure, 0), EACCES);
  EXPECT_NE(failure.find("Permission denied"), std::string::npos) << failure;
  EXPECT_EQ(OxProcess::StartProcess(nullptr, "", &failure, 0), -1);
  EXPECT_EQ(failure, "Empty command");
  errno = 0;
  // Failed starts must not leave a child to be reaped either.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace

// A caller whose standard streams are closed hands out descriptors 0 to 2 for
// the capture pipes; the child must still get /dev/null and the two pipes in
// their places.
TEST(ProcessSystemTest, CallerWithoutStandardStreamsStillCapturesBoth) {
  // Closing the streams in a child leaves the test runner's own output alone. The child cannot
  // print a failure, so its exit status carries the result.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // New descriptors take the lowest free numbers, so the capture pipes land on 0 to 2, the very
    // places the program's own streams must go.
    close(0);
    close(1);
    close(2);
    std::string out, err;
    int status = OxProcess::system(Args{"sh", "-c", "cat; echo out; echo err >&2"}, &out, &err);
    _exit(status == 0 && out == "out\n" && err == "err\n" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A stream the caller does not capture goes nowhere, however much the child
// writes to it; the other stream is still captured whole.
TEST(ProcessSystemTest, UncapturedStreamNeitherBlocksNorMixesIn) {
  std::string out;
  // 300000 bytes are more than a pipe holds by default on Linux, so a stream that was piped but
  // never read would block the program for good.
  EXPECT_EQ(0, OxProcess::system(Args{"sh", "-c", "head -c 300000 /dev/zero >&2; echo out"}, &out,
                                 nullptr));
  EXPECT_EQ("out\n", out);
  std::string err;
  EXPECT_EQ(3, OxProcess::system(Args{"sh", "-c", "head -c 300000 /dev/zero; echo err >&2; exit 3"},
                                 nullptr, &err));
  EXPECT_EQ("err\n", err);
  EXPECT_EQ(0, OxProcess::system(Args{"/bin/true"}, nullptr, nullptr));
}
