// The stub recaller exists only on the Velmor's other platforms.
#include "requests/transport/ClientSetupTransport.h"

int StubRecallerRegisterOrUnRegister(int) { return -1; }
