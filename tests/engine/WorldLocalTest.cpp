/*
 * Checks the lifetime of per-type state that hangs on the current world: made on first Get, looked
 * up without making by Find, and torn down newest first when the world ends or restarts. The small
 * types at the top write to a shared log from their destructors, and the tests compare that log
 * with the expected order. Restarting the world in mid-test is what triggers the teardown. The
 * last tests cover state made with no world present and state reached by several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/WorldLocal.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::WorldLocal;

// Global because the destructors that fill it run inside the world's teardown, after the objects
// are out of a test's hands.
std::vector<std::string> g_log;

struct Counter {
  int value = 0;
};

// Made with the world only; attaches a stage hook as engine systems do.
struct Ticking {
  // The hook keeps this, so the object has to stay at one address for as long as the world calls
  // its hooks.
  explicit Ticking(engine::World& w) : world(&w) {
    w.AddStageHook(engine::Stage::End, [this] { ++frames; });
  }
  engine::World* world;
  int frames = 0;
};

struct First {
  ~First() { g_log.push_back("First"); }
};
struct Last {
  ~Last() { g_log.push_back("Last"); }
};
// Looks at its neighbours while it is torn down: made between First and Last.
struct Middle {
  // Uses Find because Get would make a missing neighbour anew and so change what is being
  // observed. Its own entry already reads as gone while its destructor runs.
  ~Middle() {
    g_log.push_back(std::string("Middle sees First ") + (WorldLocal<First>::Find() ? "alive" : "gone") +
                    ", Last " + (WorldLocal<Last>::Find() ? "alive" : "gone") + ", itself " +
                    (WorldLocal<Middle>::Find() ? "alive" : "gone"));
  }
};

// Reaches other state while it is made: that state is made first and goes after it.
struct Inner {
  ~Inner() { g_log.push_back("Inner"); }
};
struct Outer {
  // The nested Get finishes before Outer does, so Inner counts as the older of the two and is torn
  // down second.
  Outer() { WorldLocal<Inner>::Get(); }
  ~Outer() { g_log.push_back("Outer sees Inner " + std::string(WorldLocal<Inner>::Find() ? "alive" : "gone")); }
};

// Reaches, while torn down, a type that is already gone.
struct Late {
  int touched = 0;
  ~Late() { g_log.push_back("Late"); }
};
struct Reviver {
  // Get is deliberate here: if Late is already gone, this makes a fresh one in the middle of the
  // teardown.
  ~Reviver() { ++WorldLocal<Late>::Get().touched; }
};

struct Detachable {
  int value = 0;
  ~Detachable() { g_log.push_back("Detachable " + std::to_string(value)); }
};

class WorldLocalTest : public brio::testing::EngineTest {
 protected:
  // Clearing comes first so that entries written by an earlier test's teardown are not counted.
  void SetUp() override {
    g_log.clear();
    EngineTest::SetUp();
  }
};

TEST_F(WorldLocalTest, StateIsMadeOnFirstUseAndARestartedWorldStartsEmpty) {
  EXPECT_EQ(WorldLocal<Counter>::Find(), nullptr);
  WorldLocal<Counter>::Get().value = 7;
  EXPECT_EQ(&WorldLocal<Counter>::Get(), WorldLocal<Counter>::Find());
  EXPECT_EQ(WorldLocal<Ticking>::Get().world, &World());
  World().Frames(2);
  EXPECT_EQ(WorldLocal<Ticking>::Get().frames, 2);
  // Counter and Ticking make two; the Find calls and repeated Gets add nothing.
  EXPECT_EQ(World().Locals().Size(), 2u);

  RestartWorld();
  EXPECT_EQ(World().Locals().Size(), 0u);
  EXPECT_EQ(WorldLocal<Counter>::Find(), nullptr);
  EXPECT_EQ(WorldLocal<Ticking>::Find(), nullptr);
  // A new Counter starts from 0, so the 7 set before the restart is not carried over.
  EXPECT_EQ(WorldLocal<Counter>::Get().value, 0);
  EXPECT_EQ(WorldLocal<Ticking>::Get().world, &World());
  EXPECT_EQ(WorldLocal<Ticking>::Get().frames, 0);
}

TEST_F(WorldLocalTest, TeardownRunsNewestFirstAndFindNeverBringsStateBack) {
  WorldLocal<First>::Get();
  WorldLocal<Middle>::Get();
  WorldLocal<Last>::Get();
  RestartWorld();
  EXPECT_EQ(g_log, (std::vector<std::string>{"Last", "Middle sees First alive, Last gone, itself gone", "First"}));
  EXPECT_EQ(World().Locals().Size(), 0u);

  g_log.clear();
  WorldLocal<Outer>::Get();
  EXPECT_NE(WorldLocal<Inner>::Find(), nullptr);
  RestartWorld();
  EXPECT_EQ(g_log, (std::vector<std::string>{"Outer sees Inner alive", "Inner"}));
}

TEST_F(WorldLocalTest, StateMadeDuringTeardownIsTornDownInTheSamePass) {
  WorldLocal<Late>::Get();
  WorldLocal<Reviver>::Get();
  WorldLocal<Late>::Get().touched = 5;
  RestartWorld();
  // Reviver went first and found Late still there; Late then went once.
  EXPECT_EQ(g_log, std::vector<std::string>{"Late"});

  g_log.clear();
  WorldLocal<Reviver>::Get();  // made after Late this time
  WorldLocal<Late>::Get();
  RestartWorld();
  // Late went first; Reviver made a new one, which went in the same pass.
  EXPECT_EQ(g_log, (std::vector<std::string>{"Late", "Late"}));
  EXPECT_EQ(WorldLocal<Late>::Find(), nullptr);
  EXPECT_EQ(World().Locals().Size(), 0u);
}

// Uses no fixture, since that would bring a world along, and so has to clear the log itself.
TEST(WorldLocalNoWorldTest, StateWithoutAWorldIsDetachedAndNoWorldInheritsIt) {
  g_log.clear();
  ASSERT_EQ(engine::World::Current(), nullptr);
  EXPECT_EQ(WorldLocal<Ticking>::Find(), nullptr);
  // Ticking can be built only from a World, so Get throws here, while Detachable has a default
  // constructor and can live without one.
  EXPECT_THROW(WorldLocal<Ticking>::Get(), engine::InvalidOperationError);
  WorldLocal<Detachable>::Get().value = 3;
  EXPECT_EQ(WorldLocal<Detachable>::Find()->value, 3);
  {
    engine::WorldOptions options;
    options.persistentPreferences = false;
    engine::World world(options);
    // Making a world destroys the detached object, so its 3 is logged at once and Find comes back
    // empty. The 4 set next belongs to this world and is logged when the scope ends.
    EXPECT_EQ(g_log, std::vector<std::string>{"Detachable 3"});
    EXPECT_EQ(WorldLocal<Detachable>::Find(), nullptr);
    WorldLocal<Detachable>::Get().value = 4;
  }
  EXPECT_EQ(g_log, (std::vector<std::string>{"Detachable 3", "Detachable 4"}));
  EXPECT_EQ(WorldLocal<Detachable>::Find(), nullptr);
}

// The number only serves to make distinct types, each with its own slot.
template <int N>
struct Shared {
  std::atomic<int> hits{0};
};

TEST_F(WorldLocalTest, ThreadsReachingStateAtOnceShareOneObjectPerType) {
  constexpr int kThreads = 4;
  std::vector<std::vector<void*>> seen(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it. Each thread writes to its own row of
    // seen, so the rows need no lock; the shared hits counter is atomic.
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      auto& out = seen[static_cast<std::size_t>(t)];
      auto touch = [&](auto& s) {
        ++s.hits;
        out.push_back(&s);
      };
      touch(WorldLocal<Shared<0>>::Get());
      touch(WorldLocal<Shared<1>>::Get());
      touch(WorldLocal<Shared<2>>::Get());
      touch(WorldLocal<Shared<3>>::Get());
    });
  }
  // Holding the threads until now makes their first Gets collide as closely as possible.
  go = true;
  WorldLocal<Shared<2>>::Get();  // the main thread makes state meanwhile too
  for (auto& th : threads) th.join();
  // The rows list addresses in the same order, so equal rows mean that each type gave every thread
  // the same object.
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[static_cast<std::size_t>(t)], seen[0]);
  // The count is 4 only if no thread's hit went to a duplicate object. The main thread's own Get
  // adds no hit.
  EXPECT_EQ(WorldLocal<Shared<0>>::Get().hits, kThreads);
  EXPECT_EQ(WorldLocal<Shared<3>>::Get().hits, kThreads);
  EXPECT_EQ(World().Locals().Size(), 4u);
}

}  // namespace
