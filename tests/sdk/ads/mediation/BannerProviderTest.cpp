#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "sdk/ads/BannerStyle.h"
#include "sdk/ads/mediation/MediationProviders.h"
#include "tests/sdk/ads/mediation/MediationFixture.h"

namespace {

using namespace brio::testing::mediation;
using Sdk::LoadOutcome;
using Zephyr::Sdk::Ads::BannerPosition;
using Zephyr::Sdk::Ads::BannerStyle;
using Zephyr::Sdk::Ads::RectInt;

// Sets a local parameter before the load, which lets a test see whether monitors run ahead of the
// banner's creation. The token's number 3 is what the call journal shows as "#3".
class BidMonitor final : public IBannerAdMonitor {
 public:
  engine::Task<> BeforeAdLoadAsync(const std::string& unit, const IReadOnlyBannerStyle&) override {
    Sdk::MediationSdk::SetLocalExtraParameter(Sdk::AdFormat::Banner, unit, "bid",
                                              std::make_shared<const platform::NativeToken>(platform::NativeToken{"response", 3}));
    co_return;
  }
  void AdLoadConsumed(const std::string& unit) override { consumed.push_back(unit); }
  // Units in the order they were reported as consumed, repeats included, so a double report would
  // be visible.
  std::vector<std::string> consumed;
};

class BannerProviderTest : public MediationTest {
 protected:
  void SetUp() override {
    MediationTest::SetUp();
    auto service = Service({}, {}, {"bn-1"});
    provider = std::make_shared<MediationBannerAdProvider>(
        Zephyr::Sdk::Logging::LoggerFactory::Create("Test.Banner"), std::make_shared<MediationInitializer>(external, service, nullptr),
        std::make_shared<AdAnalytics>(external, ZephyrGames::ZephyrKit::AdType::Banner),
        std::vector<std::shared_ptr<IBannerAdMonitor>>{monitor});
    // The provider must finish initializing before a test can load. The handlers are added
    // afterwards, so `events` holds only what a test causes.
    auto start = provider->InitializeAsync();
    RunUntilDone(start);
    ASSERT_TRUE(start.IsCompletedSuccessfully());
    provider->AdLoaded().Subscribe([this](const AdInfoPtr& i) { events.push_back("Loaded:" + i->AdUnitId()); });
    provider->AdLoadFailed().Subscribe([this](const AdInfoPtr& i) { events.push_back("LoadFailed:" + i->AdUnitId()); });
    // The placement follows the slash, so an empty one leaves a bare slash at the end.
    provider->AdClicked().Subscribe([this](const AdInfoPtr& i) { events.push_back("Clicked:" + i->AdUnitId() + "/" + i->PlacementName()); });
  }
  // The screen size is global and one test changes it, so it is restored for the tests that
  // follow.
  void TearDown() override {
    engine::Screen::Reset();
    MediationTest::TearDown();
  }
  engine::Task<bool> Load(const std::string& unit, const std::string& placement = "default") {
    return provider->LoadAdAsync(unit, placement, style);
  }

