#include "app/LootingDemo.h"

#include <ostream>
#include <sstream>
#include <string>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/prices/NodeLevelInfo.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Time.h"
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
  static std::ostream* out;
  int transactions = 0;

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

// The demo's looting view model: a player stand-in until the player lands.
class DemoLooter : public Core::MVVM::AViewModel, public World::Looting::ILooter {
  BRIO_COMPONENT(DemoLooter, Core::MVVM::AViewModel)

 public:
  DemoLooter() { BRIO_EXPOSE(LootBubbleLabel, LootBubbleVisible, ChannelLoot, OnLootable); }
};

// Holds the command that scatters the coins.
class CoinChest : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(CoinChest, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableCommand<> Scatter;
  CoinChest() { BRIO_EXPOSE(Scatter); }
};

constexpr float kRowZ = -10.f;
constexpr float kFromX = -6.f;
constexpr float kToX = 8.f;
constexpr double kWalkStart = 0.5;  // real seconds after the level is ready
constexpr double kWalkSeconds = 2.0;
constexpr double kBuyAfter = 4.0;
constexpr int kBonus = 25;
constexpr int kScattered = 8;

struct Content {
  LootableDefinition* coins = nullptr;
  ProgressionNode* bonus = nullptr;
  ProgressionNode* till = nullptr;
  ProgressionNode* income = nullptr;
  ProgressionNode* earned = nullptr;
  Modules::Boosters::Core::BoosterDefinition* booster = nullptr;
  std::vector<Core::Progression::Prices::NodeLevelInfo> tillLevels;
};
Content g_content;

struct Run {
  engine::Ref<DemoLooter> looter;
  double ready = -1;
  bool scattered = false;
  bool walking = false;
  bool walked = false;
  bool bought = false;
  std::string bubble;
  std::string label;
};
Run g_run;

std::string PriceText(const std::vector<World::Looting::LootEntry>& price) {
  std::ostringstream s;
  for (const auto& e : price) s << (s.tellp() > 0 ? " + " : "") << e.amount << " " << e.type->Name();
  return s.str();
}

void Buy(std::ostream& out) {
  auto* inventory = ServiceInventory::Container().Resolve(true);
  if (inventory == nullptr) return;
  const int level = g_content.till->Progress.Value();
  if (level < 0 || level >= static_cast<int>(g_content.tillLevels.size())) {
    out << "looting: the till has no level left to buy\n";
    return;
  }
  const auto price = g_content.tillLevels[static_cast<std::size_t>(level)].ComposePrice();
  if (!inventory->TryPay(price)) {
    out << "looting: the till's level " << level + 1 << " costs " << PriceText(price) << ": balance "
        << inventory->GetAmount(g_content.coins) << " does not cover it\n";
    return;
  }
  g_content.till->Upgrade(false);
  out << "looting: bought the till's level " << g_content.till->Progress.Value() << " for " << PriceText(price)
      << "; balance " << inventory->GetAmount(g_content.coins) << "\n";
}

}  // namespace looting

using namespace looting;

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
  for (int amount : {30, 60}) {
    NodeLevelInfo info;
    info.price = std::vector<PriceEntry>{PriceEntry(g_content.coins, amount)};
    g_content.tillLevels.push_back(info);
  }

  auto* provider = world.CreateTemplate("DemoLootAnalytics");
  provider->AddComponent<DemoLootAnalytics>();
  auto* inventory = world.CreateTemplate("Inventory");
  inventory->AddComponent<ServiceInventory>(
      [](ServiceInventory& s) { s.counters = {{g_content.coins, g_content.earned}}; });
  return {provider, inventory};
}

