/*
 * Keeps the object hierarchy and the state of its components consistent, and tells the world about
 * changes. Parent links, sibling lists, scene pointers and the cached activeInHierarchy_ flags
 * describe one tree, so SetParent updates them together. Setters return early when nothing
 * changes; otherwise they store the new state first and notify the world afterwards, if there is
 * one. Objects without a world, and templates in SetActive, change only their flags.
 */
#include "engine/Object.h"

#include <algorithm>

#include "engine/Console.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

Object::Object() = default;
Object::~Object() = default;

std::string Object::DebugName() const { return name_; }

std::string Object::Path() const {
  std::string p = "/" + name_;
  for (Object* o = parent_; o != nullptr; o = o->parent_) p = "/" + o->name_ + p;
  return p;
}

// Recomputes the cached flag from this object downwards. A parent is handled before its children
// are pushed, so they read its new value. Where the flag stays the same the subtree is skipped,
// since nothing below it can change: activating a child of an inactive parent ends at that child.
void Object::RefreshActiveInHierarchy() {
  // An explicit stack (hierarchies can be deep), kept between calls.
  thread_local std::vector<Object*> stack;
  stack.clear();
  stack.push_back(this);
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    const bool now = !o->isTemplate_ && o->activeSelf_ && (o->parent_ == nullptr || o->parent_->activeInHierarchy_);
    if (now == o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = now;
    for (Object* c : o->children_) stack.push_back(c);
  }
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  if (isTemplate_ || world_ == nullptr) {
    activeSelf_ = active;
    RefreshActiveInHierarchy();
    return;
  }
  // Read before the refresh overwrites the cached flag; the world is given the earlier state.
  bool was = ActiveInHierarchy();
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  world_->OnSetActive(this, was);
}

Object* Object::Child(std::size_t index) const {
  if (index >= children_.size()) throw std::out_of_range("Transform child out of bounds");
  return children_[index];
}

