// The records, the banner style and the older ads interface over the facade.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sdk/ads/AdTypes.h"
#include "sdk/ads/BannerStyle.h"
#include "sdk/ads/ZephyrKitAds.h"
#include "sdk/config/Serialization.h"
#include "tests/sdk/ads/FakeAdverts.h"

namespace {

using namespace Zephyr::Sdk::Ads;
using brio::testing::ads::FakeAdverts;
namespace Kit = ZephyrGames::ZephyrKit;

// The unit and the placement are held apart so that a conversion taking the wrong one shows up.
struct Info final : IAdInfo {
  Info(std::string u, std::string p) : unit(std::move(u)), placement(std::move(p)) {}
  std::string AdUnitId() const override { return unit; }
  std::string PlacementName() const override { return placement; }
  std::string unit, placement;
};
struct Reward final : IAdReward {
  std::string Name() const override { return "coins"; }
  int Amount() const override { return 25; }
  std::string AdPlacementName() const override { return "shop"; }
};

TEST(AdRecordsTest, TheOlderPayloadsCarryTheUnitIdAndANullAdBecomesAnEmptyRecord) {
  const Info info("0123456789abcdef", "shop_offer");
  const Kit::AdInfo converted = ToAdInfo(&info, AdType::RewardedVideo);
  EXPECT_EQ(converted.PlacementId, "0123456789abcdef");  // the unit, not the placement name
  EXPECT_EQ(converted.AdType, AdType::RewardedVideo);
  EXPECT_EQ(converted.AdPlacementType, Kit::AdPlacementType::Default);

  // The requested type survives a null ad; the id becomes empty.
  const Kit::AdInfo none = ToAdInfo(AdInfoPtr(), AdType::Interstitial);
  EXPECT_EQ(none, (Kit::AdInfo{"", AdType::Interstitial, Kit::AdPlacementType::Default}));

  const Reward reward;
  EXPECT_EQ(ToVideoAdReward(&reward), (Kit::VideoAdReward{"coins", 25, "shop"}));
  EXPECT_EQ(ToVideoAdReward(nullptr), Kit::VideoAdReward{});
  EXPECT_EQ(AdTypeName(AdType::RewardedVideo), "RewardedVideo");
  EXPECT_EQ(AdUnavailableReasonName(AdUnavailableReason::RejectedByAdPolicy), "RejectedByAdPolicy");
}

TEST(BannerStyleTest, AChangeIsAnnouncedOnlyWhenAValueReallyChanges) {
  BannerStyle style;
  EXPECT_EQ(style.Position(), BannerPosition::Bottom);
  EXPECT_EQ(style.BackgroundColor(), engine::Color(0, 0, 0, 0));
  std::vector<std::string> changes;
  style.PropertyChanged.Subscribe([&](std::string_view name) { changes.emplace_back(name); });

  // Both calls repeat the values the style starts with, bottom and fully transparent, so nothing
  // may be announced.
  style.SetPosition(BannerPosition::Bottom);
  style.SetBackgroundColor({0, 0, 0, 0});
  EXPECT_TRUE(changes.empty());
  style.SetPosition(BannerPosition::Top);
  style.SetPosition(BannerPosition::Top);
  EXPECT_EQ(changes, (std::vector<std::string>{"Position"}));

  // Each channel on its own counts.
  const engine::Color steps[] = {{0.5f, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0.5f}};
  // Neighbouring steps differ in one channel: the second goes from (0.5, 0, 0, 0) to (0.5, 0.5, 0,
  // 0), so only green moves. A comparison that skipped a channel would announce nothing there. The
  // repeated call must add no second entry.
  for (const auto& c : steps) {
    changes.clear();
    style.SetBackgroundColor(c);
    style.SetBackgroundColor(c);
    EXPECT_EQ(changes, (std::vector<std::string>{"BackgroundColor"})) << c.r << c.g << c.b << c.a;
  }
}

TEST(BannerStyleTest, CopiesTakeTheValuesButNotTheSubscribers) {
  BannerStyle original(BannerPosition::Top, {1, 0, 0, 1});
  int calls = 0;
  original.PropertyChanged.Subscribe([&](std::string_view) { ++calls; });
  // The cast selects the constructor that takes the read-only interface; the next line uses the
  // ordinary copy constructor. The two are separate paths, and both have to leave the subscribers
  // behind.
  BannerStyle copy(static_cast<const IReadOnlyBannerStyle&>(original));
  BannerStyle copied = original;
  EXPECT_EQ(copy.Position(), BannerPosition::Top);
  EXPECT_EQ(copied.BackgroundColor(), engine::Color(1, 0, 0, 1));
  // Top to Bottom is a real change, so a subscriber carried over by either copy would be called
  // and counted.
  copy.SetPosition(BannerPosition::Bottom);
  copied.SetPosition(BannerPosition::Bottom);
  EXPECT_EQ(calls, 0);
}

TEST(BannerStyleTest, TheJsonFormUsesThePositionNameAndTheHtmlColour) {
  using Zephyr::Sdk::Configuration::ConfigSerializer;
  BannerStyle style;
  ConfigSerializer::Populate(Zephyr::Sdk::Configuration::Json::parse(R"({"Position":"Top","BackgroundColor":"#FF000080"})"),
                             style);
  EXPECT_EQ(style.Position(), BannerPosition::Top);
  EXPECT_FLOAT_EQ(style.BackgroundColor().r, 1.f);
  // The last two hex digits are the alpha: 80 is 128, which gives 128/255, about 0.502.
  EXPECT_NEAR(style.BackgroundColor().a, 128.f / 255.f, 1e-6);
}

// The older interface over a facade and an initialisation state the test holds.
struct TestInit final : Kit::IZephyrKitInitialization {
  Kit::MulticastEvent<>& Initialized() override { return initialized; }
  bool IsInitialized() const override { return done; }
  bool IsPreInitializationCompleted() const override { return true; }
  Kit::MulticastEvent<>& PreInitializationCompleted() override { return pre; }
  engine::Task<> InitializeAsync() override { co_return; }
  // The flag has to be set before the event is raised. Handlers run inside Raise and may ask for
  // the facade, which stays null while the flag is false, so the waiting banner work would find
  // nothing to act on.
  void Finish() {
    done = true;
    initialized.Raise();
  }
  bool done = false;
  Kit::MulticastEvent<> initialized, pre;
};

struct TestKitAds final : Kit::IZephyrKitAds {
  Kit::IZephyrKitInitialization* AdsInitialization() const override { return init; }
  // Tying the facade to the flag lets one Finish call switch the older interface from unavailable
  // to working, with the fake itself in place from the beginning.
  std::shared_ptr<IAdverts> AdsFacade() const override { return init->done ? facade : nullptr; }
  TestInit* init = nullptr;
  std::shared_ptr<FakeAdverts> facade;
};

// The interface holds a plain pointer to the initialisation state. Members are destroyed in
// reverse order, so declaring the state first keeps it alive for as long as the interface.
class ZephyrKitAdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ads.init = &init;
    ads.facade = facade;
  }
  TestInit init;
  std::shared_ptr<FakeAdverts> facade = std::make_shared<FakeAdverts>();
  TestKitAds ads;
};

