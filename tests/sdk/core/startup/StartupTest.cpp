// The SDK's two start-up phases, offline from the shipped response and against
// a loopback live-ops server, as the game's remote variables see them.

#include <gtest/gtest.h>

#include "core/remote/DVR.h"
#include "core/remote/DvrReference.h"
#include "engine/SceneManager.h"
#include "sdk/config/Config.h"
#include "sdk/core/foundation/ReflectionUtility.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/startup/ZephyrBridge.h"
#include "sdk/tessera/Config.h"
#include "sdk/tessera/ForklinePatchSource.h"
#include "tests/sdk/forkline/ForklineFixture.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace ZephyrGames;
using Json = nlohmann::ordered_json;
using Core::Remote::DVR;

// Runs the whole SDK start through ZephyrBridge::StartSdk and then reads the result back through
// the game's remote variables and Tessera::Config. Input is laid down first, as a default response
// on disk, a catalog or a scripted loopback server, because the start picks it up while it runs.
// Handlers added in SetUp append to a shared list as the phases complete, so a test can compare
// the exact sequence. The values in this response differ from the local defaults that the tests
// check, such as 300 against 240, which shows which source won.
constexpr const char* kDefault = R"({"VariantIds":["d1","d2"],"SegmentNames":["payers"],"SegmentBitArray":"01",
  "SegmentationEventPredicates":[],"ConfigHash":"hd",
  "Config":{"FIRST_INTERSTITIAL":300,"b_HVA_ENABLE":true,"RESTAURANT_BALANCING":{"Integers":{},"Floats":{"Player/LootBubbleTimeout":3},"Booleans":{},"Strings":{}}}})";

class StartupTest : public brio::testing::ForklineFixture {
 protected:
  void SetUp() override {
    ForklineFixture::SetUp();
    // ThePrivacySceneMovesOnToTheNextScene calls SetUp again on the same fixture object, so
    // entries from the previous round have to go.
    order.clear();
    // Both handlers capture this and write to order, so they must not be raised after the fixture
    // is gone.
    ZephyrKit::Events::OnPrivacyFlowCompleted().Add(ZephyrKit::Handler<>([this] { order.push_back("privacy"); }));
    ZephyrKit::Events::onInitialized().Add(ZephyrKit::Handler<>([this] { order.push_back("initialized"); }));
  }
  // Undoes SetUp in reverse: the SDK configuration is shut down while the base fixture's world
  // still exists.
  void TearDown() override {
    Zephyr::Sdk::Configuration::Config::Deinitialize();
    ForklineFixture::TearDown();
  }
  void Catalog(const Json& catalog) {
    WriteFile(engine::Application::ReadOnlyDataPath() / "Zephyr" / "Configuration" / "Catalog.json", catalog.dump());
  }
  // Returns when the start has ended, whether or not it succeeded; the failing test relies on this
  // to inspect the state afterwards. The local keeps the task alive while Run drives it.
  void StartAndWait() {
    auto start = ZephyrKit::ZephyrBridge::StartSdk();
    Run(start);
  }
  std::vector<std::string> order;
};

