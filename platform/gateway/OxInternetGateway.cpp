#include "platform/gateway/OxInternetGateway.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

#include "platform/log/EvDebug.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxClock.h"

namespace LIBCURL {

namespace {

const char kFunction[] = "LIBCURL::OxInternetGateway";

// The registry value naming a CA file used instead of the system store.
const char kCaFileKey[] = "Session";
const char kCaFileName[] = "sWebConsoleCAFile";

// libcurl's process-wide set-up, made once before the first handle.
CURLcode GlobalInit() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// The URL's scheme in lower case ("" when the URL cannot be parsed).
std::string SchemeOf(const std::string& url) {
  std::string scheme;
  CURLU* handle = curl_url();
  if (handle == nullptr) return scheme;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* part = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part != nullptr) {
      scheme = part;
      for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    curl_free(part);
  }
  curl_url_cleanup(handle);
  return scheme;
}

struct ResponseSink {
  std::string* text;
  bool tooLarge = false;
};

size_t CollectResponse(char* data, size_t size, size_t count, void* context) {
  auto* sink = static_cast<ResponseSink*>(context);
  const size_t length = size * count;
  if (sink->text->size() + length > OxInternetGateway::kMaxResponseBytes) {
    sink->tooLarge = true;
    return 0;  // makes libcurl stop the transfer
  }
  sink->text->append(data, length);
  return length;
}

// The low-speed limit. Each window of the transfer must move its share of
// bytes within kLowSpeedSeconds of the platform clock; a window that does
// starts the next one.
struct SpeedWatch {
  int64_t windowStartMs = 0;
  curl_off_t windowStartBytes = 0;
  bool tooSlow = false;
};

int WatchSpeed(void* context, curl_off_t /*downTotal*/, curl_off_t downNow, curl_off_t /*upTotal*/,
               curl_off_t upNow) {
  auto* watch = static_cast<SpeedWatch*>(context);
  const int64_t now = oxclock::MonotonicMilliseconds();
  const curl_off_t moved = downNow + upNow;
  constexpr curl_off_t kWindowBytes =
      OxInternetGateway::kLowSpeedBytesPerSecond * OxInternetGateway::kLowSpeedSeconds;
  if (moved - watch->windowStartBytes >= kWindowBytes) {
    watch->windowStartMs = now;
    watch->windowStartBytes = moved;
  } else if (now - watch->windowStartMs >= OxInternetGateway::kLowSpeedSeconds * 1000) {
    watch->tooSlow = true;
    return 1;  // makes libcurl stop the transfer
  }
  return 0;
}

// What one post fills while libcurl runs it.
struct Transfer {
  std::string received;
  ResponseSink sink{&received};
  SpeedWatch speed;
};

struct HeaderListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

// The request's header lines into list; 0, or the failure code with its text
// in problem.
int MakeHeaderList(const std::vector<OxCURL::commandInfo>& headers, HeaderList* list,
                   std::string* problem) {
  // libcurl would otherwise wait for "100 Continue" before sending a large body.
  list->reset(curl_slist_append(nullptr, "Expect:"));
  if (*list == nullptr) {
    *problem = "Out of memory for the request headers";
    return OxInternetGateway::kErrorTransport;
  }
  for (const OxCURL::commandInfo& header : headers) {
    if (header.name.empty() || HasLineBreak(header.name) || HasLineBreak(header.value) ||
        header.name.find(':') != std::string::npos) {
      *problem = "Invalid request header [" + header.name + "]";
      return OxInternetGateway::kErrorArgument;
    }
    const std::string line = header.name + ": " + header.value;
    if (curl_slist_append(list->get(), line.c_str()) == nullptr) {
      *problem = "Out of memory for the request headers";
      return OxInternetGateway::kErrorTransport;
    }
  }
  return 0;
}

// Every option of one post on a handle just reset.
void SetPostOptions(CURL* h, const std::string& url, const std::string& body, curl_slist* headers,
                    const std::string& caFile, char* errorBuffer, Transfer* transfer) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // CURLOPT_NOSIGNAL stays off: libcurl then keeps SIGPIPE from a peer that
  // drops a TLS connection away from the host process during the transfer.
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectResponse);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer->sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, OxInternetGateway::kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, OxInternetGateway::kTransferTimeoutSeconds);
  // The low-speed limit runs on the platform clock rather than libcurl's own.
  transfer->speed.windowStartMs = oxclock::MonotonicMilliseconds();
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, WatchSpeed);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer->speed);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
}

