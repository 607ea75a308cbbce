#include "world/stacking/StackInteractor.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/Instance.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/WorldLocal.h"
#include "world/stacking/ModelStack.h"

namespace World::Stacking {

engine::Collider* StackInteractor::Hitbox() {
  if (engine::Collider* c = hitbox_.TryGet()) return c;
  engine::Collider* found = Owner().GetComponent<engine::Collider>();
  hitbox_ = engine::Ref<engine::Collider>(found);
  box_ = dynamic_cast<const engine::BoxCollider*>(found);
  boxTf_ = box_ != nullptr ? &box_->GetTransform() : nullptr;
  cached_ = false;
  return found;
}

engine::Bounds StackInteractor::RefreshBounds() {
  engine::Collider* hitbox = Hitbox();
  if (hitbox == nullptr) return engine::Bounds::Empty();
  const engine::BoxCollider* box = box_;
  if (box == nullptr) return hitbox->Bounds();
  BoundsKey key;
  key.pose = boxTf_->WorldVersion();
  key.center = box->Center();
  key.size = box->Size();
  key.live = box->IsLive();
  if (!cached_ || !(key == key_)) {
    bounds_ = box->Bounds();
    key_ = key;
    cached_ = true;
  }
  // Read after the bounds: reading them can start tracking, which writes no pose.
  posesAt_ = engine::Transform::PoseWrites();
  boxesAt_ = engine::Collider::BoxWrites();
  return bounds_;
}

// The areas' boxes as the passes last read them, index for index with the
// set's members (oldest first). Good while no box or membership has changed
// since, nor the pose of any area's collider: then a box that held its
// collider live and leaves the stack outside answers no, whatever the
// collider's switch did meanwhile (a switch can only empty it), once the
// collider is known to be the same one.
struct PassBoxes {
  struct Entry {
    const StackInteractor* area = nullptr;
    engine::Vector3 lo{0, 0, 0}, hi{0, 0, 0};
    engine::InstanceId hitbox;
    const engine::Transform* tf = nullptr;  // the box's, while `hitbox` lives
    std::uint32_t version = 0;              // its WorldVersion() for lo..hi
    bool quick = false;  // a live box: a miss on lo..hi is the answer
  };
  std::vector<Entry> entries;
  // The entries' boxes, one array per bound so that the test runs several
  // boxes at a time, and their colliders: for a pass that meets none of them.
  // Only when every entry is quick.
  std::vector<float> bounds[6];  // lo x, y, z, hi x, y, z
  std::vector<engine::InstanceId> hitboxes;
  bool allQuick = false;
  const void* set = nullptr;
  std::uint64_t poses = 0, boxes = 0, memberships = 0;
  bool filled = false;
  std::uint64_t fills = 0;  // counts the fills, so that a stack can tell its last test's boxes

  // Whether every collider in `hitboxes` lives, as last walked. A collider
  // dies only through a flush that first switches it off if it was on, and
  // the watches below hear every switch of the colliders listed: the answer
  // holds while none was heard since a walk that found all of them alive and
  // on. (One found off could die unheard: then every pass walks again.)
  std::vector<engine::Ref<engine::Collider>> watched;
  std::uint64_t switches = 0;  // raised by the watches
  std::uint64_t aliveAt = 0;   // `switches` when the walk last found all alive and on
  bool aliveKnown = false;

  // The colliders' transforms, watched for moves: while none was heard since
  // the last fill, the boxes are as packed, whatever else moved. (A collider
  // keeps its object, so these change only with `hitboxes`.)
  std::vector<engine::Ref<engine::Transform>> watchedPoses;
  bool moved = true;

  PassBoxes() = default;
  PassBoxes(const PassBoxes&) = delete;
  PassBoxes& operator=(const PassBoxes&) = delete;
  // The world clears its activity watches before its locals go and frees its
  // transforms before them too; a watched collider or transform that died
  // took its watch with it: nothing to remove here.

  static void Switched(void* context, bool /*now*/) { ++static_cast<PassBoxes*>(context)->switches; }
  static void Moved(void* context) { static_cast<PassBoxes*>(context)->moved = true; }

  // Watches exactly the colliders of `hitboxes` and their transforms, after
  // `hitboxes` changed.
  void Rewatch() {
    aliveKnown = false;
    for (const auto& c : watched)
      if (engine::Collider* live = c.TryGet()) live->RemoveActivityWatch(&PassBoxes::Switched, this);
    for (const auto& t : watchedPoses)
      if (const engine::Transform* live = t.TryGet()) live->RemoveMoveWatch(&PassBoxes::Moved, this);
    watched.clear();
    watchedPoses.clear();
    for (const PassBoxes::Entry& e : entries) {
      engine::Collider* c = e.area != nullptr ? e.area->hitbox_.TryGet() : nullptr;
      if (c == nullptr || c->Id() != e.hitbox) continue;
      c->AddActivityWatch(&PassBoxes::Switched, this);
      watched.emplace_back(c);
      engine::Transform& tf = c->GetTransform();
      tf.AddMoveWatch(&PassBoxes::Moved, this);
      watchedPoses.emplace_back(&tf);
    }
  }

  bool Holds(const Core::DependencyManagement::EntitySet<StackInteractor>& members) const {
    return filled && set == &members && (poses == engine::Transform::PoseWrites() || !moved) &&
           boxes == engine::Collider::BoxWrites() && memberships == StackInteractor::memberships_ &&
           entries.size() == members.Items().size();
  }

