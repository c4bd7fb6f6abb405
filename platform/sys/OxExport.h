// Symbol export for the two shared libraries. Both build with hidden
// visibility; only declarations marked OX_API are part of a library's ABI.
#pragma once

#define OX_API __attribute__((visibility("default")))
