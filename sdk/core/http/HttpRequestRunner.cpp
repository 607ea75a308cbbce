#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <arpa/inet.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "engine/World.h"
#include "engine/WorldLocal.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/http/Http.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Foundation {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kClientLifetime = std::chrono::minutes(15);

// The transport failed (name resolution, connection, TLS, a broken transfer).
class HttpTransportException : public SdkException {
 public:
  HttpTransportException(const std::string& message, std::string statusName)
      : SdkException(message), statusName_(std::move(statusName)) {}
  std::string_view TypeName() const override { return "HttpRequestException"; }
  const std::string& StatusName() const { return statusName_; }

 private:
  std::string statusName_;
};

// One attempt ran out of its time.
class AttemptTimeoutException : public SdkException {
 public:
  AttemptTimeoutException() : SdkException("The request was canceled due to the configured timeout.") {}
  std::string_view TypeName() const override { return "TaskCanceledException"; }
};

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A named client: connections, name lookups and TLS sessions are shared by its
// requests until it is replaced.
class HttpClient {
 public:
  HttpClient() : created_(Clock::now()), share_(curl_share_init()) {
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &HttpClient::Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &HttpClient::Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  }
  ~HttpClient() { curl_share_cleanup(share_); }
  HttpClient(const HttpClient&) = delete;

  CURLSH* Share() const { return share_; }
  bool Expired(Clock::time_point now) const { return now - created_ >= kClientLifetime; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<HttpClient*>(self)->locks_[Index(data)].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) { static_cast<HttpClient*>(self)->locks_[Index(data)].unlock(); }
  static std::size_t Index(curl_lock_data d) { return static_cast<std::size_t>(d) % kLocks; }

  static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
  Clock::time_point created_;
  CURLSH* share_;
  std::mutex locks_[kLocks];
};

// Per world; reached from workers, hence the lock.
struct HttpClients {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<HttpClient>> byName;
};

std::shared_ptr<HttpClient> AcquireClient(const std::string& name) {
  auto& clients = engine::WorldLocal<HttpClients>::Get();
  std::lock_guard lock(clients.mutex);
  auto& slot = clients.byName[name];
  if (!slot || slot->Expired(Clock::now())) slot = std::make_shared<HttpClient>();
  return slot;
}

bool IsLoopbackHost(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

std::atomic<bool> gAllowInsecureLoopback{false};
std::mutex gDelayMutex;
std::function<double(int)> gDelayOverride;

std::string StatusNameOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "NameResolutionFailure";
    case CURLE_COULDNT_CONNECT: return "ConnectFailure";
    case CURLE_SEND_ERROR: return "SendFailure";
    case CURLE_RECV_ERROR: return "ReceiveFailure";
    case CURLE_GOT_NOTHING: return "ConnectionClosed";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return "TrustFailure";
    case CURLE_SSL_CONNECT_ERROR: return "SecureChannelFailure";
    case CURLE_UNSUPPORTED_PROTOCOL: return "UnsupportedProtocol";
    default: return {};
  }
}

struct Transfer {
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  engine::CancelToken token;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->body.append(data, size * count);
  return size * count;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  std::string_view line(data, size * count);
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    auto trim = [](std::string_view s) {
      while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
      while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
      return std::string(s);
    };
    static_cast<Transfer*>(user)->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  } else if (line.rfind("HTTP/", 0) == 0) {
    static_cast<Transfer*>(user)->headers.clear();  // a new response head (after an interim 1xx)
  }
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->token.IsCancelled() ? 1 : 0;
}

