/*
 * Runs the money side of the demo level and prints what happens to it. CreateLootingContent fills
 * g_content with the coins, the nodes and the till's prices, and has to come first because
 * BuildLootingLevel and EquipLooter pass those pointers on to the components they add.
 * ObserveLooting then works after a frame and keeps its progress in g_run: it reports the start,
 * sets off the coins, waits for the counter, prints bubble and label changes and lets Buy try the
 * till. Transactions are counted separately by the analytics component, whose total
 * SummariseLooting prints with the balance and the till's level.
 */
#include "app/LootingDemo.h"

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/DemoRoute.h"
#include "app/PlayerDemo.h"
#include "core/analytics/AAnalyticsProvider.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/prices/NodeLevelInfo.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/BindLootSpawner.h"
#include "world/looting/ComponentLootBubble.h"
#include "world/looting/ComponentLootInventory.h"
#include "world/looting/EventLootTransaction.h"
#include "world/looting/ILooter.h"
#include "world/looting/LooterComponent.h"
#include "world/looting/ModelBalanceLabel.h"
#include "world/looting/ModelLootPile.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/ModelPlayer.h"

namespace brio::app {
namespace looting {

using Core::Progression::ProgressionNode;
using World::Looting::EventLootTransaction;
using World::Looting::LootableDefinition;
using World::Looting::ServiceInventory;

// Counts the loot transactions and prints each with its balance.
class DemoLootAnalytics : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(DemoLootAnalytics, Core::Analytics::AAnalyticsProvider)

 public:
  // Shared by the class, so it can be set before an instance is spawned from the template. The
  // stream must outlive the provider, because Send writes to it whenever it is set.
  static std::ostream* out;
  int transactions = 0;

  // Records of other kinds arrive here too, and the cast drops them. The count is raised before
  // the stream is checked, so the summary's total is right even without output.
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    const auto* r = dynamic_cast<const EventLootTransaction*>(&payload);
    if (r == nullptr) return;
    ++transactions;
    if (out == nullptr) return;
    *out << "looting: transaction " << transactions << ": "
         << (r->Type == World::Looting::LootTransactionType::Get ? "Get " : "Spend ") << r->Amount << " "
         << (r->Definition ? r->Definition->Name() : std::string("(none)")) << ", balance " << r->ResultBalance << "\n";
  }
};
std::ostream* DemoLootAnalytics::out = nullptr;

// Holds the command that scatters the coins.
class CoinChest : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(CoinChest, Core::MVVM::AViewModel)

 public:
  // BRIO_EXPOSE publishes the command under its own name, and BuildLootingLevel gives the spawner
  // the text "Scatter" to bind to. Rename one and the other has to follow.
  Core::MVVM::ObservableCommand<> Scatter;
  CoinChest() { BRIO_EXPOSE(Scatter); }
};

// Counting one per coin from a zero balance, 25 and 8 make 33: enough for the till's first price
// of 30, not for the second of 60.
constexpr int kBonus = 25;
constexpr int kScattered = 8;

struct Content {
  LootableDefinition* coins = nullptr;
  ProgressionNode* bonus = nullptr;
  ProgressionNode* till = nullptr;
  ProgressionNode* income = nullptr;
  ProgressionNode* earned = nullptr;
  Modules::Boosters::Core::BoosterDefinition* booster = nullptr;
  // Indexed by the level the till has now, so entry 0 is the price of reaching level 1.
  std::vector<Core::Progression::Prices::NodeLevelInfo> tillLevels;
};
Content g_content;

// Progress of the observed run. ObserveLooting replaces it as a whole when it picks up a new
// player, so a field added here starts over with it.
struct Run {
  engine::Ref<World::Player::ModelPlayer> looter;
  engine::Ref<World::Looting::ModelBalanceLabel> balance;  // found once: a scan each frame is the run's hot spot
  bool scattered = false;
  bool arrived = false;
  bool bought = false;
  bool uncovered = false;  // the price was shown as not covered
  // The bubble as last printed: the text in quotes, or the word hidden. It starts empty, which
  // matches neither form, so the first look prints a line.
  std::string bubble;
  std::string label;
};
Run g_run;

// Joins the entries with " + ", using the stream position to tell whether something was written
// before. An empty price gives an empty text. Each entry's type must be set.
std::string PriceText(const std::vector<World::Looting::LootEntry>& price) {
  std::ostringstream s;
  for (const auto& e : price) s << (s.tellp() > 0 ? " + " : "") << e.amount << " " << e.type->Name();
  return s.str();
}

