// The facades the game calls: the event tracker, analytics, the event hub,
// privacy and the manifest.

#include <gtest/gtest.h>

#include <thread>

#include "engine/Camera.h"
#include "engine/Console.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/facades/BannerSafeAreaHelper.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/facades/Privacy.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "sdk/core/facades/ZephyrKitManifest.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace ZephyrGames::ZephyrKit;

// Keeps what a backend is handed, in arrival order. The table test empties names for each row but
// not categories, so there only the last category belongs to the current event.
struct Recorder : AnalyticsBase {
  std::vector<std::string> names;
  std::vector<std::string> categories;
  void TrackEvent(const AnalyticsEvent& e) override {
    names.push_back(e.EventName());
    categories.push_back(e.EventCategory);
  }
};

class KitFacadeTest : public brio::testing::EngineTest {
 protected:
  // Listens at both ends of the tracker: the recorder as a backend, the handler as a subscriber of
  // EventTracked. The thread id is taken inside the handler, so it names the thread that raised
  // the event.
  void SetUp() override {
    EngineTest::SetUp();
    AnalyticsEventTracker::AddBackend(recorder);
    AnalyticsEventTracker::EventTracked().Add(Handler<const AnalyticsEvent&>([this](const AnalyticsEvent& e) {
      tracked.push_back({e.EventName(), std::this_thread::get_id()});
    }));
  }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::vector<std::pair<std::string, std::thread::id>> tracked;
};

TEST_F(KitFacadeTest, AnalyticsCallsReachEveryBackendThenEventTracked) {
  struct Case {
    const char* what;
    // Wrapped in a function so that the facade call happens inside the loop, after the lists and
    // the console were cleared, and not while the table is built.
    std::function<std::optional<EventId>()> call;
    const char* name;  // none: nothing tracked
    const char* category;
  };
  const Case cases[] = {
      {"design", [] { return Analytics::DesignEvent("QuestCompleted:Scene1:Step2_3"); }, "QuestCompleted:Scene1:Step2_3", "design"},
      {"game ended", [] { return Analytics::GameEnded(); }, "game_ended", "checkpoint"},
      {"checkpoint", [] { return Analytics::Checkpoint("tutorial"); }, "tutorial", "checkpoint"},
      {"flow of 0", [] { return Analytics::ResourceFlowEvent(ResourceFlowType::Source, "coins", 0, 10, ResourceFlowReason::Progression); },
       "resource_flow", "resource_flow"},
      {"negative flow", [] { return Analytics::ResourceFlowEvent(ResourceFlowType::Sink, "coins", -5, 10, ResourceFlowReason::Other); },
       nullptr, nullptr},
      {"level started", [] { return Analytics::LevelStarted(3); }, "level_started", "progression"},
      {"suggested", [] { return Analytics::RewardedAdSuggested("Offer_MoneyBundle"); }, "rv_suggested", "ad_event"},
  };
  // The rows share one world and their order counts: the level started row leaves level 3 current,
  // which is checked after the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recorder->names.clear();
    tracked.clear();
    engine::Console::Clear();
    const auto id = c.call();
    if (!c.name) {
      EXPECT_FALSE(id.has_value());
      EXPECT_TRUE(recorder->names.empty());
      EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Error, "flowAmount cannot be negative."));
      continue;
    }
    ASSERT_TRUE(id.has_value());
    EXPECT_FALSE(id->Id.IsEmpty());
    EXPECT_EQ(recorder->names, std::vector<std::string>{c.name});
    EXPECT_EQ(recorder->categories.back(), c.category);
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].first, c.name);
  }
  EXPECT_EQ(Analytics::CurrentLevelId(), 3);
  EXPECT_FALSE(Analytics::GetCurrentImpressionIdFor("common").has_value());
}

// Level 2 is completed twice, and only the first completion adds level_first_completed, so
// finished levels are remembered. LevelCompleted takes no level; it relies on the LevelStarted
// before it.
TEST_F(KitFacadeTest, LevelCompletedReportsTheFirstCompletionOnce) {
  Analytics::LevelStarted(2);
  Analytics::LevelCompleted();
  Analytics::LevelStarted(2);
  Analytics::LevelCompleted();
  EXPECT_EQ(recorder->names, (std::vector<std::string>{"level_started", "level_completed", "level_first_completed",
                                                       "level_started", "level_completed"}));
}

TEST_F(KitFacadeTest, EventsTrackedOnAWorkerAreTrackedOnTheMainThread) {
  std::optional<EventId> id;
  std::thread worker([&] { id = Analytics::Checkpoint("from_worker"); });
  // The join makes the worker's write to id visible here, so no lock is needed.
  worker.join();
  ASSERT_TRUE(id.has_value());  // returned at once
  // The worker has its id, yet no handler has run: the event waits for the main thread's next
  // pump.
  EXPECT_TRUE(tracked.empty());
  World().Pump();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0].first, "from_worker");
  EXPECT_EQ(tracked[0].second, engine::MainThreadId());
  EXPECT_EQ(recorder->names, std::vector<std::string>{"from_worker"});
}

