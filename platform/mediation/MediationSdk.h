#pragma once
// Headless stand-in of the third-party ad mediation SDK: the calls the ad
// plug-in makes (MediationSdk) and the scripts and records tests and the demo
// use (MediationStandIn). Everything belongs to the current world. Calls may
// come from any thread; callbacks arrive the way the delivery mode says
// (platform/CallbackDelivery.h): inline, queued, or from the stand-in's thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/CallbackDelivery.h"
#include "platform/CallbackList.h"
#include "platform/NativeToken.h"

namespace platform::mediation {

enum class AdFormat { Interstitial, Rewarded, Banner };
std::string_view ToString(AdFormat format);

enum class NetworkLoadState { AdLoadNotAttempted, AdLoaded, FailedToLoad };
std::string_view ToString(NetworkLoadState state);

struct NetworkResponseInfo {
  std::optional<std::string> networkName;
  NetworkLoadState loadState = NetworkLoadState::AdLoadNotAttempted;
  long long latencyMs = 0;
  std::optional<std::string> error;
};

struct WaterfallInfo {
  std::string name;
  std::string testName;
  long long latencyMs = 0;
  std::vector<NetworkResponseInfo> networkResponses;
};

struct AdInfo {
  std::string adUnitIdentifier;
  std::string placement;
  std::string networkName;
  double revenue = -1;  // -1: unknown
  std::string revenuePrecision;
  std::optional<WaterfallInfo> waterfall;
};

struct ErrorInfo {
  long long code = 0;
  std::string message;
  std::optional<WaterfallInfo> waterfall;
};

struct Reward {
  std::string label;
  int amount = 0;
};

enum class BannerPosition { TopCenter, BottomCenter };

// Density-independent units, from the top-left corner of the screen.
struct DpRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// Callbacks of one format. The banner raises only loaded, load failed and clicked.
struct FormatCallbacks {
  CallbackList<std::string, AdInfo> Loaded, Displayed, Hidden, Clicked, RevenuePaid;
  CallbackList<std::string, ErrorInfo> LoadFailed;
  CallbackList<std::string, ErrorInfo, AdInfo> DisplayFailed;
  CallbackList<std::string, Reward, AdInfo> RewardReceived;
};

// Thrown by a call a script makes fail.
struct MediationSdkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class MediationSdk {
 public:
  // Global.
  static void SetExtraParameter(const std::string& key, const std::string& value);
  static void SetUserId(const std::string& userId);
  static void SetHasUserConsent(bool consent);
  static void Initialize(const std::vector<std::string>& adUnitIds);
  static CallbackList<>& Initialized();
  static bool IsInitialized();
  static float ScreenDensity();

  // Interstitial and rewarded units.
  static void SetExtraParameter(AdFormat format, const std::string& adUnitId, const std::string& key,
                                const std::string& value);
  static void SetLocalExtraParameter(AdFormat format, const std::string& adUnitId, const std::string& key,
                                     NativeTokenPtr value);
  static void LoadAd(AdFormat format, const std::string& adUnitId);
  static bool IsAdReady(AdFormat format, const std::string& adUnitId);
  static void ShowAd(AdFormat format, const std::string& adUnitId, const std::string& placement,
                     const std::string& customData);
  static FormatCallbacks& Callbacks(AdFormat format);

  // Banners. Parameters may be set before the banner exists; creating starts its load.
  static void CreateBanner(const std::string& adUnitId, BannerPosition position);
  static void SetBannerBackgroundColor(const std::string& adUnitId, float r, float g, float b, float a);
  static void UpdateBannerPosition(const std::string& adUnitId, BannerPosition position);
  static void SetBannerPlacement(const std::string& adUnitId, const std::optional<std::string>& placement);
  static void SetBannerCustomData(const std::string& adUnitId, const std::string& customData);
  static void ShowBanner(const std::string& adUnitId);
  static void HideBanner(const std::string& adUnitId);
  static void DestroyBanner(const std::string& adUnitId);
  static DpRect GetBannerLayout(const std::string& adUnitId);
};

// --- scripts and records --------------------------------------------------------

struct LoadOutcome {
  enum class Kind { Fill, NoFill, Hang, Throw };
  Kind kind = Kind::Fill;
  std::string networkName = "TestNetwork";
  double revenue = 0.01;
  std::string revenuePrecision = "exact";
  long long errorCode = 204;
  std::string errorMessage = "No fill";
  std::optional<WaterfallInfo> waterfall;
  double delaySeconds = 0;  // real time before the answer

