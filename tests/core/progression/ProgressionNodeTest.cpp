/*
 * Checks how a progression node keeps its level, unlocks, and reports changes. A level change is
 * stored in the preferences and sent to analytics at once, while OnProgress and OnUnlocked fire at
 * the next tick, so the tests compare values before and after a frame. A node with a parent stays
 * locked at level -1 until the parent reaches the required step. Events reach the tests through a
 * provider component that writes into a vector of the fixture.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/EventNodeUpgraded.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/progression/NodeCondition.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace progression_test {

// The journal is created by the world and cannot be handed the fixture's vector, so it goes
// through this pointer. SetUp must set it before any event is sent.
inline std::vector<std::string>* events = nullptr;

class EventJournal : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(EventJournal, Core::Analytics::AAnalyticsProvider)

 public:
  // Writes an upgrade as name@level, with a trailing r if it was rewarded, so "Nn@1r" is node Nn
  // reaching level 1 by a reward. Other kinds of record are ignored.
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    if (auto* e = dynamic_cast<const Core::Analytics::EventNodeUpgraded*>(&payload))
      events->push_back(e->Name() + "@" + std::to_string(e->Level()) + (e->Rewarded() ? "r" : ""));
  }
};

}  // namespace progression_test

namespace {

using Core::Progression::NodeCondition;
using Core::Progression::ProgressionNode;
using engine::Prefs;

class ProgressionNodeTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    progression_test::events = &events;
  }

  // Called only by tests that look at events. The others run without the service, which level
  // changes must tolerate.
  void WithAnalytics() {
    auto* o = World().CreateObject("analytics");
    o->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    o->AddComponent<progression_test::EventJournal>();
  }

  // Creates a node whose fields are filled in by the callback. The guid also forms the preference
  // key, "node_" plus guid, which is how tests seed or read a stored level.
  ProgressionNode* Node(const std::string& guid, ProgressionNode* parent = nullptr, int parentStep = 1,
                        int initialStep = 0) {
    return World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& n) {
      n.guid = guid;
      n.analyticsName = "N" + guid;
      n.parent = parent;
      n.parentStep = parentStep;
      n.initialStep = initialStep;
    });
  }

  // Counts emissions of a command.
  static Core::MVVM::Listener<> Counter(int& count) {
    // The listener keeps a reference, so the counter must live as long as the listener can be
    // called.
    return Core::MVVM::Listener<>([&count] { ++count; });
  }

  std::vector<std::string> events;
};

TEST_F(ProgressionNodeTest, FreshRootUnlocksWhileLoadingAndAnnouncesItAtTheNextTick) {
  auto* n = Node("root");
  EXPECT_TRUE(n->IsUnlocked.Value());
  EXPECT_EQ(n->Progress.Value(), 0);
  // The fallback -9 is a level the node would not store here, so reading 0 proves that the key was
  // written.
  EXPECT_EQ(Prefs::GetInt("node_root", -9), 0);
  int unlocked = 0;
  n->OnUnlocked.AddListener(Counter(unlocked));
  EXPECT_EQ(unlocked, 0);
  World().Frame();
  EXPECT_EQ(unlocked, 1);
  World().Frames(3);
  EXPECT_EQ(unlocked, 1);
}

TEST_F(ProgressionNodeTest, LockedChildIgnoresChangesAndUnlocksWhenItsParentReachesTheStep) {
  WithAnalytics();
  auto* parent = Node("p");
  // Needs the parent at level 1 and starts at level 2 once unlocked.
  auto* child = Node("c", parent, 1, 2);
  EXPECT_FALSE(child->IsUnlocked.Value());
  EXPECT_EQ(child->Progress.Value(), -1);
  EXPECT_EQ(Prefs::GetInt("node_c", 9), -1);

  // All three ways to change a level are dropped while the node is locked, without storing or
  // reporting anything.
  child->Upgrade();
  child->AddProgress(5);
  child->SetProgress(5);
  EXPECT_EQ(child->Progress.Value(), -1);
  EXPECT_TRUE(events.empty());

  parent->Upgrade();
  EXPECT_TRUE(child->IsUnlocked.Value());  // at once, inside the parent's change
  EXPECT_EQ(child->Progress.Value(), 2);   // raised to initialStep, stored, not reported
  EXPECT_EQ(Prefs::GetInt("node_c", 9), 2);
  EXPECT_EQ(events, std::vector<std::string>{"Np@1"});
  EXPECT_EQ(parent->Progress.ListenerCount(), 1u);  // the step listener left; the preference writer stays
}

TEST_F(ProgressionNodeTest, StoredChildLevelRepairsItsParentOneTickAfterLoading) {
  WithAnalytics();
  // An inconsistent save: the child has level 3 although its parent, at 0, has not reached the
  // step 1 that unlocks it. The child's level is trusted and the parent is raised from 0 to 1.
  Prefs::SetInt("node_p", 0);
  Prefs::SetInt("node_c", 3);
  auto* parent = Node("p");
  auto* child = Node("c", parent);
  int parentProgress = 0;
  parent->OnProgress.AddListener(Counter(parentProgress));
  // The stored level is readable right after loading, but the unlock waits for the tick that
  // repairs the parent.
  EXPECT_FALSE(child->IsUnlocked.Value());
  EXPECT_EQ(child->Progress.Value(), 3);

  World().Frame();
  EXPECT_EQ(parent->Progress.Value(), 1);
  EXPECT_EQ(Prefs::GetInt("node_p", 9), 1);
  EXPECT_TRUE(child->IsUnlocked.Value());
  EXPECT_EQ(child->Progress.Value(), 3);
  World().Frame();
  EXPECT_TRUE(events.empty());  // a repair is neither an event nor a progress
  EXPECT_EQ(parentProgress, 0);
}

TEST_F(ProgressionNodeTest, ChangesAreStoredAtOnceReportedAndAnnouncedOncePerChangeAtTheNextTick) {
  WithAnalytics();
  auto* n = Node("n");
  World().Frame();
  int progressed = 0;
  std::vector<int> seen;
  n->OnProgress.AddListener(Core::MVVM::Listener<>([&] {
    ++progressed;
    seen.push_back(n->Progress.Value());
  }));

  // The argument marks the upgrade as rewarded. Both upgrades come in one frame, giving two
  // separate events but announcements that wait for the tick.
  n->Upgrade(true);
  n->Upgrade();
  EXPECT_EQ(Prefs::GetInt("node_n", 9), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"Nn@1r", "Nn@2"}));
  EXPECT_EQ(progressed, 0);
  World().Frame();
  EXPECT_EQ(seen, (std::vector<int>{2, 2}));  // both see the frame's final level

  events.clear();
  int notified = 0;
  n->Progress.AddListener(Core::MVVM::Listener<int>([&](int) { ++notified; }));
  // Adding a listener calls it at once with the current value, so the count is reset before the
  // real check.
  notified = 0;
  n->AddProgress(0);  // reported, announced, though the value does not notify
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(events, std::vector<std::string>{"Nn@2"});
  World().Frame();
  // Two from the upgrades and one from adding 0.
  EXPECT_EQ(progressed, 3);
}

TEST_F(ProgressionNodeTest, SetProgressOnlyRaises) {
  WithAnalytics();
  Prefs::SetInt("node_n", 7);
  auto* n = Node("n");
  // Neither a lower nor an equal level is a change, so 5 and 7 against the stored 7 produce no
  // event.
  n->SetProgress(5);
  n->SetProgress(7);
  EXPECT_EQ(n->Progress.Value(), 7);
  EXPECT_TRUE(events.empty());
  n->SetProgress(9, true);
  EXPECT_EQ(n->Progress.Value(), 9);
  EXPECT_EQ(events, std::vector<std::string>{"Nn@9r"});
}

TEST_F(ProgressionNodeTest, LevelsChangeWithoutAnAnalyticsServiceAndNeverWrap) {
  auto* n = Node("n");
  n->AddProgress(-3);
  EXPECT_EQ(n->Progress.Value(), -3);  // any amount, as asked
  // One below the maximum plus 10 would overflow an int, so the result has to stop at the maximum.
  n->SetProgress(std::numeric_limits<int>::max() - 1);
  n->AddProgress(10);
  EXPECT_EQ(n->Progress.Value(), std::numeric_limits<int>::max());
}

TEST_F(ProgressionNodeTest, LevelsSurviveARestartAndUnlockedNodesAnnounceAgain) {
  {
    // The scope ends the use of these pointers before RestartWorld. Only the preferences carry the
    // levels over: 2 for the parent, and 0 + 4 = 4 for the child it unlocked.
    auto* parent = Node("p");
    auto* child = Node("c", parent, 2);
    parent->Upgrade();
    parent->Upgrade();
    child->AddProgress(4);
  }
  RestartWorld();
  auto* parent = Node("p");
  auto* child = Node("c", parent, 2);
  EXPECT_EQ(parent->Progress.Value(), 2);
  EXPECT_EQ(child->Progress.Value(), 4);
  EXPECT_TRUE(child->IsUnlocked.Value());
  int unlocked = 0;
  child->OnUnlocked.AddListener(Counter(unlocked));
  World().Frame();
  EXPECT_EQ(unlocked, 1);
}

TEST_F(ProgressionNodeTest, NodeConditionReadsTheLevelLockedOrNot) {
  auto* parent = Node("p");
  auto* locked = Node("l", parent);
  struct Case {
    ProgressionNode* node;
    Core::Utils::ComparisonRange<int> range;
    bool ok;
  };
  // A missing node fails even an inverted range, so inversion applies to the range test and not to
  // the whole answer. A locked node counts as -1: outside 0..0, and therefore accepted when that
  // range is inverted.
  const Case cases[] = {
      {nullptr, {-10, 10, false}, false},
      {nullptr, {-10, 10, true}, false},
      {parent, {0, 0, false}, true},
      {locked, {0, 0, false}, false},
      {locked, {-1, -1, false}, true},
      {parent, {0, 0, true}, false},
      {locked, {0, 0, true}, true},
  };
  for (const auto& c : cases) {
    NodeCondition cond{c.node, c.range};
    EXPECT_EQ(cond.Ok(), c.ok) << (c.node ? c.node->guid : "none") << " " << c.range.min << ".." << c.range.max
                               << (c.range.invert ? " inverted" : "");
  }
}

}  // namespace
