/*
 * Keeps the last processed experiment response, taken at start from the cache or the shipped
 * default and later from fetched replies. FetchConfig sends the hash of the held response, then a
 * worker merges the reply with it through Process and saves the result. The last response sits
 * behind a mutex in a shared block and is const, so a reader can hold one while a newer one
 * replaces it.
 */
#include "sdk/forkline/ForklineClient.h"

#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/core/foundation/Logger.h"
#include "sdk/core/foundation/SdkInfo.h"

namespace Zephyr::Sdk::Forkline {

namespace {
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    if (!out.empty()) out += "\n";
    out += l;
  }
  return out;
}
}  // namespace

ForklineClient::ForklineClient(LiveOpsClientConfig config) : config_(std::move(config)) {}

std::shared_ptr<const ForklineResponseData> ForklineClient::ReadStartData(const ForklineReadLimits& limits,
                                                                          const ParameterPreparer& prepare) {
  std::optional<ForklineResponseData> start = ForklineResponseCache().Load(limits);
  if (!start) start = LoadDefaultResponse(limits);
  if (!start) return nullptr;
  if (prepare && start->Config) start->PreparedConfig = prepare(*start->Config);
  return std::make_shared<const ForklineResponseData>(std::move(*start));
}

void ForklineClient::SetLastResponse(std::shared_ptr<const ForklineResponseData> data) {
  std::lock_guard lock(shared_->mutex);
  shared_->last = std::move(data);
}

std::shared_ptr<const ForklineResponseData> ForklineClient::Initialize(std::string token) {
  token_ = std::move(token);
  // Reading and preparing happen before the lock is taken; a null result, when neither source has
  // data, is stored too.
  auto data = ReadStartData(config_.ReadLimits, prepare_);
  SetLastResponse(data);
  return data;
}

std::shared_ptr<const ForklineResponseData> ForklineClient::LastResponse() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->last;
}

std::shared_ptr<const ForklineResponseData> ForklineClient::Process(
    const LiveOpsConfigResponse& response, const std::shared_ptr<const ForklineResponseData>& last) {
  // The other overload moves the parameters out of its reply, so a const one is copied first. No
  // preparer is passed, so new parameters get no PreparedConfig here.
  LiveOpsConfigResponse copy = response;
  return Process(std::move(copy), last);
}

std::shared_ptr<const ForklineResponseData> ForklineClient::Process(
    LiveOpsConfigResponse&& response, const std::shared_ptr<const ForklineResponseData>& last,
    const ParameterPreparer& prepare) {
  if (Foundation::ApplicationInfo::IsEditor() && !response.warnings.empty())
    Logging::LoggerFactory::Create("Zephyr.Sdk.Forkline.ForklineClient")
        ->LogWarning("Received the following warnings from Zephyr Lab:\n" + Joined(response.warnings));
  // Returning the same pointer tells FetchConfig's worker that nothing changed, so no save
  // follows.
  if (!response.config) return last;
  LiveOpsConfiguration& c = *response.config;
  auto data = std::make_shared<ForklineResponseData>();
  data->VariantIds = c.variant_ids;
  if (c.segmentation) {
    data->SegmentNames = c.segmentation->segment_names;
    data->SegmentBitArray = c.segmentation->segment_bit_array;
    for (const auto& name : c.segmentation->segmentation_event_names)
      if (auto p = ParseSegmentationEventName(name)) data->SegmentationEventPredicates.push_back(std::move(*p));
  }
  data->ConfigHash = c.config_hash;
  // Only the parameters carry over from last, together with their prepared form; hash, variants
  // and segments are the reply's own. A last response with hash h1 and {x:1}, then a reply with
  // hash h2 and an empty conf, gives h2 with {x:1}.
  if (c.conf && !c.conf->empty()) {
    data->Config = std::make_shared<const Json>(std::move(*c.conf));
    if (prepare) data->PreparedConfig = prepare(*data->Config);
  } else if (last) {
    data->Config = last->Config;
    data->PreparedConfig = last->PreparedConfig;
  }
  return data;
}

engine::Task<std::shared_ptr<const ForklineResponseData>> ForklineClient::FetchConfig(
    std::string userId, std::optional<Json> attributes, std::optional<std::string> environmentName,
    engine::CancelToken token) {
  PostConfigRequestBody body;
  body.UserAgent = Foundation::ApplicationInfo::UserAgent();
  body.AppVersion = Foundation::ApplicationInfo::ApplicationVersion();
  body.SdkVersion = Foundation::SdkInfo::GetModuleVersionString("com.zephyrgames.sdk-core").value_or("");
  body.TokenId = token_;
  body.DebugParameter = DebugParameterOf(debug_);
  if (auto last = LastResponse()) body.ConfigHash = last->ConfigHash;
  body.UserId = std::move(userId);
  body.Attributes = attributes && attributes->is_object() ? *attributes : Json::object();
  body.EnvironmentName = std::move(environmentName);

  const LiveOpsClient live(config_);
  auto request = live.GetConfig(std::move(body), std::move(token));
  // A failed request throws here, before the last response or the cache is touched.
  LiveOpsConfigResponse response = co_await request;

  // The worker captures this block and a copy of the preparer, not the client, so it can finish
  // after the client is gone.
  auto shared = shared_;
  // A std::function must be copyable: the reply travels in a shared box.
  auto box = std::make_shared<LiveOpsConfigResponse>(std::move(response));
  auto processing = engine::RunOnWorker([shared, box, prepare = prepare_] {
    // Held through processing and saving, so overlapping fetches are merged one after another.
    // LastResponse blocks meanwhile, and a preparer that called it on this client would deadlock.
    std::lock_guard lock(shared->mutex);
    auto data = Process(std::move(*box), shared->last, prepare);
    if (data && data != shared->last) {
      shared->last = data;
      shared->cache.Save(*data);
    }
    return data;
  });
  co_return co_await processing;
}

}  // namespace Zephyr::Sdk::Forkline
