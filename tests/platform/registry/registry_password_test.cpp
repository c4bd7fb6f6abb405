// Password values through the password encoder.

#include <cerrno>
#include <string>

#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPassword.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

class PasswordValuesTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ::setenv("OX_KEY_FILE", (root + "/password.key").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("OX_KEY_FILE");
    RegistryTest::TearDown();
  }
};

TEST_F(PasswordValuesTest, StoredOnlyEncipheredAndReadBack) {
  OXPassword secret;
  ASSERT_NE(0, secret.encrypt("s3cret-canary"));
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setPassword("MediaAgent", "pVLNETPWD", secret));
  EXPECT_EQ(std::string::npos, ReadFile(ValuesFile("MediaAgent")).find("s3cret-canary"));
  EXPECT_NE(std::string::npos, ReadFile(ValuesFile("MediaAgent")).find("password\tpVLNETPWD\t"));

  OXPassword back;
  ASSERT_NE(0, reg.getPassword("MediaAgent", "pVLNETPWD", back));
  EXPECT_EQ(1, back.compareEncPwd(secret.getEncrypted()));
  OXPassword none;
  EXPECT_EQ(0, reg.getPassword("Tarvokin", "pVLNETPWD", none));
  EXPECT_EQ(0, reg.setPassword("Tarvokin", "pVLNETPWD", none)) << "empty object";

  // A value that is not an enciphered text is refused, not handed on.
  ASSERT_EQ(1, reg.setRegString("Session", "pBogus", "plain text"));
  EXPECT_EQ(0, reg.getPassword("Session", "pBogus", back));
  EXPECT_EQ(1, back.compareEncPwd(secret.getEncrypted())) << "object unchanged";
}

TEST_F(PasswordValuesTest, EncryptedTextsAreStoredAsV8) {
  OXPassword secret;
  ASSERT_NE(0, secret.encrypt("net-password"));
  const std::string v8 = secret.getEncrypted();
  unsigned long length = 0;
  ASSERT_NE(0, secret.ConvertToV3(v8.c_str(), nullptr, &length));
  std::string v3(length + 1, '\0');
  unsigned long room = length + 1;
  ASSERT_NE(0, secret.ConvertToV3(v8.c_str(), &v3[0], &room));
  v3.resize(room);

  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setEncryptedPasswordAsV8("Session", "pCntInfo", v8.c_str()));
  std::string stored;
  ASSERT_EQ(1, reg.getString("Session", "pCntInfo", &stored));
  EXPECT_EQ(v8, stored) << "a V8 text is stored as given";

  ASSERT_EQ(1, reg.setEncryptedPasswordAsV8("Session", "pCntInfo", v3.c_str()));
  ASSERT_EQ(1, reg.getString("Session", "pCntInfo", &stored));
  OXPassword check;
  EXPECT_NE(0, check.setEncrypted(stored.c_str())) << "converted to V8";
  EXPECT_EQ(1, check.compareEncPwd(v8.c_str()));
  EXPECT_EQ(0, reg.setEncryptedPasswordAsV8("Session", "pCntInfo", "not enciphered"));

  OXPI_PlatformBase platform;
  OXPassword* network = platform.getNetworkPassword();
  ASSERT_NE(nullptr, network);
  EXPECT_EQ(1, network->compareEncPwd(v8.c_str()));
  ASSERT_TRUE(reg.delRegKey("Session"));
  EXPECT_EQ(nullptr, platform.getNetworkPassword());
}

}  // namespace
}  // namespace oxtest