// Buys the till's next level once the balance covers its price; `last` says
// so when it does not (the route is over). True once bought or given up.
bool Buy(std::ostream& out, bool last) {
  auto* inventory = ServiceInventory::Container().Resolve(true);
  if (inventory == nullptr) return false;
  // With progress 1 this picks entry 1, the price of 60, and the messages call it level 2. The
  // range check also keeps a negative level from turning into a huge index in the cast.
  const int level = g_content.till->Progress.Value();
  if (level < 0 || level >= static_cast<int>(g_content.tillLevels.size())) {
    out << "looting: the till has no level left to buy\n";
    return true;
  }
  const auto price = g_content.tillLevels[static_cast<std::size_t>(level)].ComposePrice();
  // Too small a balance is the normal waiting state, so it stays silent and returns false to be
  // tried again on a later frame. Only when `last` is set is it reported and given up.
  if (!inventory->CanPay(price)) {
    if (last)
      out << "looting: the till's level " << level + 1 << " costs " << PriceText(price) << ": balance "
          << inventory->GetAmount(g_content.coins) << " does not cover it\n";
    return last;
  }
  if (!inventory->TryPay(price)) {
    out << "looting: paying " << PriceText(price) << " for the till's level " << level + 1 << " failed\n";
    return true;
  }
  // Raised only after the payment went through, so a failed payment leaves the level alone. The
  // line below reads the progress again and so names the level just bought.
  g_content.till->Upgrade(false);
  out << "looting: bought the till's level " << g_content.till->Progress.Value() << " for " << PriceText(price)
      << "; balance " << inventory->GetAmount(g_content.coins) << "\n";
  return true;
}

}  // namespace looting

using namespace looting;

// Clears both globals first, so nothing points into an earlier world. The provider stands before
// the inventory in the returned list, which is the spawn order, so it is there before the
// inventory is.
std::vector<engine::Object*> CreateLootingContent(engine::World& world, std::ostream& out) {
  g_content = {};
  g_run = {};
  DemoLootAnalytics::out = &out;
  auto* coinTemplate = world.CreateTemplate("Coin");
  auto* coinItem = &coinTemplate->AddComponent<World::Looting::ModelLootable>();
  g_content.coins = world.CreateAsset<LootableDefinition>("Coins", [&](LootableDefinition& d) {
    d.guid = "5e7a9c1b3d5f7a9c1e3b5d7f9a1c3e5b";
    d.iconLabel = "coin";
    d.template_ = coinItem;
  });
  g_content.booster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "IncomeBooster", [](auto& b) { b.guid = "6f8b0d2a4c6e8a0c2e4b6d8f0a2c4e6b"; });
  g_content.bonus = world.CreateAsset<ProgressionNode>(
      "BonusPile", [](ProgressionNode& n) { n.guid = "8a0c2e4b6d8f0a2c4e6b8d0f2a4c6e8b"; });
  g_content.till = world.CreateAsset<ProgressionNode>(
      "Till", [](ProgressionNode& n) { n.guid = "9b1d3f5a7c9e1b3d5f7a9c1e3b5d7f9a"; });
  g_content.income = world.CreateAsset<ProgressionNode>(
      "Income", [](ProgressionNode& n) { n.guid = "0c2e4b6d8f0a2c4e6b8d0f2a4c6e8b0d"; });
  g_content.earned = world.CreateAsset<ProgressionNode>(
      "CoinsEarned", [](ProgressionNode& n) { n.guid = "1d3f5a7c9e1b3d5f7a9c1e3b5d7f9a1c"; });
  using Core::Progression::Prices::NodeLevelInfo;
  using Core::Progression::Prices::PriceEntry;
  // Two levels are for sale, at 30 and then 60. At progress 2 Buy finds no entry and ends the
  // attempts.
  for (int amount : {30, 60}) {
    NodeLevelInfo info;
    info.price = std::vector<PriceEntry>{PriceEntry(g_content.coins, amount)};
    g_content.tillLevels.push_back(info);
  }

  auto* provider = world.CreateTemplate("DemoLootAnalytics");
  provider->AddComponent<DemoLootAnalytics>();
  auto* inventory = world.CreateTemplate("Inventory");
  // Pairs the coins with the CoinsEarned node, so both assets must have been created above.
  inventory->AddComponent<ServiceInventory>(
      [](ServiceInventory& s) { s.counters = {{g_content.coins, g_content.earned}}; });
  return {provider, inventory};
}

// Null until CreateLootingContent has run, and replaced by a later call, so callers should not
// keep it across worlds.
World::Looting::LootableDefinition* DemoCoins() { return g_content.coins; }

void BuildLootingLevel() {
  // The bonus pile, gone at once when its node says it was taken before.
  auto* bonus = engine::CreateObject("BonusPile");
  bonus->Tf().SetPosition({route::kBonusX, 0.f, 0.f});
  // The batch is built before the pile because the pile's setup stores a pointer to it.
  auto* batchObject = engine::CreateObject("Coins", bonus);
  batchObject->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 3}); });
  auto* batch = &batchObject->AddComponent<World::Looting::ModelLootableBatch>([](auto& b) {
    b.incomeBooster = g_content.booster;
    b.definition = g_content.coins;
  });
  bonus->AddComponent<World::Looting::ModelLootPile>([&](World::Looting::ModelLootPile& p) {
    p.node = g_content.bonus;
    p.count = kBonus;
    p.batch = batch;
  });

  auto* chest = engine::CreateObject("CoinChest");
  chest->Tf().SetPosition({route::kChestX, 0.f, 0.f});
  chest->AddComponent<CoinChest>();
  // Sits on the same object as the CoinChest whose command it names.
  chest->AddComponent<World::Looting::BindLootSpawner>([](World::Looting::BindLootSpawner& s) {
    s.property = "Scatter";
    s.amount = kScattered;
    s.loot = g_content.coins;
  });

  engine::CreateObject("BalanceLabel")->AddComponent<World::Looting::ModelBalanceLabel>([](auto& l) {
    l.definition = g_content.coins;
  });
}

