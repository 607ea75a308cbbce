#pragma once
// POST requests with retries over libcurl.
//
//   auto request = HttpRequestBuilder::Post<Reply>("https://host/api/v2/config")
//                      .SetSingleRequestTimeout(2).SetRetries(2).SetJsonPayload(body).Build();
//   HttpResponse<Reply> r = co_await request.ExecuteAsync(token);
//
// A runner carries the requests: its transport sends one attempt (the default,
// CurlTransport, speaks only HTTPS, with peer and host verification on, and
// follows no redirect) and its retry policy says which ends call for another
// attempt and how long to wait first. ExecuteAsync(token) takes the shared
// default runner; ExecuteAsync(runner, token) another one. The transfer runs on
// an engine worker; waits between attempts run on the main thread's real-time
// clock, and the awaiting coroutine resumes on the main thread. Request bodies,
// headers and query values are never logged.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Cancel.h"
#include "engine/Errors.h"
#include "engine/JsonLimits.h"
#include "engine/Task.h"
#include "sdk/core/foundation/Exceptions.h"
#include "sdk/core/foundation/Metrics.h"

namespace Zephyr::Sdk::Foundation {

enum class HttpRequestFailureCause {
  Other = 0,
  NonSuccessStatusCode = 1,
  Timeout = 2,
  UnsupportedResponsePayload = 3,
  ConnectionError = 4
};
std::string_view ToString(HttpRequestFailureCause cause);
// "NotFound" for 404, "ServiceUnavailable" for 503; the number for a code without a name.
std::string HttpStatusName(int statusCode);

template <class T = void>
struct HttpResponse;

template <>
struct HttpResponse<void> {
  int StatusCode = 0;
  std::string ContentType;  // the Content-Type header as sent
  std::string Content;      // the body, decoded
  std::vector<std::pair<std::string, std::string>> Headers;
  bool IsSuccessStatusCode() const { return StatusCode >= 200 && StatusCode <= 299; }
};

template <class T>
struct HttpResponse : HttpResponse<void> {
  T Response{};
};

class HttpRequestExecutionException : public SdkException {
 public:
  HttpRequestExecutionException(HttpRequestFailureCause cause, const std::string& message,
                                std::optional<HttpResponse<>> response = std::nullopt, int attempts = 0,
                                std::exception_ptr inner = nullptr);
  std::string_view TypeName() const override { return "HttpRequestExecutionException"; }
  HttpRequestFailureCause Cause() const { return cause_; }
  std::optional<int> StatusCode() const {
    return response_ ? std::optional<int>(response_->StatusCode) : std::nullopt;
  }
  const std::optional<HttpResponse<>>& Response() const { return response_; }
  int Attempts() const { return attempts_; }

 private:
  HttpRequestFailureCause cause_;
  std::optional<HttpResponse<>> response_;
  int attempts_;
};

struct HttpRequestMetricsOptions {
  bool SendMetrics = false;
  bool SendResponseTimeMetric = false;
  bool SendRequestSizeMetric = false;
  bool SendResponseSizeMetric = false;
  std::vector<Metrics::MetricLabel> CustomLabels;
  bool IncludePathLabel = false;
};

// A decoded response body larger than this ends the attempt: far beyond any
// reply the SDK expects, small enough that a compressed bomb or an endless body
// costs little.
inline constexpr std::size_t kDefaultMaxResponseBytes = std::size_t{4} << 20;

// A request as Build fixed it.
struct HttpRequestData {
  std::string Url;  // with the query
  std::string Scheme;
  std::string Host;
  std::string Path;
  int Port = 0;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::optional<std::string> Body;  // JSON text
  int Retries = 0;
  double TimeoutSeconds = 100;
  std::optional<double> DnsTimeoutSeconds;
  std::string HttpClientName;  // the host when none was given
  HttpRequestMetricsOptions MetricsOptions;
  std::size_t MaxResponseBytes = kDefaultMaxResponseBytes;  // decoded size
};

// The end of one attempt, or of all of them: the last response, or the failure
// that ended them.
struct HttpRunResult {
  std::optional<HttpResponse<>> Response;
  std::exception_ptr Error;
  int Attempts = 0;
};

// Failures a transport's Send reports. The transfer failed (name resolution,
// connection, TLS, a broken transfer); StatusName is the failure's short name
// ("ConnectFailure"), or empty.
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
class HttpAttemptTimeoutException : public SdkException {
 public:
  HttpAttemptTimeoutException() : SdkException("The request was canceled due to the configured timeout.") {}
  std::string_view TypeName() const override { return "TaskCanceledException"; }
};

// The decoded body grew past the request's MaxResponseBytes; the transfer was cut there.
class HttpResponseTooLargeException : public SdkException {
 public:
  explicit HttpResponseTooLargeException(std::size_t limit)
      : SdkException("The response body is larger than " + std::to_string(limit) + " bytes."), limit_(limit) {}
  std::string_view TypeName() const override { return "HttpResponseTooLargeException"; }
  std::size_t Limit() const { return limit_; }

