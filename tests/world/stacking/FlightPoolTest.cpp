#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/tween/EZQueue.h"
#include "tests/support/EngineTest.h"
#include "world/stacking/FlightPool.h"

namespace {

using World::Stacking::FlightPool;

struct Flight {
  std::shared_ptr<Core::Tween::EZQueue> queue;
  int payload = 0;
};

class FlightPoolTest : public brio::testing::EngineTest {};

TEST_F(FlightPoolTest, ReleasedRecordsAreReusedAtTheSameAddressWithTheirQueue) {
  FlightPool<Flight> pool;
  Flight& a = pool.Acquire();
  Flight& b = pool.Acquire();
  ASSERT_NE(&a, &b);
  ASSERT_NE(a.queue, nullptr);
  ASSERT_NE(b.queue, nullptr);
  EXPECT_NE(a.queue, b.queue);
  a.payload = 5;
  const auto queueOfA = a.queue;

  pool.Release(a);
  Flight& again = pool.Acquire();
  EXPECT_EQ(&again, &a);
  EXPECT_EQ(again.queue, queueOfA);  // idle: kept, not spawned anew
  EXPECT_EQ(pool.Size(), 2u);

  // Growing the pool moves no record a closure may point at.
  std::vector<Flight*> more;
  for (int i = 0; i < 40; ++i) more.push_back(&pool.Acquire());
  EXPECT_EQ(a.payload, 5);
  std::vector<Flight*> seen;
  pool.ForEach([&](Flight& f) { seen.push_back(&f); });
  ASSERT_EQ(seen.size(), 42u);
  EXPECT_EQ(seen[0], &a);
  EXPECT_EQ(seen[1], &b);
}

// A record released from its own landing is still on its queue's last step:
// another free record goes first, and alone it flies on a queue of its own.
TEST_F(FlightPoolTest, RecordStillOnItsQueueIsTakenLastAndGetsAFreshQueue) {
  FlightPool<Flight> pool;
  Flight& idle = pool.Acquire();
  Flight& landing = pool.Acquire();
  pool.Release(idle);
  landing.queue->Delay(1.f);  // running
  pool.Release(landing);

  EXPECT_EQ(&pool.Acquire(), &idle);
  const auto runningQueue = landing.queue;
  Flight& last = pool.Acquire();
  EXPECT_EQ(&last, &landing);
  EXPECT_NE(last.queue, runningQueue);
  EXPECT_FALSE(last.queue->IsRunning());
  EXPECT_EQ(pool.Size(), 2u);
  runningQueue->Clear();
}

TEST_F(FlightPoolTest, ClearDropsEveryRecord) {
  FlightPool<Flight> pool;
  pool.Acquire();
  pool.Release(pool.Acquire());
  pool.Clear();
  EXPECT_EQ(pool.Size(), 0u);
  int visited = 0;
  pool.ForEach([&](Flight&) { ++visited; });
  EXPECT_EQ(visited, 0);
  pool.Acquire();
  EXPECT_EQ(pool.Size(), 1u);
}

}  // namespace