void EquipLooter(engine::Object* player) {
  player->AddComponent<World::Looting::LooterComponent>([](World::Looting::LooterComponent& l) {
    l.property = "ChannelLoot";
  });
  // The income levels are tied to a node from g_content, so the content must exist before a player
  // is equipped.
  player->AddComponent<World::Looting::ComponentLootInventory>([](World::Looting::ComponentLootInventory& c) {
    c.channelIncome.node = g_content.income;
    c.channelIncome.levels = {1.f, 1.1f};
  });
  player->AddComponent<World::Looting::ComponentLootBubble>([](World::Looting::ComponentLootBubble& b) {
    b.timeout = {"Player/LootBubbleTimeout", 2.f};
  });
}

void ObserveLooting(std::ostream& out) {
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  // A player who is replaced before reaching the counter starts the report afresh. After the
  // arrival no new player is picked up, so a later level does not repeat the story.
  if (!g_run.looter) {
    auto* looter = World::Player::ModelPlayer::Container().Resolve(true);
    if (looter == nullptr || g_run.arrived) return;
    g_run = {};
    g_run.looter = engine::Ref<World::Player::ModelPlayer>(looter);
    auto* inventory = ServiceInventory::Container().Resolve(true);
    out << "looting: balance " << (inventory != nullptr ? inventory->GetAmount(g_content.coins) : 0)
        << " Coins at the start; bonus pile "
        << (engine::FindObjectOfType<World::Looting::ModelLootPile>(false) != nullptr
                ? "lies there with " + std::to_string(kBonus) + " coins"
                : std::string("taken before, gone"))
        << "\n";
  }
  World::Player::ModelPlayer* looter = g_run.looter.TryGet();
  if (looter == nullptr) return;

  // The flag is set even when no chest is found, so this is tried once per run. The line is
  // printed before the command is emitted, ahead of what the command causes.
  if (!g_run.scattered) {
    g_run.scattered = true;
    if (auto* chest = engine::FindObjectOfType<CoinChest>(false)) {
      out << "looting: " << kScattered << " coins scattered around the chest\n";
      chest->Scatter.Emit();
    }
  }
  const route::Leg leg = PlayerLeg();
  // Compared with >= so that the arrival still counts if a frame steps past the counter leg.
  if (!g_run.arrived && leg >= route::Leg::AtCounter) {
    g_run.arrived = true;
    out << "looting: the player reaches the counter; " << World::Looting::ModelLootable::Set().Count()
        << " loose coins left\n";
  }
  // One line whenever the bubble or the label shows something new (the texts
  // are built only then).
  const bool bubbleShown = looter->LootBubbleVisible.Value();
  const std::string& bubbleText = looter->LootBubbleLabel.Value();
  // Compares without building the quoted text. For a bubble of +3 the stored form has four
  // characters, so the sizes must differ by two and the middle must match. The size test comes
  // first and guarantees that front and back exist.
  const bool sameBubble = bubbleShown ? g_run.bubble.size() == bubbleText.size() + 2 && g_run.bubble.front() == '"' &&
                                            g_run.bubble.back() == '"' &&
                                            g_run.bubble.compare(1, bubbleText.size(), bubbleText) == 0
                                      : g_run.bubble == "hidden";
  // Only a view into the label's own text, valid during this call; g_run.label takes a copy when
  // it changes.
  std::string_view label = "(none)";
  if (!g_run.balance) g_run.balance = engine::FindObjectOfType<World::Looting::ModelBalanceLabel>(false);
  if (auto* balance = g_run.balance.TryGet())
    label = balance->Visible.Value() ? std::string_view(balance->Label.Value()) : std::string_view("hidden");
  if (!sameBubble || label != g_run.label) {
    g_run.bubble = bubbleShown ? "\"" + bubbleText + "\"" : std::string("hidden");
    g_run.label = label;
    out << "looting: bubble " << g_run.bubble << ", balance label " << g_run.label << "\n";
  }
  // Stays true once the level is bought or given up, which ends the attempts. Past the counter
  // walk an uncovered price counts as final.
  if (!g_run.bought && g_run.arrived) g_run.bought = Buy(out, route::PastCounterWalk(leg));
}

// A missing inventory, provider or till is printed as 0, so the line appears even if the level
// never came up.
void SummariseLooting(std::ostream& out) {
  auto* inventory = ServiceInventory::Container().Resolve(true);
  const auto* provider = engine::FindObjectOfType<DemoLootAnalytics>(false);
  out << "money: balance " << (inventory != nullptr ? inventory->GetAmount(g_content.coins) : 0) << " Coins, "
      << (provider != nullptr ? provider->transactions : 0) << " loot transactions this run, till level "
      << (g_content.till != nullptr ? g_content.till->Progress.Value() : 0) << "\n";
}

}  // namespace brio::app
