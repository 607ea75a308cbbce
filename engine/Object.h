#pragma once
// Object: a named node of a scene (or of a template) with a transform, ordered
// children and components. Objects are owned by the World; keep Ref<Object>
// across frames, raw pointers only within a call.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Cast.h"
#include "engine/Component.h"
#include "engine/Instance.h"

namespace engine {

class Scene;
class Transform;
class World;

// How the editor would treat an object: hidden from the hierarchy, not saved.
enum class HideFlags : unsigned { None = 0, HideInHierarchy = 1, DontSave = 2, HideAndDontSave = 3 };
constexpr bool HasHideFlag(HideFlags flags, HideFlags flag) {
  return (static_cast<unsigned>(flags) & static_cast<unsigned>(flag)) == static_cast<unsigned>(flag);
}

class Object final : public Instance {
 public:
  static constexpr std::string_view kTypeName = "Object";

  ~Object() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::string DebugName() const override;
  // "/Root/Child/This"
  std::string Path() const;

  bool ActiveSelf() const { return activeSelf_; }
  // Kept up to date on every SetActive and reparenting (read far more often
  // than either happens).
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  // Recorded only: nothing headless shows or saves objects.
  HideFlags GetHideFlags() const { return hideFlags_; }
  void SetHideFlags(HideFlags flags) { hideFlags_ = flags; }

  Transform& Tf() const { return *transform_; }

  Object* Parent() const { return parent_; }
  // Keeps the world pose by default; nullptr moves the object to its scene's roots.
  void SetParent(Object* parent, bool worldPositionStays = true);
  std::size_t ChildCount() const { return children_.size(); }
  Object* Child(std::size_t index) const;
  const std::vector<Object*>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(SiblingCount()) - 1); }
  bool IsChildOf(const Object* ancestor) const;  // true for itself too

  Scene* GetScene() const { return scene_; }
  bool IsTemplate() const { return isTemplate_; }
  bool IsPendingDestroy() const { return pendingDestroy_; }
  // Creation order of objects: the order World::AllObjects lists them in.
  std::uint64_t CreationOrder() const { return seq_; }

  // --- components -----------------------------------------------------------
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // First component of type T (class, base or interface) on this object.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (c->destroyed_ == false)
        if (auto* t = FastCast<T>(c.get())) return t;
    return nullptr;
  }
  // f(T&) for each component GetComponents<T> would list, without the list.
  template <class T, class F>
  void ForEachComponent(F&& f) const {
    for (auto& c : components_)
      if (c->destroyed_ == false)
        if (auto* t = FastCast<T>(c.get())) f(*t);
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    AppendComponents(out);
    return out;
  }
  // This object, then its ancestors, nearest first.
  template <class T>
  T* GetComponentInParent(bool includeInactive) const {
    for (const Object* o = this; o != nullptr; o = o->parent_) {
      if (!includeInactive && !o->ActiveInHierarchy()) continue;
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive) const {
    std::vector<T*> out;
    for (const Object* o = this; o != nullptr; o = o->parent_) {
      if (!includeInactive && !o->ActiveInHierarchy()) continue;
      o->AppendComponents(out);
    }
    return out;
  }
  // This object, then its descendants depth-first, pre-order, in sibling order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Object* c : children_)
      if (auto* t = c->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive, bool includeSelf = true) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, includeSelf);
    return out;
  }

  // Adds a component. On an object active in the hierarchy (outside a
  // construction batch) its OnCreate and OnEnable run before this returns;
  // `configure` runs first, so settings can be given before OnCreate.
  template <class T, class Configure>
    requires std::is_invocable_v<Configure, T&>
  T& AddComponent(Configure&& configure) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>();
    T& ref = *owned;
    std::forward<Configure>(configure)(ref);
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T& AddComponent() {
    return AddComponent<T>([](T&) {});
  }
  template <class T>
  T& GetOrAddComponent() {
    if (auto* t = GetComponent<T>()) return *t;
    return AddComponent<T>();
  }
  // Adds an already constructed component (used by cloning and factories).
  Component& AddComponentInstance(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

 private:
  friend class World;
  friend class Component;
  Object();

  template <class T>
  void AppendComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (c->destroyed_ == false)
        if (auto* t = FastCast<T>(c.get())) out.push_back(t);
  }
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool includeSelf) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    if (includeSelf) AppendComponents(out);
    for (Object* c : children_) c->CollectInChildren(out, includeInactive, true);
  }
  Component& Attach(std::unique_ptr<Component> component);
  // Recomputes activeInHierarchy_ here and below, after activeSelf_, parent_ or
  // isTemplate_ changed. Invariant: an object's flag agrees with its parent's,
  // so the walk stops wherever the flag comes out as it was.
  void RefreshActiveInHierarchy();
  std::size_t SiblingCount() const;
  std::vector<Object*>& SiblingList();

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  HideFlags hideFlags_ = HideFlags::None;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool created_ = false;  // OnCreate ran for its components at least once
  bool pendingDestroy_ = false;
  bool destroyed_ = false;
  bool isTemplate_ = false;
  Object* parent_ = nullptr;
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  World* world_ = nullptr;
  std::size_t worldIndex_ = 0;
  std::uint64_t seq_ = 0;  // creation order of objects
};

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return owner_->GetComponentInParent<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}

}  // namespace engine
