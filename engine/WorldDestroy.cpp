// The world's destroy passes: pending marks, the flush that runs OnDisable and
// OnDestroy and makes refs read none, and the memory freed at frame end.

#include <algorithm>

#include "engine/Console.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

// Marks everything CollectPreOrder gathers from o, plus the components, yet queues nothing:
// callers push only o, and CollectDestroyBatch gathers the rest again. With the marks set, a later
// Destroy on a child or one of its components returns early.
void World::MarkPendingDestroy(Object* o) {
  std::vector<Object*> all;
  CollectPreOrder(o, all, false);
  for (Object* x : all) {
    x->pendingDestroy_ = true;
    for (auto& c : x->components_) c->pendingDestroy_ = true;
  }
}

void World::Destroy(Object* o) {
  if (o == nullptr || o->destroyed_ || o->pendingDestroy_) return;
  MarkPendingDestroy(o);
  pendingDestroy_.push_back(o);
  // Flushes at once only outside both a dispatch and a frame. Otherwise the entry stays queued, so
  // a callback that destroys its own object can still finish using it.
  if (dispatchDepth_ == 0 && !inFrame_) FlushDestroys();
}

void World::Destroy(Component* c) {
  if (c == nullptr || c->destroyed_ || c->pendingDestroy_) return;
  // DetachFromParent follows transform_ without a null check, so a live object must keep its
  // transform.
  if (c == c->owner_->transform_) {
    Console::LogError("A transform cannot be destroyed on its own; destroy its object instead.");
    return;
  }
  c->pendingDestroy_ = true;
  pendingDestroy_.push_back(c);
  if (dispatchDepth_ == 0 && !inFrame_) FlushDestroys();
}

void World::DestroyNow(Object* o) {
  if (o == nullptr || o->destroyed_) return;
  // An object already pending has been queued before, so it is not pushed again. The flush below
  // applies the whole queue, not just o.
  if (!o->pendingDestroy_) {
    MarkPendingDestroy(o);
    pendingDestroy_.push_back(o);
  }
  FlushNow();
}

void World::DestroyNow(Component* c) {
  if (c == nullptr || c->destroyed_) return;
  if (!c->pendingDestroy_) {
    // A transform that is already pending got its mark along with its whole object, so only an
    // unmarked one is refused.
    if (c == c->owner_->transform_) {
      Console::LogError("A transform cannot be destroyed on its own; destroy its object instead.");
      return;
    }
    c->pendingDestroy_ = true;
    pendingDestroy_.push_back(c);
  }
  FlushNow();
}

void World::DestroyAfter(Object* o, double scaledSeconds) {
  if (o == nullptr || o->destroyed_ || o->pendingDestroy_) return;
  // At game time 12.0 a delay of 2.5 gives due 14.5, and a negative delay counts as 0. The id is
  // stored beside the pointer so that RunDestroyTimers can check for life before using the
  // pointer. The object is not marked pending, so it can still be destroyed earlier.
  destroyTimers_.push_back(DestroyTimer{clock_.game + std::max(0.0, scaledSeconds), o->Id(), o});
}

// Unlinks o alone; its own children stay attached to it. The object's and the transform's parent
// links are both cleared before the refresh and the invalidation, so those two see an object
// without a parent.
void World::DetachFromParent(Object* o) {
  if (o->parent_ != nullptr) {
    auto& ch = o->parent_->children_;
    ch.erase(std::remove(ch.begin(), ch.end(), o), ch.end());
    o->parent_ = nullptr;
    o->transform_->parent_ = nullptr;
    o->RefreshActiveInHierarchy();
    o->transform_->InvalidateWorld();
  } else if (o->scene_ != nullptr) {
    auto& roots = o->scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), o), roots.end());
  }
}

// Applies pending destroys inside the current call, even from within a flush.
void World::FlushNow() {
  // ApplyPendingDestroys ends with flushing_ false, so the saved value is put back for an outer
  // pass that is still running.
  bool wasFlushing = flushing_;
  flushing_ = false;
  FlushDestroys();
  flushing_ = wasFlushing;
}

void World::ApplyPendingDestroys() {
  flushing_ = true;
  // The raised depth makes a Destroy called from a callback queue its target instead of flushing.
  // The loop then takes those late entries as another batch.
  ++dispatchDepth_;
  while (!pendingDestroy_.empty()) {
    // Taking the list out lets callbacks push to pendingDestroy_ while this batch is being worked
    // on.
    std::vector<Instance*> list = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    const DestroyBatch batch = CollectDestroyBatch(list);
    RunDestroyCallbacks(batch);
    // Now refs read none and owner tokens fire.
    std::vector<CancelSource> fire;
    MarkObjectsDead(batch, fire);
    ReleaseObjects(batch);
    ReleaseComponents(batch, fire);
    // Tokens are cancelled last, when the whole batch is dead and unlinked, so code that reacts to
    // one cannot find a half-destroyed batch. Whatever it destroys goes into the next turn of the
    // loop.
    for (auto& s : fire) s.Cancel();
  }
  --dispatchDepth_;
  flushing_ = false;
}

// Splits the queue into roots (queued objects, to be detached), objects (the roots with what lies
// below them) and components queued on their own. A component queued alone whose object is also
// queued is reachable both ways, so the later steps check flags before acting on it.
World::DestroyBatch World::CollectDestroyBatch(const std::vector<Instance*>& list) {
  DestroyBatch b;
  for (Instance* i : list) {
    if (auto* o = dynamic_cast<Object*>(i)) {
      if (o->destroyed_) continue;
      b.roots.push_back(o);
      CollectPreOrder(o, b.objects, false);
    } else if (auto* c = dynamic_cast<Component*>(i)) {
      if (!c->destroyed_) b.components.push_back(c);
    }
  }
  return b;
}

