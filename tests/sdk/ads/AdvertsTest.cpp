// The facade as a whole: its configs from a catalog, the no-op stand-ins, the
// relay to the older Events hub, impressions in the game state, and provider
// selection through the class registry.

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "sdk/ads/Adverts.h"
#include "sdk/ads/AdsTypes.h"
#include "sdk/config/ConfigService.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/foundation/ReflectionUtility.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "tests/sdk/ads/ScriptedProvider.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Zephyr::Sdk::Ads;
using brio::testing::ads::Load;
using brio::testing::ads::ScriptedProvider;
namespace Kit = ZephyrGames::ZephyrKit;
using Zephyr::Sdk::Configuration::ConfigService;

// Feeds a fixed string to ConfigService as its catalog, so the facade reads its configs through
// the ordinary service and the test controls each value in them.
struct Text final : Zephyr::Sdk::Configuration::ICatalogProvider {
  explicit Text(std::string t) : text(std::move(t)) {}
  std::optional<std::string> GetCatalog() override { return text; }
  std::string text;
};

// Each format has one ad unit, one waterfall attempt and no extra attempts, so one preload makes
// one load call and the expected call lists stay short. Policies are off so that no start-up delay
// holds a show back. The %s is not a printf argument: Service() replaces it with a JSON boolean.
constexpr const char* kCatalog = R"({
  "sdk-ads-rewarded-waterfall": {"MaxWaterfallAttempts": 1, "ExtraLoadAttempts": 0, "Ads": [{"AdUnitId": "rv1", "IsHighValue": true}]},
  "sdk-ads-interstitial-waterfall": {"MaxWaterfallAttempts": 1, "ExtraLoadAttempts": 0, "Ads": [{"AdUnitId": "is1"}]},
  "sdk-ads-banner-waterfall": {"MaxWaterfallAttempts": 1, "ExtraLoadAttempts": 0, "Ads": [{"AdUnitId": "bn1"}]},
  "sdk-ad-policies": {"UseAdPolicies": false},
  "sdk-ads-ad-provider-selection": {"ForceDummyAdsOnDevice": %s}
})";

class AdvertsTest : public brio::testing::EngineTest {
 protected:
  // Builds an initialized config service over the catalog. The ads types are registered and the
  // main thread pinned before anything is loaded. The three frames give the asynchronous
  // Initialize time to finish, and the EXPECT records a catalog that failed to load without
  // stopping the calling test.
  std::shared_ptr<ConfigService> Service(bool forceDummies = false) {
    RegisterAdsTypes();
    Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
    std::string text = kCatalog;
    // Swaps the two characters of the marker for true or false, unquoted, so the field parses as a
    // boolean. If the marker were taken out of the catalog, find would return npos and replace
    // would throw std::out_of_range.
    text.replace(text.find("%s"), 2, forceDummies ? "true" : "false");
    auto service = std::make_shared<ConfigService>(std::make_shared<Text>(text),
                                                   std::vector<std::shared_ptr<Zephyr::Sdk::Configuration::IPatchSource>>{});
    auto init = service->Initialize();
    World().Frames(3, 0.01);
    EXPECT_TRUE(init.IsCompletedSuccessfully());
    return service;
  }
};