 private:
  std::size_t limit_;
};

// What carries a runner's attempts.
class IHttpTransport {
 public:
  virtual ~IHttpTransport() = default;
  // Why this request must not be sent at all; none when it may be.
  virtual std::optional<std::string> Refusal(const HttpRequestData& request) const = 0;
  // Every address of `host`, in the order the resolver gave them; empty when
  // the name is unknown. Blocking: the runner calls it on a thread of its own.
  virtual std::vector<std::string> Resolve(const std::string& host) const = 0;
  // One blocking attempt, on a worker thread. Non-empty `addresses` pin the
  // host to them (tried in order). Throws the exceptions above, or
  // engine::OperationCancelledError once `token` is cancelled. The decoded body
  // never exceeds request.MaxResponseBytes.
  virtual HttpResponse<> Send(const HttpRequestData& request, const std::vector<std::string>& addresses,
                              const engine::CancelToken& token) const = 0;
};

struct CurlTransportOptions {
  // Plain http to 127.0.0.1, ::1 or localhost (a local stand-in of a server).
  // Every other host still needs HTTPS.
  bool AllowPlainHttpToLoopback = false;
};

// libcurl: HTTPS with peer and host verification, no redirects, gzip and
// deflate bodies, connections and TLS sessions shared per client name.
class CurlTransport : public IHttpTransport {
 public:
  explicit CurlTransport(CurlTransportOptions options = {}) : options_(options) {}
  std::optional<std::string> Refusal(const HttpRequestData& request) const override;
  // The system resolver (getaddrinfo), every address once.
  std::vector<std::string> Resolve(const std::string& host) const override;
  HttpResponse<> Send(const HttpRequestData& request, const std::vector<std::string>& addresses,
                      const engine::CancelToken& token) const override;
  const CurlTransportOptions& Options() const { return options_; }

 private:
  CurlTransportOptions options_;
};

struct HttpRetryPolicy {
  // n × 1.25 + 2 seconds before attempt n (counted from 0): 3.25 s, 4.5 s, 5.75 s.
  static double DefaultDelay(int attempt) { return attempt * 1.25 + 2.0; }
  // A 5xx answer or a failed transfer calls for another attempt; a status
  // below 500, a cancellation or an over-long body ends them.
  static bool DefaultShouldRetry(const HttpRunResult& attempt);

  // Seconds to wait before attempt n (n >= 1), on the real-time clock.
  std::function<double(int attempt)> Delay = &DefaultDelay;
  // Whether the attempt that ended so calls for another (while retries are left).
  std::function<bool(const HttpRunResult& attempt)> ShouldRetry = &DefaultShouldRetry;
};

struct HttpRunnerOptions {
  std::shared_ptr<const IHttpTransport> Transport;  // none: CurlTransport with its defaults
  HttpRetryPolicy RetryPolicy;
};

// Runs a request: the transport's check, the optional name lookup, then the
// attempts with the policy's waits between them. Immutable once made, so one
// runner serves any number of requests at once; it must outlive their tasks
// (HttpRequest keeps the one it was given alive).
class HttpRequestRunner {
 public:
  explicit HttpRequestRunner(HttpRunnerOptions options = {});

  // CurlTransport over HTTPS with the default policy, shared by the process.
  static std::shared_ptr<const HttpRequestRunner> Default();

  // Retries + 1 attempts at most, ended early where the policy says so. Caller
  // cancellation, or the application quitting, ends the lookup, the waits and
  // the transfer in flight.
  engine::Task<HttpRunResult> RunWithRetriesAsync(std::shared_ptr<const HttpRequestData> request,
                                                  engine::CancelToken token) const;

