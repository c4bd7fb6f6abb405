// The install description's clear passwords leave no copy in memory that is
// handed back to the allocator: every buffer that held one is wiped first.
// Freed blocks are inspected through the address sanitizer's free hook, so
// the test runs in sanitizer builds only.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

#include "installer_files/PIDWrite.h"
#include "installer_files/SimPIDUpdate.h"
#include "tests/installer_files/InstallerFilesFixture.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace oxtest {
namespace {

// The secret looked for in every freed block while a watch is on.
std::atomic<const char*> g_secret{nullptr};
std::atomic<int> g_freedWithSecret{0};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer takes hooks in pairs only.
void IgnoreMalloc(const volatile void*, size_t) {}

void NoteFree(const volatile void* block) {
  const char* secret = g_secret.load();
  if (secret == nullptr || block == nullptr) return;
  const size_t length = std::strlen(secret);
  const size_t size = __sanitizer_get_allocated_size(block);
  const void* bytes = const_cast<const void*>(block);
  if (::memmem(bytes, size, secret, length) != nullptr) ++g_freedWithSecret;
}
#endif

// Counts the freed blocks that still hold secret while it lives.
class FreedMemoryWatch {
 public:
  explicit FreedMemoryWatch(const char* secret) {
    g_freedWithSecret = 0;
    g_secret = secret;
  }
  ~FreedMemoryWatch() { g_secret = nullptr; }
  int Count() const { return g_freedWithSecret.load(); }
};

class ClearTextMemoryTest : public InstallerFilesTest {
 protected:
  void SetUp() override {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the address sanitizer's free hook";
#else
    InstallerFilesTest::SetUp();
    static const bool installed = [] {
      return __sanitizer_install_malloc_and_free_hooks(IgnoreMalloc, NoteFree) != 0;
    }();
    ASSERT_TRUE(installed);
#endif
  }
};

constexpr const char* kSecret = "Freed-Secret-5521";

// The watch itself: a freed copy is seen (else the tests below prove nothing).
TEST_F(ClearTextMemoryTest, WatchSeesAFreedCopy) {
  FreedMemoryWatch watch(kSecret);
  delete new std::string(std::string(100, 'y') + kSecret);
  EXPECT_EQ(watch.Count(), 1);
}

TEST_F(ClearTextMemoryTest, FreshInstallsLeaveNoCopyOfAPassword) {
  const std::string config = work + "/install.pid";
  const std::string home = work + "/home";
  const std::string logs = work + "/logs";
  // A client (network password) and a management server (database password,
  // in the access text), each written and loaded.
  const struct {
    unsigned long kind;
    const char* networkPassword;
    const char* sqlPassword;
  } cases[] = {{4, kSecret, nullptr}, {1, "net", kSecret}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_NE(0, OXPlatformInfo(kInstance).deletePlatformInfo());
    FreedMemoryWatch watch(kSecret);
    ASSERT_EQ(SimPIDUpdate(config.c_str(), c.kind, 0, "1.0", "1.0", home.c_str(), logs.c_str(),
                           nullptr, "alpha", "alpha", c.networkPassword, "velmor", "sqluser",
                           c.sqlPassword, "DOM", 0, 0, 1, 0),
              0);
    EXPECT_EQ(watch.Count(), 0);
  }
}

TEST_F(ClearTextMemoryTest, LoadingLeavesNoCopyOfAPassword) {
  // A value longer than the loader's first buffers, so they grow.
  const std::string secret = std::string(3000, 'x') + kSecret;
  const std::string path =
      Description("r;Base;s;A;1\nr;Session;p;CntInfo;" + secret + "\nr;Base;s;B;2\n");
  FreedMemoryWatch watch(kSecret);
  ASSERT_EQ(PIDWrite(0, path.c_str()), 0u);
  EXPECT_EQ(watch.Count(), 0);
}

}  // namespace
}  // namespace oxtest
