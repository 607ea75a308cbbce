/*
 * Gives the upgrade tests a ready world and short helpers to fill it, move the player and run
 * frames. SetUp and Fresh both go through Services, which makes the haptics, analytics,
 * currencies, inventory and player and renews the pointers the tests use. Purchases made in a test
 * come back through Recorder as analytics, while ScriptedVideos holds reward callbacks until the
 * test calls them. A world restart makes every earlier pointer stale, so Services must follow it,
 * and tests must make their nodes and zones again.
 */
#pragma once
// A world with haptics, analytics that record node upgrades and loot
// transactions, an inventory, two currencies, a player that walks into zones,
// and a scripted rewarded-video service.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/EventNodeUpgraded.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/bindings/ScriptableBool.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/prices/NodeLevelInfo.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/ads/ServiceRewarded.h"
#include "platform/Haptics.h"
#include "tests/support/EngineTest.h"
#include "world/looting/EventLootTransaction.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/triggers/TriggerArea.h"
#include "world/triggers/TriggerInvoker.h"

namespace upgrades_test {

using ::Core::Progression::ProgressionNode;
using ::Core::Progression::Prices::NodeLevelInfo;
using ::Core::Progression::Prices::PriceEntry;
using ::World::Looting::LootableDefinition;
using ::World::Looting::ServiceInventory;

// Sorts each record by its concrete type and stores copies, so the entries stay readable after
// Send returns. Records of other types are ignored, and loot transactions count only when their
// type is Spend.
class Recorder : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(Recorder, Core::Analytics::AAnalyticsProvider)

 public:
  std::vector<Core::Analytics::EventNodeUpgraded> upgrades;
  int spends = 0;
  std::vector<std::string> suggested;
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    if (auto* r = dynamic_cast<const Monetisation::Ads::EventRewardedSuggested*>(&payload)) suggested.push_back(r->PlacementId);
    if (auto* r = dynamic_cast<const Core::Analytics::EventNodeUpgraded*>(&payload)) upgrades.push_back(*r);
    if (auto* t = dynamic_cast<const ::World::Looting::EventLootTransaction*>(&payload))
      if (t->Type == ::World::Looting::LootTransactionType::Spend) ++spends;
  }
};

// Records every show; the test decides when (and how often) a reward arrives.
// The callbacks are kept unguarded, so a test can deliver a reward twice.
class ScriptedVideos : public Monetisation::Ads::ServiceRewarded {
  BRIO_COMPONENT(ScriptedVideos, Monetisation::Ads::ServiceRewarded)

 public:
  // One entry for each show, at the same index as its callback.
  std::vector<std::string> placements;
  std::vector<RewardCallback> callbacks;
  void Show(RewardCallback callback, const std::string& placement) override {
    placements.push_back(placement);
    callbacks.push_back(std::move(callback));
  }
  // Calls the latest callback and keeps it, so calling again repeats the same reward. At least one
  // show must have happened, as back() on an empty vector is undefined.
  void Reward() { callbacks.back()("impression"); }
};

class UpgradesTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Services();
  }

  // A new run on an empty store (table cases start from nothing).
  void Fresh() {
    // Clears the store before the new world starts, so node levels and balances from the run
    // before are not read back.
    engine::Prefs::DeleteAll();
    RestartWorld();
    Services();
  }

  // Everything a run needs again after a restart.
  void Services() {
    // Made before the haptic service, whose setup stores the pointer.
    auto* setting = World().CreateAsset<Core::MVVM::Bindings::Sounds::ScriptableBool>("Haptics", [](auto& s) {
      s.guid = "haptics";
      s.initialValue = true;
    });
    World().CreateObject("Haptic")->AddComponent<Core::Haptic::ServiceBrioHaptic>(
        [&](Core::Haptic::ServiceBrioHaptic& h) { h.hapticEnabled = setting; });
    auto* analytics = World().CreateObject("Analytics");
    analytics->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    recorder = &analytics->AddComponent<Recorder>();
    // The guids must stay the same between runs: stored amounts are found by them, and the
    // instalment test looks for a key ending in c01.
    coins = Kind("Coins", "c01", "coin");
    gems = Kind("Gems", "g02", "gem");
    inventory = &World().CreateObject("Inventory")->AddComponent<ServiceInventory>();
    auto* p = World().CreateObject("Player");
    // Starts outside the zones used in the tests, which stand at 0 and 20 and reach 1 to either
    // side.
    p->Tf().SetPosition({10, 0, 0});
    player = &p->AddComponent<::World::Triggers::TriggerInvoker>();
  }

  // The label is the sprite name seen in price texts: "coin" gives 100<sprite name=coin>.
  LootableDefinition* Kind(const std::string& name, const std::string& guid, const std::string& label) {
    auto* t = World().CreateTemplate(name + "Item");
    auto* item = &t->AddComponent<::World::Looting::ModelLootable>();
    return World().CreateAsset<LootableDefinition>(name, [&](LootableDefinition& d) {
      d.guid = guid;
      d.iconLabel = label;
      d.template_ = item;
    });
  }

  ProgressionNode* Node(const std::string& guid, int level = 0) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) {
      p.guid = guid;
      p.analyticsName = guid;
    });
    // Raises the node to the level but never lowers it, so a higher stored level is kept. A level
    // of -1 leaves the node exactly as the store gave it, which the restart test relies on.
    if (level >= 0 && n->Progress.Value() < level) n->SetProgress(level);
    return n;
  }

  // The price of one level; several entries mean several currencies owed together.
  static NodeLevelInfo Price(std::vector<PriceEntry> entries) {
    NodeLevelInfo info;
    info.price = std::move(entries);
    return info;
  }

  // A zone owner at x with a trigger area (size 2) bound to its ChannelTrigger.
  template <class Zone, class Configure>
  Zone* MakeZone(float x, Configure&& configure) {
    auto* o = World().CreateObject("Zone");
    o->Tf().SetPosition({x, 0, 0});
    auto* zone = &o->AddComponent<Zone>(configure);
    auto* area = World().CreateObject("Area", o);
    area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    // The area is linked to the zone by the name of its command, so a zone type used here must
    // offer a ChannelTrigger.
    area->AddComponent<::World::Triggers::TriggerArea>([](::World::Triggers::TriggerArea& a) { a.property = "ChannelTrigger"; });
    return zone;
  }

  // A jump, not a walk: zones learn of the new position only when a frame runs.
  void WalkTo(float x) { player->Tf().SetPosition({x, 0, 0}); }
  void Frames(int n, double dt = 1.0 / 60.0) { World().Frames(n, dt); }
  static std::size_t Pulses() { return platform::HapticDevice::Count(platform::HapticPattern::LightImpact); }

  Recorder* recorder = nullptr;
  LootableDefinition* coins = nullptr;
  LootableDefinition* gems = nullptr;
  ServiceInventory* inventory = nullptr;
  ::World::Triggers::TriggerInvoker* player = nullptr;
};

}  // namespace upgrades_test
