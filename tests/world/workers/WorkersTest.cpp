#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/Helper.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "tests/world/workers/WorkersFixture.h"

namespace workers_test {
namespace {

float Flat(const Vector3& a, const Vector3& b) { return std::sqrt(Core::Utils::Helper::SqrDistance(a, b)); }

TEST_F(WorkersTest, AWorkerLoadsAtTheFullestWantedSourceDeliversAndComesBackForMore) {
  auto* bun = Kind("Bun");
  auto& thin = Source(bun, 5, 10, {6, 0, 6});
  auto& full = Source(bun, 8, 10, {-6, 0, 6});
  auto& shelf = Target(bun, 20, {0, 0, -6});
  auto& spawner = Spawner(Template({bun}, 3), 1);
  EXPECT_TRUE(spawner.Current().empty());  // hired at scene start
  World().Frame(kStep);
  ASSERT_EQ(spawner.Current().size(), 1u);
  ModelStackWorker& w = *spawner.Current()[0];
  EXPECT_TRUE(w.GetComponent<engine::NavAgent>() != nullptr);  // added when missing
  EXPECT_LE(Flat(w.Tf().Position(), spawner.Tf().Position()), 4.f * kStep + 1e-4f);  // placed there, then one step

  World().Frame(kStep);
  EXPECT_EQ(Claimed(w), &full);
  EXPECT_EQ(full.CurrentWorker(), &w);
  EXPECT_EQ(w.Stack()->Allowed.TryGet(), bun);
  EXPECT_GT(w.Speed.Value(), 0.99f);  // walking at its top speed

  ASSERT_TRUE(RunUntil([&] { return Delivering(w); }, 10));
  EXPECT_EQ(w.Stack()->TotalWeight(), 3.f);  // the last ones still flying count
  EXPECT_EQ(full.CurrentWorker(), nullptr);  // released on leaving
  EXPECT_EQ(full.Batch()->Amount.Value(), 5);

  ASSERT_TRUE(RunUntil([&] { return Collecting(w); }, 10));
  EXPECT_EQ(shelf.Batch()->Amount.Value(), 3);
  World().Frame(kStep);
  // Both piles now hold 5: equally full, so the nearest or a random one of them.
  EXPECT_TRUE(Claimed(w) == &full || Claimed(w) == &thin);
  ExpectNoErrors();
}

TEST_F(WorkersTest, TwoWorkersNeverShareASourceAndAThirdWaitsForOneToFree) {
  auto* bun = Kind("Bun");
  auto& a = Source(bun, 8, 10, {6, 0, 6});
  auto& b = Source(bun, 4, 10, {-6, 0, 6});
  Target(bun, 30, {0, 0, -6});
  auto& spawner = Spawner(Template({bun}, 3), 3);
  World().Frames(2, kStep);
  ASSERT_EQ(spawner.Current().size(), 3u);
  auto& w1 = *spawner.Current()[0];
  auto& w2 = *spawner.Current()[1];
  auto& w3 = *spawner.Current()[2];
  EXPECT_EQ(Claimed(w1), &a);  // the fullest first
  EXPECT_EQ(Claimed(w2), &b);
  EXPECT_EQ(Claimed(w3), nullptr);
  bool thirdClaimed = false;
  for (int i = 0; i < 80; ++i) {
    World().Frame(kStep);
    std::vector<BatchWorkerSource*> claims;
    for (auto* w : {&w1, &w2, &w3})
      if (auto* s = Claimed(*w)) {
        for (auto* c : claims) EXPECT_NE(c, s) << "frame " << i;
        claims.push_back(s);
        EXPECT_EQ(s->CurrentWorker(), w);
      }
    thirdClaimed = thirdClaimed || Claimed(w3) != nullptr;
  }
  EXPECT_TRUE(thirdClaimed);  // once a source was left
  ExpectNoErrors();
}

// The workers of one spawner pass share what the sources offer: a source
// refilled between frames, or left by a worker during the pass, must be seen
// by the workers that choose after that.
TEST_F(WorkersTest, IdleWorkersTakeASourceRefilledBetweenFramesOrLeftDuringTheSamePass) {
  auto* bun = Kind("Bun");
  auto& a = Source(bun, 0, 10, {6, 0, 6});
  Target(bun, 30, {0, 0, -6});
  auto& spawner = Spawner(Template({bun}, 1), 2);
  World().Frames(3, kStep);
  ASSERT_EQ(spawner.Current().size(), 2u);
  auto& w1 = *spawner.Current()[0];
  auto& w2 = *spawner.Current()[1];
  EXPECT_EQ(Claimed(w1), nullptr);  // dry
  EXPECT_EQ(Claimed(w2), nullptr);

  for (int i = 0; i < 4; ++i) a.Batch()->Push(Loose(bun, {6, 0, 6}), false);
  World().Frame(kStep);
  EXPECT_EQ(Claimed(w1), &a);  // hired first, chooses first
  EXPECT_EQ(Claimed(w2), nullptr);

  // w1 fills its stack of one and leaves the source in the pass where w2
  // chooses after it: w2 claims it in that same pass.
  ASSERT_TRUE(RunUntil([&] { return Delivering(w1); }, 10));
  EXPECT_EQ(Claimed(w2), &a);
  EXPECT_EQ(a.CurrentWorker(), &w2);
  ExpectNoErrors();
}

// Within one pass the workers share what they worked out; a release or a new
// source after that must still reach a worker that chooses again.
TEST_F(WorkersTest, WithinOnePassAReleaseOrANewSourceReachesTheNextChoice) {
  auto* bun = Kind("Bun");
  Target(bun, 30, {0, 0, -6});
  auto& prototype = Template({bun}, 3);
  for (bool release : {true, false}) {
    auto& a = Source(bun, 6, 10, {6, 0, 6});
    auto& holder = Loose(prototype, {0, 0, 0});
    holder.TickUpdate();
    ASSERT_EQ(Claimed(holder), &a) << release;
    auto& idle = Loose(prototype, {0, 0, 0});
    World::Workers::detail::WantedKinds cache;
    {
      World::Workers::detail::WantedPass pass(cache);
      for (int i = 0; i < 2; ++i) {  // choices made before the change
        idle.TickUpdate();
        EXPECT_EQ(Claimed(idle), nullptr) << release;  // the only source is taken
      }
      BatchWorkerSource* expected = &a;
      if (release) holder.Owner().SetActive(false);
      else expected = &Source(bun, 2, 10, {-6, 0, 6});
      idle.TickUpdate();
      EXPECT_EQ(Claimed(idle), expected) << release;
    }
    for (auto* o : {&a.Owner(), &holder.Owner(), &idle.Owner()}) World().Destroy(o);
    World().Frame(kStep);
  }
}

TEST_F(WorkersTest, AnIdleWorkerWaitsOneUnitFromTheChillPoint) {
  auto* bun = Kind("Bun");
  auto& w = Loose(Template({bun}, 3), {0, 0, 0});
  ASSERT_TRUE(Collecting(w));
  const Vector3 offset = dynamic_cast<SWorkerCollect&>(w.Fsm().State()).ChillOffset;
  EXPECT_EQ(offset.y, 0.f);
  EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.z * offset.z), 1.f, 1e-5f);
  for (int i = 0; i < 100; ++i) {
    w.TickUpdate();
    World().Frame(kStep);
  }
  EXPECT_NEAR(Flat(w.Tf().Position(), chill->Position()), 1.f, 1e-3f);
  EXPECT_EQ(w.Speed.Value(), 0.f);
}