TEST_F(StartupTest, OfflineStartFillsTheGameRemoteVariablesFromTheShippedResponse) {
  WriteFile(DefaultFile(), kDefault);
  // Read before the SDK: local defaults.
  EXPECT_EQ(DVR::FirstInterstitial()->Value(), 240);
  // The response spells this key b_HVA_ENABLE, while the reference is made with HVA_ENABLE.
  // Reading it both before and after the start shows that the names meet and that an early read
  // does not pin the default.
  Core::Remote::DvrReference<bool> hva{"HVA_ENABLE", false};
  EXPECT_FALSE(hva.Value());
  // early counts a callback registered before the start, late one registered after it; each must
  // run exactly once.
  int early = 0, late = 0;
  Tessera::Config::OnInitialized([&] { ++early; });
  EXPECT_EQ(ZephyrKit::ZephyrKit::Ads(), nullptr);

  // The first phase may end before StartSdk returns: subscribe from inside it.
  ZephyrKit::Events::OnPrivacyFlowCompleted().Add(ZephyrKit::Handler<>([&] {
    auto* initialization = ZephyrKit::ZephyrKit::Initialization();
    EXPECT_FALSE(initialization->IsPreInitializationCompleted());
    // The pointer is captured by value because this nested handler runs after the outer one has
    // returned and its local is gone.
    initialization->PreInitializationCompleted().Add(ZephyrKit::Handler<>([initialization, this] {
      EXPECT_TRUE(initialization->IsPreInitializationCompleted());
      order.push_back("pre-initialized");
    }));
  }));
  StartAndWait();

  EXPECT_EQ(order, (std::vector<std::string>{"privacy", "pre-initialized", "initialized"}));
  EXPECT_TRUE(Tessera::Config::Initialized());
  EXPECT_EQ(early, 1);
  ASSERT_NE(ZephyrKit::ZephyrKit::Initialization(), nullptr);
  EXPECT_TRUE(ZephyrKit::ZephyrKit::Initialization()->IsInitialized());
  EXPECT_EQ(ZephyrKit::ZephyrKit::Ads(), nullptr);  // no ad layer in this build

  EXPECT_EQ(DVR::FirstInterstitial()->Value(), 300);
  EXPECT_TRUE(hva.Value());
  EXPECT_EQ(DVR::BannerDelay()->Value(), 2000);  // not in the response: its default
  // An object in the response reaches the game as JSON text, so it is parsed here and the check
  // does not depend on spacing.
  EXPECT_EQ(Json::parse(DVR::RestaurantBalancing()->Value())["Floats"]["Player/LootBubbleTimeout"], 3);
  // The list of variant ids is exposed as one string of compact JSON, and PlayerSegmentsId below
  // carries the response's SegmentBitArray unchanged.
  EXPECT_EQ(Tessera::Config::FORKLINE_ID().Value(), std::optional<std::string>(R"(["d1","d2"])"));
  EXPECT_EQ(Tessera::Config::SegmentationIdentifiers().ConfigHash, std::optional<std::string>("hd"));
  EXPECT_EQ(Tessera::Config::SegmentationIdentifiers().PlayerSegmentsId, std::optional<std::string>("01"));
  EXPECT_FALSE(Tessera::Config::Instance().IsSynchronized());  // offline: the fetch failed

  Tessera::Config::OnInitialized([&] { ++late; });
  EXPECT_EQ(late, 0);  // never inline
  // A callback added after initialization is queued, and a single pump is enough to deliver it.
  World().Pump();
  EXPECT_EQ(late, 1);
}

TEST_F(StartupTest, ThePrivacySceneMovesOnToTheNextScene) {
  const struct {
    const char* first;
    const char* expected;
  } cases[] = {{"Zephyr Games DataPrivacy Scene", "Game"}, {"Loader", "Loader"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // The framework has already called SetUp once, so each round first tears that world down.
    // Handlers left over from an earlier round would add second entries to order and break the
    // exact comparison below.
    TearDown();
    SetUp();
    // Index 0 is the scene the start finds active. From the privacy scene it moves on to index 1,
    // "Game"; from "Loader" it must stay where it is, although a next scene exists.
    engine::SceneManager::SetBuildList({{c.first, [] {}}, {"Game", [] {}}});
    engine::SceneManager::LoadSceneNow(0);
    StartAndWait();
    ASSERT_NE(engine::SceneManager::ActiveScene(), nullptr);
    EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), c.expected);
    EXPECT_EQ(order, (std::vector<std::string>{"privacy", "initialized"}));
  }
}

TEST_F(StartupTest, ALiveFetchPatchesBoundConfigsAndMatchingEventsRefresh) {
  brio::testing::LoopbackHttpServer server{"/api/v2/config"};
  const std::string reply =
      R"({"config":{"variant_ids":["v9"],"segmentation":{"segment_names":[],"segment_bit_array":"1",)"
      R"("segmentation_event_names":["progression:level_started"]},"config_hash":"h9","conf":{"FIRST_INTERSTITIAL":45,"TAB":"from-experiment"}}})";
  server.Script({{200, reply}});
  // The shipped response is still needed in the live case: its hash "hd" is what the first request
  // reports as "ch", before the reply replaces it with "h9".
  WriteFile(DefaultFile(), kDefault);
  Catalog({{"sdk-forkline",
            {{"LiveOpsHost", server.Host()},
             {"ConfigBindings", Json::array({{{"ForklineVariableName", "TAB"}, {"ConfigId", "sdk-forkline"},
                                              {"ConfigPropertyPath", "ProjectSettingsTabPath"}}})}}}});

  StartAndWait();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Json()["ch"], "hd");
  EXPECT_TRUE(Tessera::Config::Instance().IsSynchronized());
  EXPECT_EQ(DVR::FirstInterstitial()->Value(), 45);
  EXPECT_EQ(Tessera::Config::FORKLINE_ID().Value(), std::optional<std::string>(R"(["v9"])"));

  using Zephyr::Sdk::TesseraConfiguration::ForklineConfig;
  // The bound property is polled for up to five seconds, so the test does not require the patch to
  // be in place as soon as the start ends.
  ASSERT_TRUE(Pump([] {
    return Zephyr::Sdk::Configuration::Config::GetHandle<ForklineConfig>()->Config().ProjectSettingsTabPath ==
           "from-experiment";
  }, 5));

  // A burst of matching events gives one refresh once they stop.
  Tessera::Config::ConfigRefreshRelay().RefreshDelay = 0.2;
  ZephyrKit::Analytics::Checkpoint("not_matching");
  // Each call matches "progression:level_started" from the reply. All three come well inside the
  // 0.2 second delay, so they must merge into one request.
  for (int i = 0; i < 3; ++i) ZephyrKit::Analytics::LevelStarted(i);
  ASSERT_TRUE(Pump([&] { return server.Requests().size() == 2; }, 5));
  // Waiting 0.5 seconds, longer than the refresh delay, gives an unmerged event time to show up as
  // a third request.
  PumpFor(0.5);
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].Json()["ch"], "h9");
}

