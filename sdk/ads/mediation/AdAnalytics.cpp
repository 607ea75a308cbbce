/*
 * Turns the callbacks of the ad providers into measurement events and builds the JSON text sent
 * along with a show. AdAnalytics is the entry point: it passes starts, stops and clicks to its
 * AnalyticsHelper, which keeps them per ad unit, and hands the finished events to an
 * IExternalAnalytics. Times come from GameClock, whose state belongs to the world and not to one
 * AdAnalytics. The app-killed record sits in Prefs under a single key that all ad types share, so
 * Initialize has to read it before a new ad writes its own.
 */
#include "sdk/ads/mediation/AdAnalytics.h"

#include <cmath>

#include "engine/Completion.h"
#include "engine/Console.h"
#include "engine/JsonLimits.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "engine/WorldLocal.h"
#include "sdk/ads/mediation/MediationCommon.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "sdk/core/facades/ZephyrKitManifest.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/core/foundation/DateTimeText.h"
#include "sdk/tessera/Config.h"

namespace ZephyrGames::ZephyrKit {

std::string MediationAdTypeName(KitAdType type) {
  switch (type) {
    case KitAdType::RewardedVideo:
      return "rv";
    case KitAdType::Interstitial:
      return "is";
    case KitAdType::Banner:
      return "bn";
    default:
      return "unknown";
  }
}

// The base constructor runs before those of the derived events, so ad_type and ad_unit are written
// ahead of their own keys.
MediationAdEvent::MediationAdEvent(std::string category, KitAdType type, std::string adUnit)
    : AnalyticsEvent(std::move(category)), AdType(MediationAdTypeName(type)), AdUnit(std::move(adUnit)) {
  ExtraParameters["ad_type"] = AdType;
  ExtraParameters["ad_unit"] = AdUnit;
}

AdLoadSucceededEvent::AdLoadSucceededEvent(KitAdType type, std::string adUnit, long long loadTimeMs,
                                           const std::optional<platform::mediation::WaterfallInfo>& waterfall)
    : MediationAdEvent("ad_load", type, std::move(adUnit)), LoadTimeMs(loadTimeMs) {
  // Without a waterfall both names are the text "null", the latency stays 0 and Networks stays an
  // empty array, so the event has the same keys either way.
  if (waterfall) {
    WfName = waterfall->name;
    WfTest = waterfall->testName;
    WfLatencyMs = waterfall->latencyMs;
    for (const auto& n : waterfall->networkResponses) {
      nlohmann::ordered_json m;
      // A missing network name becomes "null", but a missing error becomes an empty text.
      m["name"] = n.networkName.value_or("null");
      m["ad_load_state"] = std::string(platform::mediation::ToString(n.loadState));
      m["latency_ms"] = n.latencyMs;
      m["error"] = n.error.value_or("");
      Networks.push_back(std::move(m));
    }
  } else {
    WfName = WfTest = "null";
  }
  ExtraParameters["load_time_ms"] = LoadTimeMs;
  ExtraParameters["wf_name"] = WfName;
  ExtraParameters["wf_test"] = WfTest;
  ExtraParameters["wf_latency_ms"] = WfLatencyMs;
  ExtraParameters["networks"] = Networks;
}

// The base writes the load time and waterfall keys, and this body adds the two error keys. With a
// null error the waterfall is treated as absent, the code stays 0 and the message stays "null".
AdLoadFailedEvent::AdLoadFailedEvent(KitAdType type, std::string adUnit, long long loadTimeMs,
                                     const MediationErrorInfo* error)
    : AdLoadSucceededEvent(type, std::move(adUnit), loadTimeMs, error ? error->waterfall : std::nullopt) {
  if (error) {
    WfErrorCode = error->code;
    WfErrorMessage = error->message;
  }
  ExtraParameters["wf_error_code"] = WfErrorCode;
  ExtraParameters["wf_error_message"] = WfErrorMessage;
}

AdDurationEvent::AdDurationEvent(KitAdType type, std::string adUnit, std::string networkName, bool wasClicked,
                                 float duration)
    : MediationAdEvent("ad_event", type, std::move(adUnit)),
      NetworkName(std::move(networkName)),
      WasClicked(wasClicked),
      Duration(duration) {
  ExtraParameters["network_name"] = NetworkName;
  ExtraParameters["was_clicked"] = WasClicked;
  ExtraParameters["duration"] = Duration;
}

AppKilledDuringAdEvent::AppKilledDuringAdEvent(KitAdType type, std::string adUnit, std::string adOpenTimestamp)
    : MediationAdEvent("ad_event", type, std::move(adUnit)), AdOpenTimestamp(std::move(adOpenTimestamp)) {
  ExtraParameters["ad_open_timestamp"] = AdOpenTimestamp;
}

std::string AnalyticsData::ToJson() const {
  nlohmann::ordered_json j;
  // The type is stored as its number and read back by a later run, so renumbering the enum changes
  // the meaning of a record already on disk.
  j["AdType"] = static_cast<int>(AdType);
  j["PlacementId"] = PlacementId;
  j["WasClicked"] = WasClicked;
  j["Timestamp"] = Zephyr::Sdk::Foundation::ToJsonDateTime(Timestamp);
  return j.dump();
}

std::optional<AnalyticsData> AnalyticsData::FromJson(std::string_view text) {
  engine::JsonLimits limits;
  limits.maxDepth = 4;
  limits.maxBytes = 64 * 1024;
  auto parsed = engine::ReadJson<nlohmann::json>(text, limits);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& j = *parsed;
  auto type = j.find("AdType");
  auto id = j.find("PlacementId");
  auto clicked = j.find("WasClicked");
  auto stamp = j.find("Timestamp");
  // Each iterator is compared with end() before it is dereferenced, so the order inside these
  // conditions matters. Type, id and timestamp are required.
  if (type == j.end() || !type->is_number_integer() || id == j.end() || !id->is_string() || stamp == j.end() ||
      !stamp->is_string())
    return std::nullopt;
  auto seconds = Zephyr::Sdk::Foundation::ParseJsonDateTime(stamp->get<std::string>());
  if (!seconds) return std::nullopt;
  AnalyticsData d;
  // The number is not compared with the known enumerators; one that MediationAdTypeName does not
  // list is reported as "unknown".
  d.AdType = static_cast<KitAdType>(type->get<int>());
  d.PlacementId = id->get<std::string>();
  // The click flag is optional: if it is absent or not a boolean it reads as false, and the record
  // still counts.
  d.WasClicked = clicked != j.end() && clicked->is_boolean() && clicked->get<bool>();
  d.Timestamp = *seconds;
  return d;
}

// The pointer leads into the map and is valid until that key is removed. Null means there is no
// entry.
const AnalyticsData* AnalyticsDataStore::Get(const std::string& key) const {
  auto it = _memory.find(key);
  return it == _memory.end() ? nullptr : &it->second;
}

// The world's autosave takes these to disk within a second, off the frame.
void AnalyticsDataStore::StorePersistent(const AnalyticsData& data) {
  try {
    // dump() throws when a string is not valid UTF-8. The catch keeps that from reaching the code
    // that shows the ad, which then runs without a record.
    engine::Prefs::SetString(kAppKilledKey, data.ToJson());
  } catch (const std::exception& e) {
    engine::Console::LogError(std::string("Could not store the app-killed record: ") + e.what());
  }
}

// An empty result means either no record or a damaged one, and nothing is deleted here. The caller
// tells the two apart with HasKey and removes the damaged text itself.
std::optional<AnalyticsData> AnalyticsDataStore::ReadPersistent() {
  if (!engine::Prefs::HasKey(kAppKilledKey)) return std::nullopt;
  auto data = AnalyticsData::FromJson(engine::Prefs::GetString(kAppKilledKey));
  if (!data) engine::Console::LogError("The app-killed record is damaged; it is dropped.");
  return data;
}

void AnalyticsDataStore::DeletePersistent() { engine::Prefs::DeleteKey(kAppKilledKey); }

// Needs a time from the same clock that was given to Start. It leaves the start in place, so Stop
// has to follow.
double AnalyticsTimer::Elapsed(const std::string& key, double now) const {
  auto it = _starts.find(key);
  return it == _starts.end() ? 0.0 : std::max(0.0, now - it->second);
}

namespace {
// The background field sums the finished pauses. The pausedAt value has a meaning only while
// paused is true.
struct GameClockState {
  double background = 0;
  double pausedAt = 0;
  bool paused = false;
  bool listening = false;
};
}  // namespace

// Each AdAnalytics constructor calls this; the flag lets just the first call in a world subscribe.
void GameClock::Initialize() {
  auto& s = engine::WorldLocal<GameClockState>::Get();
  if (s.listening) return;
  s.listening = true;
  Zephyr::Sdk::Mediation::ApplicationEvents::ApplicationPaused().Subscribe([](bool paused) { OnPause(paused); });
}

void GameClock::OnPause(bool paused) {
  auto& s = engine::WorldLocal<GameClockState>::Get();
  const double now = engine::Time::UnscaledTimeAsDouble();
  if (paused) {
    s.pausedAt = now;
    s.paused = true;
  } else if (s.paused) {
    // A pause at 100 and a resume at 130 add 30 seconds.
    s.background += std::max(0.0, now - s.pausedAt);
    s.paused = false;
  }
}

// Leaves out a pause that is still running; its time is added at the resume.
double GameClock::BackgroundTime() { return engine::WorldLocal<GameClockState>::Get().background; }

double GameClock::UnpausedUnscaledTime() {
  auto& s = engine::WorldLocal<GameClockState>::Get();
  const double now = engine::Time::UnscaledTimeAsDouble();
  // While paused, the time since the pause is background already.
  const double running = s.paused ? std::max(0.0, now - s.pausedAt) : 0.0;
  // With 30 seconds of background, a clock of 150 gives 120. If a pause starts at 150, then at 170
  // the result is 170 - 30 - 20 = 120, so the clock stands still. After the resume background is
  // 50 and the result is again 120, without a jump.
  return now - s.background - running;
}

// The key prefix keeps the load timer and the duration timer of one unit apart in the same map.
// The time is read before Stop erases the start, and a second call gives 0. The cast cuts off
// fractions: 1.2345 seconds become 1234 ms.
long long AnalyticsHelper::StopAdLoadTimerMs(const std::string& unit) {
  const std::string key = "ad_load_" + unit;
  const double elapsed = _timer.Elapsed(key, GameClock::UnpausedUnscaledTime());
  _timer.Stop(key);
  return static_cast<long long>(elapsed * 1000.0);
}

void AnalyticsHelper::StartAdDurationTimer(const std::string& unit) {
  _timer.Start("ad_duration_" + unit, GameClock::UnpausedUnscaledTime());
}

// Only the presence of this entry is looked at later, so several clicks during one show count as
// one. The mark stays in memory until StopAdDuration takes it.
void AnalyticsHelper::MarkAdAsClicked(const std::string& unit) {
  AnalyticsData d;
  d.AdType = _type;
  d.PlacementId = unit;
  d.WasClicked = true;
  _store.Set("ad_clicked_" + unit, d);
}

std::pair<float, bool> AnalyticsHelper::StopAdDuration(const std::string& unit) {
  const std::string key = "ad_duration_" + unit;
  const double elapsed = _timer.Elapsed(key, GameClock::UnpausedUnscaledTime());
  // The mark is read before it is removed below. Removing it keeps a click on this show from being
  // counted for the next show of the same unit.
  const bool clicked = _store.Get("ad_clicked_" + unit) != nullptr;
  _timer.Stop(key);
  _store.Remove("ad_clicked_" + unit);
  return {static_cast<float>(elapsed), clicked};
}

void AnalyticsHelper::StartTrackingAppKilledDuringAd(const std::string& unit) {
  AnalyticsData d;
  d.AdType = _type;
  d.PlacementId = unit;
  // Uses the wall clock, unlike the timers, because a later run reads this value and a time on
  // this run's clock would mean nothing there.
  d.Timestamp = engine::WallClock::UtcNowSeconds();
  // There is one key for all units, so this replaces any earlier record.
  AnalyticsDataStore::StorePersistent(d);
}

// Deletes the record only if it names this unit, so closing one ad leaves the record of another ad
// alone.
void AnalyticsHelper::ClearAppKilledDuringAdData(const std::string& unit) {
  if (!engine::Prefs::HasKey(AnalyticsDataStore::kAppKilledKey)) return;
  auto data = AnalyticsData::FromJson(engine::Prefs::GetString(AnalyticsDataStore::kAppKilledKey));
  // A damaged record belongs to nobody: drop it too.
  if (!data || data->PlacementId == unit) AnalyticsDataStore::DeletePersistent();
}

}  // namespace ZephyrGames::ZephyrKit