// Which source a worker with an empty stack (or one carrying `carried`) claims.
TEST_F(WorkersTest, AWorkerChoosesOnlySourcesItMayLoadWhoseGoodsAreWanted) {
  auto* bun = Kind("Bun");
  auto* cup = Kind("Cup");
  auto* crate = Kind("Crate", 4.f);
  auto* tea = Kind("Tea");
  struct Case {
    const char* name;
    std::function<void(engine::Object* root)> build;
    int chosen;  // index among the sources built, in building order; -1: none
  };
  std::vector<BatchWorkerSource*> built;
  auto source = [&](engine::Object* root, StackableDefinition* kind, int amount, int capacity, Vector3 at,
                    float priority = 0.f) { built.push_back(&Source(kind, amount, capacity, at, priority, root)); };
  auto target = [&](engine::Object* root, StackableDefinition* kind, int capacity, int amount = 0) {
    auto& t = Target(kind, capacity, {0, 0, -6}, root);
    for (int i = 0; i < amount; ++i) t.Batch()->Push(Loose(kind), false);
  };
  const Case cases[] = {
      {"the fullest", [&](auto* r) { source(r, bun, 3, 10, {6, 0, 6}); source(r, bun, 7, 10, {-6, 0, 6}); target(r, bun, 10); }, 1},
      {"of the fullest, the highest priority",
       [&](auto* r) {
         source(r, bun, 7, 10, {6, 0, 6}, 2.f);
         source(r, bun, 7, 10, {-6, 0, 6}, 1.f);
         source(r, bun, 9, 20, {0, 0, 6}, 5.f);  // as much but less full: not kept
         target(r, bun, 10);
       },
       0},
      {"not of a kind it loads", [&](auto* r) { source(r, tea, 5, 10, {6, 0, 6}); target(r, tea, 10); }, -1},
      {"heavier than its stack takes", [&](auto* r) { source(r, crate, 5, 10, {6, 0, 6}); target(r, crate, 10); }, -1},
      {"an empty pile", [&](auto* r) { source(r, bun, 0, 10, {6, 0, 6}); target(r, bun, 10); }, -1},
      {"nobody wants it", [&](auto* r) { source(r, bun, 5, 10, {6, 0, 6}); target(r, cup, 10); }, -1},
      {"every target full", [&](auto* r) { source(r, bun, 9, 10, {6, 0, 6}); target(r, bun, 2, 2); }, -1},
      {"the fullest unwanted, the next one",
       [&](auto* r) {
         source(r, cup, 9, 10, {6, 0, 6});
         source(r, bun, 3, 10, {-6, 0, 6});
         target(r, cup, 2, 2);
         target(r, bun, 10);
       },
       1},
      {"every target over-full", [&](auto* r) { source(r, bun, 9, 10, {6, 0, 6}); target(r, bun, 2, 3); }, -1},
      {"a bin wants it", [&](auto* r) { source(r, bun, 5, 10, {6, 0, 6}); Bin(bun, {0, 0, -6}).Owner().SetParent(r); }, 0},
  };
  auto& prototype = Template({bun, cup, crate}, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    built.clear();
    auto* root = World().CreateObject("Case");
    c.build(root);
    World().Frames(20, kStep);  // the pushes land
    auto& w = Loose(prototype, {0, 0, 0});
    w.TickUpdate();
    BatchWorkerSource* expected = c.chosen >= 0 ? built[static_cast<std::size_t>(c.chosen)] : nullptr;
    EXPECT_EQ(Claimed(w), expected);
    if (expected != nullptr) {
      EXPECT_EQ(expected->CurrentWorker(), &w);
    }
    World().Destroy(root);
    World().Destroy(&w.Owner());
  }
  ExpectNoErrors();
}

