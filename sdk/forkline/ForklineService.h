#pragma once
// ForklineService: the SDK's A/B/N experiment client. It starts from the cached
// (or shipped) response, fetches from the live-ops endpoint, and raises
// ConfigUpdated when the configuration hash changes and SegmentationInfoUpdated
// when the segmentation changes, always on the main thread and in that order.
//
// Fetches never overlap: one runs at a time, at most one waits behind it (later
// callers join the waiting one), so an older response never replaces a newer
// one and the cache is written in the same order. User attributes stay pending
// until a successful fetch has sent them, so a value pushed again while a fetch
// is in flight, or pushed while offline, goes out with the next fetch.
// A failing event handler is logged ("Config error: ...") and the others run.
// Main thread only. Instance() is per-world state: each world has its own.

#include <memory>
#include <optional>
#include <string>

#include "engine/Task.h"
#include "sdk/core/foundation/Event.h"
#include "sdk/forkline/ForklineClient.h"

namespace Zephyr::Sdk::Forkline {

struct CompletedRequestInfo {
  std::string RequestPath;
  std::string UserId;
  double Duration = 0;
  std::string Error;
};

class IForklineService {
 public:
  virtual ~IForklineService() = default;
  virtual Foundation::Event<>& ConfigUpdated() = 0;
  virtual Foundation::Event<>& SegmentationInfoUpdated() = 0;
  virtual const ForklineConfig& Config() const = 0;
  virtual const SegmentationInfo& GetSegmentationInfo() const = 0;
  virtual const ForklineEnvironment& Environment() const = 0;
  virtual DebugOptions& GetDebugOptions() = 0;
  // Never raised here; kept for listeners of the live-ops client.
  virtual Foundation::Event<const CompletedRequestInfo&>& RequestCompleted() = 0;
  virtual engine::Task<> Initialize(std::string zephyrLabToken) = 0;
  virtual engine::Task<> FetchConfig(std::string userId) = 0;
  virtual engine::Task<> PushAttributes(std::string userId, Json attributes) = 0;
};

class ForklineService final : public IForklineService {
 public:
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Forkline.ForklineService";
  static ForklineService& Instance();

  Foundation::Event<>& ConfigUpdated() override { return configUpdated_; }
  Foundation::Event<>& SegmentationInfoUpdated() override { return segmentationUpdated_; }
  const ForklineConfig& Config() const override { return config_; }
  const SegmentationInfo& GetSegmentationInfo() const override { return segmentation_; }
  const ForklineEnvironment& Environment() const override { return environment_; }
  DebugOptions& GetDebugOptions() override { return client_.GetDebugOptions(); }
  Foundation::Event<const CompletedRequestInfo&>& RequestCompleted() override { return requestCompleted_; }

  engine::Task<> Initialize(std::string zephyrLabToken) override;
  engine::Task<> FetchConfig(std::string userId) override;
  engine::Task<> PushAttributes(std::string userId, Json attributes) override;

  // Reads the start data (the cache, else the shipped response) at once, on
  // this thread, and applies it, so that what is read at start-up sees it; for
  // the application's boot, before its first frame. The next Initialize keeps
  // it instead of reading again. Without it, Initialize reads on a worker.
  void ApplyStartData();

  bool IsSynchronized() const { return isSynchronized_; }
  bool FirstConfigFetched() const { return firstConfigFetched_; }
  const Json& PendingAttributes() const { return pendingAttributes_; }
  bool IsFetchInFlight() const { return inFlight_; }

  // The live-ops settings (host, time-outs); set before Initialize.
  const LiveOpsClientConfig& ClientConfig() const { return client_.ClientConfig(); }
  void SetClientConfig(LiveOpsClientConfig config) { client_.SetClientConfig(std::move(config)); }
  ForklineClient& Client() { return client_; }

 private:
  struct Slot {
    bool done = false;
  };
  void Apply(const std::shared_ptr<const ForklineResponseData>& data);
  engine::Task<> RunFetch(std::string userId);
  void RaiseContained(const Foundation::Event<>& event);

  ForklineConfig config_;
  SegmentationInfo segmentation_;
  ForklineEnvironment environment_;
  Json pendingAttributes_ = Json::object();
  bool isSynchronized_ = false;
  bool firstConfigFetched_ = false;
  bool inFlight_ = false;
  bool startApplied_ = false;
  std::shared_ptr<Slot> queued_;
  std::string queuedUserId_;
  ForklineClient client_;
  Foundation::Event<> configUpdated_, segmentationUpdated_;
  Foundation::Event<const CompletedRequestInfo&> requestCompleted_;
};

}  // namespace Zephyr::Sdk::Forkline
