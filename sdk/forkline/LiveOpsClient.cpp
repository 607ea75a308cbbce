/*
 * Posts the configuration request and turns the reply into a LiveOpsConfigResponse. The reply is
 * judged in steps: status first, then content type, then size, and only then is the body parsed on
 * a worker. Failures of the request or the reply leave through Fail as a LiveOpsRequestException
 * that wraps the HTTP exception, from which Cause() later reads the category. Cancellation passes
 * through unwrapped.
 */
#include "sdk/forkline/LiveOpsClient.h"

#include "sdk/core/foundation/Format.h"

namespace Zephyr::Sdk::Forkline {

using Foundation::HttpRequestExecutionException;
using Foundation::HttpRequestFailureCause;

namespace {
constexpr const char* kInternal = "Internal operation failed.";

[[noreturn]] void Fail(HttpRequestExecutionException http, std::optional<LiveOpsErrorResponse> error = std::nullopt) {
  // The server's message is preferred, then the HTTP exception's text, then the constant. The text
  // is copied out here because http is moved into the exception pointer below.
  std::string message = error && !error->message.empty() ? error->message : std::string(http.what());
  if (message.empty()) message = kInternal;
  throw LiveOpsRequestException(message, std::move(error), std::make_exception_ptr(std::move(http)));
}
}  // namespace

// An exception_ptr can only be inspected by rethrowing it. No inner exception, or one of another
// type, counts as Other, so callers get a cause in each case.
HttpRequestFailureCause LiveOpsRequestException::Cause() const {
  if (!Inner()) return HttpRequestFailureCause::Other;
  try {
    std::rethrow_exception(Inner());
  } catch (const HttpRequestExecutionException& e) {
    return e.Cause();
  } catch (...) {
  }
  return HttpRequestFailureCause::Other;
}

engine::Task<LiveOpsConfigResponse> LiveOpsClient::GetConfig(PostConfigRequestBody body,
                                                             engine::CancelToken token) const {
  if (config_.LiveOpsHost.empty())
    Fail(HttpRequestExecutionException(HttpRequestFailureCause::ConnectionError, "No live-ops host is set."));

  Foundation::HttpResponse<std::string> response;
  try {
    auto request = Foundation::HttpRequestBuilder::Post<std::string>(config_.LiveOpsHost + config_.ConfigRequestPath)
                       .SetSingleRequestTimeout(config_.SingleRequestTimeout)
                       .SetRetries(config_.RequestRetryCount)
                       .SetJsonPayload(body.ToJson().dump(-1, ' ', false, Json::error_handler_t::replace))
                       .Build();
    auto running = request.ExecuteAsync(config_.Runner, std::move(token));
    response = co_await running;
  } catch (const HttpRequestExecutionException& e) {
    // Fail throws from inside the handler; the later handlers of the same try do not see that
    // exception, so it is not wrapped twice.
    Fail(e);
  } catch (const engine::OperationCancelledError&) {
    // Kept apart from the general handler below, so a cancelled call does not look like a failed
    // request.
    throw;
  } catch (const std::exception& e) {
    Fail(HttpRequestExecutionException(HttpRequestFailureCause::Other, e.what()));
  }

  const Foundation::HttpResponse<>& plain = response;
  // Checked before the content type, so an error page in HTML is reported by its status and not as
  // an unsupported payload.
  if (!response.IsSuccessStatusCode()) {
    HttpRequestExecutionException http(
        HttpRequestFailureCause::NonSuccessStatusCode,
        Foundation::Format("Status code: {0} ({1})", response.StatusCode, Foundation::HttpStatusName(response.StatusCode)),
        plain);
    // A body of another shape gives nothing, and Fail then falls back on the status line built
    // above.
    auto error = LiveOpsErrorResponse::TryParse(response.Content);
    // The server's text reaches the log: one short line with the status, what the request sent masked.
    if (error)
      error->message = Foundation::ServerMessageForLog(response.StatusCode, error->message, {body.TokenId}, body.Attributes);
    Fail(std::move(http), std::move(error));
  }
  if (!Foundation::detail::IsJsonContentType(response.ContentType))
    Fail(HttpRequestExecutionException(
        HttpRequestFailureCause::UnsupportedResponsePayload,
        "Could not find a suitable deserializer for content type '" + response.ContentType + "'", plain));
  if (response.Content.size() > config_.ReadLimits.MaxBytes)
    Fail(HttpRequestExecutionException(HttpRequestFailureCause::UnsupportedResponsePayload,
                                       "The response body is larger than " +
                                           std::to_string(config_.ReadLimits.MaxBytes) + " bytes.",
                                       plain));
  try {
    // The closure owns the body and a copy of the limits, so the worker reads nothing that belongs
    // to this client.
    auto parsing = engine::RunOnWorker([text = std::move(response.Content), limits = config_.ReadLimits] {
      return LiveOpsConfigResponse::Parse(text, limits);
    });
    // The await has to stay inside the try, as this is where exceptions from Parse arrive.
    co_return co_await parsing;
  } catch (const JsonPayloadException& e) {
    Fail(HttpRequestExecutionException(HttpRequestFailureCause::UnsupportedResponsePayload, e.what(), plain));
  } catch (const std::exception&) {
    // Never the parser's own text: it quotes the body, which may hold keys.
    Fail(HttpRequestExecutionException(HttpRequestFailureCause::UnsupportedResponsePayload,
                                       "The response body is not valid JSON.", plain));
  }
}

}  // namespace Zephyr::Sdk::Forkline
