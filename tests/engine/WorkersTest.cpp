/*
 * Runs jobs on engine worker threads and checks where they run and when their results arrive. The
 * first test drives a bare pool. The others use a world, where a coroutine awaits a job and
 * resumes once the main thread runs a frame. For that reason they pump frames while waiting, as a
 * finished job alone does not complete its task. The last fixture swaps the threads for jobs that
 * run on request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/Task.h"
#include "engine/Workers.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Task;
using Clock = std::chrono::steady_clock;

// Workers run on real threads: waits are bounded by wall-clock time, not frames.
bool WaitFor(const std::atomic<bool>& flag, std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto end = Clock::now() + limit;
  while (!flag.load() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The flag is read once more, so one set just as the time runs out still counts as success.
  return flag.load();
}

TEST(WorkersTest, EveryThreadOfThePoolRunsAJobAtOnce) {
  for (int threads : {1, 3}) {
    engine::Workers pool(threads, false);
    std::atomic<int> running{0};
    std::atomic<int> sawAll{0};
    for (int i = 0; i < threads; ++i)
      pool.Submit([&] {
        ++running;
        // Each job holds its thread until it sees the others. Run one after another with three
        // threads, the first two would time out at 1 and 2 running, and sawAll would end at 1
        // instead of 3.
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (running.load() < threads && Clock::now() < end) std::this_thread::yield();
        if (running.load() == threads) ++sawAll;
      });
    pool.Stop();
    EXPECT_EQ(sawAll.load(), threads) << threads << " threads";
    EXPECT_EQ(pool.ThreadCount(), threads);
  }
}

class WorldWorkersTest : public brio::testing::EngineTest {
 protected:
  engine::WorldOptions WorldOptionsForTest() const override {
    engine::WorldOptions o;
    o.workerThreads = 2;
    return o;
  }
};

TEST_F(WorldWorkersTest, ABlockedJobHoldsUpNeitherTheMainQueueNorTheOtherThread) {
  std::atomic<bool> release{false};
  std::atomic<bool> blockedStarted{false};
  // The lambda needs a name that outlives the task: the coroutine reaches its captures through the
  // lambda object, which a temporary would take with it.
  auto blockedFn = [&]() -> Task<int> {
    co_return co_await engine::RunOnWorker([&] {
      blockedStarted = true;
      WaitFor(release);
      return 1;
    });
  };
  auto blocked = blockedFn();
  // Makes sure one of the two threads is really occupied before the quick job is submitted.
  ASSERT_TRUE(WaitFor(blockedStarted));
  auto quickFn = []() -> Task<int> { co_return co_await engine::RunOnWorker([] { return 2; }); };
  auto quick = quickFn();
  std::atomic<bool> posted{false};
  // The join proves that the post was made, not that it ran; the frames below have to run it.
  std::thread poster([&] { engine::PostToMain([&] { posted = true; }); });
  poster.join();

  const auto end = Clock::now() + std::chrono::seconds(10);
  while ((!quick.IsCompleted() || !posted) && Clock::now() < end) {
    World().Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(posted);
  ASSERT_TRUE(quick.IsCompleted());
  EXPECT_EQ(quick.Result(), 2);
  EXPECT_FALSE(blocked.IsCompleted());

  release = true;
  while (!blocked.IsCompleted() && Clock::now() < end + std::chrono::seconds(10)) {
    World().Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(blocked.IsCompleted());
  EXPECT_EQ(blocked.Result(), 1);
}

class ManualWorkersTest : public brio::testing::EngineTest {
 protected:
  engine::WorldOptions WorldOptionsForTest() const override {
    engine::WorldOptions o;
    o.manualWorkers = true;
    return o;
  }
};

TEST_F(ManualWorkersTest, JobsWaitForRunWorkersAndRunOnTheCallingThread) {
  // A default id matches no running thread, so the comparison below fails if the job never ran.
  std::thread::id ranOn;
  auto fn = [&]() -> Task<int> {
    co_return co_await engine::RunOnWorker([&] {
      ranOn = std::this_thread::get_id();
      return 7;
    });
  };
  auto t = fn();
  World().Frames(3);
  EXPECT_FALSE(t.IsCompleted());
  World().RunWorkers();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(t.IsCompleted());  // resumes through the main-thread queue
  World().Frame();
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 7);
}

}  // namespace
