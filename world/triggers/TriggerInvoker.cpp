#include "world/triggers/TriggerInvoker.h"

#include "engine/Transform.h"
#include "world/triggers/TriggerArea.h"

namespace World::Triggers {

Core::DependencyManagement::EntitySet<TriggerArea>& TriggerInvoker::Hitboxes() { return TriggerArea::Set(); }

std::vector<engine::Ref<TriggerArea>> TriggerInvoker::PendingBoxes() const {
  std::vector<engine::Ref<TriggerArea>> out;
  out.reserve(pending_.size());
  for (const Membership& m : pending_) out.push_back(m.area);
  return out;
}

bool TriggerInvoker::IsInside(const TriggerArea& area) const { return Find(&area) >= 0; }

std::ptrdiff_t TriggerInvoker::Find(const TriggerArea* area) const {
  for (std::size_t i = 0; i < pending_.size(); ++i)
    if (pending_[i].area.TryGet() == area) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

void TriggerInvoker::OnUpdate() {
  const engine::Vector3 p = Tf().Position();
  auto& set = Hitboxes();

  // Listeners run inside the pass and may enable, disable or destroy areas (or
  // walk the set themselves), so the pass walks a copy and skips areas that
  // left meanwhile. Destroyed objects keep their memory until the frame ends.
  scratch_.assign(set.Items().begin(), set.Items().end());
  for (std::size_t i = scratch_.size(); i-- > 0;) {
    TriggerArea* area = scratch_[i];
    if (!set.Contains(area)) continue;
    const std::ptrdiff_t at = Find(area);
    if (area->WorldBounds().Contains(p)) {
      if (at < 0) {
        pending_.push_back({engine::Ref<TriggerArea>(area), area->VM(), area->Command()});
        area->Emit(*this, TriggerState::Enter);
      } else {
        area->Emit(*this, TriggerState::Stay);
      }
    } else if (at >= 0) {
      pending_.erase(pending_.begin() + at);
      area->Emit(*this, TriggerState::Exit);
    }
  }
  scratch_.clear();

  if (ExitOneVanished()) return;

  const engine::Vector3 now = Tf().Position();
  deltaPos_ = now - lastPos_;
  lastPos_ = now;
}

bool TriggerInvoker::ExitOneVanished() {
  auto& set = Hitboxes();
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    TriggerArea* live = pending_[i].area.TryGet();
    if (live != nullptr && set.Contains(live)) continue;
    const Membership gone = pending_[i];
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    if (live != nullptr) {
      live->Emit(*this, TriggerState::Exit);
    } else if (gone.vm && gone.command != nullptr) {
      // The area is gone; its command lived in the view model, which is alive.
      gone.command->Emit(SignalTrigger(gone.area, this, TriggerState::Exit));
    }
    return true;
  }
  return false;
}

}  // namespace World::Triggers
