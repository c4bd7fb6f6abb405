#include "requests/receiver/MessageReceiver.h"

// The Velmor cannot have commands run on this platform.
int ExecuteProcess(std::string /*commandLine*/) { return -1; }