TEST_F(WorkersTest, AmongEquallyFullSourcesHalfTheChoicesTakeTheNearest) {
  auto* bun = Kind("Bun");
  auto& far = Source(bun, 5, 10, {0, 0, 12});
  auto& near = Source(bun, 5, 10, {2, 0, 3});
  Target(bun, 10, {0, 0, -6});
  auto& prototype = Template({bun}, 3);
  struct Case {
    float roll;
    BatchWorkerSource* expected;
  };
  for (const Case& c : {Case{0.f, &near}, Case{0.49f, &near}}) {
    auto& w = Loose(prototype, {0, 0, 0});
    engine::ScriptedRandom::PushValue(c.roll);
    w.TickUpdate();
    EXPECT_EQ(Claimed(w), c.expected);
    World().Destroy(&w.Owner());
  }
  // Otherwise a uniform pick: both come up.
  int picks[2] = {0, 0};
  for (int i = 0; i < 40; ++i) {
    auto& w = Loose(prototype, {0, 0, 0});
    engine::ScriptedRandom::PushValue(0.75f);
    w.TickUpdate();
    ++picks[Claimed(w) == &far ? 0 : 1];
    World().Destroy(&w.Owner());
  }
  EXPECT_GT(picks[0], 0);
  EXPECT_GT(picks[1], 0);
}

