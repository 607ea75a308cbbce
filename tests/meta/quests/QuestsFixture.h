/*
 * Prepares the world that the quest tests share and gives them the means to build a queue, pass
 * time and read results. Services fills the member pointers. A test then makes a step node with
 * Node, wraps quest types with Make and hands both to Queue. Frames drives the queue, and results
 * show in the step node's progress, the recorder and the log. After a world restart Services must
 * run again before the pointers are used.
 */
#pragma once
// A world with analytics that record completed quests, an inventory with one
// currency, goods kinds, a player carrying the arrow anchor at the origin, the
// line arrow system, and a quest queue built from child objects.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/EventQuestCompleted.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/bindings/ScriptableBool.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Rendering.h"
#include "engine/World.h"
#include "meta/quests/AQuest.h"
#include "meta/quests/QuestArrows.h"
#include "meta/quests/ServiceQuestQueue.h"
#include "tests/support/EngineTest.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/StackableDefinition.h"

namespace quests_test {

using ::Core::Progression::ProgressionNode;
using ::World::Looting::LootableDefinition;
using ::World::Looting::ServiceInventory;
using ::World::Stacking::StackableDefinition;
using namespace ::Modules::Quests;

// A copy of an event's fields, since the payload is passed to Send by reference and is not kept.
struct Completed {
  int scene;
  int step;
  std::string name;
};

class Recorder : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(Recorder, Core::Analytics::AAnalyticsProvider)

 public:
  std::vector<Completed> quests;
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    // Events of other types give a null cast and are skipped, so `quests` holds completed quests
    // in the order they were sent.
    if (auto* q = dynamic_cast<const Core::Analytics::EventQuestCompleted*>(&payload))
      quests.push_back({q->Scene(), q->Step(), q->Name()});
  }
};

// A quest the test completes by hand.
class FlagQuest : public AQuest {
  BRIO_COMPONENT(FlagQuest, AQuest)

 public:
  // Read at the queue's checks, so setting it takes effect in a following frame and not at the
  // assignment.
  bool done = false;
  int entered = 0;
  int exited = 0;
  bool Done() override { return done; }
  void OnEnter() override { ++entered; }
  void OnExit() override { ++exited; }
};

class QuestsTest : public brio::testing::EngineTest {
 protected:
  using Builder = std::function<void(engine::Object*)>;

  void SetUp() override {
    // The base has to be set up first, since Services creates its objects in the world.
    EngineTest::SetUp();
    Services();
  }

  // Separate from SetUp so that a test can call it again after RestartWorld. Each call overwrites
  // the pointers below.
  void Services() {
    auto* setting = World().CreateAsset<Core::MVVM::Bindings::Sounds::ScriptableBool>("Haptics", [](auto& s) {
      s.guid = "haptics";
      s.initialValue = true;
    });
    World().CreateObject("Haptic")->AddComponent<Core::Haptic::ServiceBrioHaptic>(
        [&](Core::Haptic::ServiceBrioHaptic& h) { h.hapticEnabled = setting; });
    auto* analytics = World().CreateObject("Analytics");
    analytics->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    // Shares its object with the analytics service, so destroying the recorder's owner removes
    // both.
    recorder = &analytics->AddComponent<Recorder>();
    auto* coinItem = &World().CreateTemplate("CoinItem")->AddComponent<::World::Looting::ModelLootable>();
    coins = World().CreateAsset<LootableDefinition>("Coins", [&](LootableDefinition& d) {
      d.guid = "coins";
      d.iconLabel = "coin";
      d.template_ = coinItem;
    });
    bun = Goods("Bun");
    cup = Goods("Cup");
    inventory = &World().CreateObject("Inventory")->AddComponent<ServiceInventory>();
    player = World().CreateObject("Player");
    // The anchor moves with the player and is gone when the player is destroyed, which the arrow
    // tests make use of.
    player->AddComponent<ArrowAnchor>();
    lineTemplate = &World().CreateTemplate("Line")->AddComponent<engine::LineRenderer>();
    lines = &World().CreateObject("Arrows")->AddComponent<ServiceQuestArrowLine>(
        [&](ServiceQuestArrowLine& s) { s.arrowPrefab = lineTemplate; });
  }

  StackableDefinition* Goods(const std::string& name) {
    auto* item = &World().CreateTemplate(name)->AddComponent<::World::Stacking::ModelStackable>();
    return World().CreateAsset<StackableDefinition>(name, [&](StackableDefinition& d) {
      d.guid = name;
      d.template_ = item;
    });
  }

  ProgressionNode* Node(const std::string& guid, int level = 0) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    // Raises a level but does not lower it. A node that returns with a stored level after a
    // restart keeps it when called with the default 0.
    if (level > n->Progress.Value()) n->SetProgress(level);
    return n;
  }

  // A queue whose quests are children made by the builders, in that order.
  ServiceQuestQueue* Queue(ProgressionNode* step, const std::vector<Builder>& quests, int scene = 1) {
    auto* o = World().CreateObject("Queue");
    // The quests exist before the queue component is added below. The index in the name lets tests
    // tell which quest is current.
    for (std::size_t i = 0; i < quests.size(); ++i) quests[i](World().CreateObject("Quest" + std::to_string(i), o));
    return &o->AddComponent<ServiceQuestQueue>([&](ServiceQuestQueue& q) {
      q.step = step;
      q.sceneNumber = scene;
    });
  }

  template <class Q>
  static Builder Make(std::function<void(Q&)> configure = [](Q&) {}) {
    // Copies `configure` into the builder, which is called later, from Queue.
    return [configure](engine::Object* o) { o->AddComponent<Q>(configure); };
  }

  // Past the queue's 1 s start wait.
  void Start() { Frames(62); }
  // At the default step 60 frames are one second, so the 62 of Start pass the wait by two frames.
  void Frames(int n, double dt = 1.0 / 60.0) { World().Frames(n, dt); }

  // Counts whole lines that are equal to the text; a line that merely contains it does not count.
  static int Lines(const std::string& text) {
    const auto logged = Logged(engine::LogType::Log);
    return static_cast<int>(std::count(logged.begin(), logged.end(), text));
  }
  // Matches a part of the message, unlike Lines, so a test need not know the full wording.
  static bool LoggedError(const std::string& part) {
    for (const auto& e : Logged(engine::LogType::Error))
      if (e.find(part) != std::string::npos) return true;
    return false;
  }

  // The world owns what these point to. They dangle after a restart until Services has run again.
  Recorder* recorder = nullptr;
  LootableDefinition* coins = nullptr;
  StackableDefinition* bun = nullptr;
  StackableDefinition* cup = nullptr;
  ServiceInventory* inventory = nullptr;
  engine::Object* player = nullptr;
  engine::LineRenderer* lineTemplate = nullptr;
  ServiceQuestArrowLine* lines = nullptr;
};

}  // namespace quests_test
