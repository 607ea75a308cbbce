#pragma once
// The live-ops client: POST of the request body to LiveOpsHost +
// ConfigRequestPath over the SDK's HTTP runner (HTTPS only, each attempt
// limited to SingleRequestTimeout, RequestRetryCount retries; a status below
// 500 ends the attempts at once). Any failure comes out as
// LiveOpsRequestException, with the HTTP failure as its inner exception.
// The reply body is parsed on a worker within the read limits; a body beyond
// them fails as an unsupported payload.

#include <memory>
#include <optional>
#include <string>

#include "engine/Cancel.h"
#include "engine/Task.h"
#include "sdk/core/http/Http.h"
#include "sdk/forkline/ForklineTypes.h"

namespace Zephyr::Sdk::Forkline {

struct LiveOpsClientConfig {
  std::string LiveOpsHost;  // a setting of the build; empty: offline
  std::string ConfigRequestPath = "/api/v2/config";
  std::string EnvironmentsRequestPath = "/api/environments";
  double SingleRequestTimeout = 2.0;
  int RequestRetryCount = 2;
  // What carries the requests (transport and retry policy); none: the SDK's default, HTTPS only.
  std::shared_ptr<const Foundation::HttpRequestRunner> Runner;
  // Caps on the reply body, the cache and the shipped response.
  ForklineReadLimits ReadLimits;
};

class LiveOpsRequestException : public Foundation::SdkException {
 public:
  LiveOpsRequestException(const std::string& message, std::optional<LiveOpsErrorResponse> error,
                          std::exception_ptr inner)
      : SdkException(message, std::move(inner)), error_(std::move(error)) {}
  std::string_view TypeName() const override { return "LiveOpsRequestException"; }
  const std::optional<LiveOpsErrorResponse>& ErrorResponse() const { return error_; }
  // The cause of the inner HTTP failure (Other when there is none).
  Foundation::HttpRequestFailureCause Cause() const;
  bool IsNetworkError() const {
    return Cause() == Foundation::HttpRequestFailureCause::Timeout ||
           Cause() == Foundation::HttpRequestFailureCause::ConnectionError;
  }

 private:
  std::optional<LiveOpsErrorResponse> error_;
};

class LiveOpsClient {
 public:
  explicit LiveOpsClient(LiveOpsClientConfig config) : config_(std::move(config)) {}
  const LiveOpsClientConfig& Config() const { return config_; }

  engine::Task<LiveOpsConfigResponse> GetConfig(PostConfigRequestBody body, engine::CancelToken token = {}) const;

 private:
  LiveOpsClientConfig config_;
};

}  // namespace Zephyr::Sdk::Forkline
