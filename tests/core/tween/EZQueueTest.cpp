/*
 * Sets out how an EZQueue behaves: adding a step never runs it, frames of the world tick the queue
 * on real time, and time left over from one step counts towards the next. Most tests fill a queue
 * with actions from Rec, step frames of exact length and compare the recorded `calls`. Others
 * follow a queue through exceptions, Clear, Forward, loops, the step pool and the end of its
 * world. The last test needs no world and compares the ring of step pointers with a std::deque.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tween/EZQueue.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Tween::EZ;
using Core::Tween::EZData;
using Core::Tween::EZQueue;
using Core::Tween::EZStepPool;
using Core::Tween::EZTickAccess;
using engine::LogType;

// One recorded run of an action. The floats are compared exactly, which the choice of durations
// and frame lengths makes possible.
struct Call {
  std::string tag;
  float linear;
  float time;
  std::int64_t frame;
  friend bool operator==(const Call&, const Call&) = default;
};

// Lets the test framework print a readable record when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.tag << " " << c.linear << " " << c.time << " f" << c.frame << "}";
}

class EZQueueTest : public brio::testing::EngineTest {
 public:
  // An action that records its calls; durations in the tests are dyadic so
  // that float steps and the double clock meet exactly.
  Core::Tween::EZAction Rec(std::string tag) {
    // The tag is copied into the action, but the record goes to the fixture's `calls`, so several
    // queues share one list in order of execution.
    return [this, tag](const EZData& d) { calls.push_back({tag, d.Linear, d.Time, engine::Time::FrameCount()}); };
  }
  std::vector<Call> calls;
};

TEST_F(EZQueueTest, StepTimingFollowsRealTimeAndCreditsOverrunToTheNextStep) {
  struct Case {
    const char* name;
    float timeScale;
    double dt;
    int frames;
    // The queue and fixture come in as arguments, so the lambdas in the table need no captures.
    std::function<void(EZQueue&, EZQueueTest&)> fill;
    // In the overrun case A uses 0.125 s of the first 0.25 s frame, and B gets the rest: 0.125 /
    // 0.5 = 0.25 in the same frame, then 0.75. The third frame would reach 0.625 s, so time is
    // held at 0.5 and progress at 1.
    std::vector<Call> expected;
  } cases[] = {
      {"time scale 15 leaves a tween on real time", 15.f, 0.125, 3,
       [](EZQueue& q, EZQueueTest& t) { q.Tween(0.25f, t.Rec("A")); },
       {{"A", 0.5f, 0.125f, 1}, {"A", 1.f, 0.25f, 2}}},
      {"calls in a row run in one tick, in order", 1.f, 0.25, 4,
       [](EZQueue& q, EZQueueTest& t) { q.Call(t.Rec("X")).Call(t.Rec("Y")).Delay(1); },
       {{"X", 1.f, 0.f, 1}, {"Y", 1.f, 0.f, 1}}},
      {"a long frame completes two steps at once", 1.f, 0.5, 2,
       [](EZQueue& q, EZQueueTest& t) { q.Tween(0.125f, t.Rec("A")).Tween(0.25f, t.Rec("B")); },
       {{"A", 1.f, 0.125f, 1}, {"B", 1.f, 0.25f, 1}}},
      {"the overrun starts the next step above 0", 1.f, 0.25, 3,
       [](EZQueue& q, EZQueueTest& t) { q.Tween(0.125f, t.Rec("A")).Tween(0.5f, t.Rec("B")); },
       {{"A", 1.f, 0.125f, 1}, {"B", 0.25f, 0.125f, 1}, {"B", 0.75f, 0.375f, 2}, {"B", 1.f, 0.5f, 3}}},
      {"a delay without action only waits", 1.f, 0.25, 3,
       [](EZQueue& q, EZQueueTest& t) { q.Delay(0.5f).Call(t.Rec("X")); },
       {{"X", 1.f, 0.f, 2}}},
      {"yield waits one tick", 1.f, 0.25, 2,
       [](EZQueue& q, EZQueueTest& t) { q.Yield().Call(t.Rec("X")); },
       {{"X", 1.f, 0.f, 1}}},
      {"default tween lasts 0.3 s", 1.f, 0.25, 3,
       [](EZQueue& q, EZQueueTest& t) { q.Tween(t.Rec("A")); },
       {{"A", 0.25f / 0.3f, 0.25f, 1}, {"A", 1.f, 0.3f, 2}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    engine::Time::SetTimeScale(c.timeScale);
    auto q = EZ::Spawn();
    c.fill(*q, *this);
    EXPECT_TRUE(calls.empty()) << "an adding call never runs an action";
    const std::int64_t f0 = engine::Time::FrameCount();
    World().Frames(c.frames, c.dt);
    // Frame numbers become relative to the start of the case, so 1 is the first frame stepped.
    for (auto& call : calls) call.frame -= f0;
    EXPECT_EQ(calls, c.expected);
    EXPECT_FALSE(q->IsRunning());
  }
}

TEST_F(EZQueueTest, QueueStopsWhenItsLastStepMovesOn) {
  auto q = EZ::Spawn();
  // The two calls take no time, so the 1 s delay alone decides: it still runs after three frames,
  // at 0.75 s, and ends with the fourth.
  q->Call([] {}).Call([] {}).Delay(1);
  World().Frames(3, 0.25);
  EXPECT_TRUE(q->IsRunning());
  World().Frame(0.25);
  EXPECT_FALSE(q->IsRunning());
  EXPECT_EQ(q->Count(), 0u);
}

TEST_F(EZQueueTest, QueuesTickInStartOrderAndNewcomersWaitAFrame) {
  std::vector<std::string> order;
  auto a = EZ::Spawn();
  auto b = EZ::Spawn();
  std::shared_ptr<EZQueue> c;
  // `b` was spawned second but gets its first step before `a`, and that is what puts it first in
  // the tick order.
  b->Tween(1, [&](const EZData&) { order.push_back("b"); });
  a->Tween(1, [&](const EZData&) {
    order.push_back("a");
    if (!c) {
      c = EZ::Spawn();
      c->Call([&] { order.push_back("c"); });  // due at once, but it started inside the tick
    }
  });
  World().Frame(0.25);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
  World().Frame(0.25);
  // `c` missed the frame it was started in and now runs behind the two older queues.
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "b", "a", "c"}));
}

TEST_F(EZQueueTest, ThrowingOrDeadTargetStopsOnlyThatQueueWithAWarning) {
  // The action below captures a copy of this reference before the object is destroyed; using it
  // afterwards raises the error whose text appears in the warning.
  engine::Ref<engine::Object> target = engine::CreateObject("target");
  struct Case {
    const char* name;
    std::function<void()> action;
    std::string warning;
  } cases[] = {
      {"throw", [] { throw std::runtime_error("boom"); }, "EZ interrupted. boom"},
      {"dead object", [target] { target->SetName("x"); },
       "EZ interrupted. The Object has been destroyed but you are still trying to access it."},
  };
  engine::Destroy(target.Get());
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Console::Clear();
    calls.clear();
    auto bad = EZ::Spawn();
    auto good = EZ::Spawn();
    // `bad` gets its steps first and so ticks first: its failure must not keep `good` from running
    // in the same frame, and its own second step must be dropped.
    bad->Call(c.action).Call(Rec("behind"));
    good->Tween(0.5f, Rec("other"));
    World().Frame(0.25);
    EXPECT_EQ(engine::Console::Texts(LogType::Warning), std::vector<std::string>{c.warning});
    EXPECT_FALSE(bad->IsRunning());
    EXPECT_EQ(bad->Count(), 0u);
    World().Frame(0.25);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tag, "other");
    EXPECT_EQ(calls[1].tag, "other");

    // Adding a step later starts the queue afresh, timed from then.
    World().AdvanceReal(10);
    // The ten seconds spent stopped must not be credited to the new step. After one 0.25 s frame
    // it is at half of its 0.5 s, not finished.
    bad->Tween(0.5f, Rec("again"));
    World().Frame(0.25);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2], (Call{"again", 0.5f, 0.25f, engine::Time::FrameCount()}));
    // The "again" step is only half done, so it is removed here to keep it from ticking on into
    // the next case.
    bad->Clear();
    good->Clear();
  }
}

TEST_F(EZQueueTest, ClearFromInsideAnActionEndsTheTickAndARestartTicksOncePerFrame) {
  auto q = EZ::Spawn();
  int restarted = 0;
  q->Tween(1, [&](const EZData& d) {
     // The action clears the queue it is running in and refills it at once. The tick in progress
     // must neither go on to the old step behind nor run the new one.
     d.Queue.Clear();
     d.Queue.Tween(0.5f, [&](const EZData&) { ++restarted; });
   })
      .Call(Rec("never"));
  World().Frame(0.25);
  EXPECT_EQ(restarted, 0) << "a queue restarted inside a tick first ticks next frame";
  // A queue entered twice in the running list by the restart would count two per frame. Both
  // frames together last 0.25 s, so the 0.5 s tween is still running.
  for (int i = 1; i <= 2; ++i) {
    World().Frame(0.125);
    EXPECT_EQ(restarted, i) << "exactly one tick per frame";
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(engine::Console::Texts(LogType::Warning).empty());
}

TEST_F(EZQueueTest, ForwardFinishesEveryStepSynchronously) {
  auto q = EZ::Spawn();
  bool ready = true;
  q->Tween(0.5f, Rec("A")).Wait([&] { return ready; }).Call(Rec("B")).Loop().Delay(2);
  World().Frame(0.125);
  // Drops the record of A at a quarter of its length, leaving only what Forward itself causes.
  calls.clear();
  // Everything left finishes inside this call, so both records carry the current frame. The loop
  // mark does not make B run again, and the delay of 2 s is not waited for.
  q->Forward();
  // The wait held, yet it must not skip the step behind it.
  EXPECT_EQ(calls, (std::vector<Call>{{"A", 1.f, 0.5f, 1}, {"B", 1.f, 0.f, 1}}));
  EXPECT_FALSE(q->IsRunning());
  EXPECT_FALSE(q->IsLooped());
  EXPECT_EQ(q->Count(), 0u);
  World().Frame(0.125);
  EXPECT_EQ(calls.size(), 2u);

  // An action's exception reaches the caller of Forward.
  q->Call([] { throw std::runtime_error("from forward"); });
  // During a tick the same exception would only become a warning.
  EXPECT_THROW(q->Forward(), std::runtime_error);
}

TEST_F(EZQueueTest, WaitMovesOnWhenItsPredicateHoldsAndTimesTheNextStepFromThen) {
  int polls = 0;
  auto q = EZ::Spawn();
  // The predicate is polled once per frame and holds on the second poll. That frame's time is not
  // passed on, so A starts in the third frame at 0.25 / 0.5, and the predicate is not asked again.
  q->Wait([&] { return ++polls >= 2; }).Tween(0.5f, Rec("A"));
  World().Frame(0.25);
  World().Frame(0.25);  // the predicate holds here; the tick ends
  EXPECT_TRUE(calls.empty());
  World().Frame(0.25);
  EXPECT_EQ(calls, (std::vector<Call>{{"A", 0.5f, 0.25f, 3}}));
  EXPECT_EQ(polls, 2);
}

TEST_F(EZQueueTest, LoopRepeatsFromTheLoopStepWithoutDriftOrNewRecords) {
  auto q = EZ::Spawn();
  q->Tween(0.25f, Rec("A")).Loop().Tween(0.5f, Rec("B"));
  World().Frames(2, 0.25);  // A ends; B at 0.5
  // Taken once the loop is under way: later rounds must reuse the steps already in the queue, so
  // no new ones may be created.
  const std::size_t created = EZStepPool::CreatedCount();
  World().Frames(40, 0.25);
  EXPECT_EQ(EZStepPool::CreatedCount(), created);
  int a = 0, bFinals = 0;
  for (auto& c : calls) {
    a += c.tag == "A";
    bFinals += c.tag == "B" && c.linear == 1.f;
  }
  EXPECT_EQ(a, 1);
  EXPECT_EQ(bFinals, 20);  // every 0.5 s from 0.75 s to 10.25 s: on schedule, no drift
  EXPECT_TRUE(q->IsRunning());
  q->Clear();
  EXPECT_FALSE(q->IsRunning());
}

TEST_F(EZQueueTest, ALoopOfZeroLengthStepsRunsOncePerTickInsteadOfHanging) {
  int x = 0;
  auto q = EZ::Spawn();
  // The step takes no time, so an unlimited loop would never leave the tick; one round per tick
  // gives three runs in three frames.
  q->Loop().Call([&] { ++x; });
  World().Frames(3, 0.25);
  EXPECT_EQ(x, 3);
}

TEST_F(EZQueueTest, StepsComeBackToThePoolAndAForgottenQueueIsReleasedAtItsEnd) {
  std::weak_ptr<EZQueue> weak;
  {
    auto q = EZ::Spawn();
    q->Call([] {}).Delay(0.25f).Tween(0.25f, [](const EZData&) {});
    weak = q;
  }
  // The three steps are still held by the queue at this point, so the pool must have exactly three
  // more free when it ends.
  const std::size_t free = EZStepPool::FreeCount();
  EXPECT_FALSE(weak.expired()) << "a running queue is kept by its loop";
  World().Frames(3, 0.25);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(EZStepPool::FreeCount(), free + 3);

  // Cleared steps come back too; a cleared step still running keeps its closure.
  auto q = EZ::Spawn();
  // After `token.reset()` the action's closure is the only owner, so the weak pointer tells when
  // that closure is released. It must outlast the Clear made from inside it and be gone after the
  // tick.
  auto token = std::make_shared<int>(1);
  std::weak_ptr<int> weakToken = token;
  q->Tween(1, [token](const EZData& d) {
    d.Queue.Clear();
    EXPECT_EQ(*token, 1);
  });
  token.reset();
  World().Frame(0.25);
  EXPECT_TRUE(weakToken.expired());
}

TEST_F(EZQueueTest, AWorldsEndDropsItsRunningQueues) {
  int ticks = 0;
  auto q = EZ::Spawn();
  q->Tween(5, [&](const EZData&) { ++ticks; });
  World().Frame(0.25);
  // The test's own handle keeps the queue object alive, but the new world must not tick it: the
  // count stays at 1.
  RestartWorld();
  World().Frames(2, 0.25);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(q->IsRunning());
  EXPECT_EQ(EZTickAccess::RunningCount(), 0u);
  // The same queue object can be used again and starts in the new world.
  q->Call([&] { ++ticks; });
  World().Frame(0.25);
  EXPECT_EQ(ticks, 2);
}

// The ring of step pointers against a plain deque: pushes and pops that wrap
// around the head, and growth at every fill level, from a few capacities.
TEST(StepRingTest, KeepsFirstInFirstOutAcrossWrapsAndGrowth) {
  struct Case {
    std::size_t capacity;
    int cycles;  // pushes per round, then one pop fewer
  };
  const Case cases[] = {{1, 5}, {2, 3}, {3, 7}, {13, 20}, {127, 3}};
  // Only the addresses matter. At most 31 pointers are in the ring at once, in the case of 20
  // pushes, so 64 records keep those held together distinct.
  std::vector<Core::Tween::EZStep> records(64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    Core::Tween::detail::StepRing ring(c.capacity);
    std::deque<Core::Tween::EZStep*> model;
    std::size_t next = 0;
    for (int round = 0; round < 12; ++round) {
      // Each round leaves one more pointer than before. The head moves on while the content grows:
      // from capacity 1 with 5 pushes the ring must hold 16 by the last round, while capacity 127
      // is never filled.
      for (int k = 0; k < c.cycles; ++k) {
        Core::Tween::EZStep* s = &records[next++ % records.size()];
        ring.PushBack(s);
        model.push_back(s);
      }
      for (int k = 0; k + 1 < c.cycles && !model.empty(); ++k) {
        ASSERT_EQ(ring.Front(), model.front());
        EXPECT_EQ(ring.PopFront(), model.front());
        model.pop_front();
      }
      ASSERT_EQ(ring.Size(), model.size());
      // At counts from the front of the queue, so its answers must not change when the storage
      // wraps or grows.
      for (std::size_t i = 0; i < model.size(); ++i) EXPECT_EQ(ring.At(i), model[i]) << "round " << round << " at " << i;
    }
    while (!model.empty()) {
      EXPECT_EQ(ring.PopFront(), model.front());
      model.pop_front();
    }
    EXPECT_TRUE(ring.Empty());
  }
}

}  // namespace