TEST_F(ZephyrKitAdsTest, BeforeTheStartTestsAreFalseShowsDoNothingAndBannerWorkWaits) {
  EXPECT_FALSE(ads.IsRewardedVideoAdAvailable());
  EXPECT_FALSE(ads.IsHighValueRewardedVideoAdAvailable());
  EXPECT_FALSE(ads.IsInterstitialAvailable());
  EXPECT_FALSE(ads.IsHighValueInterstitialAvailable());
  EXPECT_EQ(ads.GetBannerHeight(), 0);
  EXPECT_TRUE(ads.GetAllDisplayedBannerData().empty());
  ads.ShowRewardedVideoAd("a");
  ads.ShowInterstitial("b");
  ads.ShowBanner();
  ads.HideBanner();
  // Loading and the background colour are requests that must outlast the wait, unlike the shows
  // above, which are dropped.
  ads.LoadBanner(Kit::BannerPosition::TOP);
  ads.SetBannerBackgroundColor({0, 0, 1, 1});
  EXPECT_TRUE(facade->calls.empty());

  init.Finish();
  // One load is the whole call list: the two shows and the show and hide of the banner are not
  // replayed. Position and colour do not appear as calls, so they are read from the style.
  EXPECT_EQ(facade->calls, (std::vector<std::string>{"Banner.LoadAd()"}));
  EXPECT_EQ(facade->banner.style.Position(), BannerPosition::Top);
  EXPECT_EQ(facade->banner.style.BackgroundColor(), engine::Color(0, 0, 1, 1));
}

