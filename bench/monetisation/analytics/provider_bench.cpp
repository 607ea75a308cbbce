// The analytics provider dispatching 10,000 mixed records (the ten kinds it
// knows, in turn) to the SDK's analytics facade, whose tracker hands each event
// to one back-end that does nothing. Goal: under 10 ms for the 10,000.
//
// Beside it the floor: the same texts built the same way and the same facade
// calls, from a plain loop that switches on a kind tag instead of testing the
// record's type; and the facade alone (the same calls with texts made up front),
// which is most of either.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "core/analytics/EventBoosterOffer.h"
#include "core/analytics/EventBotOffer.h"
#include "core/analytics/EventMoneyOffer.h"
#include "core/analytics/EventNodeUpgraded.h"
#include "core/analytics/EventPassiveIncomeCollected.h"
#include "core/analytics/EventQuestCompleted.h"
#include "core/services/startup/ModelSplashscreen.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/SceneManager.h"
#include "engine/World.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/analytics/TrackerRecords.h"
#include "monetisation/analytics/ZephyrAnalyticsProvider.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/facades/AnalyticsEvent.h"
#include "world/looting/EventLootTransaction.h"

namespace {

namespace CA = Core::Analytics;
namespace Z = ZephyrGames::ZephyrKit;
using Monetisation::Analytics::ZephyrAnalyticsProvider;
using World::Looting::EventLootTransaction;
using World::Looting::LootTransactionReason;
using World::Looting::LootTransactionType;

// A multiple of kKinds, so each round sends exactly 1000 records of each kind.
constexpr int kRecords = 10'000;
constexpr int kKinds = 10;

// Discards each event, so the timings hold the cost of building and dispatching events but no
// delivery.
class NoopBackend final : public Z::AnalyticsBase {
 public:
  void TrackEvent(const Z::AnalyticsEvent&) override {}
};

// The records are built once and kept here, so the timed loops send them again without paying for
// their construction. The provider and coins pointers refer into world and must not outlive it.
struct Bench {
  std::unique_ptr<engine::World> world;
  ZephyrAnalyticsProvider* provider = nullptr;
  World::Looting::LootableDefinition* coins = nullptr;
  std::vector<std::unique_ptr<CA::AnalyticsRecord>> records;
};

Bench Make() {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Bench b;
  b.world = std::make_unique<engine::World>(options);
  Z::AnalyticsEventTracker::AddBackend(std::make_shared<NoopBackend>());
  // The scenes load nothing. Only their order matters: index 1 is "Loader", which loaderIndex
  // names below.
  engine::SceneManager::SetBuildList({{"Start", [] {}}, {"Loader", [] {}}, {"Level0", [] {}}, {"Level1", [] {}}});
  auto* services = engine::CreateObject("Services");
  services->AddComponent<Core::Services::ModelSplashscreen>();
  // AddComponent returns the new component, so the current scene can be set to 1 on the spot. The
  // floor writes the same number into its texts.
  services->AddComponent<Core::Services::ServiceSceneManager>([](auto& s) { s.loaderIndex = 1; }).Current.SetValue(1);
  b.provider = &services->AddComponent<ZephyrAnalyticsProvider>();
  b.coins = b.world->CreateAsset<World::Looting::LootableDefinition>("Coins", [](auto& d) { d.guid = "coins"; });
  for (int i = 0; i < kRecords; ++i) {
    // The remainder deals the kinds out in turn, so record 23 is a booster offer. The floor
    // repeats these numbers and formulas, and a change here must be made there too.
    switch (i % kKinds) {
      case 0: b.records.push_back(std::make_unique<CA::EventQuestCompleted>(1, i % 20, "Carry buns")); break;
      case 1: b.records.push_back(std::make_unique<CA::EventNodeUpgraded>("till", i % 30, i % 3 == 0)); break;
      case 2: b.records.push_back(std::make_unique<CA::EventBotOffer>()); break;
      case 3: b.records.push_back(std::make_unique<CA::EventBoosterOffer>("Speed")); break;
      case 4: b.records.push_back(std::make_unique<CA::EventMoneyOffer>(i % 7, i % 4, i % 5 == 0)); break;
      case 5: b.records.push_back(std::make_unique<CA::EventPassiveIncomeCollected>(i * 3, i % 2 == 0)); break;
      // The reason is a number from 0 to 3 cast to the enum; the floor uses the same i % 4 as an
      // index into kReasons.
      case 6:
        b.records.push_back(std::make_unique<EventLootTransaction>(
            i % 2 == 0 ? LootTransactionType::Get : LootTransactionType::Spend, b.coins, 10 + i % 90, 1000 + i,
            static_cast<LootTransactionReason>(i % 4), std::nullopt, "Till", "till_1"));
        break;
      case 7: b.records.push_back(std::make_unique<Monetisation::Analytics::EventLevelTracker>(i % 5)); break;
      case 8: b.records.push_back(std::make_unique<Monetisation::Analytics::EventGameEnd>()); break;
      default: b.records.push_back(std::make_unique<Monetisation::Ads::EventRewardedSuggested>("Offer_Booster")); break;
    }
  }
  return b;
}

void BM_Provider10kMixedRecords(benchmark::State& state) {
  Bench b = Make();
  // Read after Make, so building the world and the records does not count.
  const long before = brio::bench::Allocations();
  long rounds = 0;
  for (auto _ : state) {
    for (const auto& r : b.records) b.provider->Send(*r);
    ++rounds;
  }
  // Divides by records sent, not by rounds: 3 rounds make 30,000.
  state.counters["allocs_per_record"] =
      static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(rounds * kRecords);
}

// The floor's records: a kind tag and the same fields, in a flat array.
struct Flat {
  // The same number as i % kKinds in Make. It decides what the other fields mean: for kind 4, a is
  // the level and b the ignore count; for kind 6, a and b are the two amounts and c picks the
  // reason.
  int kind;
  int a, b, c;
  bool flag;
  std::string text;
};

void BM_FloorPlainLoop(benchmark::State& state) {
  // Needed for the registered back-end and the currency's name; the provider itself is not called
  // in this benchmark.
  Bench b = Make();
  std::vector<Flat> flat;
  for (int i = 0; i < kRecords; ++i) {
    // Kinds 2 and 8 carry no fields, so they fall to the default, which stores just their number.
    switch (i % kKinds) {
      case 0: flat.push_back({0, 1, i % 20, 0, false, "Carry buns"}); break;
      case 1: flat.push_back({1, i % 30, 0, 0, i % 3 == 0, "till"}); break;
      case 3: flat.push_back({3, 0, 0, 0, false, "Speed"}); break;
      case 4: flat.push_back({4, i % 7, i % 4, 0, i % 5 == 0, ""}); break;
      case 5: flat.push_back({5, i * 3, 0, 0, i % 2 == 0, ""}); break;
      case 6: flat.push_back({6, 10 + i % 90, 1000 + i, i % 4, i % 2 == 0, ""}); break;
      case 7: flat.push_back({7, i % 5, 0, 0, false, ""}); break;
      case 9: flat.push_back({9, 0, 0, 0, false, "Offer_Booster"}); break;
      default: flat.push_back({i % kKinds, 0, 0, 0, false, ""}); break;
    }
  }
  // Indexed by Flat::c, so the order must follow the reason numbers used in Make. i % 4 keeps the
  // index within these four entries.
  static constexpr Z::ResourceFlowReason kReasons[] = {Z::ResourceFlowReason::RewardedVideoAd,
                                                       Z::ResourceFlowReason::InAppPurchase,
                                                       Z::ResourceFlowReason::Progression, Z::ResourceFlowReason::Other};
  // Matches the current scene set in Make. Quest records carry their own scene number in a, which
  // is also 1.
  const int scene = 1;
  const std::string& currency = b.coins->Name();
  const std::string itemType = "Till", itemId = "till_1";
  for (auto _ : state) {
    for (const Flat& f : flat) {
      // A fresh string for each record. The 64 reserved characters cover the longest text built
      // here, such as a 48-character "PassiveIncomeCollected:Scene1:Amount29985:Common", so
      // appending never has to grow it.
      std::string t;
      t.reserve(64);
      switch (f.kind) {
        case 0:
          // Record 10 gives "QuestCompleted:Scene1:Step10_Carry buns". One text serves both the
          // design event and the checkpoint.
          t.append("QuestCompleted:Scene").append(std::to_string(f.a)).append(":Step").append(std::to_string(f.b)).append("_").append(f.text);
          Z::Analytics::DesignEvent(t);
          Z::Analytics::Checkpoint(t);
          break;
        case 1:
          // Record 21 gives "NodeUpgraded:Scene1:till:Level21:Rewarded", as 21 divides by 3.
          t.append("NodeUpgraded:Scene").append(std::to_string(scene)).append(":").append(f.text).append(":Level")
              .append(std::to_string(f.a)).append(f.flag ? ":Rewarded" : ":Paid");
          Z::Analytics::DesignEvent(t);
          break;
        // append returns the string itself, so the text is finished before the call receives it.
        case 2: Z::Analytics::DesignEvent(t.append("RewardedOfferBot:Scene").append(std::to_string(scene))); break;
        case 3:
          Z::Analytics::DesignEvent(t.append("RewardedOfferBooster:Scene").append(std::to_string(scene)).append(":").append(f.text));
          break;
        case 4:
          // Record 4 gives "RewardedOfferMoney:Scene1:Level4:Ignore0:Common".
          t.append("RewardedOfferMoney:Scene").append(std::to_string(scene)).append(":Level").append(std::to_string(f.a))
              .append(":Ignore").append(std::to_string(f.b)).append(f.flag ? ":Rare" : ":Common");
          Z::Analytics::DesignEvent(t);
          break;
        case 5:
          t.append("PassiveIncomeCollected:Scene").append(std::to_string(scene)).append(":Amount").append(std::to_string(f.a))
              .append(f.flag ? ":Rewarded" : ":Common");
          Z::Analytics::DesignEvent(t);
          break;
        case 6:
          // This kind sends typed values and builds no text. The largest second amount is 10996,
          // which a float holds exactly.
          Z::Analytics::ResourceFlowEvent(f.flag ? Z::ResourceFlowType::Source : Z::ResourceFlowType::Sink, currency,
                                          static_cast<float>(f.a), static_cast<float>(f.b), itemType, itemId,
                                          kReasons[f.c]);
          break;
        case 7:
          // The previous level is closed before the next one starts, and level 0 has none to
          // close. Records 7, 17 and 27 all give level 2, so both calls run.
          if (f.a > 0) Z::Analytics::LevelCompleted();
          Z::Analytics::LevelStarted(f.a);
          break;
        case 8: Z::Analytics::GameEnded(); break;
        // Only kind 9 gets here, since 0 to 8 have their own cases.
        default: Z::Analytics::RewardedAdSuggested(f.text); break;
      }
    }
  }
}

// The facade's share: one design event per record, its text made up front.
void BM_FacadeDesignEvents10k(benchmark::State& state) {
  // The world goes unused in the loop, but Make also registers the back-end that the facade's
  // events go to.
  Bench b = Make();
  // Fixed outside the loop, so no time goes into building text and what remains is the facade and
  // tracker alone.
  const std::string text = "NodeUpgraded:Scene1:till:Level3:Paid";
  for (auto _ : state)
    for (int i = 0; i < kRecords; ++i) Z::Analytics::DesignEvent(text);
}

// Reported in milliseconds, so a row reads directly against the 10 ms goal for one round of
// 10,000.
BENCHMARK(BM_Provider10kMixedRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorPlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacadeDesignEvents10k)->Unit(benchmark::kMillisecond);

}  // namespace