namespace Zephyr::Sdk::Mediation {

namespace {
void PutOptional(nlohmann::ordered_json& j, const char* key, const std::optional<std::string>& v) {
  if (v) {
    j[key] = *v;
  } else {
    j[key] = nullptr;
  }
}
// This list has to match the keys that AdCustomData::ToJson writes. A fixed key missing here could
// be overwritten by a user property of the same name.
constexpr const char* kFixedKeys[] = {"placement", "impression_id", "forklineid", "segment_bit_array",
                                      "total_playtime", "level", "app_version"};
}  // namespace

std::string AdCustomData::ToJson() const {
  nlohmann::ordered_json j;
  PutOptional(j, "placement", placement);
  // Written as null in each text, and a user property named impression_id cannot fill it, since
  // the name is in kFixedKeys.
  j["impression_id"] = nullptr;
  PutOptional(j, "forklineid", forklineid);
  PutOptional(j, "segment_bit_array", segment_bit_array);
  j["total_playtime"] = total_playtime;
  j["level"] = level;
  j["app_version"] = app_version;
  // std::map keeps ordinal (byte) order.
  for (const auto& [k, v] : userProperties) {
    bool fixed = false;
    for (const char* f : kFixedKeys) fixed = fixed || k == f;
    // Assigning to an existing key replaces its value: a user property "level" would turn the
    // number written above into text.
    if (!fixed) j[k] = v;
  }
  return j.dump();
}

std::string BannerCustomData::ToJson() const {
  nlohmann::ordered_json j;
  PutOptional(j, "placement", placement);
  j["impression_id"] = nullptr;
  PutOptional(j, "forklineid", forklineid);
  PutOptional(j, "segment_bit_array", segment_bit_array);
  return j.dump();
}

std::string ZephyrSdkAnalytics::UserId() { return Kit::Identifiers::GetUserId(); }

engine::Task<> ZephyrSdkAnalytics::Initialize() {
  // The task is kept, so later calls join it and the Config handlers are not subscribed a second
  // time.
  if (!_initialization) _initialization = DoInitialize();
  // Every caller waits for the one start.
  auto& t = *_initialization;
  if (!t.IsCompleted()) {
    auto wait = engine::WaitUntil([t] { return t.IsCompleted(); });
    co_await wait;
  }
  t.Result();
}

engine::Task<> ZephyrSdkAnalytics::DoInitialize() {
  // Without an initialization object there is nothing to wait for, and the subscriptions below
  // follow at once.
  if (auto* init = Kit::ZephyrKit::Initialization()) {
    engine::Completion<> done;
    // Subscribe first, then test, so a completion in between is not missed.
    Kit::Handler<> handler([done]() mutable { done.TrySetResult(); });
    init->PreInitializationCompleted().Add(handler);
    if (init->IsPreInitializationCompleted()) done.TrySetResult();
    co_await done;
    // Asks for the object again instead of using init, because it may have changed while this
    // coroutine was suspended.
    if (auto* again = Kit::ZephyrKit::Initialization()) again->PreInitializationCompleted().Remove(handler);
  }
  // The banner text contains the FORKLINE_ID value and the PlayerSegmentsId, so a change of either
  // makes an earlier text stale, and _invalidated tells the listeners. Both handlers hold this, so
  // the object must outlive them.
  ZephyrGames::Tessera::Config::FORKLINE_ID().Subscribe(
      ZephyrGames::Tessera::Callback<std::optional<std::string>>(
          [this](const std::optional<std::string>&) { _invalidated.Invoke(); }),
      false);
  ZephyrGames::Tessera::Config::SegmentationIdentifiers().IdentifiersChanged.Subscribe([this] { _invalidated.Invoke(); });
}

void ZephyrSdkAnalytics::TrackEvent(std::shared_ptr<const Kit::AnalyticsEvent> event) {
  Kit::AnalyticsEventTracker::TrackEvent(std::move(event));
}

// The ad unit does not affect the result. The values are read at the moment of the call, so a text
// built early does not follow later changes.
std::string ZephyrSdkAnalytics::GetCustomFullScreenAdDataFor(const std::string&, const std::string& placementName) {
  AdCustomData d;
  d.placement = placementName;
  d.forklineid = ZephyrGames::Tessera::Config::FORKLINE_ID().Value();
  d.segment_bit_array = ZephyrGames::Tessera::Config::SegmentationIdentifiers().PlayerSegmentsId;
  // Pauses are left out only once GameClock::Initialize has subscribed, which the AdAnalytics
  // constructor sees to.
  d.total_playtime = Kit::GameClock::UnpausedUnscaledTime();
  d.level = Kit::Analytics::CurrentLevelId();
  d.app_version = Foundation::ApplicationInfo::ApplicationVersion();
  for (const auto& [k, v] : Kit::Analytics::GetUserProperties()) d.userProperties[k] = v;
  return d.ToJson();
}

std::string ZephyrSdkAnalytics::GetCustomBannerDataFor(const std::string&, const std::optional<std::string>& placementName) {
  BannerCustomData d;
  d.placement = placementName;
  d.forklineid = ZephyrGames::Tessera::Config::FORKLINE_ID().Value();
  d.segment_bit_array = ZephyrGames::Tessera::Config::SegmentationIdentifiers().PlayerSegmentsId;
  return d.ToJson();
}

AdAnalytics::AdAnalytics(std::shared_ptr<IExternalAnalytics> external, Kit::AdType type)
    : _external(std::move(external)), _type(type), _helper(type) {
  Kit::GameClock::Initialize();
}

// Must run before this run calls StartTrackingAppKilledDuringAd; otherwise the new record would be
// reported as a killed run. Whichever AdAnalytics comes first takes the record, so the event uses
// the type stored in it and not _type.
engine::Task<> AdAnalytics::Initialize() {
  try {
    if (auto record = Kit::AnalyticsDataStore::ReadPersistent()) {
      // Deleted before it is tracked, so a failure in between loses the event but does not send it
      // twice.
      Kit::AnalyticsDataStore::DeletePersistent();
      Track(std::make_shared<Kit::AppKilledDuringAdEvent>(record->AdType, record->PlacementId,
                                                         Foundation::ToJsonDateTime(record->Timestamp)));
    } else if (engine::Prefs::HasKey(Kit::AnalyticsDataStore::kAppKilledKey)) {
      Kit::AnalyticsDataStore::DeletePersistent();
    }
  } catch (const std::exception& e) {
    engine::Console::LogError(std::string("Could not read the app-killed record: ") + e.what());
  }
  auto t = _external->Initialize();
  co_await t;
}

// Catches standard exceptions from TrackEvent, so a failed measurement does not stop the ad flow
// of the caller. The event itself is built by the caller, outside this try.
void AdAnalytics::Track(std::shared_ptr<const Kit::AnalyticsEvent> event) {
  try {
    _external->TrackEvent(std::move(event));
  } catch (const std::exception& e) {
    engine::Console::LogError(std::string("Could not track an ad measurement: ") + e.what());
  }
}

void AdAnalytics::RegisterAdLoadStarted(const std::string& adUnitId) {
  _helper.StartAdLoadTimer(adUnitId);
  Track(std::make_shared<Kit::AdLoadStartedEvent>(_type, adUnitId));
}

// A null info still sends the event, with the values used for a missing waterfall.
void AdAnalytics::RegisterAdLoaded(const std::string& adUnitId, const Kit::MediationAdInfo* info) {
  const long long ms = _helper.StopAdLoadTimerMs(adUnitId);
  Track(std::make_shared<Kit::AdLoadSucceededEvent>(_type, adUnitId, ms, info ? info->waterfall : std::nullopt));
}

void AdAnalytics::RegisterAdLoadFailed(const std::string& adUnitId, const Kit::MediationErrorInfo* error) {
  const long long ms = _helper.StopAdLoadTimerMs(adUnitId);
  Track(std::make_shared<Kit::AdLoadFailedEvent>(_type, adUnitId, ms, error));
}

// The record stays in Prefs until the stop call, RegisterAdHidden or RegisterAdDisplayFailed for
// the same unit. A run that ends before that leaves it for the next Initialize.
void AdAnalytics::StartTrackingAppKilledDuringAd(const std::string& adUnitId) { _helper.StartTrackingAppKilledDuringAd(adUnitId); }
void AdAnalytics::StopTrackingAppKilledDuringAd(const std::string& adUnitId) { _helper.ClearAppKilledDuringAdData(adUnitId); }
void AdAnalytics::RegisterAdDisplayed(const std::string& adUnitId) { _helper.StartAdDurationTimer(adUnitId); }
void AdAnalytics::RegisterAdDisplayFailed(const std::string& adUnitId) { _helper.ClearAppKilledDuringAdData(adUnitId); }
void AdAnalytics::RegisterAdClicked(const std::string& adUnitId) { _helper.MarkAdAsClicked(adUnitId); }

void AdAnalytics::RegisterAdHidden(const std::string& adUnitId, const Kit::MediationAdInfo& info) {
  // A standard exception from TrackEvent is caught in Track, so the record is still cleared on the
  // next line.
  RegisterAdDuration(adUnitId, info.networkName);
  _helper.ClearAppKilledDuringAdData(adUnitId);
}

// Call once per display: StopAdDuration uses up the timer and the click mark, so a second call
// would send 0 seconds and no click.
void AdAnalytics::RegisterAdDuration(const std::string& adUnitId, const std::string& networkName) {
  auto [seconds, clicked] = _helper.StopAdDuration(adUnitId);
  Track(std::make_shared<Kit::AdDurationEvent>(_type, adUnitId, networkName, clicked, seconds));
}

std::string AdAnalytics::MakeFullScreenAdCustomData(const std::string& adUnitId, const std::string& placementName) {
  return _external->GetCustomFullScreenAdDataFor(adUnitId, placementName);
}

std::string AdAnalytics::MakeBannerAdCustomData(const std::string& adUnitId, const std::optional<std::string>& placementName) {
  return _external->GetCustomBannerDataFor(adUnitId, placementName);
}

}  // namespace Zephyr::Sdk::Mediation
