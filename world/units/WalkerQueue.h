#pragma once
// WalkerQueue: arrival-ordered places along the spline on its own object,
// normalised distance 0 being the head's place and `step` the spacing as a
// fraction of the spline's length. The queue holds walkers by liveness
// handle: a walker destroyed while queued leaves the queue at the next call.

#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Spline.h"
#include "world/units/IQueueable.h"

namespace World::Units {

class WalkerQueue : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(WalkerQueue, Core::MVVM::BrioBehaviour)

 public:
  static constexpr float kCheckoutSlack = 0.1f;

  float step = 0.2f;
  BRIO_FIELDS(step)

  // Head first.
  const std::vector<engine::Ref<IQueueable>>& Queue();
  // Throws DeadObjectError without a spline on the object.
  engine::Spline& Spline();

  // Appends unless already queued.
  void Enqueue(IQueueable& walker);
  // Removes it wherever it stands.
  void Dequeue(IQueueable& walker);
  int IndexOf(IQueueable& walker);
  int Length();
  engine::Vector3 WaitPosition(IQueueable& walker);
  // False beyond the head; otherwise whether the walker stands horizontally
  // within its stopping distance + 0.1 of the spline's start (strict). A walker
  // that is not queued is tested by distance alone.
  bool CanCheckout(IQueueable& walker);
  bool CheckoutReady();

 private:
  void Prune();
  bool AtStart(IQueueable& walker);

  std::vector<engine::Ref<IQueueable>> queue_;
};

}  // namespace World::Units
