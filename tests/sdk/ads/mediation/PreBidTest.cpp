#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Resources.h"
#include "platform/prebid/PreBidSdk.h"
#include "sdk/ads/mediation/MediationProviders.h"
#include "sdk/ads/mediation/PreBidAdMonitor.h"
#include "sdk/core/facades/ZephyrKitManifest.h"
#include "tests/sdk/ads/mediation/MediationFixture.h"

namespace {

using namespace brio::testing::mediation;
using namespace Zephyr::Sdk::Mediation::PreBid;
using platform::prebid::BidOutcome;
using platform::prebid::PreBidStandIn;
using Zephyr::Sdk::Ads::BannerStyle;

class PreBidTest : public MediationTest {
 protected:
  // The manifest section with the given keys (value none: the key is absent).
  void Manifest(std::vector<std::pair<std::string, std::string>> values) {
    nlohmann::json entries = nlohmann::json::array();
    // Each pair becomes {"key": ["mediation_prebid", k], "value": v}. The inner braces hold two
    // plain strings and stay an array; the outer ones hold pairs led by a string and become an
    // object.
    for (auto& [k, v] : values) entries.push_back({{"key", {"mediation_prebid", k}}, {"value", v}});
    // The text has to be registered before Load() reads it. Calling this again replaces the
    // values, which the banner test uses to add an app id later.
    engine::Resources::RegisterText("zephyr_data", entries.dump());
    ZephyrGames::ZephyrKit::ZephyrKitManifestConfiguration::Load();
  }
  void Android() {
    // The slot ids differ from the mediation unit ids, so a mix-up of the two shows in the calls.
    Manifest({{"s_android_app_id", "app-A"},
              {"s_android_banner_ad_unit_id", "slot-bn"},
              {"s_android_interstitial_ad_unit_id", "slot-is"},
              {"s_android_rewarded_video_ad_unit_id", "slot-rv"}});
  }
  template <class T>
  void Run(engine::Task<T> t) {
    RunUntilDone(t);
    // A fatal failure here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(t.IsCompletedSuccessfully());
  }
  engine::Task<> Interstitial(PreBidAdMonitor& m, const std::string& unit) {
    // The interstitial and rewarded hooks share a name and parameters, so the call goes through
    // the interface to say which format is meant.
    return static_cast<IInterstitialAdMonitor&>(m).BeforeAdLoadAsync(unit);
  }
  engine::Task<> Rewarded(PreBidAdMonitor& m, const std::string& unit) {
    return static_cast<IRewardedAdMonitor&>(m).BeforeAdLoadAsync(unit);
  }
  engine::Task<> Banner(PreBidAdMonitor& m, const std::string& unit) {
    return static_cast<IBannerAdMonitor&>(m).BeforeAdLoadAsync(unit, style);
  }
  std::size_t Sends() {
    std::size_t n = 0;
    // Counts requests that were sent, not those merely created.
    for (const auto& e : PreBidStandIn::Journal()) n += e.call == "Send";
    return n;
  }
  BannerStyle style;
};

TEST_F(PreBidTest, ManifestKeysPerPlatformFoundEmptyAndMissing) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> manifest;
    TargetRuntimePlatform platform;
    // The app id the SDK has to receive, or none when the start is skipped. An absent key and an
    // empty value both skip it but log different lines, and an unsupported platform logs the same
    // line as an absent key.
    std::optional<std::string> started;
    const char* log;
  } cases[] = {
      {"android", {{"s_android_app_id", "app-A"}, {"s_ios_app_id", "app-I"}}, TargetRuntimePlatform::Android, "app-A", "Initialized"},
      {"ios", {{"s_android_app_id", "app-A"}, {"s_ios_app_id", "app-I"}}, TargetRuntimePlatform::IOs, "app-I", "Initialized"},
      {"unsupported", {{"s_android_app_id", "app-A"}}, TargetRuntimePlatform::Unsupported, std::nullopt,
       "Could not find the pre-bid App ID in manifest. Skipping initialization..."},
      {"missing", {}, TargetRuntimePlatform::Android, std::nullopt,
       "Could not find the pre-bid App ID in manifest. Skipping initialization..."},
      {"empty", {{"s_android_app_id", ""}}, TargetRuntimePlatform::Android, std::nullopt,
       "The pre-bid App ID is empty. Skipping initialization..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RestartWorld();
    Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
    Manifest(c.manifest);
    PreBidAdMonitor m;
    // Set by hand, so that both platforms can be tested on one machine; it has to be in place
    // before Initialize() picks the manifest key.
    m.Platform = c.platform;
    for (int i = 0; i < 3; ++i) Run(static_cast<IBannerAdMonitor&>(m).Initialize());
    EXPECT_EQ(PreBidStandIn::AppId(), c.started);
    EXPECT_TRUE(LoggedAnywhere(c.log));
    std::size_t starts = 0;
    for (const auto& e : PreBidStandIn::Journal()) starts += e.call == "Start";
    EXPECT_EQ(starts, c.started ? 1u : 0u);  // started once for three provider starts
  }
}