  std::shared_ptr<RecordingAnalytics> external = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<BidMonitor> monitor = std::make_shared<BidMonitor>();
  std::shared_ptr<MediationBannerAdProvider> provider;
  BannerStyle style{BannerPosition::Top, engine::Color(1, 0, 0, 0.5f)};
  std::vector<std::string> events;
};

// The vertical axis flips: the pixel y is the screen height minus the banner's bottom edge. In the
// first row that edge is (0 + 50) * 2.625 = 131.25, so y is 1920 - 131.25 = 1788.75, which rounds
// to 1789. Ties go to the even neighbour, hence 98.5 gives 98 and 1.5 gives 2. An empty layout
// returns all zeros and not its scaled origin, which would be x 30 and y 1890.
TEST(BannerPixelRectTest, DpFromTheTopLeftBecomePixelsFromTheBottomLeftRoundedHalfToEven) {
  struct Case {
    Sdk::DpRect dp;
    float density;
    int screenHeight;
    RectInt px;
  } cases[] = {
      {{0, 0, 320, 50}, 2.625f, 1920, {0, 1789, 840, 131}},  // 1788.75 and 131.25
      {{0, 1870, 320, 50}, 1, 1920, {0, 0, 320, 50}},         // at the bottom
      {{0.5f, 0, 2.5f, 1.5f}, 1, 100, {0, 98, 2, 2}},         // ties: 0.5 -> 0, 2.5 -> 2, 1.5 -> 2, 98.5 -> 98
      {{1.5f, 0.5f, 3.5f, 0.5f}, 1, 10, {2, 9, 4, 0}},        // 1.5 -> 2, 9 exactly, 3.5 -> 4, 0.5 -> 0
      {{10, 10, 0, 0}, 3, 1920, {0, 0, 0, 0}},                 // an empty layout
      {{10, 10, 0, 0.000001f}, 3, 1920, {0, 0, 0, 0}},        // almost empty
  };
  for (const auto& c : cases) EXPECT_EQ(BannerPixelRect(c.dp, c.density, c.screenHeight), c.px);
}

TEST_F(BannerProviderTest, ALoadCreatesTheBannerThenStylesIt) {
  auto load = Load("bn-1");
  RunUntilDone(load);
  ASSERT_TRUE(load.Result());
  EXPECT_EQ(events, (std::vector<std::string>{"Loaded:bn-1"}));
  const auto calls = Sdk::MediationStandIn::Calls();
  // Initialization has made SDK calls too, so only the last eight are compared. Their order
  // matters: the bid comes before the creation, and the styling calls need an existing banner.
  const std::vector<std::string> tail(calls.end() - 8, calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "SetLocalExtraParameter(banner,bn-1,bid,#3)", "CreateBanner(bn-1,top_center)",
                      "SetExtraParameter(banner,bn-1,adaptive_banner,true)",
                      "SetExtraParameter(banner,bn-1,disable_auto_retries,true)",
                      "SetBannerBackgroundColor(bn-1,1,0,0,0.5)", "UpdateBannerPosition(bn-1,top_center)",
                      "SetBannerPlacement(bn-1,default)", "SetBannerCustomData(bn-1,bn:bn-1/default)"}));
  // Kept as the SDK's banner calls go: only the bid is in place when the creation starts the load.
  for (const auto& e : Sdk::MediationStandIn::Journal()) {
    if (e.call == "CreateBanner") {
      EXPECT_EQ(e.inPlace, (std::vector<std::string>{"bid=#3"}));
    }
  }
  EXPECT_TRUE(provider->CanShowAd("bn-1"));
  // The style pointer must be present before it is dereferenced.
  ASSERT_NE(provider->GetAdStyle("bn-1"), nullptr);
  EXPECT_EQ(provider->GetAdStyle("bn-1")->Position(), BannerPosition::Top);
}

TEST_F(BannerProviderTest, TheRectangleIsZeroUntilShownAndAfterHidingOrDestroying) {
  // Same size, density and layout as the first row of the pixel test, so a visible banner must
  // give {0, 1789, 840, 131}.
  engine::Screen::SetSize(1080, 1920);
  Sdk::MediationStandIn::SetScreenDensity(2.625f);
  Sdk::MediationStandIn::SetBannerLayout("bn-1", {0, 0, 320, 50});
  auto load = Load("bn-1");
  RunUntilDone(load);
  // Loaded is not yet shown, so the rectangle is still zero.
  EXPECT_EQ(provider->GetAdRect("bn-1"), RectInt{});
  provider->ShowAd("bn-1");
  EXPECT_EQ(provider->GetAdRect("bn-1"), (RectInt{0, 1789, 840, 131}));
  EXPECT_TRUE(Sdk::MediationStandIn::Banner("bn-1").shown);
  provider->HideAd("bn-1");
  EXPECT_EQ(provider->GetAdRect("bn-1"), RectInt{});
  // Shown again so that the destruction hits a visible banner; its rectangle must not outlive it.
  provider->ShowAd("bn-1");
  provider->DestroyAd("bn-1");
  EXPECT_EQ(provider->GetAdRect("bn-1"), RectInt{});
  EXPECT_FALSE(provider->CanShowAd("bn-1"));
  EXPECT_FALSE(Sdk::MediationStandIn::Banner("bn-1").exists);
  // Two shows, a hide and a destruction still report the unit as consumed just once.
  EXPECT_EQ(monitor->consumed, (std::vector<std::string>{"bn-1"}));
  // Calls for a unit without a banner do nothing.
  provider->ShowAd("bn-1");
  EXPECT_FALSE(Sdk::MediationStandIn::Banner("bn-1").shown);
}

