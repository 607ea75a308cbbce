#include "world/triggers/ToggleArea.h"

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "world/triggers/BindToggleOnHitbox.h"
#include "world/triggers/Hitbox.h"

namespace World::Triggers {

Core::DependencyManagement::EntitySet<BindToggleOnHitbox>& ToggleArea::Togglables() {
  return BindToggleOnHitbox::Set();
}

engine::Ref<engine::Collider> ToggleArea::Hitbox() {
  if (!hitboxChecked_) hitbox_ = FindHitbox(*this, "ToggleArea", hitboxChecked_);
  return hitbox_;
}

void ToggleArea::OnCreate() { Owner().SetLayer(kZoneLayer); }

void ToggleArea::OnUpdate() {
  engine::Ref<engine::Collider> box = Hitbox();
  const engine::Collider* c = box.TryGet();
  const engine::Bounds b = c != nullptr ? c->Bounds() : engine::Bounds::Empty();

  // A toggle's listeners may enable or disable togglables (or other areas, whose
  // own pass walks the same set), so walk a copy and skip those that left.
  auto& set = Togglables();
  scratch_.assign(set.Items().begin(), set.Items().end());
  for (std::size_t i = scratch_.size(); i-- > 0;) {
    BindToggleOnHitbox* t = scratch_[i];
    if (!set.Contains(t)) continue;
    t->Tick(b.Contains(t->Tf().Position()), propertyName);
  }
  scratch_.clear();
}

void ToggleArea::OnDisable() {
  auto& set = Togglables();
  const std::vector<BindToggleOnHitbox*> members(set.Items().begin(), set.Items().end());
  for (std::size_t i = members.size(); i-- > 0;)
    if (set.Contains(members[i])) members[i]->Tick(false, propertyName);
}

}  // namespace World::Triggers
