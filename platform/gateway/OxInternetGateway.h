// The HTTP client of the platform: one gateway posts requests to one web
// server over libcurl.
//
// Use: initialize(kProtocolHttp, kJobRequest), setSecured, setURL, connect,
// doPostOperation (any number of times), disConnet. Every operation returns
// 0 on success; on failure a negative code and getErrorMsg says why.
//
// Transport security: an https URL is always verified, the server's
// certificate against the system's CA store (or the CA file named by
// "Session"/"sWebConsoleCAFile" when that value is set and not empty) and its
// name against the URL's host. setSecured decides only whether plain http is
// refused. Redirects are not followed and no protocol other than http and
// https is spoken.
//
// Bounds: the connection is made within kConnectTimeoutSeconds, a whole post
// takes at most kTransferTimeoutSeconds, a post that moves fewer than
// kLowSpeedBytesPerSecond * kLowSpeedSeconds bytes (both ways together) in
// kLowSpeedSeconds fails (measured on the platform clock, oxclock), and a
// response larger than kMaxResponseBytes fails the post.
//
// The gateway writes the URL and the HTTP status of each post to its debug
// log, never a request or response body. One gateway serves one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/OxExport.h"

class EvDebug;

namespace OxCURL {

// One request header: its name and its value.
struct commandInfo {
  commandInfo() : name(), value() {}
  commandInfo(std::string headerName, std::string headerValue)
      : name(std::move(headerName)), value(std::move(headerValue)) {}
  commandInfo(const commandInfo& other) : name(other.name), value(other.value) {}
  commandInfo(commandInfo&& other) noexcept
      : name(std::move(other.name)), value(std::move(other.value)) {}
  commandInfo& operator=(const commandInfo& other) = default;
  commandInfo& operator=(commandInfo&& other) noexcept = default;
  ~commandInfo() {}

  std::string name;
  std::string value;
};

}  // namespace OxCURL

namespace LIBCURL {

// What every gateway holds: the URL it connects to.
class OxInternetBase {
 public:
  void setURL(const std::string& url) { url_ = url; }
  const std::string& getURL() const { return url_; }

 private:
  std::string url_;
};

class OX_API OxInternetGateway {
 public:
  // Protocol types of initialize.
  static constexpr int kProtocolHttp = 3;  // http and https
  // Job types of initialize.
  static constexpr int kJobRequest = 0;  // single requests with their responses

  // Result codes besides 0.
  static constexpr int kErrorState = -1;       // operation out of order
  static constexpr int kErrorArgument = -2;    // unsupported protocol, job type or URL
  static constexpr int kErrorRefused = -3;     // plain http on a secured gateway
  static constexpr int kErrorTransport = -4;   // connection, TLS or transfer failed
  static constexpr int kErrorHttpStatus = -5;  // the server answered with a status of 300 or above
  static constexpr int kErrorTooLarge = -6;    // the response exceeded kMaxResponseBytes

  static constexpr long kConnectTimeoutSeconds = 30;
  static constexpr long kTransferTimeoutSeconds = 300;
  static constexpr long kLowSpeedBytesPerSecond = 100;
  static constexpr long kLowSpeedSeconds = 30;
  static constexpr size_t kMaxResponseBytes = 32u << 20;

  // debug receives the gateway's lines; it must outlive the gateway.
  explicit OxInternetGateway(EvDebug& debug);
  ~OxInternetGateway();
  OxInternetGateway(const OxInternetGateway&) = delete;
  OxInternetGateway& operator=(const OxInternetGateway&) = delete;

  int initialize(int protocolType, int jobType);
  // true: plain http URLs are refused (https only). Default false.
  int setSecured(bool secured);
  void setURL(const std::string& url) { base_.setURL(url); }
  // Checks the URL set with setURL and prepares the connection (the TCP and
  // TLS connection itself is made by the first post).
  int connect();
  // Posts body to url (same rules as the connected URL) with the headers;
  // response receives the response body (also on an HTTP error status).
  int doPostOperation(const std::string& url, const std::string& body, std::string& response,
                      std::vector<OxCURL::commandInfo> headers);
  // Text of the last failure; "" when none.
  std::string getErrorMsg() const { return error_; }
  // Releases the connection. kErrorState when not connected.
  int disConnet();

 private:
  int Fail(int code, const std::string& text);
  int CheckUrl(const std::string& url);

  struct Session;
  EvDebug& debug_;
  OxInternetBase base_;
  std::unique_ptr<Session> session_;
  bool initialized_ = false;
  bool secured_ = false;
  std::string caFile_;
  std::string error_;
};

}  // namespace LIBCURL