// One blocking attempt, on a worker thread.
HttpResponse<> Perform(const HttpRequestData& request, const std::optional<std::string>& resolved,
                       const engine::CancelToken& token) {
  GlobalInit();
  auto client = AcquireClient(request.HttpClientName);
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw HttpTransportException("Cannot create a transfer.", {});
  CURL* h = curl.get();

  Transfer transfer;
  transfer.token = token;
  struct curl_slist* headers = nullptr;
  struct curl_slist* resolve = nullptr;
  auto freeLists = [&] {
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
  };
  if (request.Body) headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
  headers = curl_slist_append(headers, "Expect:");
  for (auto& [name, value] : request.Headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  if (resolved) resolve = curl_slist_append(resolve, (request.Host + ":" + std::to_string(request.Port) + ":" + *resolved).c_str());

  bool insecureLoopback = request.Scheme == "http";
  curl_easy_setopt(h, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  const std::string& body = request.Body ? *request.Body : std::string();
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  if (resolve) curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TimeoutSeconds * 1000.0));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, insecureLoopback ? "http" : "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (IsLoopbackHost(request.Host)) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_SHARE, client->Share());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = curl_easy_perform(h);
  long status = 0;
  char* contentType = nullptr;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
  std::string type = contentType ? contentType : "";
  curl_easy_setopt(h, CURLOPT_SHARE, nullptr);
  curl.reset();
  freeLists();

  if (code == CURLE_OPERATION_TIMEDOUT) throw AttemptTimeoutException();
  if (code == CURLE_ABORTED_BY_CALLBACK && token.IsCancelled()) throw engine::OperationCancelledError();
  if (code != CURLE_OK) throw HttpTransportException(curl_easy_strerror(code), StatusNameOf(code));

  HttpResponse<> response;
  response.StatusCode = static_cast<int>(status);
  response.ContentType = std::move(type);
  response.Content = std::move(transfer.body);
  response.Headers = std::move(transfer.headers);
  return response;
}

// Resolves the host to one address text, on a worker thread.
std::optional<std::string> Resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  std::string bare = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
  if (getaddrinfo(bare.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return std::nullopt;
  char text[INET6_ADDRSTRLEN] = {};
  std::optional<std::string> out;
  if (result->ai_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof text);
    out = text;
  } else if (result->ai_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(result->ai_addr)->sin6_addr, text, sizeof text);
    out = std::string("[") + text + "]";
  }
  freeaddrinfo(result);
  return out;
}

double RealNow() {
  engine::World* w = engine::World::Current();
  return w ? w->ClockNow(engine::TimeKind::Real) : 0.0;
}

}  // namespace

std::string_view ToString(HttpRequestFailureCause cause) {
  switch (cause) {
    case HttpRequestFailureCause::Other: return "Other";
    case HttpRequestFailureCause::NonSuccessStatusCode: return "NonSuccessStatusCode";
    case HttpRequestFailureCause::Timeout: return "Timeout";
    case HttpRequestFailureCause::UnsupportedResponsePayload: return "UnsupportedResponsePayload";
    case HttpRequestFailureCause::ConnectionError: return "ConnectionError";
  }
  return "Other";
}