// Why a transfer that libcurl ended with code failed.
std::string TransferFailure(CURLcode code, const char* errorBuffer, const Transfer& transfer) {
  if (transfer.speed.tooSlow) {
    return "the transfer stayed below " +
           std::to_string(OxInternetGateway::kLowSpeedBytesPerSecond) + " bytes a second for " +
           std::to_string(OxInternetGateway::kLowSpeedSeconds) + " seconds";
  }
  return errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
}

}  // namespace

struct OxInternetGateway::Session {
  CURL* handle = nullptr;
  // libcurl may write here until the handle is cleaned up, so it lives as
  // long as the handle.
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  ~Session() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};

OxInternetGateway::OxInternetGateway(EvDebug& debug) : debug_(debug) {}

OxInternetGateway::~OxInternetGateway() = default;

int OxInternetGateway::Fail(int code, const std::string& text) {
  error_ = text;
  debug_.Log(EvDebug::kErrorLevel, kFunction, "%s", text.c_str());
  return code;
}

int OxInternetGateway::initialize(int protocolType, int jobType) {
  if (protocolType != kProtocolHttp) {
    return Fail(kErrorArgument, "Unsupported protocol type " + std::to_string(protocolType));
  }
  if (jobType != kJobRequest) {
    return Fail(kErrorArgument, "Unsupported job type " + std::to_string(jobType));
  }
  if (GlobalInit() != CURLE_OK) {
    return Fail(kErrorTransport, "The HTTP library could not be initialised");
  }
  initialized_ = true;
  error_.clear();
  return 0;
}

int OxInternetGateway::setSecured(bool secured) {
  secured_ = secured;
  return 0;
}

int OxInternetGateway::CheckUrl(const std::string& url) {
  const std::string scheme = SchemeOf(url);
  if (scheme == "https") return 0;
  if (scheme == "http") {
    if (secured_) return Fail(kErrorRefused, "Plain http is refused: " + url);
    return 0;
  }
  if (scheme.empty()) return Fail(kErrorArgument, "Not a valid URL: [" + url + "]");
  return Fail(kErrorArgument, "Unsupported URL scheme [" + scheme + "]");
}

int OxInternetGateway::connect() {
  if (!initialized_) return Fail(kErrorState, "The gateway is not initialised");
  if (session_ != nullptr) return Fail(kErrorState, "The gateway is already connected");
  int checked = CheckUrl(base_.getURL());
  if (checked != 0) return checked;

  OXPlatformInfo registry;
  std::string caFile;
  if (registry.getString(kCaFileKey, kCaFileName, &caFile) == 0) caFile.clear();
  caFile_ = caFile;

  auto session = std::make_unique<Session>();
  session->handle = curl_easy_init();
  if (session->handle == nullptr) {
    return Fail(kErrorTransport, "The HTTP library could not make a connection handle");
  }
  session_ = std::move(session);
  error_.clear();
  debug_.Log(EvDebug::kDebugLevel, kFunction, "Connected to [%s]%s", base_.getURL().c_str(),
             caFile_.empty() ? "" : " (CA file from the registry)");
  return 0;
}

int OxInternetGateway::doPostOperation(const std::string& url, const std::string& body,
                                       std::string& response,
                                       std::vector<OxCURL::commandInfo> headers) {
  if (session_ == nullptr) return Fail(kErrorState, "The gateway is not connected");
  int checked = CheckUrl(url);
  if (checked != 0) return checked;
  HeaderList list;
  std::string problem;
  const int built = MakeHeaderList(headers, &list, &problem);
  if (built != 0) return Fail(built, problem);

  CURL* h = session_->handle;
  curl_easy_reset(h);
  char* errorBuffer = session_->errorBuffer;
  errorBuffer[0] = '\0';
  Transfer transfer;
  SetPostOptions(h, url, body, list.get(), caFile_, errorBuffer, &transfer);
  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  response = transfer.received;

  if (transfer.sink.tooLarge) {
    return Fail(kErrorTooLarge, "The response of [" + url + "] is larger than " +
                                    std::to_string(kMaxResponseBytes) + " bytes");
  }
  if (code != CURLE_OK) {
    return Fail(kErrorTransport,
                "POST to [" + url + "] failed: " + TransferFailure(code, errorBuffer, transfer));
  }
  debug_.Log(EvDebug::kDebugLevel, kFunction, "POST to [%s]: HTTP status %ld, %zu bytes back",
             url.c_str(), status, transfer.received.size());
  if (status >= 300) {
    return Fail(kErrorHttpStatus,
                "POST to [" + url + "] answered with HTTP status " + std::to_string(status));
  }
  error_.clear();
  return 0;
}

int OxInternetGateway::disConnet() {
  if (session_ == nullptr) return Fail(kErrorState, "The gateway is not connected");
  session_.reset();
  return 0;
}

}  // namespace LIBCURL
