// Every quest kind: not done at first, done after what it waits for.

#include <gtest/gtest.h>

#include "core/progression/prices/NodeLevelInfo.h"
#include "core/services/startup/ModelWindow.h"
#include "engine/Physics.h"
#include "meta/quests/QuestKinds.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "meta/upgrades/ProgressionWindow.h"
#include "tests/meta/quests/QuestsFixture.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableMerger.h"

namespace quests_test {
namespace {

using ::World::Stacking::MergeFormula;
using ::World::Stacking::MergerCell;
using ::World::Stacking::MergerConfiguration;
using ::World::Stacking::ModelStack;
using ::World::Stacking::ModelStackableBatch;
using ::World::Stacking::ModelStackableMerger;
using UpgradeZone = ::Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger;
using ::Modules::Progression::UIProgressionList::DataProgressionCardList;
using ::Modules::Progression::UIProgressionList::ModelLevelProgressionTab;
using ::Modules::Progression::UIProgressionList::ModelUILevelProgression;

// Builders for the goods, merger and window objects that the quest kinds watch. Each one creates
// its objects in the test's world, which owns them.
class KindsTest : public QuestsTest {
 protected:
  // The capacity node takes its guid from the stack's name, so stacks with different names do not
  // share a level. The 10 is above the five items that the fullest stack here receives.
  ModelStack& Stack(const std::string& name) {
    auto* node = Node(name + "_capacity");
    auto* o = World().CreateObject(name);
    return o->AddComponent<ModelStack>([&](ModelStack& s) {
      s.anchor = &o->Tf();
      s.channelCapacity = {node, {10}};
    });
  }
  // Appends first and then runs 25 frames. When a queue is already running, it goes on checking
  // its quest during those frames, so a quest can complete before this call returns.
  void Load(ModelStack& stack, StackableDefinition* kind, int n) {
    for (int i = 0; i < n; ++i) stack.Append(kind->Spawn());
    Frames(25);
  }
  // Builds a merger with one bun and cup formula, a merge point and two cells. The point and the
  // cells are children of the merger's object, and the cells are added after the merger component
  // itself.
  ModelStackableMerger& Merger() {
    auto* config = World().CreateAsset<MergerConfiguration>("Formulas", [&](MergerConfiguration& c) {
      c.formulas = {MergeFormula{bun, cup}};
    });
    auto* o = World().CreateObject("Merger");
    auto* point = World().CreateObject("Merger/Point", o);
    auto& merger = o->AddComponent<ModelStackableMerger>([&](ModelStackableMerger& m) {
      m.configuration = config;
      m.mergePoint = &point->Tf();
    });
    for (int i = 0; i < 2; ++i) World().CreateObject("Merger/Cell" + std::to_string(i), o)->AddComponent<MergerCell>();
    return merger;
  }
  // Also sets `list`, through which a test can open a chosen tab. A second call would make `list`
  // point at the newer window's list.
  ModelProgressionWindow* UpgradesWindow(std::vector<DataProgressionCardList*> tabs) {
    auto* tab = &World().CreateTemplate("Tab")->AddComponent<ModelLevelProgressionTab>();
    auto* o = World().CreateObject("Window");
    list = &World().CreateObject("List", o)->AddComponent<ModelUILevelProgression>([&](ModelUILevelProgression& l) {
      l.tabPrefab = tab;
      for (auto* t : tabs) l.tabs.emplace_back(t);
    });
    return &o->AddComponent<ModelProgressionWindow>([&](ModelProgressionWindow& m) { m.uiLevelProgression = list; });
  }

