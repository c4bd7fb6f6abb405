/*
 * Checks the error record that is placed in a reply and the locale that is read from a request.
 * One setter looks its text up in the catalogue by code, the other takes the text from the caller;
 * both store it in the SimError member of a ClientSetup, where the tests read it back.
 */
#include <gtest/gtest.h>

#include "message/CatalogueCodes.h"
#include "message/ReplyError.h"
#include "message/messages/FieldAccess.h"
#include "platform/log/EvCatalogue.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace {

TEST(ReplyErrorTest, WritesCodeLevelAndCatalogueText) {
  ClientSetup reply;
  oxreply::SetReplyError(reply, oxcodes::kRequestExchangeFailed, 2, 0);
  ASSERT_TRUE(oxmsg::IsSet(reply, ClientSetup::SimError));
  SIMError& error = oxmsg::Object<SIMError>(reply, ClientSetup::SimError, false);
  EXPECT_EQ(oxcodes::kRequestExchangeFailed, oxmsg::GetInt(error, SIMError::ErrorCode));
  EXPECT_EQ(2, oxmsg::GetInt(error, SIMError::errorLevel));
  EXPECT_EQ(oxlog::CatalogueText(oxcodes::kRequestExchangeFailed),
            oxmsg::GetText(error, SIMError::ErrorString));
  EXPECT_FALSE(oxmsg::GetText(error, SIMError::ErrorString).empty());
}

TEST(ReplyErrorTest, OverwritesEarlierRecord) {
  ClientSetup reply;
  oxreply::SetReplyErrorText(reply, -1, -1, "first");
  // Zero and an empty text are written like other values. Were they skipped as nothing to report,
  // -1 and "first" would survive from the call before.
  oxreply::SetReplyErrorText(reply, 0, 0, "");
  SIMError& error = oxmsg::Object<SIMError>(reply, ClientSetup::SimError, false);
  EXPECT_EQ(0, oxmsg::GetInt(error, SIMError::ErrorCode));
  EXPECT_EQ("", oxmsg::GetText(error, SIMError::ErrorString));
}

TEST(ReplyErrorTest, RequestLocale) {
  // A null request and one without a LocaleID both give 0, so callers need no check of their own
  // but cannot tell the two apart.
  EXPECT_EQ(0, oxreply::RequestLocale(nullptr));
  ClientSetup request;
  EXPECT_EQ(0, oxreply::RequestLocale(&request));
  oxmsg::SetInt(request, ClientSetup::LocaleID, 1033);
  EXPECT_EQ(1033, oxreply::RequestLocale(&request));
}

}  // namespace
