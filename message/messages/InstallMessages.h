// Every message class of the install-request model, with the value sets of
// its integer fields.
#pragma once

#include "message/messages/AppMessages.h"
#include "message/messages/JobManagerMessages.h"
#include "message/messages/MessageValueSets.h"
#include "message/messages/OXInstallManagerMessages.h"
#include "message/messages/OxEntitiesMessages.h"
#include "message/messages/TMMsgMessages.h"
#include "message/messages/UserAccountsMessages.h"
// clang-format on
