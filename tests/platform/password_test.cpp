/*
 * Encrypts, decrypts and converts passwords through OXPassword against a key file that belongs to
 * each test. The fixture makes a temporary directory and names the key file in OX_KEY_FILE; the
 * file does not exist until the first encryption creates it, so tests that need a good key encrypt
 * something first. Most operations go through RunOp, which makes the size query and the real call
 * on one object and then reads that object's error code. The remaining tests call the object
 * directly to check buffer limits, races between processes and the stored form.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/OXPassword.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Op = int (OXPassword::*)(const char*, char*, unsigned long*);

// Runs one buffer operation the way callers do: size query, then the call.
bool RunOp(Op op, const char* input, std::string& result, unsigned long* error = nullptr) {
  OXPassword encoder(0);
  unsigned long length = 0;
  // A null buffer asks for the size only. If this fails, the second call is skipped and result
  // keeps its old value, which the failure tests rely on.
  bool ok = (encoder.*op)(input, nullptr, &length) != 0;
  if (ok) {
    // The reported length leaves out the terminator and the operation need not write one. The
    // extra zero byte ends the string for assign.
    std::vector<char> buffer(length + 1, '\0');
    ok = (encoder.*op)(input, buffer.data(), &length) != 0;
    if (ok) result.assign(buffer.data());
  }
  if (error != nullptr) *error = encoder.getLastError();
  return ok;
}

class PasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = oxtest::MakeTempDir("oxpwd");
    // The keys subdirectory is not there yet either; the first encryption has to create both it
    // and the file.
    UseKey(dir_ + "/keys/password.key");
  }
  void TearDown() override { unsetenv("OX_KEY_FILE"); }
  // Keeps keyPath_ and the environment variable in step, so checks on the file look at the one
  // that OXPassword uses.
  void UseKey(const std::string& path) {
    keyPath_ = path;
    setenv("OX_KEY_FILE", path.c_str(), 1);
  }
  // A failure is recorded but does not stop the test; the caller then gets an empty string.
  std::string Encrypt(Op op, const char* plain) {
    std::string out;
    EXPECT_TRUE(RunOp(op, plain, out));
    return out;
  }

  std::string dir_;
  std::string keyPath_;
};

TEST_F(PasswordTest, BothFormsRoundTripAndConvertBothWays) {
  const char* plain = "s3cret pass\"word'; $(x)";
  std::string v3 = Encrypt(&OXPassword::encrypt, plain);
  std::string v8 = Encrypt(&OXPassword::encryptV8, plain);
  EXPECT_EQ(v3.rfind("V3:", 0), 0u);
  EXPECT_EQ(v8.rfind("V8:", 0), 0u);
  EXPECT_EQ(v3.find(plain), std::string::npos);
  // A random nonce: the same password never gives the same text twice.
  EXPECT_NE(v3, Encrypt(&OXPassword::encrypt, plain));

  std::string back;
  ASSERT_TRUE(RunOp(&OXPassword::decrypt, v3.c_str(), back));
  EXPECT_EQ(back, plain);
  ASSERT_TRUE(RunOp(&OXPassword::decrypt, v8.c_str(), back));
  EXPECT_EQ(back, plain);

  // The chain runs V8 to V3 and back to V8. Deciphering the last text shows that the password
  // survived both conversions, not just that the prefixes changed.
  std::string toV3, toV8;
  ASSERT_TRUE(RunOp(&OXPassword::ConvertToV3, v8.c_str(), toV3));
  EXPECT_EQ(toV3.rfind("V3:", 0), 0u);
  ASSERT_TRUE(RunOp(&OXPassword::ConvertToV8, toV3.c_str(), toV8));
  EXPECT_EQ(toV8.rfind("V8:", 0), 0u);
  ASSERT_TRUE(RunOp(&OXPassword::decrypt, toV8.c_str(), back));
  EXPECT_EQ(back, plain);
}

TEST_F(PasswordTest, EmptyPasswordRoundTrips) {
  std::string v8 = Encrypt(&OXPassword::encryptV8, "");
  // The preset "x" proves that an empty password is really written out and not merely left unset.
  std::string back = "x";
  ASSERT_TRUE(RunOp(&OXPassword::decrypt, v8.c_str(), back));
  EXPECT_EQ(back, "");
}

TEST_F(PasswordTest, DamagedOrForeignTextFailsWithCode) {
  std::string v8 = Encrypt(&OXPassword::encryptV8, "password");
  std::string flipped = v8;
  // Index 10 lies behind the three-character prefix. Swapping one base64 letter for another keeps
  // the text decodable, so the failure has to come from authentication.
  char& c = flipped[10];
  c = c == 'A' ? 'B' : 'A';
  // Only the prefix changes while the body stays intact. The expected authentication error means a
  // text cannot pass under the other form's label.
  std::string relabelled = "V3:" + v8.substr(3);

  // Base64 works in groups of four characters. Dropping four leaves text that still decodes but no
  // longer authenticates, while dropping one breaks a group and is malformed. "QUJD" is valid
  // base64 but decodes to only three bytes, too few for an enciphered text.
  struct Case {
    const char* name;
    std::string text;
    unsigned long code;
  } cases[] = {
      {"tampered", flipped, OXPWD_E_AUTHENTICATION},
      {"relabelled", relabelled, OXPWD_E_AUTHENTICATION},
      {"truncated by a group", v8.substr(0, v8.size() - 4), OXPWD_E_AUTHENTICATION},
      {"truncated mid-group", v8.substr(0, v8.size() - 1), OXPWD_E_MALFORMED},
      {"too short", "V8:QUJD", OXPWD_E_MALFORMED},
      {"not base64", "V8:!!!!", OXPWD_E_MALFORMED},
      {"no prefix", "password", OXPWD_E_UNKNOWN_FORMAT},
      {"empty", "", OXPWD_E_UNKNOWN_FORMAT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Conversion has to decipher first, so all three operations must report the same code for the
    // same bad text and leave the output alone.
    for (Op op : {&OXPassword::decrypt, &OXPassword::ConvertToV3, &OXPassword::ConvertToV8}) {
      std::string out = "untouched";
      unsigned long error = 0;
      EXPECT_FALSE(RunOp(op, k.text.c_str(), out, &error));
      EXPECT_EQ(error, k.code);
      EXPECT_EQ(out, "untouched");
    }
  }

  // Enciphered under another key.
  UseKey(dir_ + "/other.key");
  std::string out;
  unsigned long error = 0;
  EXPECT_FALSE(RunOp(&OXPassword::encrypt, nullptr, out, &error));
  EXPECT_EQ(error, OXPWD_E_INVALID_ARGUMENT);
  // This encryption creates the second key file. Without it the next call would fail for want of a
  // key instead of at authentication.
  Encrypt(&OXPassword::encrypt, "creates the other key");
  EXPECT_FALSE(RunOp(&OXPassword::decrypt, v8.c_str(), out, &error));
  EXPECT_EQ(error, OXPWD_E_AUTHENTICATION);
}

TEST_F(PasswordTest, BufferCallWritesOnlyTheRoomItIsGiven) {
  OXPassword encoder;
  std::string v3 = Encrypt(&OXPassword::encrypt, "abcdef");
  unsigned long length = 0;
  // The size query on "abcdef" gives 6, the bare text length with no terminator counted.
  ASSERT_NE(encoder.decrypt(v3.c_str(), nullptr, &length), 0);
  ASSERT_EQ(length, 6u);

  char exact[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  ASSERT_NE(encoder.decrypt(v3.c_str(), exact, &length), 0);  // room for the text only
  // The seventh character is still '#', so with a length of 6 exactly six bytes were written and
  // no terminator.
  EXPECT_EQ(std::string(exact, 7), "abcdef#");

  char small[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  // One byte too few: the call must fail as a whole and not leave the first five characters
  // behind.
  length = 5;
  EXPECT_EQ(encoder.decrypt(v3.c_str(), small, &length), 0);
  EXPECT_EQ(encoder.getLastError(), OXPWD_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::string(small, 8), "########");
}

TEST_F(PasswordTest, KeyFileIsCreatedPrivateOnFirstEncryptionOnly) {
  std::string out;
  unsigned long error = 0;
  // Deciphering never invents a key.
  EXPECT_FALSE(
      RunOp(&OXPassword::decrypt, "V8:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", out, &error));
  EXPECT_EQ(error, OXPWD_E_KEY_UNAVAILABLE);
  // The failed decryption must not have left a key file, or the encryption below would no longer
  // be the first use.
  EXPECT_NE(access(keyPath_.c_str(), F_OK), 0);

  // The first encryption creates the 32-byte key, readable and writable by its owner only, inside
  // a directory closed to others. The 0777 mask strips the file type bits from st_mode before the
  // comparison.
  Encrypt(&OXPassword::encrypt, "x");
  struct stat st;
  ASSERT_EQ(stat(keyPath_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(stat((dir_ + "/keys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PasswordTest, UnusableKeyFileFailsAndIsNeverReplaced) {
  std::string v8 = Encrypt(&OXPassword::encryptV8, "x");
  const std::string original = oxtest::ReadFile(keyPath_);
  // Null contents stand for a copy of the good key, so in that case the mode alone is at fault.
  // The other two have a proper mode and the wrong size.
  struct Case {
    const char* name;
    const char* contents;
    int mode;
  } cases[] = {
      {"readable by others", nullptr, 0644},
      {"too short", "short", 0600},
      {"empty", "", 0600},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string path = dir_ + "/" + k.name;
    ASSERT_TRUE(oxtest::WriteFile(path, k.contents ? k.contents : original, k.mode));
    // Sets the exact mode whatever the umask; a umask of 077 would otherwise turn 0644 into 0600
    // and make the first case pass as a usable key.
    chmod(path.c_str(), k.mode);
    UseKey(path);
    std::string out;
    unsigned long error = 0;
    EXPECT_FALSE(RunOp(&OXPassword::encrypt, "x", out, &error));
    EXPECT_EQ(error, OXPWD_E_KEY_UNAVAILABLE);
    EXPECT_FALSE(RunOp(&OXPassword::decrypt, v8.c_str(), out, &error));
    EXPECT_EQ(error, OXPWD_E_KEY_UNAVAILABLE);
    // Neither operation may repair or overwrite a key file it cannot use, since texts enciphered
    // under the old key would then be lost.
    EXPECT_EQ(oxtest::ReadFile(path), k.contents ? k.contents : original);
  }
  UseKey(dir_);  // a directory
  std::string out;
  unsigned long error = 0;
  EXPECT_FALSE(RunOp(&OXPassword::encrypt, "x", out, &error));
  EXPECT_EQ(error, OXPWD_E_KEY_UNAVAILABLE);
}

TEST_F(PasswordTest, KeyFileThatIsAFifoOrALinkIsRefusedWithoutWaiting) {
  std::string v8 = Encrypt(&OXPassword::encryptV8, "x");
  const std::string fifo = dir_ + "/fifo.key";
  // Opening a FIFO for reading normally waits for a writer, and here none ever comes. The 0600
  // mode leaves the file type as the only reason to refuse it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = dir_ + "/link.key";
  // The target is a usable key, so a refusal can only be due to the link itself.
  ASSERT_EQ(symlink(keyPath_.c_str(), link.c_str()), 0);  // to the good key
  for (const std::string& path : {fifo, link}) {
    SCOPED_TRACE(path);
    UseKey(path);
    // A child, so that a blocking open fails the test instead of hanging it.
    pid_t child = fork();
    if (child == 0) {
      // If an open blocks, SIGALRM kills the child after ten seconds, and the parent sees a signal
      // instead of an exit status.
      alarm(10);
      std::string out;
      unsigned long error = 0;
      bool refused =
          !RunOp(&OXPassword::encrypt, "x", out, &error) && error == OXPWD_E_KEY_UNAVAILABLE &&
          !RunOp(&OXPassword::decrypt, v8.c_str(), out, &error) && error == OXPWD_E_KEY_UNAVAILABLE;
      // Leaves without running the test framework's clean-up, which belongs to the parent.
      _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "blocked on the key file" : "key file accepted");
  }
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the key file.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
}

// Eight processes race to create the missing key file, and each sends one enciphered line through
// a shared pipe. If two of them had ended up with different keys, the parent could not decipher
// every line with the key left on disk.
TEST_F(PasswordTest, ConcurrentFirstUseAgreesOnOneKey) {
  constexpr int kChildren = 8;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  for (int i = 0; i < kChildren; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      OXPassword encoder;
      // The length offers 256 bytes and the buffer holds 257, so the newline fits even behind a
      // text of full length.
      unsigned long length = 256;
      char buffer[257] = {};
      int ok = encoder.encryptV8("shared", buffer, &length);
      buffer[length] = '\n';
      // One write of at most 257 bytes is below PIPE_BUF, so the kernel keeps it whole and lines
      // from different children cannot mix.
      ssize_t n = ok ? write(fds[1], buffer, length + 1) : 0;
      _exit(n > 0 ? 0 : 1);
    }
  }
  // The parent must close its own write end, or the read loop would never see the end of the pipe.
  close(fds[1]);
  std::string all;
  char chunk[512];
  ssize_t n;
  while ((n = read(fds[0], chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<size_t>(n));
  close(fds[0]);
  for (int i = 0; i < kChildren; ++i) {
    int status = 0;
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int lines = 0;
  for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string back;
    EXPECT_TRUE(RunOp(&OXPassword::decrypt, all.substr(start, end - start).c_str(), back));
    EXPECT_EQ(back, "shared");
    ++lines;
  }
  // Counting the lines catches a child whose text never arrived, which the loop alone would pass
  // over.
  EXPECT_EQ(lines, kChildren);
}

// The one-argument encrypt keeps its result inside the object as V8. Comparison goes by the
// password behind a text, so a V3 text of the same password matches although the strings differ.
TEST_F(PasswordTest, ObjectFormHoldsV8AndComparesByPassword) {
  OXPassword held;
  EXPECT_STREQ(held.getEncrypted(), "");
  // With nothing held, comparison gives 0, not a match.
  EXPECT_EQ(held.compareEncPwd("V3:anything"), 0);
  ASSERT_NE(held.encrypt("network pw"), 0);
  const std::string v8 = held.getEncrypted();
  EXPECT_EQ(v8.rfind("V8:", 0), 0u);

  std::string sameV3 = Encrypt(&OXPassword::encrypt, "network pw");
  std::string otherV8 = Encrypt(&OXPassword::encryptV8, "network pX");
  EXPECT_EQ(held.compareEncPwd(sameV3.c_str()), 1);
  EXPECT_EQ(held.compareEncPwd(v8.c_str()), 1);
  EXPECT_EQ(held.compareEncPwd(otherV8.c_str()), 0);
  EXPECT_EQ(held.compareEncPwd("garbage"), 0);

  OXPassword loaded;
  EXPECT_EQ(loaded.setEncrypted(sameV3.c_str()), 0);  // V3 is not a registry form
  // Having the V8 prefix is not enough: this body is too short, and the object stays empty.
  EXPECT_EQ(loaded.setEncrypted("V8:AAAA"), 0);
  EXPECT_STREQ(loaded.getEncrypted(), "");
  ASSERT_NE(loaded.setEncrypted(v8.c_str()), 0);
  EXPECT_EQ(loaded.getEncrypted(), v8);
  // A cut-off text is refused, and the value loaded before it stays in place.
  EXPECT_EQ(loaded.setEncrypted(otherV8.substr(0, 20).c_str()), 0);
  EXPECT_EQ(loaded.getEncrypted(), v8);
}

}  // namespace
