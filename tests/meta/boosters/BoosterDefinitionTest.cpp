/*
 * Drives a booster through timed and endless runs against the engine's game clock: a test creates
 * the progression nodes and the booster as assets, starts runs with AddSeconds, moves time on
 * frame by frame, then reads the end time, the activity and the launch count. The launch count
 * comes from a progression node the booster points to, so the state of that node decides whether a
 * launch is counted. Times are compared exactly, which works because frames of 0.25 s add up in a
 * float without rounding.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/progression/ProgressionNode.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Progression::ProgressionNode;
using Modules::Boosters::Core::BoosterDefinition;

// Endless runs report the largest finite float rather than infinity, so an equality check against
// it also proves that no addition overflowed.
constexpr float kForever = std::numeric_limits<float>::max();

class BoosterDefinitionTest : public brio::testing::EngineTest {
 protected:
  ProgressionNode* Node(const char* guid, int level) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    // A negative level leaves the node as it was created; 0 still goes through SetProgress.
    if (level >= 0) n->SetProgress(level);
    return n;
  }
  BoosterDefinition* Booster(ProgressionNode* infinite = nullptr, ProgressionNode* counter = nullptr, int free = 0) {
    return World().CreateAsset<BoosterDefinition>("Booster", [&](BoosterDefinition& b) {
      b.guid = "booster";
      b.infinitePurchased = infinite;
      b.launchCounter = counter;
      b.freeAttempts = free;
    });
  }
  // Game seconds at time scale 1 (frames of 0.25 s, below the delta cap).
  void Play(float seconds) { World().Frames(static_cast<int>(seconds * 4.f), 0.25); }
};

TEST_F(BoosterDefinitionTest, ATimedBoosterStartsInactiveAndRunsFromNowOrFromItsEnd) {
  // Forty frames pass first, so an end time equal to now cannot be mistaken for a field that is
  // simply 0.
  Play(10);
  auto* counter = Node("launches", 0);
  auto* b = Booster(nullptr, counter);
  EXPECT_FALSE(b->Active());
  EXPECT_EQ(b->EndTime(), engine::Time::GameTime());

  b->AddSeconds(30);
  EXPECT_TRUE(b->Active());
  EXPECT_EQ(b->EndTime(), engine::Time::GameTime() + 30.f);
  EXPECT_EQ(b->LaunchAmount(), 1);

  // With 30 s left, 60 more leave 90 and the launch's length is 60.
  b->AddSeconds(60);
  EXPECT_EQ(b->EndTime() - engine::Time::GameTime(), 90.f);
  EXPECT_EQ(b->TotalSeconds(), 60.f);
  EXPECT_EQ(b->LaunchAmount(), 2);

  Play(90);
  EXPECT_FALSE(b->Active());  // the end is not strictly ahead any more
  // Expired: the next run starts now, not at the old end.
  Play(5);
  b->AddSeconds(20);
  EXPECT_EQ(b->EndTime(), engine::Time::GameTime() + 20.f);
}

TEST_F(BoosterDefinitionTest, ThePrewarmRunsABoosterDownFifteenTimesFaster) {
  auto* b = Booster();
  b->AddSeconds(30);
  // Four frames of 0.25 s at scale 15 move game time by 4 * 3.75 = 15 s, half of the 30 s run. The
  // second batch uses up the rest and lands exactly on the end.
  engine::Time::SetTimeScale(15.f);
  World().Frames(4, 0.25);  // one real second
  EXPECT_EQ(b->EndTime() - engine::Time::GameTime(), 15.f);
  World().Frames(4, 0.25);
  EXPECT_FALSE(b->Active());
}

TEST_F(BoosterDefinitionTest, AnInfiniteBoosterNeverEndsAndCountsNoLaunch) {
  auto* bought = Node("bought", 1);
  auto* counter = Node("launches", 0);
  auto* b = Booster(bought, counter);
  EXPECT_TRUE(b->IsInfinite());
  EXPECT_TRUE(b->Active());
  EXPECT_EQ(b->EndTime(), kForever);
  EXPECT_EQ(b->TotalSeconds(), kForever);
  b->AddSeconds(20);
  EXPECT_EQ(b->EndTime(), kForever);
  EXPECT_EQ(b->LaunchAmount(), 0);

  // Bought after load: infinite from that moment, with no AddSeconds.
  auto* later = Node("later", 0);
  auto* c = World().CreateAsset<BoosterDefinition>("Later", [&](BoosterDefinition& d) { d.infinitePurchased = later; });
  EXPECT_FALSE(c->Active());
  later->Upgrade();
  EXPECT_TRUE(c->Active());
}

TEST_F(BoosterDefinitionTest, ANeverEndingLaunchOfATimedBoosterStaysAtTheLargestFloat) {
  auto* counter = Node("launches", 0);
  // The purchase node stands at 0, so the booster is still a timed one and its launch is counted;
  // only the length is endless.
  auto* b = Booster(Node("bought", 0), counter);
  b->AddSeconds(kForever);
  EXPECT_EQ(b->EndTime(), kForever);
  EXPECT_EQ(b->TotalSeconds(), kForever);
  EXPECT_EQ(b->LaunchAmount(), 1);
  b->AddSeconds(kForever);  // saturates instead of overflowing to infinity
  EXPECT_EQ(b->EndTime(), kForever);
  Play(100);
  EXPECT_TRUE(b->Active());
}

TEST_F(BoosterDefinitionTest, FreeLaunchesAndCountersThatCannotCount) {
  auto* counter = Node("launches", 0);
  auto* b = Booster(nullptr, counter, 1);
  EXPECT_TRUE(b->FreeAvailable());
  b->AddSeconds(5);
  EXPECT_FALSE(b->FreeAvailable());

  // A locked counter ignores the launch; no counter counts nothing.
  auto* parent = Node("parent", 0);
  auto* locked = World().CreateAsset<ProgressionNode>("locked", [&](ProgressionNode& n) {
    n.guid = "locked";
    // The parent stays at 0, which keeps this node locked, and the launch count then reads -1
    // instead of 0.
    n.parent = parent;
  });
  auto* c = World().CreateAsset<BoosterDefinition>("C", [&](BoosterDefinition& d) { d.launchCounter = locked; });
  c->AddSeconds(5);
  EXPECT_TRUE(c->Active());
  EXPECT_EQ(c->LaunchAmount(), -1);
  // Without a counter the launch count stays 0, so the single free attempt is never used up.
  auto* d = World().CreateAsset<BoosterDefinition>("D", [&](BoosterDefinition& x) { x.freeAttempts = 1; });
  d->AddSeconds(5);
  EXPECT_EQ(d->LaunchAmount(), 0);
  EXPECT_TRUE(d->FreeAvailable());
}

TEST_F(BoosterDefinitionTest, ARestartEndsATimedRunButKeepsTheLaunchCount) {
  auto* b = Booster(nullptr, Node("launches", 0));
  b->AddSeconds(600);
  EXPECT_EQ(b->LaunchAmount(), 1);
  RestartWorld();
  // The counter is created again with the same guid, which is how it finds the progress stored
  // before the restart.
  auto* counter = World().CreateAsset<ProgressionNode>("launches", [](ProgressionNode& p) { p.guid = "launches"; });
  auto* again = World().CreateAsset<BoosterDefinition>("Booster", [&](BoosterDefinition& d) { d.launchCounter = counter; });
  EXPECT_FALSE(again->Active());
  EXPECT_EQ(again->LaunchAmount(), 1);
}

}  // namespace