  // Null until UpgradesWindow has run. The world owns the component.
  ModelUILevelProgression* list = nullptr;
};

// Runs each kind through a queue of its own in one shared world. The quest must be entered once,
// stay open while its condition is unmet, then advance the step and exit once. Objects and nodes
// of earlier cases remain, which is why the cases use different names and guids.
TEST_F(KindsTest, EveryKindCompletesOnItsOwnCondition) {
  // Each case builds its quest and returns what makes it done.
  using Arrange = std::function<std::function<void()>(engine::Object*)>;
  // `arrange` runs in two stages: the call itself adds the quest while the queue is being built,
  // and the function it returns is called after the quest has been entered.
  struct Case {
    const char* kind;
    Arrange arrange;
  };
  const std::vector<Case> cases = {
      {"QuestDelay",
       [&](engine::Object* o) -> std::function<void()> {
         o->AddComponent<QuestDelay>([](QuestDelay& q) { q.delaySeconds = 2.f; });
         // 120 frames of 1/60 s make the 2 seconds, on top of the few frames the quest has already
         // been open.
         return [&] { Frames(120); };
       }},
      {"QuestLootableBatch",
       [&](engine::Object* o) -> std::function<void()> {
         auto* p = World().CreateObject("Money");
         auto* pile = &p->AddComponent<::World::Looting::ModelLootableBatch>(
             [&](::World::Looting::ModelLootableBatch& b) { b.definition = coins; });
         o->AddComponent<QuestLootableBatch>([&](QuestLootableBatch& q) {
           q.batch = pile;
           q.mode = ComparsionMode::Min;
           q.count = 3;
         });
         // Captured by value, because the pointers are locals of the arranging function and this
         // runs after that has returned. Three coins meet a minimum of 3 exactly.
         return [=] { pile->Append(p->Tf(), 3); };
       }},
      {"QuestStackableBatch",
       [&](engine::Object* o) -> std::function<void()> {
         auto* p = World().CreateObject("Pile");
         auto* pile = &p->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
           b.definition = bun;
           b.anchor = &p->Tf();
         });
         // Inverted Max 1: done once the pile holds more than one.
         o->AddComponent<QuestStackableBatch>([&](QuestStackableBatch& q) {
           q.batch = pile;
           // An empty pile meets Max 1, since 0 is not above 1, so without the inversion the quest
           // would be done at once.
           q.mode = ComparsionMode::Max;
           q.count = 1;
           q.invert = true;
         });
         return [=] { pile->Amount.SetValue(2); };
       }},
      {"QuestStackComparsion",
       [&](engine::Object* o) -> std::function<void()> {
         auto* stack = &Stack("Carrier");
         o->AddComponent<QuestStackComparsion>([&](QuestStackComparsion& q) {
           q.stack = stack;
           q.mode = ComparsionMode::Exact;
           q.count = 2;
         });
         // Both buns are appended before a frame runs, so the queue has no check between them and
         // then finds the exact count of 2.
         return [=, this] { Load(*stack, bun, 2); };
       }},
      {"QuestMergerCondition",
       [&](engine::Object* o) -> std::function<void()> {
         auto* merger = &Merger();
         auto* stack = &Stack("Feeder");
         o->AddComponent<QuestMergerCondition>([&](QuestMergerCondition& q) {
           q.merger = merger;
           q.requiredDefinition = bun;
           q.mode = ComparsionMode::Min;
           q.amount = 1;
         });
         // The stack has to hold its bun before it is offered to the merger. In the reverse order
         // OnStack would be given an empty stack.
         return [=, this] {
           Load(*stack, bun, 1);
           merger->OnStack(stack);
         };
       }},
      {"QuestModelBool",
       [&](engine::Object* o) -> std::function<void()> {
         auto* window = &World().CreateObject("Panel")->AddComponent<Core::Services::ModelWindow>();
         o->AddComponent<QuestModelBool>([&](QuestModelBool& q) {
           q.viewModel = window;
           // The property is looked up by name at run time, so a misspelling compiles and shows up
           // as a warning at the quest's checks.
           q.property = "Visible";
         });
         return [=] { window->Visible.SetValue(true); };
       }},
      {"QuestNodeLevel",
       [&](engine::Object* o) -> std::function<void()> {
         auto* node = Node("oven");
         o->AddComponent<QuestNodeLevel>([&](QuestNodeLevel& q) { q.node = node; });
         // No level is configured on the quest, so one upgrade, from 0 to 1, has to be enough with
         // its defaults.
         return [=] { node->Upgrade(); };
       }},
      {"QuestNodeLevelCount",
       [&](engine::Object* o) -> std::function<void()> {
         auto* node = Node("player_level");
         o->AddComponent<QuestNodeLevelCount>([&](QuestNodeLevelCount& q) {
           q.node = node;
           q.nodeLevelReq = 2;
         });
         return [=] { node->SetProgress(2); };
       }},
      {"QuestLootAmount",
       [&](engine::Object* o) -> std::function<void()> {
         o->AddComponent<QuestLootAmount>([&](QuestLootAmount& q) {
           q.type = coins;
           q.requiredAmount = 50;
         });
         // The inventory of this world has received no coins before, so 50 meets the requirement
         // exactly.
         return [this] { inventory->Receive(coins, 50, ::World::Looting::LootTransactionReason::Other); };
       }},
      {"QuestStackCount",
       [&](engine::Object* o) -> std::function<void()> {
         auto* stack = &Stack("Tray");
         // Three cups are more than the two items required, so a quest that counted every kind of
         // goods would be done too early. The 25 frames inside Load pass before the queue
         // component exists and so take nothing from its start wait.
         Load(*stack, cup, 3);  // other goods do not count
         o->AddComponent<QuestStackCount>([&](QuestStackCount& q) {
           q.stack = stack;
           q.count = 2;
           q.definition = bun;
         });
         return [=, this] { Load(*stack, bun, 2); };
       }},
      {"QuestTriggerVisit",
       [&](engine::Object* o) -> std::function<void()> {
         o->Tf().SetPosition({20, 0, 0});
         auto* visitor = World().CreateObject("Visitor");
         visitor->Tf().SetPosition({10, 0, 0});
         o->AddComponent<QuestTriggerVisit>([&](QuestTriggerVisit& q) { q.visitor = &visitor->Tf(); });
         // 0.2 units from the quest's object and not exactly on it, so the quest has to accept a
         // visitor who is merely close.
         return [=] { visitor->Tf().SetPosition({20.2f, 0, 0}); };
       }},
      {"QuestUpgradeUI",
       [&](engine::Object* o) -> std::function<void()> {
         auto* node = Node("counter_node");
         // No window is assigned, which shows that completion depends on the node's level and not
         // on the interface being open.
         o->AddComponent<QuestUpgradeUI>([&](QuestUpgradeUI& q) {
           q.node = node;
           q.targetLevel = 2;
         });
         return [=] { node->SetProgress(2); };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // A step node for each kind starts at 0. A shared one would carry the progress of the case
    // before, and the new queue would begin past its single quest.
    auto* step = Node(std::string("step_") + c.kind);
    std::function<void()> makeDone;
    // The builder holds references to `makeDone` and `c`. That works because Queue calls its
    // builders before it returns, while both are still in scope.
    Queue(step, {[&](engine::Object* o) { makeDone = c.arrange(o); }});
    Start();
    Frames(5);
    // The log is not cleared between cases. The count is still 1 because each line names the kind
    // and each kind appears in one case.
    EXPECT_EQ(Lines(std::string("QuestQueue Enter ") + c.kind), 1);
    EXPECT_EQ(step->Progress.Value(), 0) << "done too early";
    makeDone();
    Frames(3);
    EXPECT_EQ(step->Progress.Value(), 1);
    EXPECT_EQ(Lines(std::string("QuestQueue Exit ") + c.kind), 1);
    // A queue past its last quest removes itself. The next case depends on that, as it creates a
    // queue of its own.
    EXPECT_EQ(ServiceQuestQueue::Container().Resolve(true), nullptr);
  }
}

TEST_F(KindsTest, ComparisonsByModeAndInversion) {
  struct Case {
    int v, n;
    ComparsionMode mode;
    bool expected;
  };
  // The pairs sit on the limits: an equal value satisfies all three modes, while 4 against a
  // minimum of 5 and 6 against a maximum of 5 fail.
  for (const Case c : {Case{5, 5, ComparsionMode::Exact, true}, Case{4, 5, ComparsionMode::Exact, false},
                       Case{5, 5, ComparsionMode::Min, true}, Case{4, 5, ComparsionMode::Min, false},
                       Case{5, 5, ComparsionMode::Max, true}, Case{6, 5, ComparsionMode::Max, false}})
    EXPECT_EQ(Compare(c.v, c.n, c.mode, "bad"), c.expected) << c.v << " vs " << c.n << " mode " << static_cast<int>(c.mode);
  // A mode outside the three is an error and not a plain "no", so a wrongly configured quest
  // leaves a trace.
  EXPECT_THROW(Compare(1, 1, static_cast<ComparsionMode>(7), "Inconsistent state!"), engine::InvalidOperationError);
}

TEST_F(KindsTest, AnInvertedMinIsDoneWhileBelowAndABadModeNeverCompletes) {
  auto* p = World().CreateObject("Pile");
  auto* pile = &p->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = bun;
    b.anchor = &p->Tf();
  });
  // Set before the queue starts, so the first check already sees a full pile.
  pile->Amount.SetValue(5);
  auto* step = Node("step");
  Queue(step, {Make<QuestStackableBatch>([&](QuestStackableBatch& q) {
                 q.batch = pile;
                 q.mode = ComparsionMode::Min;
                 q.count = 5;
                 q.invert = true;
               }),
               Make<QuestStackableBatch>([&](QuestStackableBatch& q) {
                 q.batch = pile;
                 // A value outside the named modes, as wrongly stored data could hold. The count
                 // does not matter, since the comparison throws before giving a result.
                 q.mode = static_cast<ComparsionMode>(3);
               })});
  Start();
  EXPECT_EQ(step->Progress.Value(), 0);  // 5 is not below 5
  // 4 fails the minimum of 5, and the inversion turns that into done.
  pile->Amount.SetValue(4);
  Frames(1);
  EXPECT_EQ(step->Progress.Value(), 1);
  Frames(10);
  EXPECT_EQ(step->Progress.Value(), 1);  // the bad mode throws at every check
  int reported = 0;
  for (const auto& e : Logged(engine::LogType::Exception)) reported += e.find("Inconsistent state!") != std::string::npos;
  // Ten frames give at least ten reports: the exception neither stops the queue nor keeps it from
  // checking the quest again in the next frame.
  EXPECT_GE(reported, 10);
}