TEST_F(BannerProviderTest, AFailedAttemptDestroysItsBannerSoTheNextAttemptOfTheUnitWorks) {
  // The outcomes are used in order, the first load getting no fill and the second a fill.
  Sdk::MediationStandIn::ScriptLoads(Sdk::AdFormat::Banner, "bn-1", {LoadOutcome::NoFill(), LoadOutcome::Fill()});
  auto first = Load("bn-1");
  RunUntilDone(first);
  EXPECT_FALSE(first.Result());
  // A banner left over from the failed attempt would make the next load of the unit fail, as the
  // third load below does.
  EXPECT_FALSE(Sdk::MediationStandIn::Banner("bn-1").exists);
  EXPECT_FALSE(provider->CanShowAd("bn-1"));
  auto second = Load("bn-1");
  RunUntilDone(second);
  EXPECT_TRUE(second.Result());
  // Two creations show that the second attempt made a new banner and did not reuse the failed one.
  EXPECT_EQ(Sdk::MediationStandIn::Banner("bn-1").creations, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"LoadFailed:bn-1", "Loaded:bn-1"}));
  // A second load while the banner lives fails and destroys it.
  auto third = Load("bn-1");
  RunUntilDone(third);
  // The failure is caught, logged and returned as false, not thrown to the caller. The live banner
  // is lost with it, so the unit has to be loaded again before it can be shown.
  EXPECT_FALSE(third.Result());
  EXPECT_FALSE(Sdk::MediationStandIn::Banner("bn-1").exists);
  EXPECT_TRUE(LoggedAnywhere("Exception while loading a banner ad."));
}

TEST_F(BannerProviderTest, CallbacksCompleteOnlyTheAttemptOfTheirUnit) {
  // The scripted load never answers by itself, so only the callbacks emitted below can complete
  // it.
  Sdk::MediationStandIn::ScriptLoads(Sdk::AdFormat::Banner, "bn-1", {LoadOutcome::Hang()});
  auto load = Load("bn-1");
  // The frames let the load reach its wait before callbacks arrive; the later ones give the
  // foreign callbacks time to take effect.
  World().Frames(3, 0.01);
  // Neither a failure nor a success of another unit may finish the pending load of bn-1.
  Sdk::MediationStandIn::EmitLoadFailed(Sdk::AdFormat::Banner, "bn-stale");
  Sdk::MediationStandIn::EmitLoaded(Sdk::AdFormat::Banner, "bn-stale");
  World().Frames(3, 0.01);
  EXPECT_FALSE(load.IsCompleted());
  Sdk::MediationStandIn::EmitLoaded(Sdk::AdFormat::Banner, "bn-1");
  RunUntilDone(load);
  EXPECT_TRUE(load.Result());
}

TEST_F(BannerProviderTest, ClicksCarryTheStoredPlacementAndNewIdentitiesResendCustomData) {
  // An empty placement is passed on as no placement at all: the SDK banner has none set, the click
  // event carries an empty name, and the custom data says "(none)".
  auto load = Load("bn-1", "");
  RunUntilDone(load);
  EXPECT_EQ(Sdk::MediationStandIn::Banner("bn-1").placement, std::nullopt);
  Sdk::MediationStandIn::EmitClick(Sdk::AdFormat::Banner, "bn-1");
  // One frame lets the click reach the handlers.
  World().Frames(1, 0.01);
  EXPECT_EQ(events.back(), "Clicked:bn-1/");
  // The count is taken before the identities are invalidated, to show that this causes exactly one
  // SDK call: the custom data is sent again, while position, colour and placement are left alone.
  const auto before = CallNames().size();
  external->invalidated.Invoke();
  const auto calls = Sdk::MediationStandIn::Calls();
  ASSERT_EQ(calls.size(), before + 1);
  EXPECT_EQ(calls.back(), "SetBannerCustomData(bn-1,bn:bn-1/(none))");
}

}  // namespace
