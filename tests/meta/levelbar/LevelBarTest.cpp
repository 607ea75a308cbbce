// The level bar frame by frame: thresholds, counter, celebrations, stars.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/levelbar/ModelLevelProgressBar.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Progression::ProgressionNode;
using Modules::Progression::ProgressBar::INewLevelAnimation;
using Modules::Progression::ProgressBar::ModelLevelProgressBar;

// A celebration that finishes at once: each start raises the level by one.
class InstantCelebration : public engine::Component, public INewLevelAnimation {
  BRIO_COMPONENT(InstantCelebration, engine::Component)

 public:
  engine::Ref<ProgressionNode> level;
  int started = 0;
  void StartAnimation() override {
    // Counted even when raise is off, so a test can see celebrations that leave the level behind.
    ++started;
    if (raise && level) level->Upgrade();
  }
  bool raise = true;

 protected:
  // The bar is never handed this component, so registering in the shared container is what lets it
  // find the celebration. Detaching on destruction keeps a dead pointer out of the container.
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
};

// Sets up a bar with experience 0 and level 1, an instant celebration and a star template. Tests
// change the experience node directly or through AddExperience, then advance frames and read what
// the bar shows.
class LevelBarTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    experience = Node("exp", 0);
    level = Node("level", 1);
    // Created before the bar, so the celebration is already registered when the bar first looks
    // for one.
    celebration = &World().CreateObject("Celebration")->AddComponent<InstantCelebration>([&](InstantCelebration& c) {
      c.level = level;
    });
    auto* star = World().CreateTemplate("Star");
    auto* canvas = World().CreateObject("Canvas");
    auto* target = World().CreateObject("Target", canvas);
    target->Tf().SetPosition({0, 10, 0});
    source = World().CreateObject("Source");
    bar = &canvas->AddComponent<ModelLevelProgressBar>([&](ModelLevelProgressBar& b) {
      b.starParticlePrefab = &star->Tf();
      b.starParticleContainer = &canvas->Tf();
      b.starTarget = &target->Tf();
      b.nodeExperience = experience;
      b.nodeLevel = level;
      // Thresholds are totals, not amounts per level: 0 to 9 fills level 1, 10 to 24 fills level 2
      // and 25 to 49 fills level 3.
      b.levels = {{10}, {25}, {50}};
    });
    bar->ExpBounce.AddListener(Core::MVVM::Listener<>(bar, [this] { ++bounces; }));
  }
  ProgressionNode* Node(const std::string& guid, int value) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    n->SetProgress(value);
    return n;
  }
  // The bar's object is the canvas, which also holds Target, so children are picked by the name
  // prefix. Landed stars kept for reuse are counted too.
  int Stars() {
    int n = 0;
    for (auto* c : bar->Owner().Children())
      if (c->Name().rfind("Star", 0) == 0) ++n;
    return n;
  }
  ProgressionNode* experience = nullptr;
  ProgressionNode* level = nullptr;
  InstantCelebration* celebration = nullptr;
  ModelLevelProgressBar* bar = nullptr;
  engine::Object* source = nullptr;
  // Goes up by one for each ExpBounce; in the star test that makes one per point of experience,
  // whatever the number of star objects.
  int bounces = 0;
};

TEST_F(LevelBarTest, TheBarHeadsForTheTotalOverItsThresholdAndCelebratesWhileTheLevelIsBehind) {
  celebration->raise = false;
  struct Case {
    int experience;
    float goal;
    const char* counter;
    int filling;
  };
  // The goal is the total over the next threshold, not the share within the level. At 10 the bar
  // therefore drops from 9/10 to 10/25 = 0.4, and 12/25 gives 0.48.
  const Case cases[] = {{9, 0.9f, "9/10", 1}, {10, 0.4f, "10/25", 2}, {12, 0.48f, "12/25", 2}, {49, 0.98f, "49/50", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.experience);
    experience->SetProgress(c.experience);
    const int before = celebration->started;
    bar->Tick(1.f);  // a whole step: the bar reaches its goal
    EXPECT_FLOAT_EQ(bar->BarValue.Value(), c.goal);
    EXPECT_EQ(bar->CounterLabel.Value(), c.counter);
    EXPECT_EQ(bar->FillingLevel(), c.filling);
    // With raise off the level stays at 1, so 9 starts no celebration and each of the other three
    // totals starts one.
    EXPECT_EQ(celebration->started - before, level->Progress.Value() < c.filling ? 1 : 0);
  }
  // Past the last threshold: frozen, and no celebration although the level is behind.
  experience->SetProgress(60);
  const int before = celebration->started;
  bar->Tick(1.f);
  EXPECT_FLOAT_EQ(bar->BarValue.Value(), 0.98f);
  EXPECT_EQ(bar->CounterLabel.Value(), "49/50");
  EXPECT_EQ(celebration->started, before);
}