TEST_F(KindsTest, ABoolQuestFollowsItsPropertyAndWithoutOneWarnsAtEveryCheck) {
  auto* panel = &World().CreateObject("Panel")->AddComponent<Core::Services::ModelWindow>(
      [&](Core::Services::ModelWindow& w) { w.unlockNode = Node("panel_unlock"); });
  auto* step = Node("step");
  Queue(step, {Make<QuestModelBool>([&](QuestModelBool& q) {
                 q.viewModel = panel;
                 q.property = "Visible";
                 q.invert = true;  // done while the panel is closed
               }),
               Make<QuestModelBool>([&](QuestModelBool& q) {
                 q.viewModel = panel;
                 q.property = "Missing";
               })});
  // Opened before the start, because a closed panel would meet the inverted condition at the first
  // check.
  panel->Visible.SetValue(true);
  Start();
  EXPECT_EQ(step->Progress.Value(), 0);
  panel->Visible.SetValue(false);
  Frames(1);
  EXPECT_EQ(step->Progress.Value(), 1);
  const auto warnings = [] {
    int n = 0;
    // Counts over the whole log, so the caller compares two readings to learn what was added in
    // between.
    for (const auto& w : Logged(engine::LogType::Warning)) n += w.find("Missing") != std::string::npos;
    return n;
  };
  const int before = warnings();
  Frames(3);
  EXPECT_EQ(step->Progress.Value(), 1);
  EXPECT_GT(warnings(), before);  // looked up again at each check, never found
}

