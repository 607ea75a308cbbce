#pragma once
// The main thread's identity and context. The main thread is the engine's
// (pinned when the SDK starts), never "whichever thread asked first".

#include <functional>
#include <thread>

namespace Zephyr::Sdk::Foundation {

// Runs work on the thread it belongs to (here: the engine's main-thread queue).
class SynchronizationContext {
 public:
  void Post(std::function<void()> work) const;
};

class ThreadInfo {
 public:
  // Pins the engine's main thread (the calling thread when no world runs).
  static void PinMainThread();
  // The pinned thread; before pinning, the engine's main thread (none without a world).
  static std::thread::id MainThreadId();
  static bool IsMainThread();
  static const SynchronizationContext& MainThreadSynchronizationContext();
};

}  // namespace Zephyr::Sdk::Foundation