TEST_F(AdvertsTest, TheFacadeRelaysToTheOlderHubAndCountsImpressions) {
  auto rewarded = std::make_shared<ScriptedProvider>();
  // Two fills: one for the preload at start-up and one for the reload after the show. With the
  // second in place the ad is back before availability is next compared, which is why the expected
  // list after the show holds no "rv-available:0".
  rewarded->loads["rv1"] = {Load::Fill, Load::Fill};
  auto ads = std::make_shared<Adverts>(Service(), rewarded, nullptr, nullptr, false);
  std::vector<std::string> older;
  // Writes an AdInfo as its PlacementId, a hash and the numeric value of its ad type. A rewarded
  // ad of unit rv1 becomes "rv1#2" and a banner of unit bn1 becomes "bn1#6", so the checks below
  // also pin the enum values the older hub hands out.
  auto text = [](const Kit::AdInfo& i) { return i.PlacementId + "#" + std::to_string(static_cast<int>(i.AdType)); };
  Kit::Events::onRewardedVideoAvailabilityChangedEvent().Add(
      Kit::Handler<bool, const Kit::AdInfo&>([&](bool available, const Kit::AdInfo& i) {
        older.push_back(std::string("rv-available:") + (available ? "1:" : "0:") + text(i));
      }));
  Kit::Events::onRewardedVideoAdStartedEvent().Add(
      Kit::Handler<const Kit::AdInfo&>([&](const Kit::AdInfo& i) { older.push_back("rv-started:" + text(i)); }));
  Kit::Events::onRewardedVideoAdRewardedEvent().Add(
      Kit::Handler<const Kit::VideoAdReward&, const Kit::AdInfo&>([&](const Kit::VideoAdReward& r, const Kit::AdInfo& i) {
        older.push_back("rv-rewarded:" + r.rewardName + "x" + std::to_string(r.rewardAmount) + "@" + r.placementName + ":" + text(i));
      }));
  Kit::Events::onRewardedVideoAdClosedEvent().Add(
      Kit::Handler<const Kit::AdInfo&>([&](const Kit::AdInfo& i) { older.push_back("rv-closed:" + text(i)); }));
  Kit::Events::onInterstitialAdReadyEvent().Add(
      Kit::Handler<const Kit::AdInfo&>([&](const Kit::AdInfo& i) { older.push_back("is-ready:" + text(i)); }));
  Kit::Events::onBannerAdLoadFailedEvent().Add(
      Kit::Handler<const Kit::AdInfo&>([&](const Kit::AdInfo& i) { older.push_back("bn-failed:" + text(i)); }));

  auto init = ads->InitializeAsync();
  // 110 frames of 0.01 s make 1.1 s, just over the one-second interval at which a change of
  // availability is noticed and announced.
  World().Frames(110, 0.01);
  ASSERT_TRUE(init.IsCompletedSuccessfully());
  // Comparing the whole list also proves that nothing else was relayed: no interstitial became
  // ready and the rewarded flip was announced once.
  EXPECT_EQ(older, std::vector<std::string>{"rv-available:1:rv1#2"});
  EXPECT_TRUE(ads->Rewarded().IsHighValueAdAvailable());
  // No plug-in supplied them: the no-op providers, which load nothing.
  EXPECT_FALSE(ads->Interstitial().IsAdAvailable());
  EXPECT_NE(dynamic_cast<NoOpBannerAdProvider*>(ads->BannerAdProvider().get()), nullptr);
  older.clear();
  // The no-op banner provider fails each load, so this call produces a failure for the hub to
  // relay. The relayed PlacementId is the ad unit bn1, not the placement "home" the game asked
  // for.
  ads->Banner().LoadAd("home");
  World().Frames(3, 0.01);
  EXPECT_EQ(older, std::vector<std::string>{"bn-failed:bn1#6"});

  older.clear();
  ads->Rewarded().ShowAd("shop");
  World().Frames(110, 0.01);
  // The two kinds of placement differ here: the reward carries the game's own "shop", while the
  // AdInfo beside it carries the ad unit rv1. The reward arrives between start and close, in the
  // order the provider raised them.
  EXPECT_EQ(older, (std::vector<std::string>{"rv-started:rv1#2", "rv-rewarded:coinsx10@shop:rv1#2",
                                              "rv-closed:rv1#2"}));
  // The impression is counted under the format that was shown; the interstitial count is read as
  // well to show that it stays at zero.
  EXPECT_EQ(ads->GameStateController().GameState().GetAdImpressionCount(AdType::RewardedVideo), 1);
  EXPECT_EQ(ads->GameStateController().GameState().GetAdImpressionCount(AdType::Interstitial), 0);
}