// A claimed source that is disabled is dropped; with goods on board the next
// choice keeps to their kind, and a source that runs dry ends the load.
TEST_F(WorkersTest, AClaimedSourceThatIsDisabledIsDroppedAndTheNextChoiceKeepsToTheLoad) {
  auto* bun = Kind("Bun");
  auto* cup = Kind("Cup");
  auto& a = Source(bun, 9, 10, {6, 0, 6});
  Source(cup, 8, 10, {-6, 0, 6});
  Target(bun, 10, {0, 0, -6});
  Target(cup, 10, {6, 0, -6});
  auto& w = Loose(Template({bun, cup}, 8), {0, 0, 0});
  World().Frames(10, kStep);
  w.TickUpdate();
  ASSERT_EQ(Claimed(w), &a);
  ASSERT_TRUE(RunUntil([&] { w.TickUpdate(); return w.Stack()->Count() >= 1; }, 10));

  a.Owner().SetActive(false);  // its give area goes with it
  auto& b = Source(bun, 2, 10, {0, 0, 8});  // emptier than the cups
  w.TickUpdate();
  EXPECT_EQ(Claimed(w), &b);
  EXPECT_EQ(a.CurrentWorker(), nullptr);

  ASSERT_TRUE(RunUntil([&] { w.TickUpdate(); return Delivering(w); }, 10));
  EXPECT_EQ(b.Batch()->Amount.Value(), 0);
  EXPECT_LT(w.Stack()->TotalWeight(), 8.f);  // not full: the pile ran dry
  EXPECT_EQ(b.CurrentWorker(), nullptr);
}

TEST_F(WorkersTest, AClaimOfAWorkerThatIsDisabledOrDestroyedFreesTheSource) {
  auto* bun = Kind("Bun");
  auto& a = Source(bun, 6, 10, {6, 0, 6});
  Target(bun, 10, {0, 0, -6});
  auto& prototype = Template({bun}, 3);
  for (bool destroy : {false, true}) {
    auto& w = Loose(prototype, {0, 0, 0});
    w.TickUpdate();
    ASSERT_EQ(a.CurrentWorker(), &w);
    if (destroy) World().Destroy(&w.Owner());
    else w.Owner().SetActive(false);
    EXPECT_EQ(a.CurrentWorker(), nullptr) << destroy;
    auto& next = Loose(prototype, {0, 0, 0});
    next.TickUpdate();
    EXPECT_EQ(Claimed(next), &a) << destroy;
    World().Destroy(&next.Owner());
  }
}

// A target whose first answer throws, as a broken content component would.
class FlakyTarget : public Core::MVVM::BrioBehaviour, public World::Workers::IWorkerTarget {
  BRIO_COMPONENT(FlakyTarget, Core::MVVM::BrioBehaviour)

 public:
  StackableDefinition* kind = nullptr;
  mutable int calls = 0;
  Vector3 UnstackPoint() const override { return GetTransform().Position(); }
  StackableDefinition* RequiredStackable() const override {
    if (calls++ == 0) throw std::runtime_error("broken target");
    return kind;
  }
  bool IsFull() const override { return false; }
  bool IsEnabled() const override { return IsActiveAndEnabled(); }
  int FreeSlots() const override { return 5; }

 protected:
  void OnEnable() override { World::Workers::WorkerTargets().Add(this); }
  void OnDisable() override { World::Workers::WorkerTargets().Remove(this); }
};

TEST_F(WorkersTest, AWorkerWhoseStepThrowsIsLoggedAndTheOthersStillStep) {
  auto* bun = Kind("Bun");
  auto& a = Source(bun, 6, 10, {6, 0, 6});
  auto& b = Source(bun, 6, 10, {-6, 0, 6});
  World().CreateObject("Flaky")->AddComponent<FlakyTarget>([&](FlakyTarget& t) { t.kind = bun; });
  auto& spawner = Spawner(Template({bun}, 3), 2);
  World().Frame(kStep);
  ASSERT_EQ(spawner.Current().size(), 2u);
  EXPECT_EQ(Logged(engine::LogType::Exception).size(), 1u);
  EXPECT_EQ(Claimed(*spawner.Current()[0]), nullptr);  // its step threw
  auto* second = Claimed(*spawner.Current()[1]);
  EXPECT_TRUE(second == &a || second == &b);
  World().Frame(kStep);
  EXPECT_NE(Claimed(*spawner.Current()[0]), nullptr);
  EXPECT_NE(Claimed(*spawner.Current()[0]), second);
}

