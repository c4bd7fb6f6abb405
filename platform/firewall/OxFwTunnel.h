// Connections to the management server through the firewall layer.
//
// A tunnel target names the server by its host name and client name and the
// two ports of its firewall service, in one text that MangleHostName builds
// and oxfw_connect reads back:
//   <host>*<client>*<port>*<second port>
// where "%" and "*" inside a name are written "%25" and "%2A". Empty names
// give an empty field; the text is built whatever the names are.
//
// oxfw_connect makes a real TCP connection to the target's host (its client
// name when the host name is empty). On this platform the firewall tunnel
// and the direct route reach the same server: with the bypass flag the
// connection goes to the direct port, without it to the tunnel port.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

// The error record of a failed connect. message points to text owned by the
// firewall layer, valid until the next oxfw_connect on the same thread; null
// when there is no text.
struct OxFwConnectError {
  int code;  // an errno value, or an EAI_* code of the name lookup (negative)
  const char* message;
};

OX_API std::string MangleHostName(const char* hostName, const char* clientName, int port,
                                  int secondPort);

// The parts of a target; false when the text is not one MangleHostName builds
// (a name holding a NUL byte is none).
struct OxFwTarget {
  std::string hostName;
  std::string clientName;
  int port = 0;
  int secondPort = 0;
};
OX_API bool UnmangleHostName(const std::string& target, OxFwTarget* parts);

// Connects to the target within timeoutSeconds (30 when not above 0).
// addressFamily: 0 any, else AF_INET or AF_INET6. reserved: pass 0.
// bypass: 1 direct to directPort, 0 through the tunnel at tunnelPort.
// Returns the connected socket (close it with RYNET_close), or -1 with error
// filled.
OX_API int oxfw_connect(int addressFamily, int reserved, const char* target, int directPort,
                        int tunnelPort, int timeoutSeconds, int bypass, OxFwConnectError& error);

// Closes a socket of oxfw_connect: 0, or -1 with errno set.
extern "C" OX_API int RYNET_close(int socket);