TEST_F(ZephyrKitAdsTest, OnceStartedEveryMemberReachesTheFacade) {
  init.Finish();
  // The second argument must leave no trace: the recorded call carries the first one alone.
  ads.ShowRewardedVideoAd("rv", "ignored");
  ads.ShowHighValueRewardedVideoAd("hv");
  ads.ShowInterstitial("is", "ignored");
  ads.ShowHighValueInterstitial("his");
  EXPECT_TRUE(ads.IsRewardedVideoAdAvailable("x"));
  facade->rewarded.highValue = false;
  EXPECT_FALSE(ads.IsHighValueRewardedVideoAdAvailable());
  EXPECT_TRUE(ads.IsInterstitialAvailable());
  // This call is accepted but adds no entry to the expected list below.
  ads.LoadExtraInterstitial();
  ads.ShowBanner();
  ads.HideBanner();
  ads.DestroyBanner();
  EXPECT_EQ(facade->calls,
            (std::vector<std::string>{"Rewarded.ShowAd(rv)", "Rewarded.ShowAd(hv)", "Interstitial.ShowAd(is)",
                                      "Interstitial.ShowAd(his)", "Rewarded.IsAdAvailable()",
                                      "Rewarded.IsHighValueAdAvailable()", "Interstitial.IsAdAvailable()",
                                      "Banner.ShowAd()", "Banner.HideAd()", "Banner.DestroyAd()"}));
  EXPECT_EQ(ads.GetBannerHeight(), 150);
}

TEST_F(ZephyrKitAdsTest, OnlyTheOlderTopPutsTheBannerAtTheTop) {
  init.Finish();
  const std::pair<int, BannerPosition> cases[] = {
      {0, BannerPosition::Top}, {1, BannerPosition::Bottom}, {7, BannerPosition::Bottom}};
  for (const auto& [older, expected] : cases) {
    // The style starts on the opposite side, so a load that left the position alone would fail.
    // For 7, for instance, it is put at the top and has to come back to the bottom.
    facade->banner.style.SetPosition(expected == BannerPosition::Top ? BannerPosition::Bottom : BannerPosition::Top);
    ads.LoadBanner(static_cast<Kit::BannerPosition>(older));
    EXPECT_EQ(facade->banner.style.Position(), expected) << older;
    ads.SetBannerPosition(static_cast<Kit::BannerPosition>(older));
    EXPECT_EQ(facade->banner.style.Position(), expected) << older;
  }
  facade->banner.style.SetBackgroundColor({0.25f, 0.5f, 0.75f, 1});
  // The loop ended with the value 7, so the banner is at the bottom. The record takes its position
  // and colour from the live style, not from the last arguments passed in.
  EXPECT_EQ(ads.GetAllDisplayedBannerData(),
            (std::vector<Kit::BannerData>{{Kit::BannerSize::BANNER, Kit::BannerPosition::BOTTOM, {0.25f, 0.5f, 0.75f, 1}}}));
}

}  // namespace