TEST_F(PreBidTest, AFullScreenUnitIsBidOnlyBeforeItsFirstLoadAndTheTokenReachesThatUnit) {
  Android();
  engine::Application::MutableFacts().isDevelopmentBuild = true;
  // The changed fact counts only after this refresh, so it has to come before the monitor's start,
  // which turns on logging and test mode for a development build.
  Zephyr::Sdk::Foundation::ApplicationInfo::Refresh();
  PreBidAdMonitor m;
  m.Platform = TargetRuntimePlatform::Android;
  // Started through the interstitial interface alone, yet the rewarded hooks below bid too: one
  // start serves the formats together.
  Run(static_cast<IInterstitialAdMonitor&>(m).Initialize());
  EXPECT_TRUE(PreBidStandIn::Logging());
  EXPECT_TRUE(PreBidStandIn::TestMode());
  PreBidStandIn::ScriptBids("slot-is", {BidOutcome::Fail("no bid today")});
  Run(Interstitial(m, "is-1"));
  // Sends nothing, although the first bid failed: a failure uses up the unit's one bid as well.
  Run(Interstitial(m, "is-1"));
  Run(Rewarded(m, "rv-1"));
  Run(Rewarded(m, "rv-2"));
  // rv-1 had its bid two calls earlier, so the rewarded slot sees two requests for three hook
  // calls.
  Run(Rewarded(m, "rv-1"));
  const auto calls = PreBidStandIn::Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CreateVideoRequest(320,480,slot-is,MEDIATION_NETWORK)"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CreateVideoRequest(320,480,slot-rv,MEDIATION_NETWORK)"), 2);
  const auto tokens = PreBidStandIn::Issued();
  // One token each for is-1, rv-1 and rv-2, in that order. The failed bid issues one as well,
  // which goes under the error key.
  ASSERT_EQ(tokens.size(), 3u);
  // Exactly the issued tokens, on the mediation units (never the slot ids), under the right key.
  EXPECT_EQ(Sdk::MediationStandIn::LocalParameter(Sdk::AdFormat::Interstitial, "is-1", "prebid_ad_error"), tokens[0]);
  EXPECT_EQ(Sdk::MediationStandIn::LocalParameter(Sdk::AdFormat::Interstitial, "is-1", "prebid_ad_response"), nullptr);
  EXPECT_EQ(Sdk::MediationStandIn::LocalParameter(Sdk::AdFormat::Rewarded, "rv-1", "prebid_ad_response"), tokens[1]);
  EXPECT_EQ(Sdk::MediationStandIn::LocalParameter(Sdk::AdFormat::Rewarded, "rv-2", "prebid_ad_response"), tokens[2]);
  EXPECT_EQ(Sdk::MediationStandIn::LocalParameter(Sdk::AdFormat::Rewarded, "slot-rv", "prebid_ad_response"), nullptr);
}

TEST_F(PreBidTest, BannersAreBidBeforeEveryLoadOnlyOnceStarted) {
  Android();
  PreBidAdMonitor m;
  m.Platform = TargetRuntimePlatform::Android;
  // Not started: no bid that could never be answered, and no full-screen bid either.
  Manifest({{"s_android_banner_ad_unit_id", "slot-bn"}, {"s_android_interstitial_ad_unit_id", "slot-is"}});
  // This manifest has slot ids but no app id, so the start is skipped and the hooks return without
  // sending.
  Run(static_cast<IBannerAdMonitor&>(m).Initialize());
  Run(Banner(m, "bn-1"));
  Run(Interstitial(m, "is-1"));
  EXPECT_EQ(Sends(), 0u);
  Android();
  // The same monitor starts now that an app id is there; the skipped start did not block a later
  // one.
  Run(static_cast<IBannerAdMonitor&>(m).Initialize());
  for (int i = 0; i < 3; ++i) Run(Banner(m, "bn-1"));
  const auto calls = PreBidStandIn::Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CreateBannerRequest(320,50,slot-bn,MEDIATION_NETWORK)"), 3);
  // Each new bid replaces the last one on the unit, so the newest token has to be there.
  EXPECT_EQ(Sdk::MediationStandIn::LocalParameter(Sdk::AdFormat::Banner, "bn-1", "prebid_ad_response"),
            PreBidStandIn::Issued().back());
}

TEST_F(PreBidTest, ABidThatNeverAnswersLetsTheLoadGoOnAfterTheTimeOut) {
  Android();
  PreBidAdMonitor m;
  m.Platform = TargetRuntimePlatform::Android;
  Run(static_cast<IBannerAdMonitor&>(m).Initialize());
  // The outcomes are used in order: the first banner bid hangs, the second throws.
  PreBidStandIn::ScriptBids("slot-bn", {BidOutcome::Hang(), BidOutcome::ThrowOnSend()});
  auto bid = Banner(m, "bn-1");
  World().Frames(290, 0.01);  // 2.9 s
  EXPECT_FALSE(bid.IsCompleted());
  // 20 more frames bring the total to 3.1 s, so the time-out has to fall between 2.9 s and 3.1 s.
  World().Frames(20, 0.01);
  ASSERT_TRUE(bid.IsCompletedSuccessfully());
  // A bid that timed out leaves no parameter on the unit.
  EXPECT_EQ(Sdk::MediationStandIn::LocalParameter(Sdk::AdFormat::Banner, "bn-1", "prebid_ad_response"), nullptr);
  // A send that throws faults the hook (the bundle logs it and the load goes on).
  auto thrown = Banner(m, "bn-1");
  RunUntilDone(thrown);
  EXPECT_TRUE(thrown.IsFaulted());
}