  static double DefaultRetryDelay(int attempt) { return HttpRetryPolicy::DefaultDelay(attempt); }
  const std::shared_ptr<const IHttpTransport>& Transport() const { return transport_; }
  const HttpRetryPolicy& RetryPolicy() const { return retry_; }

 private:
  // The pinned addresses, from a lookup on a thread of its own that may
  // outlive its time-out; throws the failure that ends the request.
  engine::Task<std::vector<std::string>> ResolveAsync(const HttpRequestData& request, engine::CancelToken token) const;
  // One attempt on a worker: its response or its failure, never a throw.
  engine::Task<HttpRunResult> AttemptAsync(std::shared_ptr<const HttpRequestData> request,
                                           std::vector<std::string> addresses, int attempt,
                                           engine::CancelToken token) const;

  std::shared_ptr<const IHttpTransport> transport_;
  HttpRetryPolicy retry_;
};

// Text a server sent (an error message), fit for one log line: control
// characters (line breaks included) become spaces, every occurrence of a
// secret of 4 characters or more (or of its JSON-escaped form) becomes "***",
// and at most maxLength bytes stay, cut at a character boundary and marked "...".
std::string CleanServerText(std::string_view text, const std::vector<std::string>& secrets = {},
                            std::size_t maxLength = 160);
// A server's error message for the log: "<cleaned text> (status N)", with the
// secrets and every scalar value of `sent` (what the request carried) masked;
// an empty message stays empty.
std::string ServerMessageForLog(int statusCode, std::string_view message, std::vector<std::string> secrets,
                                const nlohmann::ordered_json& sent = nullptr);
// The scalar values of a JSON tree as text (strings as they are, numbers and
// booleans as written), walked without recursion: what a request sent, to mask.
std::vector<std::string> JsonScalarTexts(const nlohmann::ordered_json& json);

namespace detail {
HttpRequestExecutionException ToExecutionException(const std::exception_ptr& error,
                                                   const std::optional<HttpResponse<>>& response, int attempts);
HttpRequestExecutionException NonSuccess(const HttpResponse<>& response, int attempts);
bool IsJsonContentType(std::string_view contentType);
}  // namespace detail

template <class T>
class HttpRequest {
 public:
  explicit HttpRequest(std::shared_ptr<const HttpRequestData> data) : data_(std::move(data)) {}
  const HttpRequestData& Data() const { return *data_; }

  // Failures come out as HttpRequestExecutionException.
  engine::Task<HttpResponse<T>> ExecuteAsync(engine::CancelToken token = {}) const {
    return Execute(HttpRequestRunner::Default(), data_, std::move(token));
  }
  // Over `runner` (none: the default one).
  engine::Task<HttpResponse<T>> ExecuteAsync(std::shared_ptr<const HttpRequestRunner> runner,
                                             engine::CancelToken token = {}) const {
    if (!runner) runner = HttpRequestRunner::Default();
    return Execute(std::move(runner), data_, std::move(token));
  }

 private:
  static engine::Task<HttpResponse<T>> Execute(std::shared_ptr<const HttpRequestRunner> runner,
                                               std::shared_ptr<const HttpRequestData> data, engine::CancelToken token);
  std::shared_ptr<const HttpRequestData> data_;
};

template <class T>
class RequestBuilder {
 public:
  explicit RequestBuilder(std::string url) { data_.Url = std::move(url); }

