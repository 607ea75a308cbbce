#pragma once
// The mediation providers' ad measurements: load times with the waterfall
// details, time on screen, clicks; the "app killed during ad" record kept while
// a full-screen ad is on screen and reported at the next start; and the custom
// data sent with each show. Main thread only: the providers post every
// mediation callback there before they call in.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Task.h"
#include "platform/mediation/MediationSdk.h"
#include "sdk/core/facades/AdRecords.h"
#include "sdk/core/facades/AnalyticsEvent.h"
#include "sdk/core/foundation/Event.h"

namespace ZephyrGames::ZephyrKit {

using KitAdType = ::ZephyrGames::ZephyrKit::AdType;
using MediationAdInfo = platform::mediation::AdInfo;
using MediationErrorInfo = platform::mediation::ErrorInfo;

// "rv", "is", "bn"; "unknown" for every other type.
std::string MediationAdTypeName(KitAdType type);

// The base of the measurement events: data members go to ExtraParameters under
// snake_case names, in order.
class MediationAdEvent : public AnalyticsEvent {
 public:
  MediationAdEvent(std::string category, KitAdType type, std::string adUnit);
  std::string AdType;
  std::string AdUnit;
};

class AdLoadStartedEvent final : public MediationAdEvent {
 public:
  AdLoadStartedEvent(KitAdType type, std::string adUnit) : MediationAdEvent("ad_load", type, std::move(adUnit)) {}
  std::string EventName() const override { return "load_started"; }
};

class AdLoadSucceededEvent : public MediationAdEvent {
 public:
  AdLoadSucceededEvent(KitAdType type, std::string adUnit, long long loadTimeMs,
                       const std::optional<platform::mediation::WaterfallInfo>& waterfall);
  std::string EventName() const override { return "load_succeeded"; }
  long long LoadTimeMs = 0;
  std::string WfName, WfTest;
  long long WfLatencyMs = 0;
  nlohmann::ordered_json Networks = nlohmann::ordered_json::array();
};

class AdLoadFailedEvent final : public AdLoadSucceededEvent {
 public:
  AdLoadFailedEvent(KitAdType type, std::string adUnit, long long loadTimeMs, const MediationErrorInfo* error);
  std::string EventName() const override { return "load_failed"; }
  long long WfErrorCode = 0;
  std::string WfErrorMessage = "null";
};

class AdDurationEvent final : public MediationAdEvent {
 public:
  AdDurationEvent(KitAdType type, std::string adUnit, std::string networkName, bool wasClicked, float duration);
  std::string EventName() const override { return "ad_duration"; }
  std::string NetworkName;
  bool WasClicked = false;
  float Duration = 0;
};

class AppKilledDuringAdEvent final : public MediationAdEvent {
 public:
  AppKilledDuringAdEvent(KitAdType type, std::string adUnit, std::string adOpenTimestamp);
  std::string EventName() const override { return "app_killed_during_ad"; }
  std::string AdOpenTimestamp;  // JSON date-time text, UTC
};

// The "app killed during ad" record.
struct AnalyticsData {
  KitAdType AdType = KitAdType::Undefined;
  std::string PlacementId;  // the ad unit id
  bool WasClicked = false;
  double Timestamp = 0;  // UTC seconds since 1970
  std::string ToJson() const;
  // None for a damaged text.
  static std::optional<AnalyticsData> FromJson(std::string_view text);
};

// In memory, plus the persistent record under kAppKilledKey.
class AnalyticsDataStore {
 public:
  static constexpr std::string_view kAppKilledKey = "com.zephyrgames.analytics.app_killed_key";
  void Set(const std::string& key, AnalyticsData data) { _memory[key] = std::move(data); }
  const AnalyticsData* Get(const std::string& key) const;
  void Remove(const std::string& key) { _memory.erase(key); }
  // Failures are logged on the engine console and ignored.
  static void StorePersistent(const AnalyticsData& data);
  static std::optional<AnalyticsData> ReadPersistent();
  static void DeletePersistent();

 private:
  std::map<std::string, AnalyticsData> _memory;
};

class AnalyticsTimer {
 public:
  void Start(const std::string& key, double now) { _starts[key] = now; }
  // Seconds since the start; 0 without one.
  double Elapsed(const std::string& key, double now) const;
  void Stop(const std::string& key) { _starts.erase(key); }

