/*
 * Holds the current configuration and segmentation and replaces them from two sources: start data
 * read locally, and fetches from the live-ops host. Both paths end in Apply, which compares the
 * new response with what is held and raises an event only for the part that changed. Initialize or
 * ApplyStartData supplies the first data; FetchConfig then lets one RunFetch run at a time and
 * merges further requests into a single waiting one. PushAttributes collects attributes that
 * RunFetch sends and removes once they are delivered.
 */
#include "sdk/forkline/ForklineService.h"

#include "engine/JsonLimits.h"
#include "engine/Resources.h"
#include "engine/WorldLocal.h"
#include "sdk/core/foundation/Logger.h"
#include "engine/World.h"

namespace Zephyr::Sdk::Forkline {

namespace {

std::shared_ptr<Logging::ILogger> Log() { return Logging::LoggerFactory::Create(ForklineService::kFullTypeName); }

struct Current {
  ForklineService service;
};

void LogConfigError(const std::exception_ptr& e) {
  Log()->LogError("Config error: " + Foundation::ExceptionTypeName(e) + " " + Foundation::ExceptionMessage(e));
}

}  // namespace

ForklineService& ForklineService::Instance() { return engine::WorldLocal<Current>::Get().service; }

// Handlers run through InvokeContained, which hands their exceptions to the log callback, so a
// failing listener does not stop Apply halfway between its two events.
void ForklineService::RaiseContained(const Foundation::Event<>& event) {
  event.InvokeContained([](std::exception_ptr e) { LogConfigError(e); });
}

engine::Task<> ForklineService::Initialize(std::string zephyrLabToken) {
  Log()->LogTrace("Starting Forkline service initialization");
  if (auto text = engine::Resources::LoadText("Zephyr/liveops_active_environment")) {
    engine::JsonLimits bounds;
    bounds.maxDepth = 2;
    bounds.maxBytes = std::size_t{64} << 10;
    auto read = engine::ReadJson<Json>(*text, bounds);
    // Text that fails to parse becomes a null value here, so it lands in the same error branch as
    // JSON of the wrong shape.
    const Json json = read ? std::move(*read) : Json();
    // A null name is accepted without an error and leaves the environment name as it was.
    if (json.is_object() && json.contains("name") && (json["name"].is_string() || json["name"].is_null())) {
      if (json["name"].is_string()) environment_.Name = json["name"].get<std::string>();
    } else {
      Log()->LogError("Failed to deserialize environment from resources.",
                      std::make_exception_ptr(JsonPayloadException("The environment is not a JSON object with a name.")));
    }
  }
  client_.SetToken(std::move(zephyrLabToken));
  // The exchange uses the flag up: after ApplyStartData one Initialize skips the read, and a later
  // Initialize reads again.
  if (!std::exchange(startApplied_, false)) {
    // Up to the size cap of text to parse: not on the main thread.
    const auto before = client_.LastResponse();
    // The limits and the preparer are captured by value, so the worker does not touch client_
    // while the main thread goes on using it.
    auto read = engine::RunOnWorker(
        [limits = client_.ClientConfig().ReadLimits, prepare = client_.GetParameterPreparer()] {
          return ForklineClient::ReadStartData(limits, prepare);
        });
    auto data = co_await read;
    if (client_.LastResponse() == before) {  // else a fetch ended meanwhile: it is newer
      client_.SetLastResponse(data);
      Apply(data);
    }
  }
  Log()->LogTrace("Forkline service initialized");
}

// The response is stored in client_ before Apply raises events, so a handler that asks the client
// already sees the data being applied.
void ForklineService::ApplyStartData() {
  auto data = ForklineClient::ReadStartData(client_.ClientConfig().ReadLimits, client_.GetParameterPreparer());
  client_.SetLastResponse(data);
  startApplied_ = true;
  Apply(data);
}

engine::Task<> ForklineService::FetchConfig(std::string userId) {
  // Tested before inFlight_ on purpose. When the running fetch ends, inFlight_ is false for a
  // moment while the queued caller has not yet resumed; a new caller arriving then must join the
  // queue, not start a second fetch.
  if (queued_) {
    // One already waits behind the running fetch: it will carry this request too.
    auto slot = queued_;
    // The latest caller's user id wins. With A running and B waiting, a call for C replaces B's
    // id, and both B and C finish when the one fetch for C does.
    queuedUserId_ = std::move(userId);
    auto joined = engine::WaitUntil([slot] { return slot->done; });
    co_await joined;
    co_return;
  }
  if (inFlight_) {
    auto slot = std::make_shared<Slot>();
    queued_ = slot;
    queuedUserId_ = std::move(userId);
    auto turn = engine::WaitUntil([this] { return !inFlight_; });
    co_await turn;
    // From here to inFlight_ = true there is no suspension point, so no other caller can slip in
    // between leaving the queue and taking the running place.
    queued_.reset();
    userId = std::move(queuedUserId_);
    inFlight_ = true;
    auto run = RunFetch(std::move(userId));
    co_await run;
    inFlight_ = false;
    // Joined callers hold their own pointer to this slot, so they still see it done after queued_
    // has been reset or given to a newer waiter.
    slot->done = true;
    co_return;
  }
  inFlight_ = true;
  auto run = RunFetch(std::move(userId));
  co_await run;
  inFlight_ = false;
}

engine::Task<> ForklineService::RunFetch(std::string userId) {
  if (client_.ClientConfig().LiveOpsHost.empty()) {
    // Offline by the build's choice: nothing failed, so no warning.
    Log()->LogInfo("No live-ops host is set: experiments run offline on the cached or shipped data.");
    isSynchronized_ = false;
    co_return;
  }
  Log()->LogTrace("Starting fetching Forkline config");
  // A snapshot, since pendingAttributes_ may change during the await. If level=3 is sent and
  // level=4 is pushed meanwhile, the comparison after the fetch finds 4 instead of 3 and keeps it
  // for the next request.
  const Json sent = pendingAttributes_;
  std::optional<Json> attributes;
  if (!sent.empty()) attributes = sent;
  std::exception_ptr failure;
  try {
    auto fetch = client_.FetchConfig(std::move(userId), std::move(attributes), environment_.Name);
    auto data = co_await fetch;
    Apply(data);
    // Only what went out unchanged is done; a value pushed meanwhile stays pending.
    for (auto it = sent.begin(); it != sent.end(); ++it) {
      const auto now = pendingAttributes_.find(it.key());
      if (now != pendingAttributes_.end() && *now == *it) pendingAttributes_.erase(it.key());
    }
    isSynchronized_ = true;
    firstConfigFetched_ = true;
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is carried out of the handler as a pointer and sorted here. RunFetch reports by
  // logging and by isSynchronized_, so FetchConfig gets control back and can clear inFlight_.
  if (!failure) co_return;
  isSynchronized_ = false;
  try {
    std::rethrow_exception(failure);
  } catch (const LiveOpsRequestException& e) {
    if (e.IsNetworkError())
      Log()->LogWarning(std::string("Failed to fetch config due to network error: ") + e.what());
    else
      Log()->LogError(std::string("Failed to fetch config. ") + e.what());
  } catch (...) {
    LogConfigError(failure);
  }
}

engine::Task<> ForklineService::PushAttributes(std::string userId, Json attributes) {
  Log()->LogTrace("Starting pushing User Attributes");
  // Merged key by key: a repeated key takes the newer value and other pending keys stay. Anything
  // but an object adds nothing, though a fetch may still follow.
  if (attributes.is_object())
    for (auto it = attributes.begin(); it != attributes.end(); ++it) pendingAttributes_[it.key()] = *it;
  if (!firstConfigFetched_) co_return;  // they go out with the next fetch
  auto fetch = FetchConfig(std::move(userId));
  co_await fetch;
}

void ForklineService::Apply(const std::shared_ptr<const ForklineResponseData>& data) {
  if (!data) return;
  if (data->ConfigHash != config_.Hash) {
    // Kept through the raise, then freed on a worker: what was prepared from the
    // old parameters still holds the tokens the store drops meanwhile, so no
    // large tree is freed inside the frame.
    auto retired = std::make_shared<ForklineConfig>(std::move(config_));
    // The move left Parameters null; a fresh ForklineConfig restores the empty object, so readers
    // of Config() can dereference it even when the response has no parameters.
    config_ = ForklineConfig{};
    config_.Hash = data->ConfigHash;
    if (data->Config) config_.Parameters = data->Config;
    // Prepared data is taken only together with the parameters it was made from, so the two cannot
    // come from different responses.
    config_.Prepared = data->Config ? data->PreparedConfig : nullptr;
    RaiseContained(configUpdated_);
    auto drop = engine::RunOnWorker([retired = std::move(retired)]() mutable { retired.reset(); });
    (void)drop;  // runs on by itself
  }
  // Compared by value and independently of the hash, so a response with an unchanged configuration
  // can still update the segmentation.
  SegmentationInfo next{data->VariantIds, data->SegmentNames, data->SegmentBitArray, data->SegmentationEventPredicates};
  if (!(next == segmentation_)) {
    segmentation_ = std::move(next);
    RaiseContained(segmentationUpdated_);
  }
}

}  // namespace Zephyr::Sdk::Forkline
