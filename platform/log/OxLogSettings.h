// Where the logs of this process go and how much they say. Internal to the
// platform layer.
#pragma once

#include <string>

namespace oxlog {

// The log folder of the current instance: the environment variable OX_LOG_DIR
// when set and not empty, else the instance's "EventManager"/"dEVLOGDIR", else
// "/tmp". Read afresh on every call (the process focus may have moved).
std::string ResolveLogFolder();

// The level threshold: OX_LOG_LEVEL when it holds an integer, else 9. A line is
// written when its level is at most the threshold; level -1 (errors) always is.
int LevelThreshold();

// True when a line of that level passes the threshold.
bool LevelEnabled(int level);

}  // namespace oxlog
