/*
 * Writes a named parameter in several types and checks what OXGlobalParam::get makes of it, with
 * the caller's default, or 0, standing in for a missing value.
 */
#include "platform/registry/OXGlobalParam.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

class GlobalParamTest : public RegistryTest {};

TEST_F(GlobalParamTest, ReadsTheNamedNumberOfTheFocusInstanceOrTheDefault) {
  const char* name = "EnableVCSClusterResourceDiscovery";
  EXPECT_EQ(OXGlobalParam::get(name), 0);
  EXPECT_EQ(OXGlobalParam::get(name, 7), 7);

  OXPlatformInfo registry;
  ASSERT_EQ(1, registry.setNumber(OXGlobalParam::kRegistryKey, name, 1));
  EXPECT_EQ(OXGlobalParam::get(name), 1);
  // Names match without regard to case.
  EXPECT_EQ(OXGlobalParam::get("enablevcsclusterresourcediscovery"), 1);
  ASSERT_EQ(1, registry.setRegInt(OXGlobalParam::kRegistryKey, name, -3));
  EXPECT_EQ(OXGlobalParam::get(name), -3);
  // Text that is no number counts as missing, as do a null and an empty name below.
  ASSERT_EQ(1, registry.setRegString(OXGlobalParam::kRegistryKey, name, "yes"));
  EXPECT_EQ(OXGlobalParam::get(name, 5), 5);

  EXPECT_EQ(OXGlobalParam::get(nullptr, 4), 4);
  EXPECT_EQ(OXGlobalParam::get("", 4), 4);
}

}  // namespace
}  // namespace oxtest