TEST_F(KitFacadeTest, HandlersAddedTwiceRunOnceAndAFailingOneIsContained) {
  struct Listener {
    int calls = 0;
    void OnInitialized() { ++calls; }
  } listener;
  int closure = 0, after = 0;
  // Kept in a variable because the same handler is added twice and later removed. A member handler
  // can be built again instead, since its object and method identify it.
  Handler<> counting([&] { ++closure; });
  auto& event = Events::onInitialized();
  event.Add(counting);
  event.Add(counting);
  event.Add(Handler<>::Member<&Listener::OnInitialized>(&listener));
  event.Add(Handler<>::Member<&Listener::OnInitialized>(&listener));  // made anew, same identity
  // Stands before the last handler, so after reaching 1 shows that the exception did not stop the
  // rest of the list.
  event.Add(Handler<>([] { throw std::runtime_error("boom"); }));
  event.Add(Handler<>([&] { ++after; }));
  event.Raise();
  EXPECT_EQ(closure, 1);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Error, "boom") ||
              engine::Console::ContainsSubstring(engine::LogType::Exception, "boom"));
  // One Remove is enough, as the second Add left no second entry. Both counters then stay at 1,
  // while after, still registered, goes to 2.
  event.Remove(counting);
  event.Remove(Handler<>::Member<&Listener::OnInitialized>(&listener));
  event.Raise();
  EXPECT_EQ(closure, 1);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(after, 2);
  EXPECT_EQ(ZephyrKit::Ads(), nullptr);
}

TEST_F(KitFacadeTest, ConsentComesFromTheFirstProviderThatSupportsTheKind) {
  using namespace ZephyrGames::ZephyrKit::Privacy;
  // Only Supports looks at the kind; applies and status are the same for all of them. The request
  // coroutine ends at once, as the test only reads states.
  struct Provider : IConsentProvider {
    Provider(std::vector<ConsentKind> k, bool applicable, ConsentStatus s) : kinds(std::move(k)), applies(applicable), status(s) {}
    std::vector<ConsentKind> kinds;
    bool applies;
    ConsentStatus status;
    bool Supports(ConsentKind k) const override { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); }
    bool IsApplicable(ConsentKind) const override { return applies; }
    ConsentStatus GetStatus(ConsentKind) const override { return status; }
    engine::Task<> RequestConsentAsync() override { co_return; }
  };
  auto& privacy = PrivacyService::Instance();
  EXPECT_EQ(privacy.GetConsentStatus(ConsentKind::AdsTailoring), ConsentStatus::NotDetermined);
  // Both providers support Tracking and say Denied, but only the second is applicable. Granted for
  // Tracking therefore shows that the first one was asked and that a kind which is not applicable
  // counts as granted.
  privacy.AddProvider(std::make_shared<Provider>(std::vector{ConsentKind::Tracking}, false, ConsentStatus::Denied));
  privacy.AddProvider(std::make_shared<Provider>(std::vector{ConsentKind::Tracking, ConsentKind::AdsTailoring}, true,
                                                 ConsentStatus::Denied));
  EXPECT_EQ(privacy.GetConsentStatus(ConsentKind::Tracking), ConsentStatus::Granted);  // not applicable there
  EXPECT_EQ(privacy.GetConsentStatus(ConsentKind::AdsTailoring), ConsentStatus::Denied);
  EXPECT_EQ(privacy.GetConsentStatus(ConsentKind::TermsAndConditions), ConsentStatus::NotDetermined);
}

TEST_F(KitFacadeTest, ManifestLookupsByDottedPath) {
  std::string value = "stale";
  EXPECT_FALSE(ZephyrKitManifestConfiguration::TryGetString(value, {"manifest", "token"}));
  EXPECT_EQ(value, "");

  // The last two entries are unusable, one with a number in its path and one without a key. They
  // must not spoil the two good ones.
  engine::Resources::RegisterText("zephyr_data", R"([{"key":["manifest","token"],"value":"t-123"},
      {"key":["manifest","version_id"],"value":"7"},{"key":[1],"value":"bad"},{"value":"no key"}])");
  ZephyrKitManifestConfiguration::Load();
  EXPECT_EQ(ZephyrKitManifestConfiguration::ZephyrLabToken(), "t-123");
  EXPECT_TRUE(ZephyrKitManifestConfiguration::TryGetString(value, {"manifest", "version_id"}));
  EXPECT_EQ(value, "7");
  EXPECT_FALSE(ZephyrKitManifestConfiguration::TryGetString(value, {"manifest"}));

  engine::Resources::RegisterText("zephyr_data", "{damaged");
  // A damaged text replaces the earlier values with none, so the token read before is gone and not
  // served on.
  ZephyrKitManifestConfiguration::Load();
  EXPECT_EQ(ZephyrKitManifestConfiguration::ZephyrLabToken(), "");
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Error, "cannot be read"));
  EXPECT_FALSE(engine::Console::ContainsSubstring(engine::LogType::Error, "t-123"));
  engine::Resources::Unregister("zephyr_data");
}