TEST_F(LevelBarTest, AJumpOverTwoThresholdsCelebratesTwiceOneLevelAtATime) {
  experience->SetProgress(9);
  World().Frames(2);
  EXPECT_EQ(celebration->started, 0);
  EXPECT_EQ(bar->LevelLabel.Value(), "1");
  // Going from 9 to 30 crosses both 10 and 25. A frame starts one celebration, which raises the
  // level at once, so the level reads 2 and then 3; the five frames after that show that it stops
  // there.
  experience->SetProgress(30);
  World().Frame();
  EXPECT_EQ(level->Progress.Value(), 2);
  World().Frame();
  EXPECT_EQ(level->Progress.Value(), 3);
  World().Frames(5);
  EXPECT_EQ(level->Progress.Value(), 3);
  EXPECT_EQ(celebration->started, 2);
  EXPECT_EQ(bar->LevelLabel.Value(), "3");
}

TEST_F(LevelBarTest, StarsWaitWhileBlockedThenLandOneByOneAndAreReused) {
  experience->SetProgress(2);
  World().Frame();
  bar->IsBlocked.SetValue(true);
  bar->AddExperience(source->Tf(), 3);
  bar->AddExperience(source->Tf(), 3);  // overlapping calls
  EXPECT_EQ(experience->Progress.Value(), 8);  // stored at once
  // The bar shows the stored total less what is still pending: 8 - 6 = 2, the value from before
  // the two calls.
  EXPECT_EQ(bar->PendingExp(), 6);
  // Two seconds would be ample for a flight of 1.1 s, so it is the block that keeps the stars from
  // appearing.
  World().Frames(120);
  EXPECT_EQ(bar->ShownExperience(), 2);
  EXPECT_EQ(Stars(), 0);
  bar->IsBlocked.SetValue(false);
  World().Frames(60);  // 1 s: the first stars are still in the air (1.1 s each)
  EXPECT_EQ(bounces, 0);
  World().Frames(60);
  EXPECT_GT(bounces, 0);
  World().Frames(60);
  EXPECT_EQ(bounces, 6);
  EXPECT_EQ(bar->PendingExp(), 0);
  EXPECT_EQ(bar->ShownExperience(), 8);
  const int made = Stars();
  EXPECT_GT(made, 0);
  // One star per point is the upper limit; fewer are enough when an early star lands in time to
  // fly again.
  EXPECT_LE(made, 6);
  bar->AddExperience(source->Tf(), 2);
  World().Frames(120);
  EXPECT_EQ(Stars(), made);  // landed stars were reused
  EXPECT_EQ(bounces, 8);
}

TEST_F(LevelBarTest, StarsOfADestroyedBarEndWithoutTouchingIt) {
  bar->AddExperience(source->Tf(), 3);
  World().Frames(20);
  // A third of a second has passed, so stars are still flying. The bar sits on the canvas, so this
  // also takes away their container and their target.
  World().Destroy(&bar->Owner());
  World().Frames(120);
  // The experience was stored when AddExperience was called, so losing the stars loses no points.
  EXPECT_EQ(experience->Progress.Value(), 3);
  for (const auto& w : Logged(engine::LogType::Warning)) EXPECT_EQ(w.find("EZ interrupted"), std::string::npos) << w;
  ExpectNoErrors();
}

}  // namespace