  static LoadOutcome Fill(std::string network = "TestNetwork", double revenue = 0.01);
  static LoadOutcome NoFill(long long code = 204, std::string message = "No fill");
  static LoadOutcome Hang();
  static LoadOutcome ThrowOnCall();
  LoadOutcome After(double seconds) const;
};

struct ShowStep {
  enum class Kind { Display, Reward, Revenue, Click, Hidden, DisplayFailed };
  Kind kind = Kind::Display;
  std::string label;  // reward label, revenue precision, failure message
  int amount = 0;     // reward amount, failure code
  double revenue = 0;

  static ShowStep Display() { return {Kind::Display, {}, 0, 0}; }
  static ShowStep Hidden() { return {Kind::Hidden, {}, 0, 0}; }
  static ShowStep Click() { return {Kind::Click, {}, 0, 0}; }
  static ShowStep Rewarded(std::string label, int amount) { return {Kind::Reward, std::move(label), amount, 0}; }
  static ShowStep Revenue(double value, std::string precision = "exact") {
    return {Kind::Revenue, std::move(precision), 0, value};
  }
  static ShowStep Failed(int code = -23, std::string message = "Display failed") {
    return {Kind::DisplayFailed, std::move(message), code, 0};
  }
};

enum class InitializeOutcome { Answer, Never, Throw };
enum class SecondCreate { Replace, Ignore, Throw };

struct JournalEntry {
  std::string call;
  std::vector<std::string> args;
  std::thread::id thread;
  std::int64_t frame = -1;  // -1 off the main thread
  // Loads and banner creations: the unit's parameters in place when it began,
  // "key=value" (local parameters "key=#id").
  std::vector<std::string> inPlace;
};

struct BannerState {
  bool exists = false, shown = false;
  BannerPosition position = BannerPosition::BottomCenter;
  float color[4] = {0, 0, 0, 0};
  std::optional<std::string> placement;
  std::string customData;
  int creations = 0;
};

class MediationStandIn {
 public:
  static void SetDelivery(Delivery mode);
  static CallbackDelivery& Deliveries();
  static void SetInitializeOutcome(InitializeOutcome outcome);
  // Outcomes of the next loads of a unit, in order; then the default (a fill).
  static void ScriptLoads(AdFormat format, const std::string& adUnitId, std::vector<LoadOutcome> outcomes);
  static void SetDefaultLoad(LoadOutcome outcome);
  // The callbacks of each show of a unit (kept for every show).
  static void ScriptShow(AdFormat format, const std::string& adUnitId, std::vector<ShowStep> steps);
  static void SetReady(AdFormat format, const std::string& adUnitId, bool ready);
  static void SetScreenDensity(float density);
  static void SetBannerLayout(const std::string& adUnitId, DpRect layout);
  static void SetSecondCreate(SecondCreate behaviour);

  // Callbacks nobody asked for, delivered the chosen way.
  static void EmitLoaded(AdFormat format, const std::string& adUnitId);
  static void EmitLoadFailed(AdFormat format, const std::string& adUnitId, long long code = 204);
  static void EmitRevenue(AdFormat format, const std::string& adUnitId, double revenue);
  static void EmitClick(AdFormat format, const std::string& adUnitId);
  static void EmitDisplayed(AdFormat format, const std::string& adUnitId);

  static std::vector<JournalEntry> Journal();
  // Entries in the journal now: cheaper than a copy for a reader that polls every frame.
  static std::size_t JournalSize();
  // The calls only, "name(arg,arg)".
  static std::vector<std::string> Calls();
  static std::optional<bool> Consent();
  static std::string UserId();
  static std::string ExtraParameter(const std::string& key);
  static std::vector<std::string> StartedUnits();
  static NativeTokenPtr LocalParameter(AdFormat format, const std::string& adUnitId, const std::string& key);
  static std::string UnitParameter(AdFormat format, const std::string& adUnitId, const std::string& key);
  static BannerState Banner(const std::string& adUnitId);
};

}  // namespace platform::mediation