TEST_F(WorkersTest, DeliveryGoesToATargetThatWantsTheLoadAndWithoutOneToTheRecyclePoint) {
  auto* bun = Kind("Bun");
  auto* cup = Kind("Cup");
  auto& shelf = Target(bun, 2, {0, 0, -6});
  Target(cup, 10, {6, 0, -6});  // wants nothing the worker carries
  auto& w = Loose(Template({bun}, 3), {0, 0, 0});
  Load(*w.Stack(), bun, 3);
  w.Fsm().State().ChangeState<World::Workers::SWorkerStep>();
  ASSERT_TRUE(Delivering(w));
  w.TickUpdate();
  auto& deliver = dynamic_cast<SWorkerDeliver&>(w.Fsm().State());
  EXPECT_EQ(deliver.Current(), &shelf);
  EXPECT_EQ(deliver.LastAction, engine::Time::GameTime());

  // The shelf fills after two; the worker waits its patience, then heads to the recycle point.
  ASSERT_TRUE(RunUntil([&] { w.TickUpdate(); return deliver.Current() == nullptr; }, 10));
  EXPECT_EQ(shelf.Batch()->Amount.Value(), 2);
  EXPECT_EQ(w.Stack()->Count(), 1);
  shelf.Batch()->Push(Loose(bun), false);  // pushed past its capacity by a machine
  EXPECT_TRUE(shelf.IsFull());
  EXPECT_FALSE(shelf.Batch()->IsFull.Value());  // the pile's exact rule, for views
  const float lost = deliver.LastAction;
  const Vector3 stood = w.Tf().Position();
  RunUntil([&] { w.TickUpdate(); return engine::Time::GameTime() > lost + 4.9f; }, 10);
  EXPECT_LT(Flat(w.Tf().Position(), stood), 0.5f);  // stands still meanwhile
  RunUntil([&] { w.TickUpdate(); return false; }, 4);
  EXPECT_NEAR(Flat(w.Tf().Position(), recycle->Position()), 0.f, 1e-3f);

  // A fresh delivery that finds no target heads there at once.
  w.Fsm().State().ChangeState<SWorkerDeliver>();
  w.Tf().SetPosition({0, 0, 0});
  World().Frame(kStep);
  w.TickUpdate();
  EXPECT_EQ(w.Agent().Destination(), recycle->Position());
}

TEST_F(WorkersTest, AWorkerCarriesWhatABinWantsIntoTheBin) {
  auto* bun = Kind("Bun");
  Source(bun, 6, 10, {6, 0, 6});
  auto& bin = Bin(bun, {-6, 0, -6});
  int binned = 0;
  auto& recycler = *bin.GetComponent<ModelStackableRecycler>();
  recycler.OnRecycle.AddListener(Core::MVVM::Listener<>(&recycler, [&] { ++binned; }));
  EXPECT_EQ(bin.FreeSlots(), 200);
  EXPECT_FALSE(bin.IsFull());
  EXPECT_EQ(bin.UnstackPoint(), recycler.unstackPoint->Position());
  auto& spawner = Spawner(Template({bun}, 3), 1);
  ASSERT_TRUE(RunUntil([&] { return binned >= 3; }, 20));
  EXPECT_FALSE(spawner.Current().empty());
}

