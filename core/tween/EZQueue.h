#pragma once
// Sequential tween queues: chains of timed steps that advance once per frame
// after the late pass, on the real-time clock (the global time scale does not
// touch them).
//
//   auto q = EZ::Spawn();
//   q->Tween(0.3f, [ref](const EZData& d) { ref->Owner().Tf().SetLocalScale(Vector3(d.BackOut())); })
//     .Call([] { ... });
//
// A queue is shared: whoever keeps the pointer owns it, and while it runs the
// ticker owns it too, so a queue spawned, filled and forgotten runs to its end
// and is then released. Actions must reach objects through Ref<>: an action
// that touches a destroyed object throws, the queue stops with the warning
// "EZ interrupted. {0}" and other queues go on.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "core/tween/EZData.h"
#include "core/tween/EZStep.h"

namespace Core::Tween {

class EZQueue;

class EZ {
 public:
  // A new empty, stopped queue.
  static std::shared_ptr<EZQueue> Spawn();
};

class EZQueue : public std::enable_shared_from_this<EZQueue> {
  struct Key {
    explicit Key() = default;
  };

 public:
  static constexpr float kDefaultDuration = 0.3f;
  static constexpr float kYieldDuration = 0.001f;

  explicit EZQueue(Key);
  ~EZQueue();
  EZQueue(const EZQueue&) = delete;
  EZQueue& operator=(const EZQueue&) = delete;

  // Every adding operation appends one step, starts a stopped queue and never
  // calls an action at once; the first tick comes at the next after-late stage.
  EZQueue& Tween(float duration, EZAction action);
  EZQueue& Tween(EZAction action);  // 0.3 s
  EZQueue& Delay(float duration);
  EZQueue& Call(EZAction action);  // 0 s: one call with Linear 1, Time 0
  EZQueue& Call(std::function<void()> action);
  // A callable of no arguments goes straight into the step: a small closure
  // (a Ref or two) then needs no heap block, where one held in a
  // std::function<void()> first would need one for the wrapper.
  template <class F>
    requires(std::is_invocable_v<F&> && !std::is_invocable_v<F&, const EZData&> &&
             !std::is_same_v<std::decay_t<F>, std::function<void()>>)
  EZQueue& Call(F action) {
    return Call(EZAction([f = std::move(action)](const EZData&) mutable { f(); }));
  }
  EZQueue& Yield();  // 0.001 s
  // Waits until func() holds; the next step is timed from that moment.
  EZQueue& Wait(std::function<bool()> func);
  // From this step on the queue repeats (the cycle needs a step of positive duration).
  EZQueue& Loop();
  void Unloop();

  // Drops every pending step, clears looping, stops the queue.
  void Clear();
  // Finishes every pending step at once (each action called with Linear 1 and
  // its duration), then clears; synchronous, and an action's exception reaches
  // the caller.
  void Forward();

  bool IsRunning() const { return run_; }
  bool IsLooped() const { return isLooped_; }
  std::size_t Count() const { return queue_.Size(); }

 private:
  friend class EZ;
  friend struct EZTickAccess;
  EZQueue& Add(EZStep* step);
  void Start();
  // One tick; returns early when the queue is stopped or restarted meanwhile.
  void Tick(std::uint64_t registration);
  void MoveOn(EZStep* step);
  void Invoke(EZStep* step, float linear, float time);
  void DropAll();
  void Release(EZStep* step);

  // What a tick reads first, together at the front.
  bool isLooped_ = false;
  bool run_ = false;
  // Bumped on every start: the ticker entry of an earlier run no longer ticks.
  std::uint64_t registration_ = 0;
  double stepOrigin_ = 0;  // real time at which the running step began
  detail::StepRing queue_{detail::StepRing::kInline};
};

// Ticking, for the engine hook, tests and benchmarks.
struct EZTickAccess {
  // Every running queue once, in the order they started; queues started during
  // this call first tick in the next one.
  static void TickAll();
  static std::size_t RunningCount();
};

}  // namespace Core::Tween
