/*
 * SetUp fills a new world in dependency order and keeps raw pointers to what tests inspect later:
 * the analytics object, its provider and two kinds of currency. No inventory is made there, so a
 * test picks its counters and calls Inventory() itself. The pointers belong to the world they were
 * made in; a test that restarts the world has to call Kind again before using coins or gems.
 */
#pragma once
// A world with haptics, analytics with a provider that records loot
// transactions, and currency kinds built the way content builds them.

#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/bindings/ScriptableBool.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "platform/Haptics.h"
#include "tests/support/EngineTest.h"
#include "core/mvvm/AViewModel.h"
#include "world/looting/EventLootTransaction.h"
#include "world/looting/ILooter.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"

namespace looting_test {

using ::World::Looting::EventLootTransaction;
using ::World::Looting::LootableDefinition;
using ::World::Looting::LootEntry;
using ::World::Looting::LootTransactionReason;
using ::World::Looting::LootTransactionType;
using ::World::Looting::ModelLootable;
using ::World::Looting::ServiceInventory;

class RecordingProvider : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(RecordingProvider, Core::Analytics::AAnalyticsProvider)

 public:
  std::vector<EventLootTransaction> records;
  // Payloads of other types are ignored. A match is stored as a copy, so records stays readable
  // after the sent payload is gone.
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    if (auto* r = dynamic_cast<const EventLootTransaction*>(&payload)) records.push_back(*r);
  }
};

// The looting view model of the tests: it counts what it hears.
class TestLooter : public Core::MVVM::AViewModel, public ::World::Looting::ILooter {
  BRIO_COMPONENT(TestLooter, Core::MVVM::AViewModel)

 public:
  TestLooter() { BRIO_EXPOSE(LootBubbleLabel, LootBubbleVisible, ChannelLoot, OnLootable); }
};

class LootingTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* setting = World().CreateAsset<Core::MVVM::Bindings::Sounds::ScriptableBool>("Haptics", [](auto& s) {
      s.guid = "haptics";
      s.initialValue = true;
    });
    // The setting has to exist by now, because the configuring callback stores its pointer in
    // hapticEnabled.
    World().CreateObject("Haptic")->AddComponent<Core::Haptic::ServiceBrioHaptic>(
        [&](Core::Haptic::ServiceBrioHaptic& h) { h.hapticEnabled = setting; });
    analyticsObject = World().CreateObject("Analytics");
    analyticsObject->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    provider = &analyticsObject->AddComponent<RecordingProvider>();
    coins = Kind("Coins", "c01", "coin");
    gems = Kind("Gems", "g02", "gem");
  }

  // The template comes first because the definition points at the ModelLootable on it.
  // Kind("Coins", "c01", "coin") makes a template "CoinsItem" and an asset "Coins". Reusing a guid
  // in a restarted world lets the new asset find the balance stored under the old one.
  LootableDefinition* Kind(const std::string& name, const std::string& guid, const std::string& label) {
    auto* t = World().CreateTemplate(name + "Item");
    auto* item = &t->AddComponent<ModelLootable>();
    return World().CreateAsset<LootableDefinition>(name, [&](LootableDefinition& d) {
      d.guid = guid;
      d.iconLabel = label;
      d.template_ = item;
    });
  }

  // Each call adds another object with its own ServiceInventory; nothing is reused.
  ServiceInventory* Inventory(std::vector<::World::Looting::LootCounter> counters = {}) {
    return &World().CreateObject("Inventory")->AddComponent<ServiceInventory>(
        [&](ServiceInventory& s) { s.counters = counters; });
  }

  void Frames(int n, double dt = 1.0 / 60.0) { World().Frames(n, dt); }
  static std::size_t Medium() { return platform::HapticDevice::Count(platform::HapticPattern::MediumImpact); }
  static int Loose() { return ModelLootable::Set().Count(); }

  engine::Object* analyticsObject = nullptr;
  RecordingProvider* provider = nullptr;
  LootableDefinition* coins = nullptr;
  LootableDefinition* gems = nullptr;
};

}  // namespace looting_test
