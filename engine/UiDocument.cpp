/*
 * Builds trees of UI elements for documents, runs their ticks and loads assets and templates by
 * path. Registered builders live in one process-wide table behind a mutex; what they build is kept
 * per world in UiDocumentSystem. A UiDocument clones its source asset under a fresh root, and only
 * that root points back to the document, so an element finds its document by walking up. Ticks,
 * clicks and geometry events use that walk to check that the document is live before they call any
 * listener or function.
 */
#include "engine/UiDocument.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/Camera.h"
#include "engine/Errors.h"
#include "engine/Object.h"
#include "engine/WorldLocal.h"

namespace engine {

// Per world: the elements with ticks, the documents and templates built from
// their paths, and the default panel.
struct UiDocumentSystem {
  explicit UiDocumentSystem(World& w) { w.AddStageHook(Stage::Documents, [this] { Step(); }); }

  // Walks a copy, so an element first listed by a running tick waits for the next step. Afterwards
  // elements that died or have no ticks left are dropped; a detached one with ticks keeps its
  // place and goes on once attached again.
  void Step() {
    if (ticking.empty()) return;
    const auto snapshot = ticking;
    for (const auto& weak : snapshot)
      if (auto e = weak.lock())
        if (e->IsAttached()) e->RunTicks();
    std::erase_if(ticking, [](const std::weak_ptr<UiElement>& weak) {
      auto e = weak.lock();
      if (e && !e->ticks_.empty()) return false;
      if (e) e->inTickList_ = false;
      return true;
    });
  }