TEST_F(WorkersTest, TheSpawnerHiresAtSceneStartAndOnTheFeedbackCommandAndNeverDismisses) {
  auto* bun = Kind("Bun");
  auto& spawner = Spawner(Template({bun}, 3, {4.f, 6.f}), 2, {3, 0, 1});
  spawner.Tf().SetRotation(glm::angleAxis(glm::radians(90.f), Vector3(0, 1, 0)));
  World().Frame(kStep);
  ASSERT_EQ(spawner.Current().size(), 2u);
  for (const auto& w : spawner.Current()) {
    EXPECT_LE(Flat(w->Tf().Position(), Vector3(3, 0, 1)), 4.f * kStep + 1e-4f);
    EXPECT_NEAR(w->Tf().Forward().x, 1.f, 1e-5f);
    EXPECT_EQ(w->Agent().Speed(), 4.f);
    EXPECT_EQ(w->ChillPoint(), chill);
    EXPECT_EQ(w->RecyclePoint(), recycle);
  }
  ASSERT_NE(spawner.AmountUpgraded(), nullptr);
  speedLevel->SetProgress(1);
  EXPECT_EQ(spawner.Current()[0]->Agent().Speed(), 6.f);

  struct Step {
    int level;
    bool feedback;
    std::size_t hired;
  };
  const Step steps[] = {{4, false, 2}, {4, true, 4}, {1, true, 4}, {5, false, 4}, {5, true, 5}};
  for (const Step& s : steps) {
    spawnerLevel->SetProgress(s.level);
    World().Frame(kStep);
    if (s.feedback) spawner.AmountUpgradedFeedback.Emit();
    EXPECT_EQ(spawner.Current().size(), s.hired) << s.level;
  }
}

TEST_F(WorkersTest, AnAgentSpeedOfZeroGivesSpeedZeroAndAWorkerOffTheAreaFreezes) {
  auto* bun = Kind("Bun");
  Source(bun, 5, 10, {6, 0, 6});
  Target(bun, 10, {0, 0, -6});
  auto& w = Loose(Template({bun}, 3, {0.f}), {0, 0, 0});
  for (int i = 0; i < 5; ++i) {
    w.TickUpdate();
    World().Frame(kStep);
    ASSERT_FALSE(std::isnan(w.Speed.Value()));
    EXPECT_EQ(w.Speed.Value(), 0.f);
  }
  EXPECT_NE(Claimed(w), nullptr);

  engine::Navigation::AddWalkableRect({20, 20}, {30, 30});  // the worker now stands off the area
  auto* claimed = Claimed(w);
  const auto before = Logged(engine::LogType::Error).size();
  w.TickUpdate();
  EXPECT_EQ(Claimed(w), claimed);
  EXPECT_EQ(Logged(engine::LogType::Error).size(), before);
}

TEST_F(WorkersTest, AWorkerWithoutAStackOrSpeedNodeIsAContentErrorAndStandsStill) {
  auto* t = World().CreateTemplate("Bare");
  auto& prototype = t->AddComponent<ModelStackWorker>();
  auto& w = Loose(prototype, {1, 0, 1});
  EXPECT_EQ(Logged(engine::LogType::Error).size(), 2u);
  w.TickUpdate();
  World().Frame(kStep);
  EXPECT_EQ(w.Tf().Position(), Vector3(1, 0, 1));
}

// What an idle worker's choice depends on, changed one thing at a time while
// it waits at the chill point: on the next frame it takes the source that a
// fresh choice (a new worker, outside any spawner pass) takes.
class IdleChoiceTest;
struct IdleChange {
  const char* name;
  // Builds what the worker waits beside; it finds nothing to take there.
  void (*arrange)(IdleChoiceTest&);
  // Makes the one change; the source the worker should take now.
  BatchWorkerSource* (*change)(IdleChoiceTest&);
  // A change of a pile's kind: read again each frame, not between two spawner passes of one.
  bool kindChange = false;
};

void PrintTo(const IdleChange& change, std::ostream* os) { *os << change.name; }

class IdleChoiceTest : public WorkersTest, public ::testing::WithParamInterface<IdleChange> {
 public:
  using WorkersTest::Bin;
  using WorkersTest::Kind;
  using WorkersTest::Loose;
  using WorkersTest::Source;
  using WorkersTest::Target;
  using WorkersTest::World;

  StackableDefinition* bun = nullptr;
  StackableDefinition* cake = nullptr;
  ModelStackWorker* prototype = nullptr;  // loads buns, carries 3
  ModelStackWorker* worker = nullptr;     // the spawner's one worker
  BatchWorkerSource* source = nullptr;
  BatchWorkerTarget* target = nullptr;
  ModelStackWorker* holder = nullptr;