std::string HttpStatusName(int code) {
  static const std::unordered_map<int, const char*> names = {
      {100, "Continue"}, {101, "SwitchingProtocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
      {203, "NonAuthoritativeInformation"}, {204, "NoContent"}, {205, "ResetContent"}, {206, "PartialContent"},
      {300, "MultipleChoices"}, {301, "MovedPermanently"}, {302, "Found"}, {303, "SeeOther"}, {304, "NotModified"},
      {307, "TemporaryRedirect"}, {308, "PermanentRedirect"}, {400, "BadRequest"}, {401, "Unauthorized"},
      {402, "PaymentRequired"}, {403, "Forbidden"}, {404, "NotFound"}, {405, "MethodNotAllowed"},
      {406, "NotAcceptable"}, {407, "ProxyAuthenticationRequired"}, {408, "RequestTimeout"}, {409, "Conflict"},
      {410, "Gone"}, {411, "LengthRequired"}, {412, "PreconditionFailed"}, {413, "RequestEntityTooLarge"},
      {414, "RequestUriTooLong"}, {415, "UnsupportedMediaType"}, {416, "RequestedRangeNotSatisfiable"},
      {417, "ExpectationFailed"}, {421, "MisdirectedRequest"}, {422, "UnprocessableEntity"}, {423, "Locked"},
      {424, "FailedDependency"}, {426, "UpgradeRequired"}, {428, "PreconditionRequired"}, {429, "TooManyRequests"},
      {431, "RequestHeaderFieldsTooLarge"}, {451, "UnavailableForLegalReasons"}, {500, "InternalServerError"},
      {501, "NotImplemented"}, {502, "BadGateway"}, {503, "ServiceUnavailable"}, {504, "GatewayTimeout"},
      {505, "HttpVersionNotSupported"}, {507, "InsufficientStorage"}, {508, "LoopDetected"},
      {511, "NetworkAuthenticationRequired"}};
  auto it = names.find(code);
  return it == names.end() ? std::to_string(code) : it->second;
}

HttpRequestExecutionException::HttpRequestExecutionException(HttpRequestFailureCause cause, const std::string& message,
                                                             std::optional<HttpResponse<>> response, int attempts,
                                                             std::exception_ptr inner)
    : SdkException(message, std::move(inner)), cause_(cause), response_(std::move(response)), attempts_(attempts) {}

double HttpRequestRunner::RetryDelay(int attempt) {
  std::lock_guard lock(gDelayMutex);
  return gDelayOverride ? gDelayOverride(attempt) : DefaultRetryDelay(attempt);
}

void HttpRequestRunner::SetRetryDelayForTests(std::function<double(int)> delay) {
  std::lock_guard lock(gDelayMutex);
  gDelayOverride = std::move(delay);
}

void HttpRequestRunner::SetAllowInsecureLoopbackForTests(bool allow) { gAllowInsecureLoopback.store(allow); }
bool HttpRequestRunner::AllowInsecureLoopbackForTests() { return gAllowInsecureLoopback.load(); }

engine::Task<HttpRunResult> HttpRequestRunner::RunWithRetriesAsync(std::shared_ptr<const HttpRequestData> request,
                                                                   engine::CancelToken token) {
  auto logger = Logging::LoggerFactory::Create("Zephyr.Sdk.Foundation.HttpRequestRunner");
  HttpRunResult result;
  const std::string where = request->Host + request->Path;

  bool allowed = request->Scheme == "https" ||
                 (request->Scheme == "http" && AllowInsecureLoopbackForTests() && IsLoopbackHost(request->Host));
  if (!allowed) {
    result.Error = std::make_exception_ptr(HttpRequestExecutionException(
        HttpRequestFailureCause::Other, "Refused to send a request that is not HTTPS to " + request->Host + "."));
    co_return result;
  }
  // Quitting ends a transfer in flight instead of holding the worker for its whole time-out.
  if (engine::World* w = engine::World::Current()) token = engine::CancelToken::Linked(token, w->AppExitToken());

  std::optional<std::string> resolved;
  if (request->DnsTimeoutSeconds) {
    logger->LogTrace(Format("DNS resolution for {0} started. Timeout: {1}", request->Host, *request->DnsTimeoutSeconds));
    std::string host = request->Host;
    auto lookup = engine::RunOnWorker([host] { return Resolve(host); });
    double deadline = RealNow() + *request->DnsTimeoutSeconds;
    try {
      auto wait = engine::WaitUntil([&] { return lookup.IsCompleted() || RealNow() >= deadline; }, token);
      co_await wait;
    } catch (...) {
      result.Error = std::current_exception();
      engine::Spawn(std::move(lookup));
      co_return result;
    }
    if (!lookup.IsCompleted()) {
      result.Error = std::make_exception_ptr(
          HttpRequestExecutionException(HttpRequestFailureCause::Timeout, "DNS resolution timed out."));
      engine::Spawn(std::move(lookup));
      co_return result;
    }
    resolved = lookup.Result();
    if (!resolved) {
      result.Error = std::make_exception_ptr(
          HttpRequestExecutionException(HttpRequestFailureCause::ConnectionError, "Failed to resolve DNS."));
      co_return result;
    }
    logger->LogTrace("DNS resolution for " + request->Host + " finished.");
  }

  auto& metrics = Metrics::IMetricRecorderFactory::Default();
  auto requestSize = metrics.CreateGauge("http_request_size", "bytes", {});
  auto responseSize = metrics.CreateGauge("http_response_size", "bytes", {});
  auto responseTime = metrics.CreateGauge("http_response_time", "ms", {});

  for (int n = 0; n <= request->Retries; ++n) {
    if (n > 0) {
      try {
        auto wait = engine::Delay(RetryDelay(n), engine::TimeKind::Real, token);
        co_await wait;
      } catch (...) {
        result.Error = std::current_exception();
        co_return result;
      }
    }
    logger->LogTrace(Format("HTTP request to {0}{1}. Attempt {2} of {3}", request->Host, request->Path, n + 1,
                            request->Retries + 1));
    result.Attempts = n + 1;
    try {
      auto started = Clock::now();
      auto attempt = engine::RunOnWorker([request, resolved, token] { return Perform(*request, resolved, token); });
      HttpResponse<> response = co_await attempt;
      if (request->MetricsOptions.SendMetrics) {
        requestSize->Record(static_cast<double>(request->Body ? request->Body->size() : 0));
        responseSize->Record(static_cast<double>(response.Content.size()));
        responseTime->Record(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
      }
      logger->LogTrace(Format("HTTP response from {0}{1}: {2}", request->Host, request->Path, response.StatusCode));
      result.Error = nullptr;
      result.Response = std::move(response);
      if (result.Response->StatusCode < 500) co_return result;
    } catch (const engine::OperationCancelledError&) {
      result.Error = std::current_exception();
      co_return result;
    } catch (...) {
      logger->LogTrace("HTTP request to " + where + " failed. " + ExceptionTypeName(std::current_exception()));
      result.Error = std::current_exception();
      result.Response.reset();
    }
  }
  co_return result;
}

namespace detail {

HttpRequestExecutionException ToExecutionException(const std::exception_ptr& error,
                                                   const std::optional<HttpResponse<>>& response, int attempts) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpRequestExecutionException& e) {
    if (e.Attempts() != 0 || attempts == 0) return e;
    return HttpRequestExecutionException(e.Cause(), e.what(), e.Response() ? e.Response() : response, attempts,
                                         e.Inner());
  } catch (const HttpTransportException& e) {
    return HttpRequestExecutionException(HttpRequestFailureCause::ConnectionError,
                                         e.StatusName().empty() ? std::string(e.what()) : e.StatusName(), response,
                                         attempts, error);
  } catch (const AttemptTimeoutException&) {
    return HttpRequestExecutionException(HttpRequestFailureCause::Timeout, "Client side timeout.", response, attempts,
                                         error);
  } catch (const engine::OperationCancelledError&) {
    return HttpRequestExecutionException(HttpRequestFailureCause::Timeout, "Client side timeout.", response, attempts,
                                         error);
  } catch (const nlohmann::json::exception& e) {
    return HttpRequestExecutionException(HttpRequestFailureCause::UnsupportedResponsePayload,
                                         std::string("Payload deserialization error: ") + e.what() + ".", response,
                                         attempts, error);
  } catch (...) {
    return HttpRequestExecutionException(HttpRequestFailureCause::Other, "Unexpected error.", response, attempts,
                                         error);
  }
}

HttpRequestExecutionException NonSuccess(const HttpResponse<>& response, int attempts) {
  return HttpRequestExecutionException(
      HttpRequestFailureCause::NonSuccessStatusCode,
      Format("Response finished with status code other than 2xx. Status code: {0} ({1})", response.StatusCode,
             HttpStatusName(response.StatusCode)),
      response, attempts);
}

bool IsJsonContentType(std::string_view contentType) {
  std::string lower(contentType);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("json") != std::string::npos;
}

namespace {
std::string FormEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::string Part(CURLU* u, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, 0) != CURLUE_OK || value == nullptr) return {};
  std::string s = value;
  curl_free(value);
  return s;
}
}  // namespace