  std::vector<std::weak_ptr<UiElement>> ticking;
  std::map<std::string, Ref<UiDocumentAsset>, std::less<>> documents;
  std::map<std::string, Ref<Object>, std::less<>> templates;
  Ref<UiPanel> defaultPanel;
};

namespace {

UiDocumentSystem& System() { return WorldLocal<UiDocumentSystem>::Get(); }

// Copies `src` and everything under it, without recursion.
std::shared_ptr<UiElement> CloneDeep(const UiElement& src, std::shared_ptr<UiElement> (*copySelf)(const UiElement&)) {
  auto top = copySelf(src);
  // Pairs of source and copy wait on the stack. All children of a pair are added in one go, so
  // sibling order is kept whatever order the subtrees are filled in.
  std::vector<std::pair<const UiElement*, UiElement*>> stack{{&src, top.get()}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    for (const auto& child : from->Children()) {
      auto copy = copySelf(*child);
      UiElement* raw = copy.get();
      to->Add(std::move(copy));
      stack.emplace_back(child.get(), raw);
    }
  }
  return top;
}

bool DocumentLive(const UiDocument* doc) { return doc != nullptr && !doc->IsPendingDestroy(); }

struct Registry {
  std::mutex mutex;
  std::map<std::string, UiResources::DocumentBuilder, std::less<>> documents;
  std::map<std::string, UiResources::TemplateBuilder, std::less<>> templates;
};
Registry& Reg() {
  // Never deleted, so code that runs during static destruction can still use it; the first call
  // creates it, also from a static initializer.
  static auto* r = new Registry();
  return *r;
}

std::string LastSegment(std::string_view path) {
  // "ui/shop/Item" gives "Item"; without a slash the whole path is the name.
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Loads build world objects: never from a worker.
bool OnMainThread(std::string_view path) {
  if (IsMainThread()) return true;
  Console::LogError("UI resources load on the main thread only: \"" + std::string(path) + "\".");
  return false;
}

}  // namespace

// The one entry point into the element's protected copy, for CloneDeep.
struct UiElementCopier {
  static std::shared_ptr<UiElement> Copy(const UiElement& e) { return e.CopySelf(); }
};

// --- UiElement -------------------------------------------------------------------

UiElement::~UiElement() {
  // Others may hold a child beyond this element's life, so its raw parent pointer must not be left
  // dangling.
  for (auto& c : children_)
    if (c->parent_ == this) c->parent_ = nullptr;
}

std::shared_ptr<UiElement> UiElement::ChildAt(std::size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

std::vector<std::shared_ptr<UiElement>> UiElement::ChildrenFromEnd() const {
  return {children_.rbegin(), children_.rend()};
}

void UiElement::Add(std::shared_ptr<UiElement> child) {
  // A child already here is taken out before it is put back, so the end is one lower: with three
  // children, adding the first again aims at index 2, behind the remaining two.
  const std::size_t end = children_.size() - (child && child->parent_ == this ? 1 : 0);
  Insert(end, std::move(child));
}

// The checks come before the first change, so a refused call leaves both trees as they were. When
// the child already sits here, the index counts positions after it has been taken out.
void UiElement::Insert(std::size_t index, std::shared_ptr<UiElement> child) {
  if (!child) throw InvalidOperationError("Cannot add a null element.");
  // A cycle would make the walks up through parent_ endless.
  for (const UiElement* e = this; e != nullptr; e = e->parent_)
    if (e == child.get()) throw InvalidOperationError("An element cannot be added under itself or its descendants.");
  if (child->document_ != nullptr) throw InvalidOperationError("A document's root cannot be added to another element.");
  if (index > children_.size() - (child->parent_ == this ? 1 : 0)) throw ArgumentOutOfRangeError("index");
  // `child` is held by value, so leaving the old parent cannot destroy it.
  if (child->parent_ != nullptr) child->parent_->Remove(*child);
  Attach(std::move(child), index);
}

void UiElement::Attach(std::shared_ptr<UiElement> child, std::size_t index) {
  child->parent_ = this;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

bool UiElement::Remove(UiElement& child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return false;
  // Cleared before the erase, which may release the last reference and destroy the child; a caller
  // without its own must not touch it afterwards.
  child.parent_ = nullptr;
  children_.erase(it);
  return true;
}

void UiElement::RemoveFromHierarchy() {
  if (parent_ != nullptr) parent_->Remove(*this);
}

void UiElement::Clear() {
  for (auto& c : children_) c->parent_ = nullptr;
  children_.clear();
}

void UiElement::Walk(const std::function<bool(const std::shared_ptr<UiElement>&)>& visit) const {
  // Pushed in reverse, so popping gives depth-first order from the front: A, its child A1, then B.
  // The starting element itself is not visited.
  std::vector<std::shared_ptr<UiElement>> stack(children_.rbegin(), children_.rend());
  while (!stack.empty()) {
    auto e = std::move(stack.back());
    stack.pop_back();
    if (visit(e)) return;
    stack.insert(stack.end(), e->children_.rbegin(), e->children_.rend());
  }
}

std::shared_ptr<UiElement> UiElement::Q(std::string_view name) const {
  std::shared_ptr<UiElement> found;
  Walk([&](const std::shared_ptr<UiElement>& e) {
    if (e->name_ != name) return false;
    found = e;
    return true;
  });
  return found;
}

void UiElement::SetResolvedBounds(const Rect& bounds) { SetBoundsAndNotify(bounds); }

void UiElement::SetResolvedHeight(float height) {
  Rect r = bounds_;
  r.height = height;
  SetBoundsAndNotify(r);
}

void UiElement::SetBoundsAndNotify(const Rect& bounds) {
  if (bounds == bounds_) return;
  const Rect old = bounds_;
  bounds_ = bounds;
  // Outside a live document the new bounds are kept but listeners hear nothing, and Attach sends
  // no event for them later.
  if (!DocumentLive(Document())) return;
  // Keeps the element alive if a listener drops its last owner. Unlike shared_from_this(), lock()
  // gives null instead of throwing when no shared_ptr holds the element.
  auto keep = weak_from_this().lock();
  std::optional<World::DispatchScope> scope;
  if (World* w = World::Current()) scope.emplace(*w);
  GeometryChanged.Invoke(old, bounds);
}

// Only a root carries document_: Build sets it there, and Insert refuses such an element as a
// child. A tree without a document gives null.
UiDocument* UiElement::Document() const {
  const UiElement* e = this;
  while (e->parent_ != nullptr) e = e->parent_;
  return e->document_;
}

UiPanel* UiElement::Panel() const {
  UiDocument* doc = Document();
  return doc != nullptr ? &doc->Panel() : nullptr;
}

bool UiElement::VisibleInHierarchy() const {
  for (const UiElement* e = this; e != nullptr; e = e->parent_)
    if (!e->visible_) return false;
  return true;
}

UiElement::TickId UiElement::ScheduleTick(std::function<void()> fn, std::function<bool()> until) {
  if (!fn) throw InvalidOperationError("A tick needs a function.");
  auto self = weak_from_this();
  if (self.expired()) throw InvalidOperationError("Ticks are scheduled on elements held by a shared_ptr (not during construction).");
  auto tick = std::make_shared<Tick>(Tick{nextTick_++, true, std::move(fn), std::move(until)});
  ticks_.push_back(tick);
  // One entry per element; a second would run its ticks twice a step.
  if (!inTickList_) {
    System().ticking.push_back(self);
    inTickList_ = true;
  }
  return tick->id;
}

bool UiElement::CancelTick(TickId id) {
  for (auto& t : ticks_)
    if (t->id == id) {
      DropTick(t);
      // Must leave the loop here, since DropTick has erased from the vector being walked.
      return true;
    }
  return false;
}

void UiElement::DropTick(const std::shared_ptr<Tick>& tick) {
  // RunTicks may still hold this tick in its copy and skips it by this flag.
  tick->live = false;
  std::erase(ticks_, tick);
}

// Walks a copy, so ticks added to this element meanwhile wait for the next step. With the
// condition "count >= 3" and a function that counts up from 0, the function runs in three steps
// and the tick is dropped right after the third run, not a step later.
void UiElement::RunTicks() {
  const auto snapshot = ticks_;
  for (const auto& t : snapshot) {
    if (!t->live) continue;
    // An earlier tick may have detached the element or destroyed its document.
    if (!DocumentLive(Document())) return;
    // A throwing condition drops its tick rather than ticking on unchecked.
    auto holds = [&] {
      // True means the tick is over; without a condition it goes on until cancelled.
      if (!t->until) return false;
      try {
        return t->until();
      } catch (const std::exception& e) {
        Console::LogException(e);
        return true;
      }
    };
    // Asked before the first run too: a tick whose condition is already met is dropped without
    // calling its function.
    if (holds()) {
      DropTick(t);
      continue;
    }
    try {
      t->fn();
    } catch (const std::exception& e) {
      Console::LogException(e);
    }
    // The function may have cancelled its own tick, in which case the condition is not asked
    // again.
    if (t->live && holds()) DropTick(t);
  }
}

// Copies settings only. Parent, children, ticks and geometry listeners stay with the source, so a
// clone starts detached and has to be wired up anew.
void UiElement::CopyBaseTo(UiElement& to) const {
  to.name_ = name_;
  to.visible_ = visible_;
  to.picking_ = picking_;
  to.style_ = style_;
}

std::shared_ptr<UiElement> UiElement::CopySelf() const {
  auto e = std::make_shared<UiElement>();
  CopyBaseTo(*e);
  return e;
}

std::shared_ptr<UiElement> UiLabel::CopySelf() const {
  auto e = std::make_shared<UiLabel>(Name(), text_);
  CopyBaseTo(*e);
  return e;
}

std::shared_ptr<UiElement> UiTextField::CopySelf() const {
  auto e = std::make_shared<UiTextField>(Name());
  CopyBaseTo(*e);
  e->value_ = value_;
  e->label_ = label_;
  return e;
}

std::shared_ptr<UiElement> UiIntegerField::CopySelf() const {
  auto e = std::make_shared<UiIntegerField>(Name());
  CopyBaseTo(*e);
  e->value_ = value_;
  e->label_ = label_;
  return e;
}

// Clicked's listeners and the click count are not carried over.
std::shared_ptr<UiElement> UiButton::CopySelf() const {
  auto e = std::make_shared<UiButton>(Name(), text_);
  CopyBaseTo(*e);
  return e;
}

std::shared_ptr<UiElement> UiProgressBar::CopySelf() const {
  auto e = std::make_shared<UiProgressBar>(Name());
  CopyBaseTo(*e);
  e->value_ = value_;
  e->low_ = low_;
  e->high_ = high_;
  e->title_ = title_;
  return e;
}

bool UiButton::Click() {
  if (GetPickingMode() == PickingMode::Ignore || !VisibleInHierarchy()) return false;
  UiDocument* doc = Document();
  if (!DocumentLive(doc) || !doc->IsActiveAndEnabled()) return false;
  // The listeners may drop the last other reference to this button.
  auto keep = shared_from_this();
  std::optional<World::DispatchScope> scope;
  if (World* w = World::Current()) scope.emplace(*w);
  ++clicks_;
  Clicked.Invoke();
  return true;
}

// --- assets ------------------------------------------------------------------------

std::shared_ptr<UiElement> UiDocumentAsset::CloneTree() const { return CloneDeep(*root_, &UiElementCopier::Copy); }

void UiDocumentAsset::CloneInto(UiElement& target) const {
  auto copy = CloneTree();
  for (auto& top : copy->Children()) target.Add(top);
}

void UiPanel::SetScaleFactor(std::optional<float> scale) {
  // Zero, negative, infinite and NaN factors are refused and the old value stays; nullopt passes
  // and clears the set value.
  if (scale && !(std::isfinite(*scale) && *scale > 0)) {
    Console::LogError("A panel scale factor must be a positive number.");
    return;
  }
  scale_ = scale;
}

Vector2 UiPanel::ScreenToPanel(const Vector2& screen) const {
  // Screen y runs up and panel y runs down: at height 1000 and scale 2, screen (100, 900) becomes
  // panel (50, 50).
  const float s = ResolvedScale();
  return {screen.x / s, (static_cast<float>(Screen::Height()) - screen.y) / s};
}

// --- UiDocument -------------------------------------------------------------------

UiDocument::~UiDocument() { Detach(); }

// Builds early when asked before OnEnable has run; OnEnable then sees built_ and keeps that tree.
// While disabled it hands out the last tree, which is detached.
std::shared_ptr<UiElement> UiDocument::Root() {
  if (!built_ && IsCreated() && Enabled() && !IsPendingDestroy() && Owner().ActiveInHierarchy()) Build();
  return root_;
}

UiPanel& UiDocument::Panel() const {
  if (UiPanel* p = panel.TryGet()) return *p;
  return UiResources::DefaultPanel();
}

void UiDocument::OnEnable() {
  if (!built_) Build();
}

void UiDocument::OnDisable() {
  Detach();
  // Makes the next enable build a new tree; elements kept from the old one stay detached.
  built_ = false;
}

void UiDocument::Build() {
  // Others may still hold the old root, so it must stop pointing here before it is replaced.
  Detach();
  auto root = std::make_shared<UiElement>(Owner().Name());
  root->Style().flexGrow = 1;
  if (const UiDocumentAsset* asset = source.TryGet()) asset->CloneInto(*root);
  root->document_ = this;
  root_ = std::move(root);
  built_ = true;
  ++builds_;
}

void UiDocument::Detach() {
  if (root_) root_->document_ = nullptr;
}

// --- resources ------------------------------------------------------------------------

void UiResources::RegisterDocument(std::string path, DocumentBuilder build) {
  auto& r = Reg();
  std::lock_guard lock(r.mutex);
  // Replaces an earlier builder for the path. A world that has already loaded it keeps what was
  // built while that lives.
  r.documents[std::move(path)] = std::move(build);
}

void UiResources::RegisterTemplate(std::string path, TemplateBuilder build) {
  auto& r = Reg();
  std::lock_guard lock(r.mutex);
  r.templates[std::move(path)] = std::move(build);
}

void UiResources::Unregister(std::string_view path) {
  auto& r = Reg();
  std::lock_guard lock(r.mutex);
  if (auto it = r.documents.find(path); it != r.documents.end()) r.documents.erase(it);
  if (auto it = r.templates.find(path); it != r.templates.end()) r.templates.erase(it);
}

void UiResources::Clear() {
  auto& r = Reg();
  std::lock_guard lock(r.mutex);
  r.documents.clear();
  r.templates.clear();
}

Ref<UiDocumentAsset> UiResources::LoadDocument(std::string_view path) {
  if (!OnMainThread(path)) return {};
  auto& sys = System();
  // An entry whose asset has died counts as missing and is built again.
  if (auto it = sys.documents.find(path); it != sys.documents.end() && it->second) return it->second;
  DocumentBuilder build;
  {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    // The builder is copied out and called without the lock; one that loads or registers other
    // resources would otherwise block on this mutex.
    if (auto it = r.documents.find(path); it != r.documents.end()) build = it->second;
  }
  if (!build) {
    Console::LogError("UI document not found: \"" + std::string(path) + "\".");
    return {};
  }
  auto* asset = World::Get().CreateAsset<UiDocumentAsset>(std::string(path));
  try {
    build(asset->Root());
  } catch (const std::exception& e) {
    Console::LogException(e);
    Console::LogError("UI document failed to build: \"" + std::string(path) + "\".");
    // The half-built tree is emptied and nothing is stored, so the next call runs the builder
    // again.
    asset->Root().Clear();
    return {};
  }
  Ref<UiDocumentAsset> ref(asset);
  sys.documents.insert_or_assign(std::string(path), ref);
  return ref;
}

// Follows the same steps as LoadDocument, except that a failed build destroys its half-made
// object.
Ref<Object> UiResources::LoadTemplate(std::string_view path) {
  if (!OnMainThread(path)) return {};
  auto& sys = System();
  if (auto it = sys.templates.find(path); it != sys.templates.end() && it->second) return it->second;
  TemplateBuilder build;
  {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    if (auto it = r.templates.find(path); it != r.templates.end()) build = it->second;
  }
  if (!build) {
    Console::LogError("Template not found: \"" + std::string(path) + "\".");
    return {};
  }
  World& world = World::Get();
  Object* root = world.CreateTemplate(LastSegment(path));
  try {
    build(*root);
  } catch (const std::exception& e) {
    Console::LogException(e);
    Console::LogError("Template failed to build: \"" + std::string(path) + "\".");
    world.Destroy(root);
    return {};
  }
  Ref<Object> ref(root);
  sys.templates.insert_or_assign(std::string(path), ref);
  return ref;
}

// The path is taken by value because the coroutine suspends before using it, and a view's string
// could be gone by then.
Task<Ref<UiDocumentAsset>> UiResources::LoadDocumentAsync(std::string path) {
  auto next = NextFrame();
  co_await next;
  co_return LoadDocument(path);
}

Task<Ref<Object>> UiResources::LoadTemplateAsync(std::string path) {
  auto next = NextFrame();
  co_await next;
  co_return LoadTemplate(path);
}

UiPanel& UiResources::DefaultPanel() {
  auto& sys = System();
  // Created on first need, and again if the kept one has died.
  if (UiPanel* p = sys.defaultPanel.TryGet()) return *p;
  UiPanel* p = World::Get().CreateAsset<UiPanel>("Default panel");
  sys.defaultPanel = Ref<UiPanel>(p);
  return *p;
}

}  // namespace engine