TEST_F(KindsTest, AnUnaffordableUpgradeShowsTheHintInsteadOfTheArrows) {
  auto* node = Node("oven");
  auto* zone = &World().CreateObject("Zone")->AddComponent<UpgradeZone>([&](UpgradeZone& z) {
    z.node = node;
    ::Core::Progression::Prices::NodeLevelInfo price;
    // The single price is 40 coins and the inventory starts with none, so the first upgrade cannot
    // be paid for.
    price.price = std::vector<::Core::Progression::Prices::PriceEntry>{{coins, 40}};
    z.upgrades = {price};
  });
  auto* target = World().CreateObject("Target");
  target->Tf().SetPosition({0, 0, 10});
  auto* step = Node("step");
  auto* queue = Queue(step, {Make<QuestNodeLevel>([&](QuestNodeLevel& q) {
                       q.node = node;
                       // The trigger links the quest to the price. Through it the quest can tell
                       // whether the player has enough for the upgrade.
                       q.trigger = zone;
                       q.arrowTargets = {&target->Tf()};
                     })});
  Start();
  auto* quest = queue->Current();
  ASSERT_NE(quest, nullptr);
  // The hint and the arrows exclude each other: while the price is out of reach, the target gets
  // no line even though the quest is current.
  EXPECT_TRUE(quest->PreConditionHintVisible.Value());
  EXPECT_FALSE(queue->ArrowVisible.Value());
  EXPECT_TRUE(lines->Shown().empty());

  // Exactly the price. Having just enough must already switch from the hint to the arrows.
  inventory->Receive(coins, 40, ::World::Looting::LootTransactionReason::Other);
  Frames(1);
  EXPECT_FALSE(quest->PreConditionHintVisible.Value());
  EXPECT_TRUE(queue->ArrowVisible.Value());
  ASSERT_EQ(lines->Shown().size(), 1u);

  node->Upgrade();
  Frames(1);
  EXPECT_EQ(step->Progress.Value(), 1);
  EXPECT_TRUE(lines->Shown().empty());  // a done quest takes its arrows away
}

