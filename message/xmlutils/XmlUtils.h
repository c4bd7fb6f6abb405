// The message readers and writers of the install-request messages.
#pragma once

#include "message/xmlutils/CompositionReaders.h"
#include "message/xmlutils/RequestReaders.h"