  // A loose worker has taken the one source there is.
  static void AnotherHoldsTheOnlySource(IdleChoiceTest& t) {
    t.source = &t.Source(t.bun, 3, 10, {6, 0, 6});
    t.Target(t.bun, 30, {0, 0, -6});
    t.holder = &t.Loose(*t.prototype, {0, 0, 0});
    t.holder->TickUpdate();
  }

  void Arrange() { GetParam().arrange(*this); }
  BatchWorkerSource* Change() { return GetParam().change(*this); }

  // The spawner's worker waits with nothing to take, the case's change is
  // made, and the next pass (the next frame's, or with sameFrame a later pass
  // of the same frame) takes what a fresh worker's choice takes.
  void ExpectTheNextPassTakesWhatAFreshChoiceTakes(bool sameFrame) {
    bun = Kind("Bun");
    cake = Kind("Cake");
    prototype = &Template({bun}, 3);
    Arrange();
    auto& spawner = Spawner(*prototype, 1);
    World().Frames(3, kStep);
    ASSERT_EQ(spawner.Current().size(), 1u);
    worker = spawner.Current()[0].TryGet();
    if (sameFrame) spawner.Tick();  // a later pass of the last frame
    ASSERT_TRUE(Collecting(*worker));
    EXPECT_EQ(Claimed(*worker), nullptr);  // nothing to take yet

    BatchWorkerSource* expected = Change();
    if (sameFrame) {
      spawner.Tick();
    } else {
      World().Frame(kStep);
    }
    EXPECT_EQ(Claimed(*worker), expected);

    worker->Owner().SetActive(false);  // lets go of its claim
    ASSERT_EQ(expected->CurrentWorker(), nullptr);
    auto& fresh = Loose(*prototype, {0, 0, 0});
    fresh.TickUpdate();
    EXPECT_EQ(Claimed(fresh), expected);
    ExpectNoErrors();
  }
};

const IdleChange kIdleChanges[] = {
    {"TheEmptySourceIsRefilled",
     [](IdleChoiceTest& t) {
       t.source = &t.Source(t.bun, 0, 10, {6, 0, 6});
       t.Target(t.bun, 30, {0, 0, -6});
     },
     [](IdleChoiceTest& t) {
       for (int i = 0; i < 2; ++i) t.source->Batch()->Push(t.Loose(t.bun, {6, 0, 6}), false);
       return t.source;
     }},
    {"TheSourcesPileTurnsToAKindItLoads",
     [](IdleChoiceTest& t) {
       t.source = &t.Source(t.cake, 3, 10, {6, 0, 6});
       t.Target(t.bun, 30, {0, 0, -6});
     },
     [](IdleChoiceTest& t) {
       t.source->Batch()->definition = t.bun;
       return t.source;
     },
     true},
    {"TheOnlyTargetGetsRoom",
     [](IdleChoiceTest& t) {
       t.source = &t.Source(t.bun, 3, 10, {6, 0, 6});
       t.target = &t.Target(t.bun, 2, {0, 0, -6});
       for (int i = 0; i < 2; ++i) t.target->Batch()->Push(t.Loose(t.bun, {0, 0, -6}), false);
     },
     [](IdleChoiceTest& t) {
       t.target->Batch()->Pop();
       return t.source;
     }},
    {"TheTargetsPileTurnsToTheSourcesKind",
     [](IdleChoiceTest& t) {
       t.source = &t.Source(t.bun, 3, 10, {6, 0, 6});
       t.target = &t.Target(t.cake, 30, {0, 0, -6});
     },
     [](IdleChoiceTest& t) {
       t.target->Batch()->definition = t.bun;
       return t.source;
     },
     true},
    {"ABinForTheKindIsPlaced",
     [](IdleChoiceTest& t) { t.source = &t.Source(t.bun, 3, 10, {6, 0, 6}); },
     [](IdleChoiceTest& t) {
       t.Bin(t.bun, {0, 0, -6});
       return t.source;
     }},
    {"ADisabledSourceIsEnabled",
     [](IdleChoiceTest& t) {
       t.source = &t.Source(t.bun, 3, 10, {6, 0, 6});
       t.source->SetEnabled(false);
       t.Target(t.bun, 30, {0, 0, -6});
     },
     [](IdleChoiceTest& t) {
       t.source->SetEnabled(true);
       return t.source;
     }},
    {"ANewSourceIsPlaced",
     [](IdleChoiceTest& t) { t.Target(t.bun, 30, {0, 0, -6}); },
     [](IdleChoiceTest& t) { return &t.Source(t.bun, 2, 10, {-6, 0, 6}); }},
    {"TheWorkerHoldingTheOnlySourceLetsGo", &IdleChoiceTest::AnotherHoldsTheOnlySource,
     [](IdleChoiceTest& t) {
       t.holder->Owner().SetActive(false);
       return t.source;
     }},
    {"TheWorkerHoldingTheOnlySourceIsDestroyed", &IdleChoiceTest::AnotherHoldsTheOnlySource,
     [](IdleChoiceTest& t) {
       t.World().Destroy(&t.holder->Owner());
       return t.source;
     }},
    {"TheWorkerLearnsToLoadTheKind",
     [](IdleChoiceTest& t) {
       t.source = &t.Source(t.cake, 3, 10, {6, 0, 6});
       t.Target(t.cake, 30, {0, 0, -6});
     },
     [](IdleChoiceTest& t) {
       for (auto* w : {t.worker, t.prototype}) w->loadVariants.emplace_back(t.cake);
       return t.source;
     }},
    {"TheKindGetsLightEnoughToCarry",
     [](IdleChoiceTest& t) {
       t.bun->weight = 5.f;  // over the stack's 3
       t.source = &t.Source(t.bun, 3, 10, {6, 0, 6});
       t.Target(t.bun, 30, {0, 0, -6});
     },
     [](IdleChoiceTest& t) {
       t.bun->weight = 1.f;
       return t.source;
     }},
};

