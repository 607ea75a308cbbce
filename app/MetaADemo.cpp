#include "app/MetaADemo.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/Content.h"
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
#include "meta/boosters/ModelBoosterCard.h"
#include "meta/boosters/ServiceBoosterStateTracker.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/triggers/TriggerArea.h"
#include "world/triggers/TriggerInvoker.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Modules::Boosters::BoosterStateTrackerPayload;
using Modules::Boosters::ServiceBoosterStateTracker;
using Modules::Boosters::Core::BoosterDefinition;
using Modules::Boosters::UICard::ModelBoosterCard;
using Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger;
using World::Looting::LootableDefinition;
using World::Looting::ServiceInventory;

constexpr float kZoneX = 30.f;  // clear of the other demos' areas
constexpr float kZoneZ = -30.f;
constexpr double kStepInAfter = 4.1;  // real seconds after ready: after the money demo's purchase
constexpr int kGrant = 100;
constexpr float kBoosterSeconds = 1.f;

struct Content {
  LootableDefinition* gems = nullptr;
  ProgressionNode* oven = nullptr;
  ProgressionNode* launches = nullptr;
  BoosterDefinition* booster = nullptr;
  std::vector<Core::Progression::Prices::NodeLevelInfo> ovenLevels;
};
Content g_content;

struct Run {
  engine::Ref<ModelUpgradeTrigger> zone;
  engine::Ref<World::Triggers::TriggerInvoker> walker;
  engine::Ref<ModelBoosterCard> card;
  engine::Ref<ServiceBoosterStateTracker> tracker;
  double ready = -1;
  bool granted = false;
  bool steppedIn = false;
  bool boosted = false;
  int bought = 0;
  int boostersRun = 0;
  double boostStart = 0;
  std::string price;
  std::string shown;  // the card's last estimate printed
};
Run g_run;
std::ostream* g_out = nullptr;

std::string PriceText(const Core::Progression::Prices::NodeLevelInfo& level) {
  std::string s;
  for (const auto& e : level.ComposePrice()) s += (s.empty() ? "" : " + ") + std::to_string(e.amount) + " " + e.type->Name();
  return s;
}

int Gems() {
  auto* inventory = ServiceInventory::Container().Resolve(true);
  return inventory != nullptr ? inventory->GetAmount(g_content.gems) : 0;
}

void OnPay() {
  ++g_run.bought;
  if (g_out != nullptr)
    *g_out << Stamp() << "upgrades: the fill completes; " << g_run.price << " leave the inventory (balance " << Gems()
           << " Gems)\n";
}

void OnBuy() {
  if (g_out != nullptr)
    *g_out << Stamp() << "upgrades: the oven's node rises to level " << g_content.oven->Progress.Value() << " (price "
           << g_run.price << ")\n";
  if (!g_run.boosted) {
    g_run.boosted = true;
    g_run.boostStart = engine::Time::GameTimeAsDouble();
    g_content.booster->AddSeconds(kBoosterSeconds);
  }
}

void OnBoosterStatus(const BoosterStateTrackerPayload& p) {
  if (g_out == nullptr || !g_run.boosted) return;
  if (p.Status) {
    ++g_run.boostersRun;
    *g_out << Stamp() << "boosters: " << g_content.booster->Name() << " starts for " << Fixed(kBoosterSeconds)
           << " s of game time (launch " << p.TotalAmount << ")\n";
  } else {
    *g_out << Stamp() << "boosters: " << g_content.booster->Name() << " ends after "
           << Fixed(static_cast<float>(engine::Time::GameTimeAsDouble() - g_run.boostStart)) << " s of game time\n";
  }
}

}  // namespace

void CreateMetaAContent(engine::World& world) {
  g_content = {};
  g_run = {};
  auto* gemTemplate = world.CreateTemplate("Gem");
  auto* gemItem = &gemTemplate->AddComponent<World::Looting::ModelLootable>();
  g_content.gems = world.CreateAsset<LootableDefinition>("Gems", [&](LootableDefinition& d) {
    d.guid = "7b9d1f3a5c7e9b1d3f5a7c9e1b3d5f7a";
    d.iconLabel = "gem";
    d.template_ = gemItem;
  });
  g_content.oven = world.CreateAsset<ProgressionNode>("OvenLevel", [](ProgressionNode& n) {
    n.guid = "4a6c8e0b2d4f6a8c0e2b4d6f8a0c2e4b";
    n.analyticsName = "Oven";
  });
  g_content.launches = world.CreateAsset<ProgressionNode>(
      "BakeBoosterLaunches", [](ProgressionNode& n) { n.guid = "5b7d9f1c3e5a7b9d1f3c5e7a9b1d3f5c"; });
  g_content.booster = world.CreateAsset<BoosterDefinition>("BakeBooster", [](BoosterDefinition& b) {
    b.guid = "6c8e0a2d4f6b8d0f2a4c6e8b0d2f4a6c";
    b.title = "Bake faster";
    b.launchCounter = g_content.launches;
  });
  using Core::Progression::Prices::NodeLevelInfo;
  using Core::Progression::Prices::PriceEntry;
  for (int amount : {40, 80, 160}) {
    NodeLevelInfo info;
    info.price = std::vector<PriceEntry>{PriceEntry(g_content.gems, amount)};
    g_content.ovenLevels.push_back(info);
  }
}