  void Fill(Core::DependencyManagement::EntitySet<StackInteractor>& members) {
    const auto& list = members.Items();
    // Only poses moved: an entry whose own box did not move is still good.
    const bool posesOnly = filled && set == &members && boxes == engine::Collider::BoxWrites() &&
                           memberships == StackInteractor::memberships_ && entries.size() == list.size();
    bool rewritten = hitboxes.size() != list.size();
    entries.resize(list.size());
    for (auto& b : bounds) b.resize(list.size());
    hitboxes.resize(list.size());
    allQuick = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
      Entry& e = entries[i];
      if (posesOnly && e.quick && e.area == list[i] && engine::detail::IsAlive(e.hitbox) &&
          e.tf->WorldVersion() == e.version)
        continue;  // quick, and its packed copy is as it was
      StackInteractor* area = list[i];
      const engine::Bounds b = area->HitboxBounds();
      e.area = area;
      e.quick = area->cached_ && area->box_ != nullptr && area->key_.live && area->hitbox_ && !b.empty;
      e.hitbox = area->hitbox_.Id();
      e.tf = area->boxTf_;
      e.version = area->key_.pose;
      e.lo = b.Min();
      e.hi = b.Max();
      allQuick = allQuick && e.quick;
      for (int k = 0; k < 3; ++k) {
        bounds[k][i] = e.lo[k];
        bounds[3 + k][i] = e.hi[k];
      }
      rewritten = rewritten || hitboxes[i] != e.hitbox;
      hitboxes[i] = e.hitbox;
    }
    if (rewritten) Rewatch();
    // A watch hears only a move after a read of the pose: read them all now.
    for (const auto& t : watchedPoses)
      if (const engine::Transform* live = t.TryGet()) static_cast<void>(live->WorldVersion());
    moved = false;
    ++fills;
    set = &members;
    poses = engine::Transform::PoseWrites();
    boxes = engine::Collider::BoxWrites();
    memberships = StackInteractor::memberships_;
    filled = true;
  }

  bool AliveHeld() const { return aliveKnown && aliveAt == switches; }

  // No entry holds p and every collider still lives: the walk would emit nothing.
  bool Misses(const engine::Vector3& p) {
    // Without branches, so that it vectorises: a stack is inside some box on
    // only a few passes.
    const float* lx = bounds[0].data();
    const float* ly = bounds[1].data();
    const float* lz = bounds[2].data();
    const float* hx = bounds[3].data();
    const float* hy = bounds[4].data();
    const float* hz = bounds[5].data();
    int hit = 0;
    for (std::size_t i = 0, n = hitboxes.size(); i < n; ++i)
      hit |= static_cast<int>(p.x >= lx[i]) & static_cast<int>(p.x <= hx[i]) & static_cast<int>(p.y >= ly[i]) &
             static_cast<int>(p.y <= hy[i]) & static_cast<int>(p.z >= lz[i]) & static_cast<int>(p.z <= hz[i]);
    if (hit != 0) return false;
    if (AliveHeld()) return true;
    // engine::detail::IsAlive for each, without a branch per collider.
    const engine::detail::SlotView table = engine::detail::g_slotView;
    if (table.size == 0) return hitboxes.empty();
    int alive = 1;
    for (const engine::InstanceId id : hitboxes) {
      const bool known = id.slot != 0 && id.slot < table.size;
      const engine::detail::SlotEntry& e = table.entries[known ? id.slot : 0];
      alive &= static_cast<int>(known) & static_cast<int>(e.alive) & static_cast<int>(e.generation == id.generation);
    }
    if (alive == 0) return false;
    // All alive: the answer is kept if they are all on and all watched.
    bool on = watched.size() == hitboxes.size();
    for (std::size_t i = 0; on && i < watched.size(); ++i) {
      const engine::Collider* c = watched[i].TryGet();
      on = c != nullptr && watched[i].Id() == hitboxes[i] && c->IsActiveAndEnabled();
    }
    aliveKnown = on;
    aliveAt = switches;
    return true;
  }

  static PassBoxes& Get() { return engine::WorldLocal<PassBoxes>::Get(); }
};

void StackInteractor::Offer(ModelStack* stack, const engine::Vector3& position) {
  auto& members = Set();
  PassBoxes& memo = PassBoxes::Get();
  if (!memo.Holds(members)) memo.Fill(members);
  // Most stacks stand still between passes, and the boxes too: the same test again.
  const bool again = memo.allQuick && stack->missedFill_ == memo.fills &&
                     std::memcmp(&stack->missedAt_, &position, sizeof position) == 0 && memo.AliveHeld();
  if (again || (memo.allQuick && memo.Misses(position))) {
    stack->missedAt_ = position;
    stack->missedFill_ = memo.fills;
    // What the walk below leaves behind when every area says no: its cursor spent.
    members.Reset();
    while (members.MoveNext()) {
    }
    return;
  }
  bool holds = true;
  // The set's own cursor walks newest first; `next` follows it while nothing joins or leaves.
  std::size_t next = members.Items().size();
  for (StackInteractor* area : members) {
    --next;
    if (holds) {
      const PassBoxes::Entry& e = memo.entries[next];
      if (e.area == area && e.quick && engine::detail::IsAlive(e.hitbox)) {
        const engine::Vector3& p = position;
        const bool inside =
            p.x >= e.lo.x && p.x <= e.hi.x && p.y >= e.lo.y && p.y <= e.hi.y && p.z >= e.lo.z && p.z <= e.hi.z;
        if (!inside) continue;
      }
    }
    area->InteractAt(stack, position);
    // The owner's answer may have moved, resized or switched anything.
    holds = holds && memo.Holds(members);
  }
}

void StackInteractor::Interact(ModelStack* stack) {
  if (stack != nullptr) InteractAt(stack, stack->Tf().Position());
}

void StackInteractor::Emit(ModelStack* stack) {
  if (auto* command = Command()) command->Emit(stack);
}

}  // namespace World::Stacking