struct FailingSemaphore : ZephyrKit::ISdkInitializationSemaphore {
  engine::Task<> WaitUntilReady() override {
    throw std::runtime_error("semaphore broke");
    // Never reached, but it makes the function a coroutine, so the exception is thrown inside the
    // task's body and not by an ordinary call. FailingConsent uses the same form.
    co_return;
  }
};

// Declares every consent kind supported and applicable, so the privacy flow has cause to request
// consent and runs into the exception.
struct FailingConsent : ZephyrKit::Privacy::IConsentProvider {
  bool Supports(ZephyrKit::Privacy::ConsentKind) const override { return true; }
  bool IsApplicable(ZephyrKit::Privacy::ConsentKind) const override { return true; }
  ZephyrKit::Privacy::ConsentStatus GetStatus(ZephyrKit::Privacy::ConsentKind) const override {
    return ZephyrKit::Privacy::ConsentStatus::Denied;
  }
  engine::Task<> RequestConsentAsync() override {
    throw std::runtime_error("consent screen broke");
    co_return;
  }
};

// Sets up both failures in one start: the semaphore's is logged and passed over, then the consent
// request's ends the first phase, and nothing after it may happen.
TEST_F(StartupTest, AFailingSemaphoreIsLoggedButAFailedFirstPhaseStopsTheStart) {
  // The start is not handed the semaphore; it finds it through these registrations, which must
  // therefore come before StartAndWait.
  Zephyr::Sdk::Foundation::ReflectionUtility::RegisterInterface<ZephyrKit::ISdkInitializationSemaphore>(
      "ZephyrGames.ZephyrKit.ISdkInitializationSemaphore");
  Zephyr::Sdk::Foundation::ReflectionUtility::Register<FailingSemaphore, ZephyrKit::ISdkInitializationSemaphore>(
      "Tests.FailingSemaphore");
  brio::testing::LoopbackHttpServer server{"/api/v2/config"};
  // With this file in place a completed start would turn FirstInterstitial into 300, so the 240
  // checked below means the response was not applied.
  WriteFile(DefaultFile(), kDefault);
  // Points the client at the loopback server so that an unwanted fetch would be recorded there;
  // without it the empty request list would prove little.
  Tessera::Config::Instance().SetClientConfig(LoopbackClient(server.Host()));
  ZephyrKit::Privacy::PrivacyService::Instance().AddProvider(std::make_shared<FailingConsent>());

  StartAndWait();
  PumpFor(0.3);  // the SDK logger writes on its workers
  EXPECT_TRUE(Logged(engine::LogType::Error, "One of the semaphores failed while executing. Zephyr SDK will initialize now."));
  EXPECT_TRUE(Logged(engine::LogType::Error, "Zephyr SDK first phase of initialization failed."));
  EXPECT_TRUE(order.empty());  // neither the privacy flow nor the start completed
  EXPECT_FALSE(Tessera::Config::Initialized());
  EXPECT_TRUE(server.Requests().empty());  // no experiment fetch
  EXPECT_EQ(DVR::FirstInterstitial()->Value(), 240);  // local defaults stay
  EXPECT_FALSE(ZephyrKit::ZephyrKit::Initialization()->IsInitialized());
  EXPECT_EQ(ZephyrKit::ZephyrKit::Ads(), nullptr);
}

}  // namespace