// Every OnDisable before any OnDestroy.
void World::RunDestroyCallbacks(const DestroyBatch& b) {
  for (Object* o : b.objects)
    for (std::size_t k = 0; k < o->components_.size(); ++k) {
      Component* c = o->components_[k].get();
      if (c->enableCalled_) DisableComponent(c);
    }
  for (Component* c : b.components)
    if (c->enableCalled_) DisableComponent(c);
  // OnDestroy goes only to components with created_ set. destroyCalled_ is set before the
  // dispatch, so a nested flush or a second listing cannot call it again.
  auto destroy = [this](Component* c) {
    if (c->created_ && !c->destroyCalled_) {
      c->destroyCalled_ = true;
      DispatchSafe(c, &Component::OnDestroy, "OnDestroy");
    }
  };
  for (Object* o : b.objects)
    for (std::size_t k = 0; k < o->components_.size(); ++k) destroy(o->components_[k].get());
  for (Component* c : b.components) destroy(c);
}

// Moves the token from the map into fire without cancelling it, since Cancel could run code while
// part of the batch is still unmarked.
void World::TakeOwnerToken(Instance* instance, std::vector<CancelSource>& fire) {
  if (ownerTokens_.empty()) return;
  auto it = ownerTokens_.find(instance->Id().Packed());
  if (it != ownerTokens_.end()) {
    fire.push_back(it->second);
    ownerTokens_.erase(it);
  }
}

void World::MarkObjectsDead(const DestroyBatch& b, std::vector<CancelSource>& fire) {
  for (Object* o : b.objects) {
    for (auto& c : o->components_) {
      if (c->destroyed_) continue;
      TakeOwnerToken(c.get(), fire);
      c->destroyed_ = true;
      c->MarkDead();
    }
    TakeOwnerToken(o, fire);
    o->destroyed_ = true;
    o->MarkDead();
  }
}

// Memory moves to the dead lists, freed at the end of the frame.
void World::ReleaseObjects(const DestroyBatch& b) {
  // Only roots are unlinked; the objects below them leave still attached to their dying parents.
  for (Object* r : b.roots) DetachFromParent(r);
  for (Object* o : b.objects) {
    std::size_t idx = o->worldIndex_;
    std::unique_ptr<Object> owned = std::move(objects_[idx]);
    // Swap and pop: with 5 objects and idx 1, the one at 4 moves to 1 and gets worldIndex_ 1. The
    // last element skips this, because its slot is already null after the move above.
    if (idx + 1 != objects_.size()) {
      objects_[idx] = std::move(objects_.back());
      objects_[idx]->worldIndex_ = idx;
    }
    objects_.pop_back();
    deadObjects_.push_back(std::move(owned));
    updateListsDirty_ = true;
  }
}

void World::ReleaseComponents(const DestroyBatch& b, std::vector<CancelSource>& fire) {
  for (Component* c : b.components) {
    if (c->destroyed_) continue;  // its object went with this batch
    TakeOwnerToken(c, fire);
    c->destroyed_ = true;
    c->MarkDead();
    auto& vec = c->owner_->components_;
    for (auto it = vec.begin(); it != vec.end(); ++it)
      if (it->get() == c) {
        // Ownership moves out before the erase, which would otherwise free c while callers may
        // still hold it. The break is needed because erase invalidates the iterator.
        deadComponents_.push_back(std::move(*it));
        vec.erase(it);
        break;
      }
    updateListsDirty_ = true;
  }
}

void World::FreeDead() {
  if (!updateListsDirty_ && deadObjects_.empty() && deadComponents_.empty()) return;
  // The lists hold raw pointers and these predicates read flags through them, so the sweeps must
  // come before the dead lists are cleared. Components that are asleep or have no update also
  // leave here, and inUpdateList_ is cleared to match.
  std::erase_if(updateList_, [](Component* c) {
    const bool drop = c->destroyed_ || c->noUpdate_ || c->updateAsleep_;
    if (drop) c->inUpdateList_ = false;
    return drop;
  });
  std::erase_if(woken_, [](Component* c) { return c->destroyed_; });
  std::erase_if(lateWoken_, [](Component* c) { return c->destroyed_; });
  std::erase_if(lateList_, [](Component* c) {
    const bool drop = c->destroyed_ || c->noLate_ || c->lateAsleep_;
    if (drop) c->inLateList_ = false;
    return drop;
  });
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
  if (!activityWatches_.empty())
    std::erase_if(activityWatches_, [](const ActivityWatch& w) { return w.watched->destroyed_; });
  std::erase_if(batch_, [](Object* o) { return o->destroyed_; });
  deadComponents_.clear();
  deadObjects_.clear();
  updateListsDirty_ = false;
}

// Queues all roots before one flush, so every OnDisable in that batch runs before the first
// OnDestroy, across roots. Roots already pending are skipped.
void World::TeardownObjects(const std::vector<Object*>& roots) {
  for (Object* r : roots) {
    if (r->destroyed_ || r->pendingDestroy_) continue;
    MarkPendingDestroy(r);
    pendingDestroy_.push_back(r);
  }
  FlushNow();
}

void World::RunDestroyTimers() {
  if (destroyTimers_.empty()) return;
  // Works on a moved-out list because Destroy may flush at once, and a callback may then add
  // timers to destroyTimers_. Timers not yet due are pushed back beside them.
  auto timers = std::move(destroyTimers_);
  destroyTimers_.clear();
  for (auto& t : timers) {
    if (!detail::IsAlive(t.id)) continue;
    // The epsilon lets a timer fire when the summed clock falls just short of due.
    if (clock_.game + kClockEpsilon >= t.due) {
      Destroy(t.object);
    } else {
      destroyTimers_.push_back(t);
    }
  }
}

}  // namespace engine
