#pragma once
// POST requests with retries over libcurl.
//
//   auto request = HttpRequestBuilder::Post<Reply>("https://host/api/v2/config")
//                      .SetSingleRequestTimeout(2).SetRetries(2).SetJsonPayload(body).Build();
//   HttpResponse<Reply> r = co_await request.ExecuteAsync(token);
//
// Only HTTPS is spoken, with peer and host verification on, and no redirect is
// followed. The transfer runs on an engine worker; waits between attempts run on
// the main thread's real-time clock, and the awaiting coroutine resumes on the
// main thread. Request bodies, headers and query values are never logged.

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
};

// The end of the attempts: the last response, or the failure that ended them.
struct HttpRunResult {
  std::optional<HttpResponse<>> Response;
  std::exception_ptr Error;
  int Attempts = 0;
};

class HttpRequestRunner {
 public:
  // Retries + 1 attempts: a status below 500 ends them at once; a 5xx or an
  // exception leads to the next attempt after RetryDelay(n). Caller cancellation
  // ends the waits and attempts.
  static engine::Task<HttpRunResult> RunWithRetriesAsync(std::shared_ptr<const HttpRequestData> request,
                                                         engine::CancelToken token);

  // n × 1.25 + 2 seconds before attempt n (counted from 0): 3.25 s, 4.5 s, 5.75 s.
  static double DefaultRetryDelay(int attempt) { return attempt * 1.25 + 2.0; }
  static double RetryDelay(int attempt);
  // Tests shorten the waits; none restores the default.
  static void SetRetryDelayForTests(std::function<double(int attempt)> delay);

  // Plain HTTP to 127.0.0.1, ::1 or localhost is accepted only while this is on.
  static void SetAllowInsecureLoopbackForTests(bool allow);
  static bool AllowInsecureLoopbackForTests();
};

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
    return Execute(data_, std::move(token));
  }

 private:
  static engine::Task<HttpResponse<T>> Execute(std::shared_ptr<const HttpRequestData> data, engine::CancelToken token);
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
engine::Task<HttpResponse<T>> HttpRequest<T>::Execute(std::shared_ptr<const HttpRequestData> data,
                                                      engine::CancelToken token) {
  // Awaited tasks live in named locals: GCC 12 mishandles temporaries inside co_await expressions.
  auto running = HttpRequestRunner::RunWithRetriesAsync(data, std::move(token));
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
        auto json = nlohmann::ordered_json::parse(out.Content);
        if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
          out.Response = std::move(json);
        } else {
          out.Response = json.template get<T>();
        }
      }
    } catch (...) {
      throw detail::ToExecutionException(std::current_exception(), run.Response, run.Attempts);
    }
    co_return out;
  }
}

}  // namespace Zephyr::Sdk::Foundation
