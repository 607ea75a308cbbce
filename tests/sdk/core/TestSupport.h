#pragma once
// Helpers for the SDK's tests: drive the world until a task ends while worker
// threads do their part in wall time.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Task.h"
#include "engine/World.h"

namespace brio::testing {

// Frames of `dt` (with a short real pause each) until `done()` or the wall-clock limit.
template <class Pred>
bool DriveUntil(engine::World& world, Pred done, double dt = 1.0 / 60.0, double wallSeconds = 30) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    world.Frame(dt);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

template <class T>
T Await(engine::World& world, const engine::Task<T>& task, double dt = 1.0 / 60.0) {
  EXPECT_TRUE(DriveUntil(world, [&] { return task.IsCompleted(); }, dt)) << "the task did not finish";
  return task.Result();
}

}  // namespace brio::testing
