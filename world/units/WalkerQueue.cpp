/*
 * Keeps walkers in arrival order and maps each index to a place on the spline. Queries prune dead
 * handles first, directly or through IndexOf, so indices close up when a walker is destroyed and
 * those behind it move forward. Checkout is a distance test against the spline's start.
 */
#include "world/units/WalkerQueue.h"

#include <algorithm>

#include "core/utils/Helper.h"

namespace World::Units {

const std::vector<engine::Ref<IQueueable>>& WalkerQueue::Queue() {
  Prune();
  return queue_;
}

engine::Spline& WalkerQueue::Spline() { return *ResolveComponent<engine::Spline>(false); }

void WalkerQueue::Prune() {
  std::erase_if(queue_, [](const engine::Ref<IQueueable>& w) { return !w; });
}

void WalkerQueue::Enqueue(IQueueable& walker) {
  if (IndexOf(walker) >= 0) return;
  queue_.emplace_back(&walker);
}

void WalkerQueue::Dequeue(IQueueable& walker) {
  Prune();
  // Dead entries are already pruned, so a raw address match cannot be a destroyed walker whose
  // memory was reused.
  std::erase_if(queue_, [&](const engine::Ref<IQueueable>& w) { return w.RawUnchecked() == &walker; });
}

int WalkerQueue::IndexOf(IQueueable& walker) {
  Prune();
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    if (queue_[i].RawUnchecked() == &walker) return static_cast<int>(i);
  }
  return -1;
}

int WalkerQueue::Length() {
  Prune();
  return static_cast<int>(queue_.size());
}

engine::Vector3 WalkerQueue::WaitPosition(IQueueable& walker) {
  // With step 0.2 the head waits at 0 and the third walker, index 2, at 0.4.
  return Spline().EvaluatePosition(step * static_cast<float>(IndexOf(walker)));
}

bool WalkerQueue::AtStart(IQueueable& walker) {
  return Core::Utils::Helper::WithinRadius(walker.Tf().Position(), Spline().EvaluatePosition(0.f),
                                           walker.Agent().StoppingDistance() + kCheckoutSlack);
}

bool WalkerQueue::CanCheckout(IQueueable& walker) {
  // Only walkers behind the head are refused here; the index -1 of an unqueued walker passes on to
  // the distance test.
  if (IndexOf(walker) > 0) return false;
  return AtStart(walker);
}

bool WalkerQueue::CheckoutReady() {
  Prune();
  if (queue_.empty()) return false;
  return AtStart(*queue_.front());
}

}  // namespace World::Units
