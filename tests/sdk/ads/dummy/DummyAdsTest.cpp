/*
 * Runs the dummy interstitial, rewarded and banner providers in a real world and checks their
 * events, tasks and layout. Tests take a config service from the fixture, whose JSON sets load
 * durations and whether loading prompts appear, and pass it to a provider. Waiting loads advance
 * only while the world runs frames, so a result is read after enough simulated time. Showing an ad
 * opens a screen or panel that the tests find by type and operate through named buttons, while a
 * log of strings captures the order of events.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/UiDocument.h"
#include "engine/World.h"
#include "sdk/ads/dummy/DummyAds.h"
#include "sdk/config/ConfigService.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Zephyr::Sdk::Ads;
using namespace Zephyr::Sdk::Ads::Dummy;
using Zephyr::Sdk::Configuration::ConfigService;
using engine::Task;

// Serves a fixed text as the whole catalog, so a test controls each setting without touching a
// file.
struct Text final : Zephyr::Sdk::Configuration::ICatalogProvider {
  explicit Text(std::string t) : text(std::move(t)) {}
  std::optional<std::string> GetCatalog() override { return text; }
  std::string text;
};

class DummyAdsTest : public brio::testing::EngineTest {
 protected:
  // The thread running the test is declared the main thread before any provider exists.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterDummyAdsTypes();
    Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
  }
  // Screen geometry and time scale are static engine state. Without the reset, a paused clock or a
  // small safe area set by one test would carry over into the next.
  void TearDown() override {
    engine::Screen::Reset();
    engine::Time::SetTimeScale(1);
    EngineTest::TearDown();
  }
  // The argument is pasted in as the value of the section, so it must be a complete JSON object;
  // "{}" leaves every setting at its default.
  std::shared_ptr<ConfigService> Service(const std::string& dummy = "{}") {
    auto service = std::make_shared<ConfigService>(
        std::make_shared<Text>(R"({"sdk-ads-dummy": )" + dummy + "}"),
        std::vector<std::shared_ptr<Zephyr::Sdk::Configuration::IPatchSource>>{});
    auto init = service->Initialize();
    // Initialization is a task and needs frames to finish. A failure is only expected, not
    // asserted, because the fatal macros cannot be used in a function that returns a value.
    World().Frames(3, 0.01);
    EXPECT_TRUE(init.IsCompletedSuccessfully());
    return service;
  }
  // Records every event of a full-screen provider as "Name:unit/placement".
  template <class P>
  void Record(P& p, std::vector<std::string>& log) {
    // The handlers hold the log by reference, so it has to exist whenever the provider raises an
    // event. The name is kept as a plain pointer, which is fine for the string literals passed
    // here.
    auto add = [&log](const char* name) {
      return [&log, name](const AdInfoPtr& i) { log.push_back(std::string(name) + ":" + i->AdUnitId() + "/" + i->PlacementName()); };
    };
    p.AdLoaded().Subscribe(add("Loaded"));
    p.AdLoadFailed().Subscribe(add("LoadFailed"));
    p.AdShown().Subscribe(add("Shown"));
    p.AdShowFailed().Subscribe(add("ShowFailed"));
    p.AdHidden().Subscribe(add("Hidden"));
  }
  template <class Screen>
  Screen* OpenScreen() {
    // Gives null when no such screen is open, which tests use to prove that one has closed.
    return engine::FindObjectOfType<Screen>(false);
  }
  template <class Screen>
  std::shared_ptr<engine::UiButton> Button(Screen* s, const char* name) {
    // The extra template keywords are required because the type of the screen depends on a
    // template parameter. The screen must not be null.
    return s->Owner().template GetComponent<engine::UiDocument>()->Root()->template Q<engine::UiButton>(name);
  }
};

// Each unequal case changes exactly one of the three fields, so a field left out of the comparison
// would be noticed.
TEST_F(DummyAdsTest, RewardsAreValuesWithATextForm) {
  const AdReward r("coins", 5, "shop");
  EXPECT_EQ(r.ToString(), "AdReward { Name = coins, Amount = 5, AdPlacementName = shop }");
  struct Case {
    AdReward other;
    bool equal;
  } cases[] = {{AdReward("coins", 5, "shop"), true},
               {AdReward("gems", 5, "shop"), false},
               {AdReward("coins", 6, "shop"), false},
               {AdReward("coins", 5, "menu"), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(r == c.other, c.equal) << c.other.ToString();
    EXPECT_EQ(r.Equals(c.other), c.equal) << c.other.ToString();
  }
  struct Foreign final : IAdReward {
    std::string Name() const override { return "coins"; }
    int Amount() const override { return 5; }
    std::string AdPlacementName() const override { return "shop"; }
  };
  // Equal values are not enough: Equals also wants the other object to be an AdReward, not just
  // another implementation of the interface.
  EXPECT_FALSE(r.Equals(Foreign{}));
  EXPECT_EQ(AdInfo("u", "").PlacementName(), "");
}

// With a duration of 2 s, 19 frames of 0.1 s stop just short at 1.9, and two more pass the mark
// with room for rounding. The loaded event has an empty placement, since a load names only the
// unit.
TEST_F(DummyAdsTest, LoadsWaitTheirDurationAndANegativeOneDoesNotWait) {
  DummyInterstitialAdProvider is(Service(R"({"InterstitialLoadDurationInSeconds": 2})"));
  std::vector<std::string> log;
  Record(is, log);
  Task<bool> load = is.LoadAdAsync("is1");
  World().Frames(19, 0.1);
  EXPECT_FALSE(load.IsCompleted());
  World().Frames(2, 0.1);
  ASSERT_TRUE(load.IsCompletedSuccessfully());
  EXPECT_TRUE(load.Result());
  EXPECT_EQ(log, std::vector<std::string>{"Loaded:is1/"});
  // Being loaded is one state for the whole provider, not one per unit id, so any id can be shown.
  EXPECT_TRUE(is.CanShowAd("any id"));
  Task<bool> again = is.LoadAdAsync("is2");
  ASSERT_TRUE(again.IsCompletedSuccessfully());  // already loaded: at once, silently
  EXPECT_EQ(log.size(), 1u);

  DummyRewardedAdProvider rv(Service(R"({"RewardedLoadDurationInSeconds": -1})"));
  Task<bool> quick = rv.LoadAdAsync("rv1");
  World().Frame();
  EXPECT_TRUE(quick.IsCompletedSuccessfully());
}

// The exception must stop at the raising of the event. If it reached the load, the task would
// fault and the ad would count as not loaded.
TEST_F(DummyAdsTest, AThrowingSubscriberCannotFaultALoad) {
  DummyRewardedAdProvider rv(Service(R"({"RewardedLoadDurationInSeconds": 0})"));
  rv.AdLoaded().Subscribe([](const AdInfoPtr&) { throw std::runtime_error("subscriber bug"); });
  Task<bool> load = rv.LoadAdAsync("rv1");
  World().Frames(2);
  ASSERT_TRUE(load.IsCompletedSuccessfully());
  EXPECT_TRUE(load.Result());
  EXPECT_TRUE(rv.CanShowAd("rv1"));
}

// A show without a loaded ad reports a failure and opens no screen. With one, the shown event
// comes first and the button pressed decides whether hidden or show-failed ends the sequence.
TEST_F(DummyAdsTest, InterstitialScreenClosesOrFails) {
  DummyInterstitialAdProvider is(Service(R"({"InterstitialLoadDurationInSeconds": 0})"));
  std::vector<std::string> log;
  Record(is, log);
  is.ShowAd("is1", "menu");  // nothing loaded
  EXPECT_EQ(OpenScreen<DummyInterstitialAd>(), nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"ShowFailed:is1/menu"});

  for (const char* button : {"close-button", "fail-to-show-button"}) {
    log.clear();
    Task<bool> load = is.LoadAdAsync("is1");
    World().Frames(2);
    ASSERT_TRUE(load.Result());
    is.ShowAd("is1", "level_end");
    // Showing uses up the loaded ad immediately, while its screen is still open, which is why
    // every round starts with a new load.
    EXPECT_FALSE(is.CanShowAd("is1"));
    auto* screen = OpenScreen<DummyInterstitialAd>();
    ASSERT_NE(screen, nullptr);
    auto root = screen->Owner().GetComponent<engine::UiDocument>()->Root();
    EXPECT_EQ(root->Q<engine::UiTextField>("placement-name-field")->Value(), "level_end");
    EXPECT_EQ(root->Q<engine::UiTextField>("ad-unit-id-field")->Value(), "is1");
    // Both buttons are looked up before the first click, because that click closes the screen. In
    // the first round they are the same button, in the second the close press follows a failure.
    auto pressed = Button(screen, button);
    auto close = Button(screen, "close-button");
    EXPECT_TRUE(pressed->Click());
    close->Click();  // a second press in the same frame changes nothing
    World().Frame();
    EXPECT_EQ(OpenScreen<DummyInterstitialAd>(), nullptr);
    const std::string last = std::string(button) == "close-button" ? "Hidden:is1/level_end" : "ShowFailed:is1/level_end";
    EXPECT_EQ(log, (std::vector<std::string>{"Loaded:is1/", "Shown:is1/level_end", last})) << button;
  }
}

// Hidden precedes the reward, so a handler that pays out runs when the ad is already reported as
// closed. Closing or failing gives no reward, and an empty reward name is passed on as it is.
TEST_F(DummyAdsTest, RewardedScreenRaisesHiddenBeforeTheReward) {
  DummyRewardedAdProvider rv(Service(R"({"RewardedLoadDurationInSeconds": 0})"));
  std::vector<std::string> log;
  Record(rv, log);
  std::shared_ptr<const IAdReward> earned;
  rv.AdRewardEarned().Subscribe([&](const AdInfoPtr& i, const AdRewardPtr& r) {
    log.push_back("Reward:" + i->PlacementName());
    earned = r;
  });
  struct Case {
    const char* button;
    std::string name;
    std::vector<std::string> events;
  } cases[] = {
      {"grant-reward-button", "coins", {"Shown:rv1/shop", "Hidden:rv1/shop", "Reward:shop"}},
      {"grant-reward-button", "", {"Shown:rv1/shop", "Hidden:rv1/shop", "Reward:shop"}},
      {"close-button", "coins", {"Shown:rv1/shop", "Hidden:rv1/shop"}},
      {"fail-to-show-button", "coins", {"Shown:rv1/shop", "ShowFailed:rv1/shop"}},
  };
  for (const auto& c : cases) {
    Task<bool> load = rv.LoadAdAsync("rv1");
    World().Frames(2);
    ASSERT_TRUE(load.Result());
    // Cleared only after the load, so the loaded event does not show up in the expected sequences.
    log.clear();
    earned.reset();
    rv.ShowAd("rv1", "shop");
    auto* screen = OpenScreen<DummyRewardedAd>();
    ASSERT_NE(screen, nullptr);
    auto root = screen->Owner().GetComponent<engine::UiDocument>()->Root();
    // The screen reads these fields when the grant button is pressed, so they have to be filled in
    // before the click.
    root->Q<engine::UiTextField>("reward-name-field")->SetValue(c.name);
    root->Q<engine::UiIntegerField>("amount-field")->SetValue(5);
    EXPECT_TRUE(Button(screen, c.button)->Click());
    World().Frames(3);
    EXPECT_EQ(OpenScreen<DummyRewardedAd>(), nullptr) << c.button;
    EXPECT_EQ(log, c.events) << c.button;
    if (std::string(c.button) == "grant-reward-button") {
      ASSERT_NE(earned, nullptr);
      // Casting to a reference throws if the provider ever hands out another reward type, and the
      // comparison then covers name, amount and placement together.
      EXPECT_TRUE(dynamic_cast<const AdReward&>(*earned) == AdReward(c.name, 5, "shop"));
    } else {
      EXPECT_EQ(earned, nullptr);
    }
  }
  log.clear();
  // The last case has spent its ad and nothing was loaded since, so this show must fail.
  rv.ShowAd("rv2", "shop");
  World().Frame();
  EXPECT_EQ(log, std::vector<std::string>{"ShowFailed:rv2/shop"});
}

// Two loads run at once with one prompt each, in the order they were started. The container counts
// its users and goes away when the last of them has finished.
TEST_F(DummyAdsTest, StackedPromptsShareOneContainer) {
  auto service = Service(R"({"ShowAdPrompts": true, "InterstitialLoadDurationInSeconds": 2, "RewardedLoadDurationInSeconds": 2})");
  DummyInterstitialAdProvider is(service);
  DummyRewardedAdProvider rv(service);
  std::vector<std::string> log;
  Record(is, log);
  Record(rv, log);
  engine::Time::SetTimeScale(0);  // a paused game still loads, on unscaled time
  Task<bool> first = is.LoadAdAsync("is1");
  Task<bool> second = rv.LoadAdAsync("rv1");
  auto* container = LoadAdPromptContainer::Instance();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(LoadAdPromptContainer::UsageCounter(), 2);
  auto prompts = container->PromptContainer()->Children();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0]->Q<engine::UiLabel>("ad-load-header")->Text(), "Interstitial loading");
  EXPECT_EQ(prompts[1]->Q<engine::UiLabel>("ad-unit-id-label")->Text(), "rv1");

  // The second gets two more seconds; the first is cancelled, then skip is ignored.
  prompts[1]->Q<engine::UiButton>("add-time-button")->Click();
  // Each press adds one second, so the second load now takes 2 + 1 + 1 = 4 s.
  prompts[1]->Q<engine::UiButton>("add-time-button")->Click();
  prompts[0]->Q<engine::UiButton>("cancel-button")->Click();
  // Skip would end a running load with success; after a cancel it must not turn the false result
  // into true.
  prompts[0]->Q<engine::UiButton>("skip-button")->Click();
  World().Frames(2, 0.1);
  ASSERT_TRUE(first.IsCompletedSuccessfully());
  EXPECT_FALSE(first.Result());
  EXPECT_FALSE(is.CanShowAd("is1"));
  EXPECT_EQ(log, std::vector<std::string>{"LoadFailed:is1/"});
  // The finished first prompt stays, hidden, until the one after it ends.
  ASSERT_EQ(container->PromptContainer()->ChildCount(), 2u);
  EXPECT_FALSE(prompts[0]->Visible());

  auto bar = prompts[1]->Q("progress-bar");
  // Together with the two frames before, this makes 2 of the 4 seconds, so the bar stands at 50
  // percent. The tolerance covers the rounding of many small steps.
  World().Frames(18, 0.1);  // 2 s in all
  EXPECT_NEAR(bar->Style().width.value, 50, 1e-3);
  EXPECT_FALSE(second.IsCompleted());
  // Brings the total to 4.1 s, just past the extended duration.
  World().Frames(21, 0.1);
  ASSERT_TRUE(second.IsCompletedSuccessfully());
  EXPECT_TRUE(second.Result());
  EXPECT_EQ(bar->Style().width.value, 0);  // reset when completed
  EXPECT_EQ(prompts[1]->Q<engine::UiLabel>("ad-unit-id-label")->Text(), "");
  EXPECT_EQ(LoadAdPromptContainer::Instance(), nullptr);
  EXPECT_EQ(LoadAdPromptContainer::UsageCounter(), 0);
  // The container object itself is looked for only after another frame, which gives its
  // destruction time to take effect.
  World().Frame();
  EXPECT_EQ(engine::FindObjectOfType<LoadAdPromptContainer>(true), nullptr);
}

// A duration of 0 must not leave the prompt waiting or dividing by zero. The first frame completes
// the prompt, and the load that waits for it is checked after the second.
TEST_F(DummyAdsTest, APromptOfNoTimeCompletesOnItsFirstTick) {
  DummyRewardedAdProvider rv(Service(R"({"ShowAdPrompts": true, "RewardedLoadDurationInSeconds": 0})"));
  Task<bool> load = rv.LoadAdAsync("rv1");
  auto* container = LoadAdPromptContainer::Instance();
  ASSERT_NE(container, nullptr);
  auto prompt = std::dynamic_pointer_cast<AdLoadPrompt>(container->PromptContainer()->ChildAt(0));
  ASSERT_NE(prompt, nullptr);
  World().Frame();
  EXPECT_TRUE(prompt->Completed());
  World().Frame();
  ASSERT_TRUE(load.IsCompletedSuccessfully());
  EXPECT_TRUE(load.Result());
}

// The safe area starts at 10, 30 and measures 980 by 1900 on a 1000 by 2000 screen, with y counted
// from the bottom. That leaves 10 px at the left and right, 30 below and 70 above, and at scale 2
// each becomes half as many panel units.
TEST_F(DummyAdsTest, BannerPanelKeepsInsideTheSafeArea) {
  engine::Screen::SetSize(1000, 2000);
  engine::Screen::SetSafeArea(engine::Rect{10, 30, 980, 1900});
  engine::UiResources::DefaultPanel().SetScaleFactor(2.f);
  DummyBannerAdProvider banner(Service(R"({"BannerLoadDurationInSeconds": 0})"));
  // Until a load has created a banner, these three calls throw instead of doing nothing.
  EXPECT_THROW(banner.ShowAd("b"), NoBannerAdError);
  EXPECT_THROW(banner.HideAd("b"), NoBannerAdError);
  EXPECT_THROW(banner.DestroyAd("b"), NoBannerAdError);
  Task<> init = banner.InitializeAsync();
  World().Frame();
  ASSERT_TRUE(init.IsCompletedSuccessfully());

  int clicks = 0;
  banner.AdClicked().Subscribe([&](const AdInfoPtr& i) {
    EXPECT_EQ(i->PlacementName(), "home");
    ++clicks;
  });
  Task<bool> load = banner.LoadAdAsync("bn1", "home", BannerStyle(BannerPosition::Bottom, engine::Color(1, 0, 0, 1)));
  World().Frames(2);
  ASSERT_TRUE(load.Result());
  engine::Object* first = banner.BannerObject();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->ActiveSelf());  // hidden until shown
  // A banner that exists but is hidden takes up no space, so its rectangle is empty.
  EXPECT_EQ(banner.GetAdRect("b"), RectInt{});

  banner.ShowAd("b");
  auto root = first->GetComponent<engine::UiDocument>()->Root();
  auto container = root->Q("banner-container");
  auto background = root->Q("banner-background");
  // Reversing the column puts the banner at the lower edge, and only that edge gets vertical
  // padding.
  EXPECT_EQ(container->Style().flexDirection, engine::FlexDirection::ColumnReverse);
  EXPECT_FLOAT_EQ(background->Style().paddingBottom, 15);  // 30 px at scale 2
  EXPECT_FLOAT_EQ(background->Style().paddingTop, 0);
  EXPECT_FLOAT_EQ(background->Style().paddingLeft, 5);
  EXPECT_FLOAT_EQ(background->Style().paddingRight, 5);
  EXPECT_EQ(background->Style().backgroundColor, engine::Color(1, 0, 0, 1));

  // Container 1000 panel units high on a 2000 px screen: 2 px per unit.
  container->SetResolvedBounds(engine::Rect{0, 0, 500, 1000});
  // At 2 px per unit, x is 2.5, the width 998 and the height 50. Panel y runs downwards and the
  // result upwards: 975 + 25 reaches the container's full 1000, so the distance to the bottom is
  // 0.
  root->Q("banner")->SetResolvedBounds(engine::Rect{1.25f, 975, 499, 25});
  EXPECT_EQ(banner.GetAdRect("b"), (RectInt{2, 0, 998, 50}));  // 2.5 rounds to 2, y = 0 at the bottom edge
  root->Q("banner")->SetResolvedBounds(engine::Rect{1.75f, 0, 499, 25});
  // Together with 2.5 becoming 2, this shows that halves are rounded to the even neighbour, not
  // always up.
  EXPECT_EQ(banner.GetAdRect("b").x, 4);  // 3.5 rounds to 4

  // A new style applies to the visible banner at once and has to take back the padding of the old
  // position, not only add the new one.
  banner.SetAdStyle("b", BannerStyle(BannerPosition::Top, engine::Color(0, 0, 1, 1)));
  EXPECT_EQ(container->Style().flexDirection, engine::FlexDirection::Column);
  EXPECT_FLOAT_EQ(background->Style().paddingTop, 35);  // 2000 - 1930 = 70 px
  EXPECT_FLOAT_EQ(background->Style().paddingBottom, 0);
  EXPECT_EQ(banner.GetAdStyle("b")->Position(), BannerPosition::Top);

  root->Q<engine::UiButton>("banner")->Click();
  EXPECT_EQ(clicks, 1);

  // A new load replaces the banner object of the previous one.
  Task<bool> again = banner.LoadAdAsync("bn1", "home", BannerStyle(BannerPosition::Bottom, engine::Color(0, 0, 0, 0)));
  World().Frames(3);
  ASSERT_TRUE(again.Result());
  // Only the address of the first banner is compared here; the object behind it has been replaced
  // and must not be used.
  EXPECT_NE(banner.BannerObject(), first);
  EXPECT_EQ(engine::FindObjectsOfType<DummyBannerAd>(true).size(), 1u);

  banner.HideAd("b");
  EXPECT_EQ(banner.GetAdRect("b"), RectInt{});
  // After this the provider behaves as it did before any load: nothing to show, and a show throws
  // again.
  banner.DestroyAd("b");
  EXPECT_FALSE(banner.CanShowAd("b"));
  EXPECT_THROW(banner.ShowAd("b"), NoBannerAdError);
}

// The style is set directly on the panel, past the provider. A position outside the enumeration
// throws and is not treated as one of the known edges.
TEST_F(DummyAdsTest, BannerStyleOutOfRangeIsRefused) {
  DummyBannerAdProvider banner(Service(R"({"BannerLoadDurationInSeconds": 0})"));
  Task<bool> load = banner.LoadAdAsync("bn1", "home", BannerStyle());
  World().Frames(2);
  ASSERT_TRUE(load.Result());
  auto* panel = banner.BannerObject()->GetComponent<DummyBannerAd>();
  EXPECT_THROW(panel->SetBannerStyle(BannerStyle(static_cast<BannerPosition>(7), engine::Color())), std::out_of_range);
}

TEST_F(DummyAdsTest, TheServiceProviderAnswersEachFormat) {
  auto* sp = new DummyAdsServiceProvider();
  std::unique_ptr<DummyAdsServiceProvider> owned(sp);
  // The three GetService methods differ only in what they return, so each is called through a
  // reference to its own interface. Each must give the same provider object that the named
  // accessor returns.
  IServiceProvider<IRewardedAdProvider>& r = *sp;
  IServiceProvider<IInterstitialAdProvider>& i = *sp;
  IServiceProvider<IBannerAdProvider>& b = *sp;
  EXPECT_EQ(r.GetService(), sp->Rewarded());
  EXPECT_EQ(i.GetService(), sp->Interstitial());
  EXPECT_EQ(b.GetService(), sp->BannerProvider());
  EXPECT_NE(CrossModuleServiceProvider::GetService<IBannerAdProvider>(), nullptr);
}

// The insets are 70 px above and 30 below, as in the banner test. The prompt container converts
// them with its own height, 1000 units for 2000 px, giving 35 and 15.
TEST_F(DummyAdsTest, ScreenPageAndPromptsKeepInsideTheSafeArea) {
  engine::Screen::SetSize(1000, 2000);
  engine::Screen::SetSafeArea(engine::Rect{10, 30, 980, 1900});
  engine::UiResources::DefaultPanel().SetScaleFactor(0.5f);
  auto service = Service(R"({"ShowAdPrompts": true, "InterstitialLoadDurationInSeconds": 10})");
  DummyInterstitialAdProvider is(service);
  Task<bool> load = is.LoadAdAsync("is1");
  auto* container = LoadAdPromptContainer::Instance();
  ASSERT_NE(container, nullptr);
  // Lets the pointer pass through the full-screen panel, so what lies beneath it stays usable
  // while an ad loads.
  EXPECT_EQ(container->PanelElement()->GetPickingMode(), engine::PickingMode::Ignore);
  // The height must be known before the first refresh, since the padding is computed from it.
  container->PanelElement()->SetResolvedHeight(1000);
  World().Frames(2, 0.1);
  EXPECT_EQ(container->PromptContainer()->Style().paddingTop, 0);  // first refresh 300 ms after enabling
  // Brings the time to 0.4 s, past the first refresh at 0.3 s.
  World().Frames(2, 0.1);
  EXPECT_FLOAT_EQ(container->PromptContainer()->Style().paddingTop, 35);    // 70 px of 2000 on a 1000 high panel
  EXPECT_FLOAT_EQ(container->PromptContainer()->Style().paddingBottom, 15);  // 30 px
  // Ends the 10 s load early and successfully, so the ad can be shown without running all those
  // frames.
  container->PromptContainer()->ChildAt(0)->Q<engine::UiButton>("skip-button")->Click();
  World().Frames(2);
  ASSERT_TRUE(load.Result());

  is.ShowAd("is1", "p");
  auto* screen = OpenScreen<DummyInterstitialAd>();
  ASSERT_NE(screen, nullptr);
  const auto& page = screen->Owner().GetComponent<engine::UiDocument>()->Root()->Q("page")->Style();
  EXPECT_FLOAT_EQ(page.marginBottom, 15);
  EXPECT_FLOAT_EQ(page.marginLeft, 5);
  EXPECT_FLOAT_EQ(page.marginTop, 35);
  EXPECT_FLOAT_EQ(page.marginRight, 5);
}

// When its container disappears, a load must end with false; otherwise its caller would wait
// forever. The shared instance must also be dropped, so that the next load builds a new container
// and does not touch the destroyed one.
TEST_F(DummyAdsTest, AContainerDestroyedFromOutsideFailsItsPrompts) {
  DummyRewardedAdProvider rv(Service(R"({"ShowAdPrompts": true})"));
  Task<bool> load = rv.LoadAdAsync("rv1");
  auto* container = LoadAdPromptContainer::Instance();
  ASSERT_NE(container, nullptr);
  engine::Destroy(&container->Owner());
  World().Frames(3);
  ASSERT_TRUE(load.IsCompletedSuccessfully());
  EXPECT_FALSE(load.Result());
  EXPECT_EQ(LoadAdPromptContainer::Instance(), nullptr);
  Task<bool> next = rv.LoadAdAsync("rv1");  // a fresh container
  EXPECT_NE(LoadAdPromptContainer::Instance(), nullptr);
  LoadAdPromptContainer::Instance()->PromptContainer()->ChildAt(0)->Q<engine::UiButton>("skip-button")->Click();
  World().Frames(2);
  EXPECT_TRUE(next.Result());
}

TEST_F(DummyAdsTest, TheShippedCatalogHoldsTheDefaults) {
  std::ifstream in(std::string(BRIO_SOURCE_DIR) + "/app/content/readonly/Zephyr/Configuration/Catalog.json");
  const auto catalog = nlohmann::ordered_json::parse(in);
  ASSERT_TRUE(catalog.contains("sdk-ads-dummy"));
  DummyAdsConfig shipped;
  // Set to the opposite of the expected value, so the check below passes only if the catalog
  // really supplies it.
  shipped.ShowAdPrompts = true;
  Zephyr::Sdk::Configuration::PopulateObject(catalog["sdk-ads-dummy"], shipped);
  EXPECT_FALSE(shipped.ShowAdPrompts);
  EXPECT_EQ(shipped.BannerLoadDuration(), 2);
  EXPECT_EQ(shipped.InterstitialLoadDuration(), 2);
  EXPECT_EQ(shipped.RewardedLoadDuration(), 3);
  DummyAdsConfig negative;
  // The field keeps what it was given; the accessor is what turns a negative duration into 0.
  negative.BannerLoadDurationInSeconds = -1;
  EXPECT_EQ(negative.BannerLoadDuration(), 0);
}

// The dummies are the only providers registered here, so the facade finds them whether or not the
// catalog forces them.
TEST_F(DummyAdsTest, TheFacadeFindsTheDummiesInTheRegistry) {
  for (bool force : {false, true}) {
    auto service = std::make_shared<ConfigService>(
        std::make_shared<Text>(std::string(R"({"sdk-ads-ad-provider-selection": {"ForceDummyAdsOnDevice": )") +
                               (force ? "true" : "false") + "}}"),
        std::vector<std::shared_ptr<Zephyr::Sdk::Configuration::IPatchSource>>{});
    auto init = service->Initialize();
    World().Frames(3, 0.01);
    ASSERT_TRUE(init.IsCompletedSuccessfully());
    auto ads = Adverts::Create(service, false);
    EXPECT_NE(dynamic_cast<DummyRewardedAdProvider*>(ads->RewardedAdProvider().get()), nullptr);  // the only plug-in
    EXPECT_NE(dynamic_cast<DummyBannerAdProvider*>(ads->BannerAdProvider().get()), nullptr);
  }
  // The priorities belong to the registry and not to one facade, so they are cleared to keep them
  // out of later tests.
  CrossModuleServiceProvider::ClearPriorities();
}

}  // namespace
