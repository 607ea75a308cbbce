/*
 * Decides which thread counts as main: the pinned id if there is one, otherwise whatever the
 * engine reports at that moment. A default-constructed thread id means "none" throughout.
 */
#include "sdk/core/foundation/ThreadInfo.h"

#include <atomic>

#include "engine/Task.h"

namespace Zephyr::Sdk::Foundation {
namespace {
std::atomic<std::thread::id>& Pinned() {
  static std::atomic<std::thread::id> id{};
  return id;
}
}  // namespace

void SynchronizationContext::Post(std::function<void()> work) const { engine::PostToMain(std::move(work)); }

void ThreadInfo::PinMainThread() {
  std::thread::id id = engine::MainThreadId();
  Pinned().store(id == std::thread::id{} ? std::this_thread::get_id() : id);
}

std::thread::id ThreadInfo::MainThreadId() {
  std::thread::id id = Pinned().load();
  return id != std::thread::id{} ? id : engine::MainThreadId();
}

// While no main thread is known, the answer is false for every caller.
bool ThreadInfo::IsMainThread() {
  std::thread::id id = MainThreadId();
  return id != std::thread::id{} && id == std::this_thread::get_id();
}

const SynchronizationContext& ThreadInfo::MainThreadSynchronizationContext() {
  // The context has no state, so one shared instance serves all callers.
  static const SynchronizationContext context;
  return context;
}

}  // namespace Zephyr::Sdk::Foundation
