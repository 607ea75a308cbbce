/*
 * Checks how the mediation layer runs a list of ad monitors and keeps one failing monitor from
 * stopping the others or the ad flow. Scripted monitors and services append each call to a shared
 * log and then answer, throw or fault as told. The tests compare that log for order and
 * completeness, and the console's error entries for what was reported. The console is cleared just
 * before the calls under test so that earlier entries do not count. Two further tests cover the
 * discovery of monitor classes through registration and the monitor that forwards to
 * pre-initialization services.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Console.h"
#include "sdk/ads/mediation/AdMonitors.h"
#include "sdk/ads/mediation/MediationCommon.h"
#include "sdk/core/foundation/ReflectionUtility.h"
#include "tests/sdk/ads/mediation/MediationFixture.h"

namespace {

using namespace brio::testing::mediation;

// One log is shared by reference among the monitors or services of a test, so its order is the
// order of calls across all of them. It must outlive the objects that write to it.
struct Log {
  std::vector<std::string> calls;
};

// What a monitor does in a hook: answer, throw before returning its task, or fault it.
enum class Act { True, False, Throw, Fault };

// Logs each call before acting on its script, so a hook that fails still shows up as called.
class ScriptedMonitor final : public IInterstitialAdMonitor {
 public:
  ScriptedMonitor(std::string name, Log& log, Act act = Act::True) : name(std::move(name)), log(log), act(act) {}
  // This is a plain function, not a coroutine, so Throw leaves it before any task exists and the
  // caller gets the exception directly. Fault goes through the coroutine below and ends up in the
  // returned task. A bundle has to handle both.
  engine::Task<> Initialize() override {
    log.calls.push_back(name + ".Initialize");
    if (act == Act::Throw) throw std::runtime_error(name + " init");
    return Faulting(act == Act::Fault, name + " init");
  }
  engine::Task<> BeforeAdLoadAsync(const std::string& unit) override {
    log.calls.push_back(name + ".Before(" + unit + ")");
    if (act == Act::Throw) throw std::runtime_error(name + " before");
    return Faulting(act == Act::Fault, name + " before");
  }
  // The co_return makes this a coroutine, so its exceptions go into the task and Throw acts the
  // same as Fault here.
  engine::Task<bool> ValidateAdLoadAsync(const std::string&) override {
    log.calls.push_back(name + ".Validate");
    if (act == Act::Throw) throw std::runtime_error(name + " validate");
    if (act == Act::Fault) throw std::runtime_error(name + " validate");
    co_return act == Act::True;
  }
  // There is no task to fault in a synchronous hook, so both failure scripts throw directly.
  bool ValidateAdCanShow(const std::string&) override {
    log.calls.push_back(name + ".CanShow");
    if (act == Act::Throw || act == Act::Fault) throw std::runtime_error(name + " show");
    return act == Act::True;
  }
  void AdLoadConsumed(const std::string&) override {
    log.calls.push_back(name + ".Consumed");
    if (act == Act::Throw || act == Act::Fault) throw std::runtime_error(name + " consumed");
  }

 private:
  // The text is taken by value because a coroutine keeps its own copy of such a parameter, while a
  // reference to the caller's temporary string could dangle after a suspension.
  static engine::Task<> Faulting(bool fault, std::string what) {
    if (fault) throw std::runtime_error(what);
    co_return;
  }
  std::string name;
  Log& log;
  Act act;
};

class AdMonitorsTest : public MediationTest {
 protected:
  // Monitors are named by position, m0, m1 and so on, so the log and the error texts show which
  // list entry acted.
  InterstitialAdMonitorBundle Bundle(Log& log, std::vector<Act> acts) {
    std::vector<std::shared_ptr<IInterstitialAdMonitor>> monitors;
    for (std::size_t i = 0; i < acts.size(); ++i)
      monitors.push_back(std::make_shared<ScriptedMonitor>("m" + std::to_string(i), log, acts[i]));
    return InterstitialAdMonitorBundle(monitors, Zephyr::Sdk::Logging::LoggerFactory::Create("Test.Monitors"));
  }
  // Takes errors and exceptions alike, in console order; the tests index into this order to tell
  // which call reported what.
  static std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& e : engine::Console::Entries())
      if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception) out.push_back(e.text);
    return out;
  }
};

TEST_F(AdMonitorsTest, ValidationIsTheAndOfEveryAnswerAndAFailingMonitorNeverVetoes) {
  // A failing monitor counts as having no objection: {Throw, True} gives true, while {Fault,
  // False} gives false because of the second monitor alone. With no monitors the answer is true.
  struct Case {
    std::vector<Act> acts;
    bool load, show;
    int errors;
  } cases[] = {
      {{}, true, true, 0},
      {{Act::True, Act::False, Act::True}, false, false, 0},
      {{Act::Throw, Act::True}, true, true, 1},
      {{Act::Fault, Act::False}, false, false, 1},
  };
  for (const auto& c : cases) {
    Log log;
    auto bundle = Bundle(log, c.acts);
    engine::Console::Clear();
    auto load = bundle.ValidateAdLoadAsync("is-1");
    RunUntilDone(load);
    // A monitor's failure must not fault the bundle's own task; this is checked before the result
    // is read.
    ASSERT_TRUE(load.IsCompletedSuccessfully());
    EXPECT_EQ(load.Result(), c.load);
    EXPECT_EQ(bundle.ValidateAdCanShow("is-1"), c.show);
    // Every monitor is asked, also after a false answer.
    std::size_t asked = 0;
    // The bool adds 1 for each matching call, which shows that a false answer does not cut the
    // loop short.
    for (const auto& call : log.calls) asked += call.ends_with(".Validate");
    EXPECT_EQ(asked, c.acts.size());
    // Both validations run in each case, so one failing monitor is reported twice: once for the
    // load and once for the show.
    EXPECT_EQ(Errors().size(), static_cast<std::size_t>(2 * c.errors));
  }
}

// m0 and m1 both fail, yet one error is expected and it names m0. The log still has to contain m2,
// so a monitor that throws before returning a task must not keep later ones from starting.
TEST_F(AdMonitorsTest, BeforeLoadStartsEveryMonitorAndLogsOnlyTheFirstFailureInListOrder) {
  Log log;
  auto bundle = Bundle(log, {Act::Throw, Act::Fault, Act::True});
  engine::Console::Clear();
  auto before = bundle.BeforeAdLoadAsync("is-1");
  RunUntilDone(before);
  EXPECT_TRUE(before.IsCompletedSuccessfully());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"m0.Before(is-1)", "m1.Before(is-1)", "m2.Before(is-1)"}));
  auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Error while calling IInterstitialAdMonitor.BeforeAdLoadAsync"), std::string::npos);
  EXPECT_NE(errors[0].find("m0 before"), std::string::npos);
}

// Unlike the hook before a load, these two report each failure: two failing monitors over two
// calls make four errors. Entries 0 and 1 belong to Initialize, 2 and 3 to AdLoadConsumed.
TEST_F(AdMonitorsTest, InitializeAndConsumedGoOnPastAFailingMonitor) {
  Log log;
  auto bundle = Bundle(log, {Act::Throw, Act::Fault, Act::True});
  engine::Console::Clear();
  auto init = bundle.Initialize();
  RunUntilDone(init);
  EXPECT_TRUE(init.IsCompletedSuccessfully());
  bundle.AdLoadConsumed("is-1");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"m0.Initialize", "m1.Initialize", "m2.Initialize", "m0.Consumed",
                                                 "m1.Consumed", "m2.Consumed"}));
  auto errors = Errors();
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find("Exception while calling IInterstitialAdMonitor.Initialize"), std::string::npos);
  EXPECT_NE(errors[2].find("Exception while calling IInterstitialAdMonitor.AdLoadConsumed"), std::string::npos);
}

// Discovery: one object per class across the three interfaces, a failing class left out.
struct AllFormats final : InterstitialMonitorSide, RewardedMonitorSide, IBannerAdMonitor {
  // Counts constructions, to show that a class found through three interfaces is made once and not
  // three times.
  static inline int made = 0;
  AllFormats() { ++made; }
  // The two sides name their load hooks differently, so one class can override each of them
  // separately.
  engine::Task<> BeforeInterstitialAdLoadAsync(const std::string&) override { co_return; }
  engine::Task<> BeforeRewardedAdLoadAsync(const std::string&) override { co_return; }
};
// Its constructor throws, so discovery can find the class but never get an object of it.
struct Broken final : IRewardedAdMonitor {
  Broken() { throw std::runtime_error("no"); }
};
struct BannerOnly final : IBannerAdMonitor {};

TEST_F(AdMonitorsTest, DiscoveryMakesOneObjectPerClassAndLeavesOutAClassThatCannotBeMade) {
  using Zephyr::Sdk::Foundation::ReflectionUtility;
  // The interfaces after the class are the ones it is registered under. AllFormats should
  // therefore appear in all three lists, Broken in none, and BannerOnly second in the banner list
  // because it is registered later.
  ReflectionUtility::Register<AllFormats, IInterstitialAdMonitor, IRewardedAdMonitor, IBannerAdMonitor>("Test.AllFormats");
  ReflectionUtility::Register<Broken, IRewardedAdMonitor>("Test.Broken");
  ReflectionUtility::Register<BannerOnly, IBannerAdMonitor>("Test.BannerOnly");
  engine::Console::Clear();
  const MonitorInstances m = InstantiateMonitors();
  EXPECT_EQ(AllFormats::made, 1);
  ASSERT_EQ(m.Interstitial.size(), 1u);
  ASSERT_EQ(m.Rewarded.size(), 1u);
  ASSERT_EQ(m.Banner.size(), 2u);
  // The same object in every bundle, in first-seen order.
  EXPECT_EQ(dynamic_cast<AllFormats*>(m.Interstitial[0].get()), dynamic_cast<AllFormats*>(m.Rewarded[0].get()));
  // Pointers to different base interfaces of one object can hold different addresses, so both
  // sides are cast down to the class before they are compared.
  EXPECT_EQ(dynamic_cast<AllFormats*>(m.Interstitial[0].get()), dynamic_cast<AllFormats*>(m.Banner[0].get()));
  EXPECT_NE(dynamic_cast<BannerOnly*>(m.Banner[1].get()), nullptr);
  // Leaving out the class that cannot be made is not reported as an error.
  EXPECT_TRUE(Errors().empty());
}

// Pre-initialisation: each service's hook in list order, a throwing one logged with its name.
struct HookService final : MediationPreInitializationService {
  HookService(std::string n, Log& l, bool fail) : n(std::move(n)), log(l), fail(fail) {}
  std::string ServiceName() const override { return n; }
  // Throws straight to the caller, whereas the load hooks below fail through the task of their
  // coroutine.
  void BeforeInitialization() override {
    log.calls.push_back(n + ".BeforeInitialization");
    if (fail) throw std::runtime_error("x");
  }
  engine::Task<> BeforeBannerLoad(const std::string& id) override { return Hook("Banner", id); }
  engine::Task<> BeforeInterstitialLoad(const std::string& id) override { return Hook("Interstitial", id); }
  engine::Task<> BeforeRewardedVideoLoad(const std::string& id) override { return Hook("Rewarded", id); }
  engine::Task<> Hook(std::string what, std::string id) {
    log.calls.push_back(n + "." + what + "(" + id + ")");
    if (fail) throw std::runtime_error("x");
    co_return;
  }
  std::string n;
  Log& log;
  bool fail;
};

TEST_F(AdMonitorsTest, PreInitializationRunsEachServicesHookOfTheFormatAndContainsFailures) {
  Log log;
  // Replaces the whole static list, so exactly A and then B take part. A fails in each hook, B in
  // none.
  MediationPreInitializationService::Subscribers() = {std::make_shared<HookService>("A", log, true),
                                                      std::make_shared<HookService>("B", log, false)};
  PreInitializationAdMonitor monitor;
  engine::Console::Clear();
  // The monitor serves several formats whose hooks share names, so the cast to one interface
  // selects the format.
  auto init = static_cast<IInterstitialAdMonitor&>(monitor).Initialize();
  auto is = static_cast<IInterstitialAdMonitor&>(monitor).BeforeAdLoadAsync("is-1");
  auto rv = static_cast<IRewardedAdMonitor&>(monitor).BeforeAdLoadAsync("rv-1");
  Zephyr::Sdk::Ads::BannerStyle style;
  auto bn = static_cast<IBannerAdMonitor&>(monitor).BeforeAdLoadAsync("bn-1", style);
  RunUntilDone(bn);
  // A's failures are contained: no returned task is faulted.
  EXPECT_TRUE(init.IsCompletedSuccessfully() && is.IsCompletedSuccessfully() && rv.IsCompletedSuccessfully() &&
              bn.IsCompletedSuccessfully());
  // B follows A in each pair, so a failure of A does not skip the next service.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"A.BeforeInitialization", "B.BeforeInitialization",
                                                 "A.Interstitial(is-1)", "B.Interstitial(is-1)", "A.Rewarded(rv-1)",
                                                 "B.Rewarded(rv-1)", "A.Banner(bn-1)", "B.Banner(bn-1)"}));
  const auto errors = Errors();
  // One error for each of A's four hooks and none for B; each text names the format and the
  // service.
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find("Exception while executing BeforeInitialization for service A"), std::string::npos);
  EXPECT_NE(errors[1].find("Exception while executing preloading Interstitial ad with pre-initialization service A"),
            std::string::npos);
  EXPECT_NE(errors[2].find("preloading Rewarded Video ad with pre-initialization service A"), std::string::npos);
  EXPECT_NE(errors[3].find("preloading Banner ad with pre-initialization service A"), std::string::npos);
}

}  // namespace