void BuildLootingLevel() {
  // The bonus pile, gone at once when its node says it was taken before.
  auto* bonus = engine::CreateObject("BonusPile");
  bonus->Tf().SetPosition({2.f, 0.f, kRowZ});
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
  chest->Tf().SetPosition({5.f, 0.f, kRowZ});
  chest->AddComponent<CoinChest>();
  chest->AddComponent<World::Looting::BindLootSpawner>([](World::Looting::BindLootSpawner& s) {
    s.property = "Scatter";
    s.amount = kScattered;
    s.loot = g_content.coins;
  });

  engine::CreateObject("BalanceLabel")->AddComponent<World::Looting::ModelBalanceLabel>([](auto& l) {
    l.definition = g_content.coins;
  });

  auto* looter = engine::CreateObject("Looter");
  looter->Tf().SetPosition({kFromX - 10.f, 0.f, kRowZ});  // away until the walk
  looter->AddComponent<DemoLooter>();
  looter->AddComponent<World::Looting::LooterComponent>([](World::Looting::LooterComponent& l) {
    l.property = "ChannelLoot";
  });
  looter->AddComponent<World::Looting::ComponentLootInventory>([](World::Looting::ComponentLootInventory& c) {
    c.channelIncome.node = g_content.income;
    c.channelIncome.levels = {1.f, 1.1f};
  });
  looter->AddComponent<World::Looting::ComponentLootBubble>([](World::Looting::ComponentLootBubble& b) {
    b.timeout = {"Player/LootBubbleTimeout", 2.f};
  });
}

void ObserveLooting(std::ostream& out) {
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  if (!g_run.looter) {
    auto* looter = engine::FindObjectOfType<DemoLooter>(false);
    if (looter == nullptr || g_run.walked) return;
    g_run = {};
    g_run.looter = engine::Ref<DemoLooter>(looter);
    g_run.ready = now;
    auto* inventory = ServiceInventory::Container().Resolve(true);
    out << "looting: balance " << (inventory != nullptr ? inventory->GetAmount(g_content.coins) : 0)
        << " Coins at the start; bonus pile "
        << (engine::FindObjectOfType<World::Looting::ModelLootPile>(false) != nullptr
                ? "lies there with " + std::to_string(kBonus) + " coins"
                : std::string("taken before, gone"))
        << "\n";
  }
  DemoLooter* looter = g_run.looter.TryGet();
  if (looter == nullptr) return;

  if (!g_run.scattered) {
    g_run.scattered = true;
    if (auto* chest = engine::FindObjectOfType<CoinChest>(false)) {
      out << "looting: " << kScattered << " coins scattered around the chest\n";
      chest->Scatter.Emit();
    }
  }
  const double t = now - g_run.ready;
  if (t >= kWalkStart && !g_run.walked) {
    if (!g_run.walking) {
      g_run.walking = true;
      out << "looting: the looter walks from x " << kFromX << " to x " << kToX << " along z " << kRowZ << "\n";
    }
    const double along = std::min(1.0, (t - kWalkStart) / kWalkSeconds);
    looter->Owner().Tf().SetPosition({kFromX + static_cast<float>(along) * (kToX - kFromX), 0.f, kRowZ});
    if (along >= 1.0) {
      g_run.walked = true;
      out << "looting: the looter arrives; " << World::Looting::ModelLootable::Set().Count()
          << " loose coins left\n";
    }
  }
  // One line whenever the bubble or the label shows something new.
  const std::string bubble = looter->LootBubbleVisible.Value() ? "\"" + looter->LootBubbleLabel.Value() + "\""
                                                               : std::string("hidden");
  std::string label = "(none)";
  if (auto* balance = engine::FindObjectOfType<World::Looting::ModelBalanceLabel>(false))
    label = balance->Visible.Value() ? balance->Label.Value() : std::string("hidden");
  if (bubble != g_run.bubble || label != g_run.label) {
    g_run.bubble = bubble;
    g_run.label = label;
    out << "looting: bubble " << bubble << ", balance label " << label << "\n";
  }
  if (t >= kBuyAfter && !g_run.bought) {
    g_run.bought = true;
    Buy(out);
  }
}

}  // namespace brio::app
