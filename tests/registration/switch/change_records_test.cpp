// The texts of the records kept across a kill: what the writer makes reads
// back the same; anything else, as a damaged registry file may hold, is
// refused (the record is then dropped, not acted on).
#include <gtest/gtest.h>

#include <string>

#include "registration/answer/ClientRenameIntent.h"
#include "registration/switch/SwitchRecord.h"

namespace oxtest {
namespace {

using oxinstallclient::ParseRenameRecord;
using oxinstallclient::RenameRecord;
using oxswitch::DecodeSwitchPlan;
using oxswitch::EncodeSwitchPlan;
using oxswitch::SwitchPlan;

TEST(SwitchRecordTest, WhatIsWrittenReadsBackTheSame) {
  SwitchPlan plan;
  plan.flags = 4;
  plan.client = SwitchPlan::kNewClient;
  plan.oldClient = "vl1";
  plan.newClient = "vl2";
  plan.newHost = true;
  plan.oldHost = "vl1.example";
  plan.host = "vl2.example";
  plan.move = plan.serialized = plan.hasBlock = true;
  plan.preImage = "<OXInstallManager_ClientSetup a=\"1:2\"/>";  // ':' inside a field
  plan.block = "line one\nline two";
  const std::string text = EncodeSwitchPlan(plan);
  SwitchPlan read;
  ASSERT_TRUE(DecodeSwitchPlan(text, &read));
  EXPECT_EQ(text, EncodeSwitchPlan(read));
  EXPECT_EQ("vl2.example", read.host);
  EXPECT_EQ(plan.preImage, read.preImage);
  EXPECT_EQ(plan.block, read.block);
}

TEST(SwitchRecordTest, RefusesTextsTheWriterDoesNotMake) {
  SwitchPlan plan;
  plan.client = SwitchPlan::kSameClient;
  const std::string whole = EncodeSwitchPlan(plan);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut short", whole.substr(0, whole.size() - 1)},
      {"one field more", whole + "1:x"},
      {"length past the end", "999999:x"},
      {"length not a number", "1x:" + whole},
      {"length of thirteen digits", "0000000000001:4" + whole.substr(3)},
      {"unknown client kind", "1:01:7" + whole.substr(6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchPlan read;
    EXPECT_FALSE(DecodeSwitchPlan(c.text, &read));
  }
}

TEST(RenameRecordTest, ReadsBothFormsAndRefusesTheRest) {
  const struct {
    const char* text;
    bool usable;
    bool serverDriven;
    const char* from;
    const char* to;
    unsigned long trigger;
  } cases[] = {
      {"alpha/beta", true, false, "alpha", "beta", 0},
      {"alpha/beta/5", true, true, "alpha", "beta", 5},
      {"/beta/5", true, true, "", "beta", 5},  // the server-driven one may name no old client
      {"/beta", false, false, "", "beta", 0},  // the answer's one must
      {"alphabeta", false, false, "", "", 0},
      {"alpha/beta/", false, true, "alpha", "beta", 0},
      {"alpha/beta/5x", false, true, "alpha", "beta", 0},
      {"alpha/beta/12345678901234567890", false, true, "alpha", "beta", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RenameRecord record = ParseRenameRecord(c.text);
    EXPECT_EQ(c.usable, record.usable);
    EXPECT_EQ(c.serverDriven, record.serverDriven);
    EXPECT_EQ(c.from, record.from);
    EXPECT_EQ(c.to, record.to);
    EXPECT_EQ(c.trigger, record.trigger);
  }
}

}  // namespace
}  // namespace oxtest