TEST_F(PreBidTest, SlotIdsMissingOrEmptyAreReportedAndBidNothing) {
  // The app id is present, so the monitor does start and the skipped bids come from the slot ids
  // alone: the banner's is empty, the other two are absent.
  Manifest({{"s_android_app_id", "app-A"}, {"s_android_banner_ad_unit_id", ""}});
  PreBidAdMonitor m;
  m.Platform = TargetRuntimePlatform::Android;
  Run(static_cast<IBannerAdMonitor&>(m).Initialize());
  Run(Banner(m, "bn-1"));
  Run(Interstitial(m, "is-1"));
  Run(Rewarded(m, "rv-1"));
  EXPECT_TRUE(LoggedAnywhere("Pre-bid Banner Ad Unit ID is empty. Skipping load..."));
  EXPECT_TRUE(LoggedAnywhere("Cannot find interstitial ad unit id in manifest. Skipping load..."));
  EXPECT_TRUE(LoggedAnywhere("Cannot find rewarded video ad unit id in manifest. Skipping load..."));
  EXPECT_EQ(Sends(), 0u);
}

}  // namespace

namespace {

using namespace brio::testing::mediation;
using namespace Zephyr::Sdk::Mediation::PreBid;

class PreBidLoadTest : public MediationTest {};

// Kept as designed: the first load's bid stays on the unit's later loads.
TEST_F(PreBidLoadTest, TheBidGoesOutBeforeNoAutoRetriesBeforeTheLoadAndStaysOnLaterLoads) {
  nlohmann::json entries = nlohmann::json::array();
  entries.push_back({{"key", {"mediation_prebid", "s_android_app_id"}}, {"value", "app"}});
  entries.push_back({{"key", {"mediation_prebid", "s_android_interstitial_ad_unit_id"}}, {"value", "slot-is"}});
  engine::Resources::RegisterText("zephyr_data", entries.dump());
  ZephyrGames::ZephyrKit::ZephyrKitManifestConfiguration::Load();
  auto monitor = std::make_shared<PreBidAdMonitor>();
  monitor->Platform = TargetRuntimePlatform::Android;
  auto external = std::make_shared<RecordingAnalytics>();
  auto provider = std::make_shared<MediationInterstitialAdProvider>(
      Zephyr::Sdk::Logging::LoggerFactory::Create("Test.Interstitial"),
      std::make_shared<MediationInitializer>(external, Service(), nullptr),
      std::make_shared<AdAnalytics>(external, ZephyrGames::ZephyrKit::AdType::Interstitial),
      std::vector<std::shared_ptr<IInterstitialAdMonitor>>{monitor});
  // The test does not start the monitor itself, so the provider's start has to do it; otherwise no
  // bid would go out.
  auto start = provider->InitializeAsync();
  RunUntilDone(start);
  ASSERT_TRUE(start.IsCompletedSuccessfully());
  for (int i = 0; i < 2; ++i) {
    auto load = provider->LoadAdAsync("is-1");
    RunUntilDone(load);
    ASSERT_TRUE(load.Result());
  }
  std::vector<std::string> unitCalls;
  std::vector<std::vector<std::string>> inPlace;
  for (const auto& e : Sdk::MediationStandIn::Journal()) {
    // The unit id is the second argument of per-unit calls, and the size is tested before it is
    // read. The start's joined id list is a second argument too, but with the default units it
    // reads "is-1,rv-1,bn-1" and does not match.
    if (e.args.size() < 2 || e.args[1] != "is-1") continue;
    // The third argument, the parameter's key, is added where there is one; LoadAd has only two
    // and stays bare.
    unitCalls.push_back(e.call + (e.args.size() > 2 ? ":" + e.args[2] : ""));
    if (e.call == "LoadAd") inPlace.push_back(e.inPlace);
  }
  EXPECT_EQ(unitCalls, (std::vector<std::string>{"SetLocalExtraParameter:prebid_ad_response",
                                                 "SetExtraParameter:disable_auto_retries", "LoadAd",
                                                 "SetExtraParameter:disable_auto_retries", "LoadAd"}));
  // The same token, #1, is expected at both loads, although the second load sent no bid.
  const std::vector<std::string> expected{"disable_auto_retries=true", "prebid_ad_response=#1"};
  // A fatal check, because both elements are indexed next.
  ASSERT_EQ(inPlace.size(), 2u);
  EXPECT_EQ(inPlace[0], expected);
  EXPECT_EQ(inPlace[1], expected);
  // PreBidStandIn needs no prefix here: the unnamed namespaces of one source file are the same
  // namespace, so the earlier using-declaration still applies.
  EXPECT_EQ(PreBidStandIn::Issued().size(), 1u);
}

}  // namespace