TEST_P(IdleChoiceTest, AfterTheChangeTheIdleWorkerTakesWhatAFreshChoiceTakes) {
  ExpectTheNextPassTakesWhatAFreshChoiceTakes(false);
}

// The spawners' passes of one frame share their answers: the same change made
// between two passes of one frame reaches the second.
TEST_P(IdleChoiceTest, AfterAChangeBetweenTwoPassesOfOneFrameTheIdleWorkerTakesWhatAFreshChoiceTakes) {
  if (GetParam().kindChange) GTEST_SKIP() << "a pile's kind is read again each frame";
  ExpectTheNextPassTakesWhatAFreshChoiceTakes(true);
}

// Room lost between two passes of one frame counts too: the kind is no longer
// wanted, so a worker freed to choose takes nothing, as a fresh choice does.
TEST_F(WorkersTest, ATargetFilledBetweenTwoPassesOfOneFrameIsNoLongerWorkedFor) {
  auto* bun = Kind("Bun");
  auto& prototype = Template({bun}, 3);
  auto& a = Source(bun, 3, 10, {6, 0, 6});
  auto& target = Target(bun, 2, {0, 0, -6});
  target.Batch()->Push(Loose(bun, {0, 0, -6}), false);  // one slot left
  auto& holder = Loose(prototype, {0, 0, 0});
  holder.TickUpdate();
  ASSERT_EQ(Claimed(holder), &a);
  auto& spawner = Spawner(prototype, 1);
  World().Frames(3, kStep);
  ASSERT_EQ(spawner.Current().size(), 1u);
  auto& worker = *spawner.Current()[0];
  spawner.Tick();  // the kind is wanted; the only source is taken
  ASSERT_EQ(Claimed(worker), nullptr);

  target.Batch()->Push(Loose(bun, {0, 0, -6}), false);
  holder.Owner().SetActive(false);
  ASSERT_EQ(a.CurrentWorker(), nullptr);
  spawner.Tick();
  EXPECT_EQ(Claimed(worker), nullptr);
  auto& fresh = Loose(prototype, {0, 0, 0});
  fresh.TickUpdate();
  EXPECT_EQ(Claimed(fresh), nullptr);

  target.Batch()->Pop();  // and room regained in the same frame
  spawner.Tick();
  EXPECT_EQ(Claimed(worker), &a);
  ExpectNoErrors();
}

INSTANTIATE_TEST_SUITE_P(Changes, IdleChoiceTest, ::testing::ValuesIn(kIdleChanges),
                         [](const ::testing::TestParamInfo<IdleChange>& info) { return info.param.name; });

}  // namespace
}  // namespace workers_test