 private:
  std::map<std::string, double> _starts;
};

// The pause-free unscaled clock: background time is measured on the unscaled
// clock it is subtracted from, and a resume without a pause adds nothing.
class GameClock {
 public:
  static void Initialize();
  static double UnpausedUnscaledTime();
  static double BackgroundTime();
  static void OnPause(bool paused);
};

class AnalyticsHelper {
 public:
  explicit AnalyticsHelper(KitAdType type) : _type(type) {}
  void StartAdLoadTimer(const std::string& unit) { _timer.Start("ad_load_" + unit, GameClock::UnpausedUnscaledTime()); }
  long long StopAdLoadTimerMs(const std::string& unit);
  void StartAdDurationTimer(const std::string& unit);
  void MarkAdAsClicked(const std::string& unit);
  // Seconds on screen and the click mark; stops the timer and drops the mark.
  std::pair<float, bool> StopAdDuration(const std::string& unit);
  void StartTrackingAppKilledDuringAd(const std::string& unit);
  void ClearAppKilledDuringAdData(const std::string& unit);

 private:
  KitAdType _type;
  AnalyticsDataStore _store;
  AnalyticsTimer _timer;
};

}  // namespace ZephyrGames::ZephyrKit

namespace Zephyr::Sdk::Mediation {

namespace Kit = ZephyrGames::ZephyrKit;

class IExternalAnalytics {
 public:
  virtual ~IExternalAnalytics() = default;
  virtual Foundation::Event<>& CustomBannerDataInvalidated() = 0;
  virtual std::string UserId() = 0;
  virtual engine::Task<> Initialize() = 0;
  virtual void TrackEvent(std::shared_ptr<const Kit::AnalyticsEvent> event) = 0;
  virtual std::string GetCustomFullScreenAdDataFor(const std::string& adUnitId, const std::string& placementName) = 0;
  virtual std::string GetCustomBannerDataFor(const std::string& adUnitId, const std::optional<std::string>& placementName) = 0;
};

// Keys of one full-screen show, in this order, nulls kept; then the user
// properties in ordinal key order, those named like a fixed key left out.
struct AdCustomData {
  std::optional<std::string> placement, forklineid, segment_bit_array;
  double total_playtime = 0;
  int level = 0;
  std::string app_version;
  std::map<std::string, std::string> userProperties;
  std::string ToJson() const;
};

struct BannerCustomData {
  std::optional<std::string> placement, forklineid, segment_bit_array;
  std::string ToJson() const;
};

// Over the SDK core: its user id, its tracker, its experiment identity.
class ZephyrSdkAnalytics final : public IExternalAnalytics {
 public:
  Foundation::Event<>& CustomBannerDataInvalidated() override { return _invalidated; }
  std::string UserId() override;
  // Once; waits for the SDK's pre-initialisation (subscribing before testing the flag).
  engine::Task<> Initialize() override;
  void TrackEvent(std::shared_ptr<const Kit::AnalyticsEvent> event) override;
  std::string GetCustomFullScreenAdDataFor(const std::string& adUnitId, const std::string& placementName) override;
  std::string GetCustomBannerDataFor(const std::string& adUnitId, const std::optional<std::string>& placementName) override;

 private:
  engine::Task<> DoInitialize();
  Foundation::Event<> _invalidated;
  std::optional<engine::Task<>> _initialization;
};

class AdAnalytics {
 public:
  AdAnalytics(std::shared_ptr<IExternalAnalytics> external, Kit::AdType type);
  // Reports a run killed during an ad, then waits for the external analytics.
  engine::Task<> Initialize();
  void RegisterAdLoadStarted(const std::string& adUnitId);
  void RegisterAdLoaded(const std::string& adUnitId, const Kit::MediationAdInfo* info);
  void RegisterAdLoadFailed(const std::string& adUnitId, const Kit::MediationErrorInfo* error);
  void StartTrackingAppKilledDuringAd(const std::string& adUnitId);
  void StopTrackingAppKilledDuringAd(const std::string& adUnitId);
  void RegisterAdDisplayed(const std::string& adUnitId);
  void RegisterAdDisplayFailed(const std::string& adUnitId);
  void RegisterAdClicked(const std::string& adUnitId);
  void RegisterAdHidden(const std::string& adUnitId, const Kit::MediationAdInfo& info);
  void RegisterAdDuration(const std::string& adUnitId, const std::string& networkName);
  std::string MakeFullScreenAdCustomData(const std::string& adUnitId, const std::string& placementName);
  std::string MakeBannerAdCustomData(const std::string& adUnitId, const std::optional<std::string>& placementName);
  Foundation::Event<>& CustomBannerDataInvalidated() { return _external->CustomBannerDataInvalidated(); }
  Kit::AnalyticsHelper& Helper() { return _helper; }
  Kit::AdType Type() const { return _type; }

 private:
  void Track(std::shared_ptr<const Kit::AnalyticsEvent> event);
  std::shared_ptr<IExternalAnalytics> _external;
  Kit::AdType _type;
  Kit::AnalyticsHelper _helper;
};

}  // namespace Zephyr::Sdk::Mediation