  RequestBuilder& UseHttpClient(std::string name) {
    Check();
    data_.HttpClientName = std::move(name);
    return *this;
  }
  RequestBuilder& SetSingleRequestTimeout(double seconds) {
    Check();
    data_.TimeoutSeconds = seconds;
    return *this;
  }
  RequestBuilder& SetRetries(int count) {
    Check();
    if (count < 0) throw engine::ArgumentOutOfRangeError("count");
    data_.Retries = count;
    return *this;
  }
  RequestBuilder& SetDnsTimeout(double seconds) {
    Check();
    data_.DnsTimeoutSeconds = seconds;
    return *this;
  }
  // The largest decoded response body accepted (kDefaultMaxResponseBytes unless set).
  RequestBuilder& SetMaxResponseSize(std::size_t bytes) {
    Check();
    data_.MaxResponseBytes = bytes;
    return *this;
  }
  RequestBuilder& SetMetricsOptions(HttpRequestMetricsOptions options) {
    Check();
    data_.MetricsOptions = std::move(options);
    return *this;
  }
  RequestBuilder& AddHeader(std::string name, std::string value) {
    Check();
    data_.Headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  RequestBuilder& AddQueryParameter(std::string name, std::string value) {
    Check();
    query_[std::move(name)].push_back(std::move(value));
    return *this;
  }
  // JSON text, sent as it is.
  RequestBuilder& SetJsonPayload(std::string jsonText) {
    Check();
    data_.Body = std::move(jsonText);
    return *this;
  }
  // An object, written with the default JSON conversion.
  template <class V>
    requires(!std::is_convertible_v<const V&, std::string_view>)
  RequestBuilder& SetJsonPayload(const V& object) {
    Check();
    data_.Body = nlohmann::ordered_json(object).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return *this;
  }

  HttpRequest<T> Build() {
    Check();
    built_ = true;
    return HttpRequest<T>(Finish(std::move(data_), query_));
  }

 private:
  void Check() const {
    if (built_) throw engine::InvalidOperationError("The builder has already been built!");
  }
  static std::shared_ptr<const HttpRequestData> Finish(HttpRequestData data,
                                                       const std::map<std::string, std::vector<std::string>>& query);

  HttpRequestData data_;
  std::map<std::string, std::vector<std::string>> query_;
  bool built_ = false;
};

namespace detail {
std::shared_ptr<const HttpRequestData> FinishRequest(HttpRequestData data,
                                                     const std::map<std::string, std::vector<std::string>>& query);
}

template <class T>
std::shared_ptr<const HttpRequestData> RequestBuilder<T>::Finish(
    HttpRequestData data, const std::map<std::string, std::vector<std::string>>& query) {
  return detail::FinishRequest(std::move(data), query);
}

class HttpRequestBuilder {
 public:
  // A request whose final response must be 2xx (else NonSuccessStatusCode).
  static RequestBuilder<void> Post(std::string url) { return RequestBuilder<void>(std::move(url)); }
  // A request that returns every final response with its content parsed into T
  // (std::string takes the text; otherwise JSON when the content type says so).
  template <class T>
  static RequestBuilder<T> Post(std::string url) {
    return RequestBuilder<T>(std::move(url));
  }
};

template <class T>
engine::Task<HttpResponse<T>> HttpRequest<T>::Execute(std::shared_ptr<const HttpRequestRunner> runner,
                                                      std::shared_ptr<const HttpRequestData> data,
                                                      engine::CancelToken token) {
  // Awaited tasks live in named locals: GCC 12 mishandles temporaries inside co_await expressions.
  auto running = runner->RunWithRetriesAsync(data, std::move(token));
  HttpRunResult run = co_await running;
  if (run.Error) throw detail::ToExecutionException(run.Error, run.Response, run.Attempts);
  if constexpr (std::is_void_v<T>) {
    if (!run.Response->IsSuccessStatusCode()) throw detail::NonSuccess(*run.Response, run.Attempts);
    co_return std::move(*run.Response);
  } else {
    HttpResponse<T> out;
    static_cast<HttpResponse<>&>(out) = *run.Response;
    try {
      if constexpr (std::is_same_v<T, std::string>) {
        out.Response = out.Content;
      } else {
        if (!detail::IsJsonContentType(out.ContentType))
          throw HttpRequestExecutionException(
              HttpRequestFailureCause::UnsupportedResponsePayload,
              "Could not find a suitable deserializer for content type '" + out.ContentType + "'", run.Response,
              run.Attempts);
        auto json = engine::ReadJson<nlohmann::ordered_json>(out.Content);
        if (!json)
          throw HttpRequestExecutionException(HttpRequestFailureCause::UnsupportedResponsePayload,
                                              "Payload deserialization error: " + json.error + ".", run.Response,
                                              run.Attempts);
        if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
          out.Response = std::move(*json);
        } else {
          out.Response = json->template get<T>();
        }
      }
    } catch (...) {
      throw detail::ToExecutionException(std::current_exception(), run.Response, run.Attempts);
    }
    co_return out;
  }
}

}  // namespace Zephyr::Sdk::Foundation
