// The request handler of the Velmor's services: hands an XML request to the
// Velmor's job manager over the session protocol and reports whether the job
// manager accepted it.
//
// One exchange per call: connect to the Velmor of the focus instance
// ("Velmor"/"sVLHOSTNAME" at "Session"/"nOXDPORT"), send the request as one
// frame whose type is the request's class key, read the job manager's status
// frame (0 = accepted, its text the job manager's word), disconnect. Waits
// are bounded by the session time-out. Not thread-safe.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

class OX_API AdaptersBase {
 public:
  AdaptersBase() {}
  virtual ~AdaptersBase() {}
};

class OX_API XMLHandler : public AdaptersBase {
 public:
  // The service of handleXMLReq's first argument.
  static constexpr int kJobManager = 1;

  XMLHandler() {}
  ~XMLHandler() override {}

  // Sends `request` (the XML of a message of class key `classKey`) to
  // `service`. 0: accepted; `response` holds the job manager's text.
  // Otherwise the session code of the failure (0x09000029 when the job
  // manager refused, 0x09000064 for an unknown service) and `response` says
  // why. `context` and `flags` are reserved (empty, 0).
  int handleXMLReq(int service, unsigned long classKey, const std::string& request,
                   std::string& response, const std::string& context, int flags);
};