TEST_F(KindsTest, TheUpgraderRaisesItsNodeByExactlyOneAndCompletesInTheSameFrame) {
  // Starts at 2 so that raising by one, to 3, can be told apart from setting the level to 1.
  auto* node = Node("oven", 2);
  auto* step = Node("step");
  // The flag quest is not marked done, so it keeps the queue alive after the upgrader. The ten
  // frames later on would then reveal a second raise.
  Queue(step, {Make<QuestNodeUpgrader>([&](QuestNodeUpgrader& q) { q.node = node; }), Make<FlagQuest>()});
  // The count limits the wait to 120 frames. The loop stops in the frame in which the step
  // advances, so the level check that follows looks at that same frame.
  int frames = 0;
  while (step->Progress.Value() == 0 && frames++ < 120) Frames(1);
  EXPECT_EQ(node->Progress.Value(), 3);
  Frames(10);
  EXPECT_EQ(node->Progress.Value(), 3);
}

// Exactly one of the three steps is shown at a time: the first while the window is closed, the
// second while it is open on another tab, the third on the right tab.
TEST_F(KindsTest, TheUpgradeGuideFollowsTheWindowAndItsTab) {
  std::vector<DataProgressionCardList*> tabs;
  // Showing the window opens the first tab. With the counter's tab last, the guide has to pass
  // through its second step.
  for (const char* t : {"Staff", "Machines", "Counter"})
    tabs.push_back(World().CreateAsset<DataProgressionCardList>(t, [&](DataProgressionCardList& l) { l.titleLabel = t; }));
  auto* window = UpgradesWindow(tabs);
  auto* node = Node("counter_node");
  auto* step = Node("step");
  auto* queue = Queue(step, {Make<QuestUpgradeUI>([&](QuestUpgradeUI& q) {
                       q.window = window;
                       q.node = node;
                     })});
  Start();
  auto* quest = static_cast<QuestUpgradeUI*>(queue->Current());
  ASSERT_NE(quest, nullptr);
  // Reads the live flags at each call, so one comparison checks both that the expected step is on
  // and that the others are off.
  const auto steps = [&] {
    return std::vector<bool>{quest->Step1.Value(), quest->Step2.Value(), quest->Step3.Value()};
  };
  EXPECT_EQ(steps(), (std::vector<bool>{true, false, false}));
  window->Show();  // opens the first tab
  Frames(1);
  EXPECT_EQ(steps(), (std::vector<bool>{false, true, false}));
  list->Show(*tabs[2]);
  Frames(1);
  EXPECT_EQ(steps(), (std::vector<bool>{false, false, true}));
  // The node is raised directly, without a purchase in the window, because completion follows the
  // node's level.
  node->Upgrade();
  Frames(1);
  EXPECT_EQ(step->Progress.Value(), 1);
}

}  // namespace
}  // namespace quests_test