void BuildMetaALevel() {
  auto* zone = engine::CreateObject("OvenUpgradeZone");
  zone->Tf().SetPosition({kZoneX, 0.f, kZoneZ});
  auto* model = &zone->AddComponent<ModelUpgradeTrigger>([](ModelUpgradeTrigger& z) {
    z.node = g_content.oven;
    z.duration = 1.5f;
    z.upgrades = g_content.ovenLevels;
  });
  model->ChannelPay.AddListener(Core::MVVM::Listener<>(model, [] { OnPay(); }));
  model->ChannelBuy.AddListener(Core::MVVM::Listener<>(model, [] { OnBuy(); }));
  auto* area = engine::CreateObject("Area", zone);
  area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  area->AddComponent<World::Triggers::TriggerArea>([](auto& a) { a.property = "ChannelTrigger"; });

  auto* walker = engine::CreateObject("Walker");
  walker->Tf().SetPosition({kZoneX + 6.f, 0.f, kZoneZ});
  auto* invoker = &walker->AddComponent<World::Triggers::TriggerInvoker>();

  auto* card = engine::CreateObject("BoosterCard");
  auto* cardModel = &card->AddComponent<ModelBoosterCard>([](ModelBoosterCard& c) { c.booster = g_content.booster; });
  auto* tracker = &card->AddComponent<ServiceBoosterStateTracker>([](ServiceBoosterStateTracker& t) {
    t.booster = g_content.booster;
    t.BoosterStatusChanged.AddListener(Core::MVVM::Listener<BoosterStateTrackerPayload>([](const BoosterStateTrackerPayload& p) { OnBoosterStatus(p); }));
  });
  g_run.zone = engine::Ref<ModelUpgradeTrigger>(model);
  g_run.walker = engine::Ref<World::Triggers::TriggerInvoker>(invoker);
  g_run.card = engine::Ref<ModelBoosterCard>(cardModel);
  g_run.tracker = engine::Ref<ServiceBoosterStateTracker>(tracker);
}

void ObserveMetaA(std::ostream& out) {
  g_out = &out;
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  if (g_run.ready < 0) g_run.ready = now;
  auto* zone = g_run.zone.TryGet();
  auto* walker = g_run.walker.TryGet();
  if (zone == nullptr || walker == nullptr) return;
  if (!g_run.steppedIn && now - g_run.ready >= kStepInAfter) {
    g_run.steppedIn = true;
    const auto* next = zone->NextUpgrade();
    if (next == nullptr) {
      out << Stamp() << "upgrades: the oven is at its last level " << g_content.oven->Progress.Value() << "\n";
      return;
    }
    if (auto* inventory = ServiceInventory::Container().Resolve(true); inventory != nullptr && !g_run.granted) {
      g_run.granted = true;
      inventory->Receive(g_content.gems, kGrant, World::Looting::LootTransactionReason::Other);
    }
    g_run.price = PriceText(*next);
    out << Stamp() << "upgrades: the walker steps into the oven's upgrade zone at level "
        << g_content.oven->Progress.Value() << " (price " << g_run.price << ", balance " << Gems()
        << " Gems) and stands still\n";
    walker->Owner().Tf().SetPosition({kZoneX + 0.5f, 0.f, kZoneZ});
  }
  if (auto* card = g_run.card.TryGet(); card != nullptr && g_run.boosted && card->BoosterActive.Value() &&
                                        card->BoosterEstimate.Value() != "") {
    if (card->BoosterEstimate.Value() != g_run.shown) {
      g_run.shown = card->BoosterEstimate.Value();
      out << Stamp() << "boosters: card \"" << card->Title.Value() << "\" shows " << g_run.shown << ", "
          << Fixed(card->BoosterPercent.Value() * 100.f) << "%\n";
    }
  }
}

void SummariseMetaA(std::ostream& out) {
  out << "meta: upgrades bought " << g_run.bought << ", oven level " << g_content.oven->Progress.Value()
      << ", boosters run " << g_run.boostersRun << "\n";
}

}  // namespace brio::app
