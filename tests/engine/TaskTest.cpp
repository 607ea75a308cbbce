/*
 * Drives coroutine tasks with a World stepped by hand and checks when waits resume, how results,
 * failures and cancellation reach the awaiting code, and what ends up in the log. A task runs at
 * once up to its first suspension; Frame, Frames or Pump then resumes the waits that are due, and
 * the test reads the locals the coroutine wrote. Tasks are kept in named variables, because
 * dropping one leaves its coroutine running on its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Task;
using engine::TimeKind;

// Coroutine lambdas that capture are kept in named variables: the coroutine
// reads its captures through the closure, which must outlive every await.
class TaskTest : public brio::testing::EngineTest {};

// Parameters are copied into the coroutine frame, so no closure has to be kept here, only the
// counter behind frameOut. A cancelled await throws before the write, so a preset -1 also proves
// that the code after the wait never ran.
Task<> DelayThenMark(double s, TimeKind kind, std::int64_t* frameOut, engine::CancelToken token = {}) {
  co_await engine::Delay(s, kind, token);
  *frameOut = engine::Time::FrameCount();
}

TEST_F(TaskTest, DelaysResumeOnTheirOwnClockUnderATimeScale) {
  engine::Time::SetTimeScale(15.f);
  std::int64_t scaled = -1, unscaled = -1, real = -1;
  auto a = DelayThenMark(1.5, TimeKind::Scaled, &scaled);
  auto b = DelayThenMark(0.1, TimeKind::Unscaled, &unscaled);
  auto c = DelayThenMark(0.1, TimeKind::Real, &real);
  World().Frames(10, 0.01);  // 0.1 s real, 1.5 s scaled
  // Nine frames give 0.09 s real and 1.35 s scaled, so the tenth is the first on which all three
  // waits are due. Rounding in the summed 0.01 s steps must not push them to frame 11.
  EXPECT_EQ(scaled, 10);
  EXPECT_EQ(unscaled, 10);
  EXPECT_EQ(real, 10);
  EXPECT_TRUE(a.IsCompletedSuccessfully());
  EXPECT_NEAR(engine::Time::GameTime(), 1.5f, 1e-5);
  EXPECT_NEAR(engine::Time::RealtimeSinceStartup(), 0.1f, 1e-6);
}

TEST_F(TaskTest, DelayNeverResumesInlineAndNoCatchUp) {
  std::int64_t f = -1;
  auto t = DelayThenMark(0, TimeKind::Scaled, &f);
  // Even a zero delay suspends; the earliest it may resume is the next frame.
  EXPECT_EQ(f, -1);
  World().Frame();
  EXPECT_EQ(f, 1);

  // Ten sequential 0.1 s waits take at least ten frames, even with big frames.
  int done = 0;
  auto loopFn = [&]() -> Task<> {
    for (int i = 0; i < 10; ++i) {
      co_await engine::Delay(0.1, TimeKind::Real);
      ++done;
    }
  };
  auto loop = loopFn();
  // The next wait starts only when the previous one resumes, and it is measured from there. A 1 s
  // frame therefore finishes one 0.1 s wait, not ten, and nine frames give nine.
  World().Frames(9, 1.0);
  EXPECT_EQ(done, 9);
  World().Frame(1.0);
  EXPECT_EQ(done, 10);
}

TEST_F(TaskTest, ScaledDeltaIsCappedButRealTimeIsNot) {
  World().Frame(2.0);
  EXPECT_NEAR(engine::Time::DeltaTime(), 1.f / 3.f, 1e-6);
  EXPECT_FLOAT_EQ(engine::Time::UnscaledDeltaTime(), 2.f);
  EXPECT_FLOAT_EQ(engine::Time::RealtimeSinceStartup(), 2.f);
  EXPECT_THROW(engine::Time::SetTimeScale(-1.f), std::out_of_range);
}

TEST_F(TaskTest, AdvanceRealPostsDueRealDelaysToTheMainQueue) {
  std::int64_t f = -1;
  auto t = DelayThenMark(0.5, TimeKind::Real, &f);
  // 0.4 s falls short of the 0.5 s delay, so this pump finds nothing to run; the further 0.1 s
  // makes it due.
  World().AdvanceReal(0.4);
  World().Pump();
  EXPECT_EQ(f, -1);
  World().AdvanceReal(0.1);
  EXPECT_EQ(f, -1);  // queued, not run
  World().Pump();
  // The continuation ran from the pump without any frame being stepped, so the frame count it
  // stored is still 0.
  EXPECT_EQ(f, 0);
}

TEST_F(TaskTest, NextFrameWaitUntilAndAfterLateResumeAtTheirStages) {
  std::vector<std::string> order;
  bool flag = false;
  auto aFn = [&]() -> Task<> {
    co_await engine::NextFrame();
    order.push_back("next:" + std::to_string(engine::Time::FrameCount()));
  };
  auto a = aFn();
  auto bFn = [&]() -> Task<> {
    co_await engine::WaitUntil([&] { return flag; });
    order.push_back("until:" + std::to_string(engine::Time::FrameCount()));
  };
  auto b = bFn();
  auto cFn = [&]() -> Task<> {
    co_await engine::AfterLate();
    order.push_back("afterlate:" + std::to_string(engine::Time::FrameCount()));
  };
  auto c = cFn();
  World().Frame();
  World().Frame();
  flag = true;
  World().Frame();
  // All three waits start before frame 1. NextFrame resumes earlier in that frame than AfterLate,
  // and the condition is false in frames 1 and 2, so it lets go in frame 3.
  EXPECT_EQ(order, (std::vector<std::string>{"next:1", "afterlate:1", "until:3"}));

  // A satisfied condition does not suspend at all.
  bool ran = false;
  auto dFn = [&]() -> Task<> {
    co_await engine::WaitUntil([] { return true; });
    ran = true;
  };
  auto d = dFn();
  EXPECT_TRUE(ran);
}

TEST_F(TaskTest, CancellationResumesNextFrameWithCancelledAndIsNotLogged) {
  engine::CancelSource src;
  std::int64_t f = -1;
  auto t = DelayThenMark(100, TimeKind::Scaled, &f, src.Token());
  World().Frame();
  src.Cancel();
  // Cancel does not resume the coroutine inline; the task stays pending until the next frame
  // delivers the cancellation.
  EXPECT_FALSE(t.IsCompleted());
  World().Frame();
  EXPECT_TRUE(t.IsCancelled());
  EXPECT_EQ(f, -1);
  EXPECT_THROW(t.Result(), engine::OperationCancelledError);
  // The task is dropped before the log is read, since dropping it is the moment an unobserved
  // failure could be reported.
  t = {};
  EXPECT_EQ(engine::Console::Count(engine::LogType::Exception), 0u);
  EXPECT_EQ(World().PendingWaitCount(), 0u);
}

TEST_F(TaskTest, OwnerTokenCancelsAwaitsOfADestroyedObject) {
  engine::Object* o = World().CreateObject("Owner");
  bool after = false;
  auto tFn = [&](engine::CancelToken tok) -> Task<> {
    co_await engine::Delay(5, TimeKind::Scaled, tok);
    after = true;
  };
  // The token goes in as a parameter, so the coroutine frame holds its own copy while it waits.
  auto t = tFn(World().OwnerToken(o));
  World().Destroy(o);
  World().Frame();
  EXPECT_TRUE(t.IsCancelled());
  EXPECT_FALSE(after);
}

TEST_F(TaskTest, DetachedTaskExceptionIsLoggedAndAwaitedOneIsNot) {
  {
    // This closure dies with the block while the coroutine is still suspended. That is allowed
    // only because it captures nothing.
    auto tFn = []() -> Task<> {
      co_await engine::NextFrame();
      throw std::runtime_error("detached failure");
    };
  auto t = tFn();
  }
  World().Frame();
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Exception, "detached failure"));
  engine::Console::Clear();

  auto inner = []() -> Task<int> {
    co_await engine::NextFrame();
    throw std::runtime_error("observed");
    co_return 1;
  };
  bool caught = false;
  auto outerFn = [&]() -> Task<> {
    try {
      (void)co_await inner();
    } catch (const std::runtime_error&) {
      caught = true;
    }
  };
  auto outer = outerFn();
  World().Frame();
  EXPECT_TRUE(caught);
  // The outer task caught the exception, so letting go of it must add nothing to the log that was
  // cleared above.
  outer = {};
  EXPECT_EQ(engine::Console::Count(engine::LogType::Exception), 0u);
}

TEST_F(TaskTest, WhenAllWaitsForAllThenThrowsTheFirstFailureInListOrder) {
  auto make = [](int frames, bool fail, std::string msg) -> Task<int> {
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
    if (fail) throw std::runtime_error(msg);
    co_return frames;
  };
  std::vector<Task<int>> list;
  list.push_back(make(3, false, ""));
  list.push_back(make(1, true, "second"));
  list.push_back(make(2, true, "third"));
  auto all = engine::WhenAll(std::move(list));
  // By now the second and third tasks have failed, in frames 1 and 2, but the first still needs
  // frame 3, so the combined task must not finish early.
  World().Frames(2);
  EXPECT_FALSE(all.IsCompleted());
  World().Frame();
  ASSERT_TRUE(all.IsFaulted());
  try {
    all.Result();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "second");
  }

  std::vector<Task<int>> ok;
  ok.push_back(make(1, false, ""));
  ok.push_back(make(2, false, ""));
  auto sum = engine::WhenAll(std::move(ok));
  World().Frames(2);
  // Results come back in list order, one for each task.
  EXPECT_EQ(sum.Result(), (std::vector<int>{1, 2}));
}

TEST_F(TaskTest, SemaphoreIsFifoAndSkipsCancelledWaiters) {
  engine::AsyncSemaphore sem(1);
  std::vector<int> order;
  engine::CancelSource cancelSecond;
  auto user = [&](int id, engine::CancelToken tok) -> Task<> {
    co_await sem.WaitAsync(tok);
    order.push_back(id);
    co_await engine::NextFrame();
    sem.Release();
  };
  auto a = user(1, {});
  auto b = user(2, cancelSecond.Token());
  auto c = user(3, {});
  // User 1 holds the only permit and user 2 is first in the queue. When user 1 releases, the
  // permit must pass over the cancelled waiter to user 3 and not be lost on it.
  cancelSecond.Cancel();
  World().Frames(6);
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_TRUE(b.IsCancelled());
  // Users 1 and 3 each gave the permit back and user 2 never got one, so the count returns to its
  // start.
  EXPECT_EQ(sem.CurrentCount(), 1);
}

TEST_F(TaskTest, WorkerResultResumesOnTheMainThread) {
  std::thread::id workerThread;
  std::thread::id resumedOn;
  auto tFn = [&]() -> Task<int> {
    int v = co_await engine::RunOnWorker([&] {
      workerThread = std::this_thread::get_id();
      return 41;
    });
    resumedOn = std::this_thread::get_id();
    co_return v + 1;
  };
  auto t = tFn();
  // Workers run on real threads: give them wall-clock time, not a frame budget.
  for (int i = 0; i < 5000 && !t.IsCompleted(); ++i) {
    // Stepping a frame is what lets the worker's result resume the coroutine. With the 1 ms sleep
    // the loop allows at least 5 s before giving up.
    World().Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 42);
  EXPECT_NE(workerThread, std::this_thread::get_id());
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_TRUE(engine::IsMainThread());
}

TEST_F(TaskTest, PendingTasksAreReleasedWhenTheWorldEnds) {
  // Leaves suspended frames behind on purpose: the sanitizer build checks they are freed.
  auto aFn = []() -> Task<> { co_await engine::Delay(1000); };
  auto a = aFn();
  auto bFn = [](Task<> inner) -> Task<> { co_await inner; };
  auto b = bFn([]() -> Task<> { co_await engine::NextFrame(); co_await engine::Delay(1000); }());
  engine::AsyncSemaphore sem(0);
  auto cFn = [&]() -> Task<> { co_await sem.WaitAsync(); };
  auto c = cFn();
  World().Frames(2);
  // Four coroutines are suspended here: a and the innermost one on long delays, b on its inner
  // task, and c on a semaphore that starts without permits.
  EXPECT_GE(World().PendingWaitCount(), 3u);
  // The world goes first, while the tasks and the semaphore are still live locals, so their
  // destructors run after it has gone.
  world_.reset();
}

}  // namespace
