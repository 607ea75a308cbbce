#pragma once
// The experiment client under the service: keeps the last processed response,
// starts from the cache (else the shipped default), and fetches: the request
// runs through the live-ops client, and the response processing with its cache
// write runs on a worker; the caller resumes on the main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/Cancel.h"
#include "engine/Task.h"
#include "sdk/forkline/ForklineResponseCache.h"
#include "sdk/forkline/LiveOpsClient.h"

namespace Zephyr::Sdk::Forkline {

// Runs on a worker with the parameters of each new response (cache and shipped
// file included); its result travels with them as PreparedConfig.
using ParameterPreparer = std::function<std::shared_ptr<const PreparedParameters>(const Json& parameters)>;

class ForklineClient {
 public:
  explicit ForklineClient(LiveOpsClientConfig config = {});

  // Stores the token; the cache, else the default response, becomes the last response.
  std::shared_ptr<const ForklineResponseData> Initialize(std::string token);
  void SetToken(std::string token) { token_ = std::move(token); }
  // What the client starts from: the cache, else the default response, read
  // within `limits` (any thread; touches no client).
  static std::shared_ptr<const ForklineResponseData> ReadStartData(const ForklineReadLimits& limits,
                                                                  const ParameterPreparer& prepare = {});
  // Main thread; each later fetch and start takes the one set then.
  void SetParameterPreparer(ParameterPreparer prepare) { prepare_ = std::move(prepare); }
  const ParameterPreparer& GetParameterPreparer() const { return prepare_; }
  // Makes `data` the last response.
  void SetLastResponse(std::shared_ptr<const ForklineResponseData> data);
  // The processed response (the last one when the reply carried no config);
  // failures throw LiveOpsRequestException.
  engine::Task<std::shared_ptr<const ForklineResponseData>> FetchConfig(std::string userId, std::optional<Json> attributes,
                                                                       std::optional<std::string> environmentName,
                                                                       engine::CancelToken token = {});

  std::shared_ptr<const ForklineResponseData> LastResponse() const;
  DebugOptions& GetDebugOptions() { return debug_; }
  const LiveOpsClientConfig& ClientConfig() const { return config_; }
  void SetClientConfig(LiveOpsClientConfig config) { config_ = std::move(config); }

  // What a reply turns into, given the last response (runs on a worker).
  static std::shared_ptr<const ForklineResponseData> Process(const LiveOpsConfigResponse& response,
                                                            const std::shared_ptr<const ForklineResponseData>& last);
  static std::shared_ptr<const ForklineResponseData> Process(LiveOpsConfigResponse&& response,
                                                            const std::shared_ptr<const ForklineResponseData>& last,
                                                            const ParameterPreparer& prepare = {});

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::shared_ptr<const ForklineResponseData> last;
    ForklineResponseCache cache;
  };
  LiveOpsClientConfig config_;
  std::string token_;
  DebugOptions debug_;
  ParameterPreparer prepare_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace Zephyr::Sdk::Forkline
