#pragma once
// How a third-party SDK stand-in delivers its callbacks, as a test chooses:
// inline (inside the SDK call that caused them), queued until the test delivers
// them (from any thread), or from a thread of the stand-in's own. A callback
// with a delay waits for that much real time first (checked each frame), then
// goes the chosen way.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
class World;
}

namespace platform {

enum class Delivery { Inline, Queued, OwnThread };

class CallbackDelivery {
 public:
  // Hooks the world's frames for delayed callbacks.
  explicit CallbackDelivery(engine::World& world);
  ~CallbackDelivery();
  CallbackDelivery(const CallbackDelivery&) = delete;

  void SetMode(Delivery mode);
  Delivery Mode() const;
  void Submit(std::function<void()> callback, double delaySeconds = 0);

  // Queued mode; any thread. True when one was delivered.
  bool DeliverNext();
  std::size_t DeliverAll();
  // Queued, or waiting for their delay.
  std::size_t Pending() const;
  // Own-thread mode: waits until the thread has delivered everything queued.
  void WaitIdle();

 private:
  struct Delayed {
    double due;
    std::function<void()> callback;
  };
  void Route(std::function<void()> callback);
  void Loop();
  void OnFrame();

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  Delivery mode_ = Delivery::Inline;
  std::deque<std::function<void()>> queue_;
  std::vector<Delayed> delayed_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

}  // namespace platform