TEST_F(KitFacadeTest, AManifestPastItsLimitsIsDamagedAndReadAsEmpty) {
  // nested(n) opens n arrays inside each other, and the array around each row adds one level:
  // nested(63) gives the 64 levels still read, nested(64) the 65 that are refused.
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
  };
  // Present and valid in every row, so an empty token means that the whole text was refused.
  const std::string entry = R"({"key":["manifest","token"],"value":"t-123"})";
  const std::size_t cap = ZephyrKitManifestConfiguration::ReadLimits().maxBytes;
  struct Case {
    const char* what;
    std::string text;
    bool read;
  };
  const Case cases[] = {
      {"64 levels", "[" + entry + "," + nested(63) + "]", true},
      {"65 levels", "[" + entry + "," + nested(64) + "]", false},
      {"100001 levels", "[" + entry + "," + nested(100000) + "]", false},
      {"over the size cap", "[" + entry + R"(,")" + std::string(cap, 'x') + R"("])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Console::Clear();
    engine::Resources::RegisterText("zephyr_data", c.text);
    ZephyrKitManifestConfiguration::Load();
    EXPECT_EQ(ZephyrKitManifestConfiguration::ZephyrLabToken(), c.read ? "t-123" : "");
    EXPECT_EQ(engine::Console::ContainsSubstring(engine::LogType::Error, "cannot be read"), !c.read);
    EXPECT_FALSE(engine::Console::ContainsSubstring(engine::LogType::Error, "t-123"));
  }
  engine::Resources::Unregister("zephyr_data");
}

// An equal id after the restart means that it was stored and not made anew.
TEST_F(KitFacadeTest, TheUserIdIsKeptAcrossRestarts) {
  const std::string first = Identifiers::GetUserId();
  EXPECT_EQ(first.size(), 36u);
  RestartWorld();
  EXPECT_EQ(Identifiers::GetUserId(), first);
}

TEST_F(KitFacadeTest, TheShownBannerIsTakenOffTheSafeAreaOnceTheSdkRuns) {
  // Both events are one object that the test never raises, so the helper can learn of the
  // initialised state only by asking, which done answers.
  struct Init : IZephyrKitInitialization {
    bool done = false;
    MulticastEvent<> event;
    bool IsInitialized() const override { return done; }
    MulticastEvent<>& Initialized() override { return event; }
    bool IsPreInitializationCompleted() const override { return done; }
    MulticastEvent<>& PreInitializationCompleted() override { return event; }
    engine::Task<> InitializeAsync() override { co_return; }
  } init;
  engine::Screen::SetSize(1080, 1920);
  engine::Screen::SetSafeArea(engine::Rect(0, 0, 1080, 1920));
  std::optional<BannerSpace> banner = BannerSpace{false, 150};
  BannerSafeAreaHelper::SetBannerSpaceProvider([&] { return banner; });
  EXPECT_EQ(BannerSafeAreaHelper::GetBannerAdjustedSafeArea(), engine::Rect(0, 0, 1080, 1920));  // no SDK yet

  int layer = 0;  // stands for the ad layer, which this module only points at
  // The aliasing constructor gives a pointer that is not null but owns nothing, so layer is never
  // deleted. It must not be dereferenced as an IAdverts.
  ZephyrKit::SetAds(std::shared_ptr<IAdverts>(std::shared_ptr<void>(), reinterpret_cast<IAdverts*>(&layer)));
  ZephyrKit::SetBridge(nullptr, &init);
  EXPECT_EQ(BannerSafeAreaHelper::GetBannerAdjustedSafeArea(), engine::Rect(0, 0, 1080, 1920));  // not initialised
  init.done = true;
  // A first field of false moves the start: y becomes 150 and the height 1920 - 150 = 1770.
  EXPECT_EQ(BannerSafeAreaHelper::GetBannerAdjustedSafeArea(), engine::Rect(0, 150, 1080, 1770));
  banner = BannerSpace{true, 100};
  // With true the start stays at 0 and only the height shrinks, 1920 - 100 = 1820.
  EXPECT_EQ(BannerSafeAreaHelper::GetBannerAdjustedSafeArea(), engine::Rect(0, 0, 1080, 1820));
  banner.reset();
  EXPECT_EQ(BannerSafeAreaHelper::GetBannerAdjustedSafeArea(), engine::Rect(0, 0, 1080, 1920));
  // init is a local, so the bridge has to let go of it before the test returns.
  ZephyrKit::SetBridge(nullptr, nullptr);
  engine::Screen::Reset();
}

}  // namespace