// An object counts as a child of itself, which SetParent relies on to refuse self-parenting as
// well as cycles.
bool Object::IsChildOf(const Object* ancestor) const {
  for (const Object* o = this; o != nullptr; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

// The list depends on parent_, so SetParent must fetch the old one before it changes that link.
std::vector<Object*>& Object::SiblingList() { return parent_ != nullptr ? parent_->children_ : scene_->roots_; }

std::size_t Object::SiblingCount() const { return parent_ != nullptr ? parent_->children_.size() : scene_->roots_.size(); }

int Object::SiblingIndex() const {
  const auto& list = parent_ != nullptr ? parent_->children_ : scene_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Object::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // Clamped after the removal, so the index counts the other siblings: in [A, B, C], moving A to 5
  // clamps to 2 and gives [B, C, A]. Negative values move it to the front.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

// The checks come before any change, so a throw leaves the hierarchy as it was. The object becomes
// the last child of its new parent, or the last root of its current scene when parent is null.
// Without worldPositionStays the local pose is kept.
void Object::SetParent(Object* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent != nullptr && parent->IsChildOf(this))
    throw InvalidOperationError("An object cannot become a child of itself or of its descendants.");
  if (parent != nullptr && parent->isTemplate_ != isTemplate_)
    throw InvalidOperationError("Template and scene objects cannot be parented to each other.");
  if (parent != nullptr && (parent->pendingDestroy_ || parent->destroyed_))
    throw DeadObjectError("Cannot parent to an object that is being destroyed.");
  const bool was = ActiveInHierarchy();
  // The world pose has to be read while the old parent is still linked.
  const Vector3 wp = transform_->Position();
  const Quaternion wr = transform_->Rotation();
  const Vector3 ws = transform_->LossyScale();

  auto& old = SiblingList();
  old.erase(std::remove(old.begin(), old.end(), this), old.end());
  parent_ = parent;
  transform_->parent_ = parent != nullptr ? parent->transform_ : nullptr;
  RefreshActiveInHierarchy();
  Scene* scene = parent != nullptr ? parent->scene_ : scene_;
  if (parent != nullptr) {
    parent->children_.push_back(this);
  } else {
    scene->roots_.push_back(this);
  }
  std::vector<Object*> stack{this};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->scene_ = scene;
    for (Object* c : o->children_) stack.push_back(c);
  }

  // The world pose of the subtree changed even when no local pose is written.
  ++Transform::poseWrites_;
  transform_->InvalidateWorld();
  if (worldPositionStays) {
    transform_->SetPosition(wp);
    transform_->SetRotation(wr);
    Vector3 ps = parent != nullptr ? parent->transform_->LossyScale() : Vector3(1, 1, 1);
    // A world scale of 2 under a parent scale of 4 gives a local 0.5. A zero parent scale gives 0
    // instead of infinity or NaN.
    auto div = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    transform_->SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
  }
  // Comes last, when links, scene and pose are all in place.
  if (world_ != nullptr) world_->OnSetActive(this, was);
}

// Takes ownership; if it throws, the component is destroyed with the argument. A component added
// to an object awaiting destruction is marked for destruction too.
Component& Object::Attach(std::unique_ptr<Component> component) {
  if (destroyed_) throw DeadObjectError("Cannot add a component to a destroyed object.");
  if (dynamic_cast<Transform*>(component.get()) != nullptr && transform_ != nullptr)
    throw InvalidOperationError("An object has exactly one transform.");
  Component* c = component.get();
  c->owner_ = this;
  c->transform_ = transform_;
  if (pendingDestroy_) c->pendingDestroy_ = true;
  components_.push_back(std::move(component));
  if (world_ != nullptr) world_->OnComponentAttached(c);
  return *c;
}

// --- Component ---------------------------------------------------------------

Component::~Component() = default;

// Needs an owner, unlike DebugName, which prints "?" without one.
const std::string& Component::Name() const { return owner_->Name(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_ != nullptr && owner_->world_ != nullptr) owner_->world_->OnSetEnabled(this);
}

void Component::SleepUpdates() {
  if (updateAsleep_) return;
  updateAsleep_ = true;
  if (owner_ != nullptr && owner_->world_ != nullptr) owner_->world_->OnUpdateSleep(this);
}

void Component::WakeUpdates() {
  if (!updateAsleep_) return;
  updateAsleep_ = false;
  if (owner_ != nullptr && owner_->world_ != nullptr) owner_->world_->OnUpdateWake(this);
}

// Reports through the same world call as SleepUpdates, while waking has a separate call for each
// kind.
void Component::SleepLateUpdates() {
  if (lateAsleep_) return;
  lateAsleep_ = true;
  if (owner_ != nullptr && owner_->world_ != nullptr) owner_->world_->OnUpdateSleep(this);
}

void Component::WakeLateUpdates() {
  if (!lateAsleep_) return;
  lateAsleep_ = false;
  if (owner_ != nullptr && owner_->world_ != nullptr) owner_->world_->OnLateWake(this);
}

// A null function, a destroyed component or a missing world makes this a silent no-op.
void Component::AddActivityWatch(ActivityCall fn, void* context) {
  if (fn == nullptr || destroyed_ || owner_ == nullptr || owner_->world_ == nullptr) return;
  owner_->world_->AddActivityWatch(this, fn, context);
}

void Component::RemoveActivityWatch(ActivityCall fn, void* context) {
  if (!activityWatched_ || owner_ == nullptr || owner_->world_ == nullptr) return;
  owner_->world_->RemoveActivityWatch(this, fn, context);
}

std::string Component::DebugName() const {
  return (owner_ != nullptr ? owner_->Name() : std::string("?")) + " (" + std::string(TypeName()) + ")";
}

// The base copies nothing; a component type with settings to clone has to override it.
void Component::CopySettingsFrom(const Component& /*src*/, const CloneMap& /*map*/) {}

}  // namespace engine