TEST_F(AdvertsTest, AnAvailabilityLostWithNoAdReachesTheHubWithAnEmptyPlacement) {
  auto rewarded = std::make_shared<ScriptedProvider>();
  rewarded->loads["rv1"] = {Load::Fill};  // the reload after the show finds nothing
  auto ads = std::make_shared<Adverts>(Service(), rewarded, nullptr, nullptr, false);
  // Keeps the whole AdInfo of each loss, so that its empty placement and default placement type
  // can be compared and not just its flag.
  std::vector<Kit::AdInfo> lost;
  std::vector<bool> seen;
  Kit::Events::onRewardedVideoAvailabilityChangedEvent().Add(
      Kit::Handler<bool, const Kit::AdInfo&>([&](bool available, const Kit::AdInfo& i) {
        if (!available) lost.push_back(i);
        seen.push_back(available);
      }));
  auto init = ads->InitializeAsync();
  World().Frames(110, 0.01);
  ads->Rewarded().ShowAd("shop");
  World().Frames(110, 0.01);
  EXPECT_TRUE(ads->Rewarded().IsAdAvailable() == false);
  // One entry for each flip: the first fill gives true and the empty reload gives false. Repeated
  // checks with an unchanged answer add nothing to the list.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  ASSERT_EQ(lost.size(), 1u);
  // When no ad is loaded there is no unit to name, so the hub gets an empty string as placement,
  // but the ad type still tells listeners which format was lost.
  EXPECT_EQ(lost[0], (Kit::AdInfo{"", AdType::RewardedVideo, Kit::AdPlacementType::Default}));
}

TEST_F(AdvertsTest, TheFacadeStartsOnlyOnceTheDeviceIsOnline) {
  auto& facts = engine::Application::MutableFacts();
  facts.reachability = engine::NetworkReachability::NotReachable;
  auto rewarded = std::make_shared<ScriptedProvider>();
  rewarded->loads["rv1"] = {Load::Fill};
  auto ads = std::make_shared<Adverts>(Service(), rewarded, nullptr, nullptr, false);
  auto start = ads->InitializeWhenOnlineAsync();
  // Three seconds offline cover several of the one-second reachability tests. The start task must
  // still be waiting, and the provider must not even have been initialized.
  World().Frames(300, 0.01);
  EXPECT_FALSE(start.IsCompleted());
  EXPECT_TRUE(rewarded->calls.empty());
  AdUnavailableReason reason;
  EXPECT_FALSE(ads->Rewarded().IsAdAvailable(reason));
  // A start that is still waiting for the network looks to the game like a module that was never
  // started.
  EXPECT_EQ(reason, AdUnavailableReason::ModuleNotInitialized);

  facts.reachability = engine::NetworkReachability::ViaCarrierDataNetwork;
  World().Frames(100, 0.01);  // tested again within a second
  EXPECT_TRUE(start.IsCompletedSuccessfully());
  // Mobile data counts as online just as a local network does. The provider is initialized before
  // its first load, and the one unit is requested once.
  EXPECT_EQ(rewarded->calls, (std::vector<std::string>{"init", "load:rv1"}));
  EXPECT_TRUE(ads->Rewarded().IsAdAvailable());
  // The facts are reached through a static accessor and not through the fixture, so the test
  // leaves the device online for whatever runs next.
  facts.reachability = engine::NetworkReachability::ViaLocalAreaNetwork;
}

// Returns a ScriptedProvider, a type the selection test can tell from the no-op one with a
// dynamic_cast. The provider is a member, so repeated GetService calls on one instance give the
// same object.
struct LowProviders final : IServiceProvider<IRewardedAdProvider> {
  std::shared_ptr<IRewardedAdProvider> GetService() override { return provider; }
  std::shared_ptr<IRewardedAdProvider> provider = std::make_shared<ScriptedProvider>();
};