std::shared_ptr<const HttpRequestData> FinishRequest(HttpRequestData data,
                                                     const std::map<std::string, std::vector<std::string>>& query) {
  GlobalInit();
  if (!query.empty()) {
    std::string q;
    for (auto& [name, values] : query)
      for (auto& v : values) {
        if (!q.empty()) q += '&';
        q += FormEncode(name) + "=" + FormEncode(v);
      }
    data.Url += (data.Url.find('?') == std::string::npos ? "?" : "&") + q;
  }
  std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, data.Url.c_str(), 0) != CURLUE_OK)
    throw ArgumentException("Invalid URI: The format of the URI could not be determined.");
  data.Scheme = Part(u.get(), CURLUPART_SCHEME);
  for (char& c : data.Scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  data.Host = Part(u.get(), CURLUPART_HOST);
  data.Path = Part(u.get(), CURLUPART_PATH);
  std::string port = Part(u.get(), CURLUPART_PORT);
  data.Port = !port.empty() ? std::atoi(port.c_str()) : (data.Scheme == "http" ? 80 : 443);
  if (data.HttpClientName.empty()) data.HttpClientName = data.Host;
  return std::make_shared<const HttpRequestData>(std::move(data));
}

}  // namespace detail
}  // namespace Zephyr::Sdk::Foundation