TEST_F(AdvertsTest, TheSelectionConfigDecidesWhetherTheDummiesWin) {
  using Zephyr::Sdk::Foundation::ReflectionUtility;
  RegisterAdsTypes();
  ReflectionUtility::Register<LowProviders, IServiceProvider<IRewardedAdProvider>>("Test.MediationServiceProvider");
  struct Dummy final : IServiceProvider<IRewardedAdProvider> {
    std::shared_ptr<IRewardedAdProvider> GetService() override { return std::make_shared<NoOpRewardedAdProvider>(); }
  };
  ReflectionUtility::Register<Dummy, IServiceProvider<IRewardedAdProvider>>(std::string(kDummyAdsServiceProviderName));
  // Both registrations stay the same through the loop and only the config flag changes, so a
  // different winner can come only from ForceDummyAdsOnDevice.
  for (bool force : {false, true}) {
    auto ads = Adverts::Create(Service(force), false);
    const bool dummy = dynamic_cast<NoOpRewardedAdProvider*>(ads->RewardedAdProvider().get()) != nullptr;
    EXPECT_EQ(dummy, force);
    // The mirror of the check above: with force false the scripted provider must be the one in
    // use, with force true it must not be. Together they rule out a third provider having been
    // chosen.
    EXPECT_NE(dynamic_cast<ScriptedProvider*>(ads->RewardedAdProvider().get()) != nullptr, force);
  }
  // Priorities are held behind static functions and not in the fixture, so they are cleared here
  // lest the choice made by this test decide a later one.
  CrossModuleServiceProvider::ClearPriorities();
}

// A provider serving two formats, counting its instances.
template <class T>
struct Slot : IServiceProvider<T> {
  // Both bases declare GetService with no parameters but with different return types, so one class
  // could not override the two directly. Each Slot closes its own GetService and forwards to
  // Provide with a null pointer of type T*. The pointer is never read; its type alone picks the
  // right overload.
  std::shared_ptr<T> GetService() final { return Provide(static_cast<T*>(nullptr)); }
  virtual std::shared_ptr<T> Provide(T*) = 0;
};
struct TwoFormatProviders final : Slot<IRewardedAdProvider>, Slot<IInterstitialAdProvider> {
  // Counts constructions over the whole process and is not reset between tests, which is why the
  // test compares it with a value taken beforehand and not with zero.
  static inline int made = 0;
  TwoFormatProviders() { ++made; }
  std::shared_ptr<IRewardedAdProvider> Provide(IRewardedAdProvider*) override { return rewarded; }
  std::shared_ptr<IInterstitialAdProvider> Provide(IInterstitialAdProvider*) override { return interstitial; }
  std::shared_ptr<IRewardedAdProvider> rewarded = std::make_shared<ScriptedProvider>();
  std::shared_ptr<IInterstitialAdProvider> interstitial = std::make_shared<NoOpInterstitialAdProvider>();
};

// A provider keeps a game's state: the formats of one world share its one
// instance, and the next world (a second game in the process) gets a new one.
TEST_F(AdvertsTest, AProviderIsOneInstancePerWorldSharedByItsFormats) {
  using Zephyr::Sdk::Foundation::ReflectionUtility;
  RegisterAdsTypes();
  ReflectionUtility::Register<TwoFormatProviders, IServiceProvider<IRewardedAdProvider>,
                              IServiceProvider<IInterstitialAdProvider>>("Test.TwoFormatProviders");
  // Other tests in the same process may have registered rewarded providers too; a high priority
  // makes this one win whatever the order the tests run in.
  CrossModuleServiceProvider::SetPriority("Test.TwoFormatProviders", 1000);
  const int before = TwoFormatProviders::made;
  const auto rewarded = CrossModuleServiceProvider::GetService<IRewardedAdProvider>();
  const auto interstitial = CrossModuleServiceProvider::GetService<IInterstitialAdProvider>();
  ASSERT_NE(rewarded, nullptr);
  // Two formats have been asked for and one object made, so the second request found the instance
  // the first had created.
  EXPECT_EQ(TwoFormatProviders::made, before + 1);
  EXPECT_EQ(CrossModuleServiceProvider::GetService<IRewardedAdProvider>(), rewarded);
  // The new world makes its own instance at the next request, which brings the count to before +
  // 2. The old pointer is still held in rewarded, so its address cannot be reused and the
  // inequality below is meaningful.
  RestartWorld();
  const auto next = CrossModuleServiceProvider::GetService<IRewardedAdProvider>();
  EXPECT_EQ(TwoFormatProviders::made, before + 2);
  EXPECT_NE(next, rewarded);
  EXPECT_NE(interstitial, nullptr);
  CrossModuleServiceProvider::ClearPriorities();
}

}  // namespace
