#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/PreferenceStore.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Transform.h"

namespace engine {
namespace {

World* g_current = nullptr;

std::vector<std::function<void()>>& ResetHooks() {
  static auto* hooks = new std::vector<std::function<void()>>();
  return *hooks;
}

constexpr double kClockEpsilon = 1e-9;

}  // namespace

// Every engine entry point that runs callbacks holds one; when the outermost
// one closes between frames, pending destroys take effect.
struct DispatchGuard {
  explicit DispatchGuard(World& w) : world(w) { ++world.dispatchDepth_; }
  ~DispatchGuard() {
    if (--world.dispatchDepth_ == 0 && !world.inFrame_) world.FlushDestroys();
  }
  DispatchGuard(const DispatchGuard&) = delete;
  World& world;
};

World* World::Current() { return g_current; }

World& World::Get() {
  if (g_current == nullptr) throw InvalidOperationError("No engine world exists.");
  return *g_current;
}

World::World() : World(WorldOptions{}) {}

World::World(WorldOptions options) : options_(options) {
  if (g_current != nullptr) throw InvalidOperationError("Only one engine world can exist at a time.");
  g_current = this;
  Init();
}

void World::Init() {
  mainThread_ = std::this_thread::get_id();
  clock_.maxDelta = options_.maxDeltaTime;
  clock_.wallUtcAtZero = options_.wallClockUtc;
  clock_.localOffset = options_.localOffsetSeconds;
  waitSlots_.resize(1);  // slot 0 is none
  persistentScene_ = NewScene("KeptAcrossLoads", -1);
  persistentScene_->persistent_ = true;
  persistentScene_->loaded_ = true;
  templateScene_ = NewScene("Templates", -1);
  Scene* untitled = NewScene("Untitled", -1);
  untitled->loaded_ = true;
  activeScene_ = untitled;
  Application::SetQuitting(false);
  Application::SetPlaying(true);
  Random::InitState(static_cast<std::int32_t>(options_.seed));
  Guids::Seed(options_.seed);
  SystemRandom::SeedDefaults(options_.seed);
  const auto& folder = Application::PersistentDataPath();
  if (options_.persistentPreferences && !folder.empty()) {
    prefs_ = std::make_shared<PreferenceStore>(folder);
  } else {
    prefs_ = std::shared_ptr<PreferenceStore>(PreferenceStore::InMemory());
  }
  Prefs::Use(prefs_.get());
}

World::~World() {
  if (!quit_) Quit();
  StopWorkers();
  {
    std::vector<MainItem> rest;
    {
      std::lock_guard lock(mainMutex_);
      rest.swap(mainQueue_);
    }
    for (auto& item : rest)
      if (item.dropHandle) item.dropHandle.destroy();
  }
  DestroyAllWaits();
  for (auto it = assets_.rbegin(); it != assets_.rend(); ++it) {
    try {
      (*it)->OnAssetUnload();
    } catch (const std::exception& e) {
      Console::LogException(e, it->get());
    }
  }
  deadComponents_.clear();
  deadObjects_.clear();
  frameList_.clear();
  pendingStart_.clear();
  // Templates and whatever teardown left: no callbacks, just memory.
  objects_.clear();
  scenes_.clear();
  Prefs::Use(nullptr);
  prefs_.reset();
  while (!assets_.empty()) assets_.pop_back();  // reverse creation order
  Application::SetPlaying(false);
  g_current = nullptr;
  for (auto& hook : ResetHooks()) hook();
}

void World::LoadAsset(Asset* asset) {
  asset->loaded_ = true;
  try {
    asset->OnAssetLoad();
  } catch (const std::exception& e) {
    Console::LogException(e, asset);
  }
}

void World::AddResetHook(std::function<void()> fn) { ResetHooks().push_back(std::move(fn)); }

// ---------------------------------------------------------------------------
// Harness

void World::Frame(double dt) {
  if (quit_) {
    Console::LogWarning("Frame after quit ignored.");
    return;
  }
  if (inFrame_) throw InvalidOperationError("World::Frame called from inside a frame.");
  if (!(dt >= 0)) dt = 0;
  inFrame_ = true;
  ++dispatchDepth_;
  FlushDestroys();

  // F0 Begin
  clock_.frame += 1;
  clock_.real += dt;
  clock_.unscaledSinceStart += dt;
  clock_.unscaledDelta = dt;
  clock_.scaledDelta = std::min(dt, clock_.maxDelta) * clock_.timeScale;
  clock_.game += clock_.scaledDelta;
  RunHooks(Stage::Begin);
  FlushDestroys();

  // F1 Creation
  ProcessSceneLoads();
  FlushDestroys();

  // F2 Start
  RunStartPass();
  FlushDestroys();

  // F3 Contacts
  RunHooks(Stage::Contacts);
  FlushDestroys();

  // F4 Per-frame
  RunMainQueue();
  RunHooks(Stage::UiEvents);
  RunDueContinuations();
  RunHooks(Stage::Documents);
  RunUpdate(false);
  FlushDestroys();

  // F5 Motion
  RunHooks(Stage::Motion);
  FlushDestroys();

  // F6 Late
  RunUpdate(true);
  RunHooks(Stage::Late);
  FlushDestroys();

  // F7 After-late
  RunHooks(Stage::AfterLate);
  RunAfterLateContinuations();
  FlushDestroys();

  // F8 End
  if (!destroyTimers_.empty()) {
    auto timers = std::move(destroyTimers_);
    destroyTimers_.clear();
    for (auto& t : timers) {
      if (!detail::IsAlive(t.id)) continue;
      if (clock_.game + kClockEpsilon >= t.due) {
        Destroy(t.object);
      } else {
        destroyTimers_.push_back(t);
      }
    }
  }
  FlushDestroys();
  RunHooks(Stage::End);
  FlushDestroys();
  FreeDead();
  TickPreferences();

  --dispatchDepth_;
  inFrame_ = false;
  if (quitRequested_) Quit();
}

void World::Frames(int count, double dt) {
  for (int i = 0; i < count && !quit_; ++i) Frame(dt);
}

bool World::RunUntil(const std::function<bool()>& pred, int maxFrames, double dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    if (quit_) return false;
    Frame(dt);
  }
  return pred();
}

void World::Pump() {
  DispatchGuard guard(*this);
  RunMainQueue();
}

void World::AdvanceReal(double seconds) {
  if (!(seconds > 0)) return;
  clock_.real += seconds;
  auto& heap = delays_[static_cast<int>(TimeKind::Real)];
  while (!heap.empty() && heap.top().due <= clock_.real + kClockEpsilon) {
    DueEntry e = heap.top();
    heap.pop();
    if (!SlotMatches(e.slot, e.generation)) continue;
    PostToMain([this, slot = e.slot, gen = e.generation] {
      if (SlotMatches(slot, gen)) ResumeSlot(slot);
    });
  }
}

void World::NotifyEnabledComponents(void (*notify)(Component&, bool), bool flag) {
  DispatchGuard guard(*this);
  for (Object* o : AllObjects(false))
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (!c->enableCalled_ || c->pendingDestroy_) continue;
      try {
        notify(*c, flag);
      } catch (const std::exception& e) {
        Console::LogException(e, c);
      }
    }
}

void World::PauseFor(double seconds) {
  NotifyEnabledComponents([](Component& c, bool paused) { c.OnApplicationPause(paused); }, true);
  Application::NotifyPause(true);
  clock_.unscaledSinceStart += std::max(0.0, seconds);
  AdvanceReal(seconds);
  NotifyEnabledComponents([](Component& c, bool paused) { c.OnApplicationPause(paused); }, false);
  Application::NotifyPause(false);
}

void World::SetFocus(bool focused) {
  NotifyEnabledComponents([](Component& c, bool f) { c.OnApplicationFocus(f); }, focused);
  Application::NotifyFocus(focused);
}

void World::RequestQuit() {
  if (inFrame_) {
    quitRequested_ = true;
  } else {
    Quit();
  }
}

void World::Quit() {
  if (quit_) return;
  quit_ = true;
  Application::SetQuitting(true);
  ++dispatchDepth_;
  // Creation order.
  std::vector<Component*> created;
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (c->created_ && !c->destroyCalled_) created.push_back(c.get());
  std::sort(created.begin(), created.end(),
            [](Component* a, Component* b) { return a->creationSeq_ < b->creationSeq_; });
  for (Component* c : created) {
    if (!c->IsAlive()) continue;
    try {
      c->OnApplicationQuit();
    } catch (const std::exception& e) {
      Console::LogException(e, c);
    }
  }
  Application::NotifyQuit();
  appExit_.Cancel();
  SavePreferences();
  Teardown();
  --dispatchDepth_;
  FlushDestroys();
}

void World::Teardown() {
  if (tornDown_) return;
  tornDown_ = true;
  std::vector<Object*> roots;
  for (auto& s : scenes_) {
    if (s.get() == templateScene_) continue;
    for (Object* r : s->roots_) roots.push_back(r);
  }
  TeardownObjects(roots);
  for (auto& s : scenes_) {
    if (s.get() == templateScene_) continue;
    s->loaded_ = false;
    s->unload_.Cancel();
  }
}

void World::Flush() {
  FlushDestroys();
}

// ---------------------------------------------------------------------------
// Objects

Scene* World::NewScene(const std::string& name, int buildIndex) {
  auto s = std::make_unique<Scene>();
  s->name_ = name;
  s->buildIndex_ = buildIndex;
  scenes_.push_back(std::move(s));
  return scenes_.back().get();
}

Object* World::NewObject(std::string name, Object* parent, bool isTemplate) {
  std::unique_ptr<Object> owned(new Object());
  Object* o = owned.get();
  o->name_ = std::move(name);
  o->world_ = this;
  o->seq_ = nextObjectSeq_++;
  o->isTemplate_ = isTemplate || (parent != nullptr && parent->isTemplate_);
  auto t = std::make_unique<Transform>();
  t->owner_ = o;
  t->noUpdate_ = true;
  t->noLate_ = true;
  o->transform_ = t.get();
  o->components_.push_back(std::move(t));
  if (parent != nullptr) {
    o->parent_ = parent;
    o->scene_ = parent->scene_;
    parent->children_.push_back(o);
  } else {
    Scene* s = o->isTemplate_ ? templateScene_ : (loadingScene_ != nullptr ? loadingScene_ : activeScene_);
    o->scene_ = s;
    s->roots_.push_back(o);
  }
  o->worldIndex_ = objects_.size();
  objects_.push_back(std::move(owned));
  return o;
}

Object* World::CreateObject(std::string name, Object* parent) {
  if (parent != nullptr && (parent->pendingDestroy_ || parent->destroyed_))
    throw DeadObjectError("Cannot create a child under an object that is being destroyed.");
  DispatchGuard guard(*this);
  Object* o = NewObject(std::move(name), parent, false);
  if (o->isTemplate_) return o;
  if (constructionDepth_ > 0) {
    RecordForBatch(o);
  } else if (o->ActiveInHierarchy()) {
    ActivateTrees({o});
  }
  return o;
}

Object* World::CreateTemplate(std::string name) { return NewObject(std::move(name), nullptr, true); }

Object* World::CreateTemplateChild(Object* parent, std::string name) {
  if (parent == nullptr || !parent->isTemplate_) throw InvalidOperationError("The parent is not a template.");
  return NewObject(std::move(name), parent, true);
}

void World::CloneTree(const Object* src, Object* dstParent, CloneMap& map,
                      std::vector<std::pair<const Component*, Component*>>& pairs, Object*& outRoot) {
  Object* o = NewObject(src->name_, dstParent, false);
  if (outRoot == nullptr) outRoot = o;
  o->tag_ = src->tag_;
  o->layer_ = src->layer_;
  o->activeSelf_ = src->activeSelf_;
  map.map[src->Id().Packed()] = o;
  map.map[src->transform_->Id().Packed()] = o->transform_;
  pairs.emplace_back(src->transform_, o->transform_);
  for (std::size_t i = 1; i < src->components_.size(); ++i) {
    const Component* sc = src->components_[i].get();
    if (sc->destroyed_ || sc->pendingDestroy_) continue;
    std::unique_ptr<Component> c = sc->NewOfSameType();
    const Component* made = c.get();
    if (made == nullptr || typeid(*made) != typeid(*sc)) {
      Console::LogError("Cannot copy component " + std::string(sc->TypeName()) + " of " + src->name_ +
                        ": its type does not declare BRIO_COMPONENT.");
      continue;
    }
    c->enabled_ = sc->enabled_;
    c->owner_ = o;
    Component* raw = c.get();
    o->components_.push_back(std::move(c));
    map.map[sc->Id().Packed()] = raw;
    pairs.emplace_back(sc, raw);
  }
  for (const Object* child : src->children_) {
    if (child->pendingDestroy_ || child->destroyed_) continue;
    CloneTree(child, o, map, pairs, outRoot);
  }
}

Object* World::InstantiateTree(const Object* original, Object* parent, const Pose* pose, bool worldPositionStays) {
  if (original == nullptr || !original->IsAlive()) throw DeadObjectError("The object to instantiate is none.");
  DispatchGuard guard(*this);
  Object* root = nullptr;
  {
    ConstructionScope scope(*this);
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    CloneTree(original, parent, map, pairs, root);
    for (auto& [s, d] : pairs) d->CopySettingsFrom(*s, map);
    if (pose != nullptr) {
      root->Tf().SetPosition(pose->position);
      root->Tf().SetRotation(pose->rotation);
    } else if (worldPositionStays && parent != nullptr) {
      root->Tf().SetPosition(original->Tf().Position());
      root->Tf().SetRotation(original->Tf().Rotation());
    }
    RecordForBatch(root);
  }
  return root;
}

Object* World::Instantiate(const Object* original, Object* parent, bool worldPositionStays) {
  return InstantiateTree(original, parent, nullptr, worldPositionStays);
}

Object* World::Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation,
                           Object* parent) {
  const Pose pose{position, rotation};
  return InstantiateTree(original, parent, &pose, false);
}

void World::RecordForBatch(Object* o) { batch_.push_back(o); }

void World::EndConstruction() {
  if (--constructionDepth_ > 0) return;
  std::vector<Object*> batch = std::move(batch_);
  batch_.clear();
  std::unordered_set<Object*> recorded(batch.begin(), batch.end());
  std::unordered_set<Object*> seen;
  std::vector<Object*> roots;
  for (Object* o : batch) {
    if (o->destroyed_ || o->pendingDestroy_ || !seen.insert(o).second) continue;
    bool covered = false;
    for (Object* p = o->parent_; p != nullptr; p = p->parent_)
      if (recorded.count(p) != 0) {
        covered = true;
        break;
      }
    if (!covered) roots.push_back(o);
  }
  DispatchGuard guard(*this);
  ActivateTrees(roots);
}

void World::CollectPreOrder(Object* root, std::vector<Object*>& out, bool onlyActive) {
  out.push_back(root);
  for (Object* c : root->children_)
    if (!onlyActive || c->activeSelf_) CollectPreOrder(c, out, onlyActive);
}

void World::ActivateTrees(const std::vector<Object*>& roots) {
  std::vector<Object*> order;
  for (Object* r : roots)
    if (!r->destroyed_ && !r->pendingDestroy_ && !r->isTemplate_ && r->ActiveInHierarchy())
      CollectPreOrder(r, order, true);
  for (Object* o : order) {
    if (o->pendingDestroy_ || !o->ActiveInHierarchy()) continue;
    o->created_ = true;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (!c->created_ && !c->pendingDestroy_) CreateComponent(c);
      if (o->pendingDestroy_ || !o->ActiveInHierarchy()) break;
    }
  }
  for (Object* o : order) {
    if (o->pendingDestroy_ || !o->ActiveInHierarchy()) continue;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->created_ && c->enabled_ && !c->enableCalled_ && !c->pendingDestroy_) EnableComponent(c);
      if (o->pendingDestroy_ || !o->ActiveInHierarchy()) break;
    }
  }
}

void World::DispatchSafe(Component* c, void (Component::*fn)(), const char* /*what*/) {
  try {
    (c->*fn)();
  } catch (const std::exception& e) {
    Console::LogException(e, c);
  } catch (...) {
    Console::LogUnknownException(c);
  }
}

void World::CreateComponent(Component* c) {
  c->created_ = true;
  c->creationSeq_ = nextCreationSeq_++;
  if (!(c->noUpdate_ && c->noLate_)) {
    frameList_.push_back(c);
    c->inFrameLists_ = true;
  }
  DispatchSafe(c, &Component::OnCreate, "OnCreate");
}

void World::EnableComponent(Component* c) {
  c->enableCalled_ = true;
  DispatchSafe(c, &Component::OnEnable, "OnEnable");
  if (!c->started_ && !c->startQueued_) {
    c->startQueued_ = true;
    pendingStart_.push_back(c);
  }
}

void World::DisableComponent(Component* c) {
  c->enableCalled_ = false;
  DispatchSafe(c, &Component::OnDisable, "OnDisable");
}

void World::OnComponentAttached(Component* c) {
  Object* o = c->owner_;
  if (o->isTemplate_) return;
  if (constructionDepth_ > 0) {
    RecordForBatch(o);
    return;
  }
  if (o->pendingDestroy_ || !o->ActiveInHierarchy()) return;
  DispatchGuard guard(*this);
  CreateComponent(c);
  if (c->enabled_ && !c->enableCalled_ && !c->pendingDestroy_ && o->ActiveInHierarchy()) EnableComponent(c);
}

void World::OnSetActive(Object* o, bool was) {
  bool now = o->ActiveInHierarchy();
  if (was == now || o->pendingDestroy_ || o->isTemplate_) return;
  DispatchGuard guard(*this);
  if (now) {
    if (constructionDepth_ > 0) {
      RecordForBatch(o);
      return;
    }
    ActivateTrees({o});
  } else {
    std::vector<Object*> order;
    CollectPreOrder(o, order, true);
    for (Object* x : order)
      for (std::size_t i = 0; i < x->components_.size(); ++i) {
        Component* c = x->components_[i].get();
        if (c->enableCalled_) DisableComponent(c);
      }
  }
}

void World::OnSetEnabled(Component* c) {
  Object* o = c->owner_;
  if (o == nullptr || o->isTemplate_ || !c->created_ || c->pendingDestroy_) return;
  DispatchGuard guard(*this);
  if (c->enabled_) {
    if (!c->enableCalled_ && o->ActiveInHierarchy()) EnableComponent(c);
  } else if (c->enableCalled_) {
    DisableComponent(c);
  }
}

void World::KeepAcrossLoads(Object* o) {
  if (o == nullptr || o->isTemplate_) return;
  if (o->parent_ != nullptr) {
    Console::LogWarning("KeepAcrossLoads only works for root objects: " + o->name_);
    return;
  }
  if (o->scene_ == persistentScene_) return;
  auto& roots = o->scene_->roots_;
  roots.erase(std::remove(roots.begin(), roots.end(), o), roots.end());
  persistentScene_->roots_.push_back(o);
  std::vector<Object*> all;
  CollectPreOrder(o, all, false);
  for (Object* x : all) x->scene_ = persistentScene_;
}

std::vector<Object*> World::AllObjects(bool includeInactive) const {
  std::vector<Object*> out;
  for (auto& o : objects_) {
    if (o->isTemplate_ || o->destroyed_) continue;
    if (o->scene_ == nullptr || !o->scene_->loaded_) continue;
    if (!includeInactive && !o->ActiveInHierarchy()) continue;
    out.push_back(o.get());
  }
  std::sort(out.begin(), out.end(), [](Object* a, Object* b) { return a->seq_ < b->seq_; });
  return out;
}

std::vector<Object*> World::Templates() const {
  std::vector<Object*> out(templateScene_->roots_.begin(), templateScene_->roots_.end());
  return out;
}

CancelToken World::OwnerToken(const Instance* owner) {
  if (owner == nullptr || !owner->IsAlive()) {
    CancelSource s;
    s.Cancel();
    return s.Token();
  }
  return ownerTokens_[owner->Id().Packed()].Token();
}

// ---------------------------------------------------------------------------
// Destruction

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
  if (dispatchDepth_ == 0 && !inFrame_) FlushDestroys();
}

void World::Destroy(Component* c) {
  if (c == nullptr || c->destroyed_ || c->pendingDestroy_) return;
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
  if (!o->pendingDestroy_) {
    MarkPendingDestroy(o);
    pendingDestroy_.push_back(o);
  }
  FlushNow();
}

void World::DestroyNow(Component* c) {
  if (c == nullptr || c->destroyed_) return;
  if (!c->pendingDestroy_) {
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
  destroyTimers_.push_back(DestroyTimer{clock_.game + std::max(0.0, scaledSeconds), o->Id(), o});
}

void World::DetachFromParent(Object* o) {
  if (o->parent_ != nullptr) {
    auto& ch = o->parent_->children_;
    ch.erase(std::remove(ch.begin(), ch.end(), o), ch.end());
    o->parent_ = nullptr;
  } else if (o->scene_ != nullptr) {
    auto& roots = o->scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), o), roots.end());
  }
}

// Applies pending destroys inside the current call, even from within a flush.
void World::FlushNow() {
  bool wasFlushing = flushing_;
  flushing_ = false;
  FlushDestroys();
  flushing_ = wasFlushing;
}

void World::FlushDestroys() {
  if (flushing_) return;
  flushing_ = true;
  ++dispatchDepth_;
  while (!pendingDestroy_.empty()) {
    std::vector<Instance*> list = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    std::vector<Object*> objs;
    std::vector<Object*> roots;
    std::vector<Component*> comps;
    for (Instance* i : list) {
      if (auto* o = dynamic_cast<Object*>(i)) {
        if (o->destroyed_) continue;
        roots.push_back(o);
        CollectPreOrder(o, objs, false);
      } else if (auto* c = dynamic_cast<Component*>(i)) {
        if (!c->destroyed_) comps.push_back(c);
      }
    }
    // Every OnDisable before any OnDestroy.
    for (Object* o : objs)
      for (std::size_t k = 0; k < o->components_.size(); ++k) {
        Component* c = o->components_[k].get();
        if (c->enableCalled_) DisableComponent(c);
      }
    for (Component* c : comps)
      if (c->enableCalled_) DisableComponent(c);
    for (Object* o : objs)
      for (std::size_t k = 0; k < o->components_.size(); ++k) {
        Component* c = o->components_[k].get();
        if (c->created_ && !c->destroyCalled_) {
          c->destroyCalled_ = true;
          DispatchSafe(c, &Component::OnDestroy, "OnDestroy");
        }
      }
    for (Component* c : comps)
      if (c->created_ && !c->destroyCalled_) {
        c->destroyCalled_ = true;
        DispatchSafe(c, &Component::OnDestroy, "OnDestroy");
      }
    // Now refs read none and owner tokens fire.
    std::vector<CancelSource> fire;
    auto takeToken = [&](Instance* i) {
      auto it = ownerTokens_.find(i->Id().Packed());
      if (it != ownerTokens_.end()) {
        fire.push_back(it->second);
        ownerTokens_.erase(it);
      }
    };
    for (Object* o : objs) {
      for (auto& c : o->components_) {
        if (c->destroyed_) continue;
        takeToken(c.get());
        c->destroyed_ = true;
        c->MarkDead();
      }
      takeToken(o);
      o->destroyed_ = true;
      o->MarkDead();
    }
    for (Object* r : roots) DetachFromParent(r);
    for (Object* o : objs) {
      std::size_t idx = o->worldIndex_;
      std::unique_ptr<Object> owned = std::move(objects_[idx]);
      if (idx + 1 != objects_.size()) {
        objects_[idx] = std::move(objects_.back());
        objects_[idx]->worldIndex_ = idx;
      }
      objects_.pop_back();
      deadObjects_.push_back(std::move(owned));
      frameListDirty_ = true;
    }
    for (Component* c : comps) {
      if (c->destroyed_) continue;
      takeToken(c);
      c->destroyed_ = true;
      c->MarkDead();
      auto& vec = c->owner_->components_;
      for (auto it = vec.begin(); it != vec.end(); ++it)
        if (it->get() == c) {
          deadComponents_.push_back(std::move(*it));
          vec.erase(it);
          break;
        }
      frameListDirty_ = true;
    }
    for (auto& s : fire) s.Cancel();
  }
  --dispatchDepth_;
  flushing_ = false;
}

void World::FreeDead() {
  if (!frameListDirty_ && deadObjects_.empty() && deadComponents_.empty()) return;
  std::erase_if(frameList_, [](Component* c) {
    bool drop = c->destroyed_ || (c->noUpdate_ && c->noLate_);
    if (drop) c->inFrameLists_ = false;
    return drop;
  });
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
  std::erase_if(batch_, [](Object* o) { return o->destroyed_; });
  deadComponents_.clear();
  deadObjects_.clear();
  frameListDirty_ = false;
}

void World::TeardownObjects(const std::vector<Object*>& roots) {
  for (Object* r : roots) {
    if (r->destroyed_ || r->pendingDestroy_) continue;
    MarkPendingDestroy(r);
    pendingDestroy_.push_back(r);
  }
  FlushNow();
}

// ---------------------------------------------------------------------------
// Frame passes

void World::RunStartPass() {
  while (!pendingStart_.empty()) {
    std::vector<Component*> list = std::move(pendingStart_);
    pendingStart_.clear();
    for (Component* c : list) {
      c->startQueued_ = false;
      if (c->destroyed_ || c->pendingDestroy_ || c->started_ || !c->enableCalled_) continue;
      c->started_ = true;
      DispatchSafe(c, &Component::OnStart, "OnStart");
    }
  }
}

void World::RunUpdate(bool late) {
  const std::size_t n = frameList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = frameList_[i];
    if (!c->started_ || !c->enableCalled_ || c->pendingDestroy_) continue;
    try {
      if (late) {
        if (c->noLate_) continue;
        c->OnLateUpdate();
        if (c->noLate_ && c->noUpdate_) frameListDirty_ = true;
      } else {
        if (c->noUpdate_) continue;
        c->OnUpdate();
        if (c->noLate_ && c->noUpdate_) frameListDirty_ = true;
      }
    } catch (const std::exception& e) {
      Console::LogException(e, c);
    } catch (...) {
      Console::LogUnknownException(c);
    }
  }
}

World::HookId World::AddStageHook(Stage stage, std::function<void()> fn) {
  HookId id = nextHookId_++;
  hooks_.push_back(Hook{id, stage, std::move(fn)});
  return id;
}

void World::RemoveStageHook(HookId id) {
  for (auto& h : hooks_)
    if (h.id == id) {
      h.fn = nullptr;
      h.id = 0;
    }
  hooksDirty_ = true;
}

void World::RunHooks(Stage stage) {
  const std::size_t n = hooks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (hooks_[i].stage != stage || !hooks_[i].fn) continue;
    auto fn = hooks_[i].fn;  // the hook may remove itself
    try {
      fn();
    } catch (const std::exception& e) {
      Console::LogException(e);
    } catch (...) {
      Console::LogUnknownException();
    }
  }
  if (hooksDirty_ && stage == Stage::End) {
    std::erase_if(hooks_, [](const Hook& h) { return h.id == 0; });
    hooksDirty_ = false;
  }
}

// ---------------------------------------------------------------------------
// Scenes

std::vector<Scene*> World::LoadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->loaded_ && !s->persistent_ && s.get() != templateScene_) out.push_back(s.get());
  return out;
}

void World::TeardownScene(Scene* scene) {
  if (scene == nullptr || !scene->loaded_ || scene->persistent_) return;
  std::vector<Object*> roots(scene->roots_.begin(), scene->roots_.end());
  TeardownObjects(roots);
  scene->loaded_ = false;
  scene->unload_.Cancel();
  if (activeScene_ == scene) {
    activeScene_ = nullptr;
    for (auto& s : scenes_)
      if (s->loaded_ && !s->persistent_ && s.get() != templateScene_) activeScene_ = s.get();
  }
}

Scene* World::LoadSceneNow(int buildIndex, LoadSceneMode mode) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size()))
    throw std::out_of_range("Scene with build index " + std::to_string(buildIndex) +
                            " is not in the build list.");
  DispatchGuard guard(*this);
  const SceneDefinition def = buildList_[static_cast<std::size_t>(buildIndex)];
  if (mode == LoadSceneMode::Single) {
    std::vector<Object*> roots;
    std::vector<Scene*> unload = LoadedScenes();
    for (Scene* s : unload)
      for (Object* r : s->roots_) roots.push_back(r);
    TeardownObjects(roots);  // every OnDisable before any OnDestroy, across scenes
    for (Scene* s : unload) {
      s->loaded_ = false;
      s->unload_.Cancel();
    }
    activeScene_ = nullptr;
  }
  Scene* scene = NewScene(def.name, buildIndex);
  scene->loaded_ = true;
  if (activeScene_ == nullptr) activeScene_ = scene;
  {
    ConstructionScope scope(*this);
    Scene* previous = loadingScene_;
    loadingScene_ = scene;
    try {
      if (def.build) def.build();
    } catch (...) {
      loadingScene_ = previous;
      throw;
    }
    loadingScene_ = previous;
    for (Object* r : scene->roots_) RecordForBatch(r);
  }
  RunStartPass();
  return scene;
}

void World::QueueSceneLoad(int buildIndex, LoadSceneMode mode, Scene* unload, detail::WaitNode& node,
                           std::coroutine_handle<> h, std::string* error) {
  AllocWait(node, h);
  sceneLoads_.push_back(SceneLoad{buildIndex, mode, unload, node.slot, node.generation, error});
}

void World::ProcessSceneLoads() {
  if (sceneLoads_.empty()) return;
  std::vector<SceneLoad> loads = std::move(sceneLoads_);
  sceneLoads_.clear();
  for (auto& l : loads) {
    if (!SlotMatches(l.slot, l.generation)) continue;  // the awaiter is gone
    try {
      if (l.unload != nullptr) {
        TeardownScene(l.unload);
      } else {
        LoadSceneNow(l.buildIndex, l.mode);
      }
    } catch (const std::exception& e) {
      if (l.error != nullptr) *l.error = e.what();
    }
    FlushDestroys();
    if (SlotMatches(l.slot, l.generation)) ResumeSlot(l.slot);
  }
}

// ---------------------------------------------------------------------------
// Scheduler

double World::ClockNow(TimeKind kind) const {
  switch (kind) {
    case TimeKind::Scaled: return clock_.game;
    case TimeKind::Unscaled: return clock_.unscaledSinceStart;
    case TimeKind::Real: return clock_.real;
  }
  return clock_.real;
}

std::uint32_t World::AllocWait(detail::WaitNode& node, std::coroutine_handle<> h) {
  std::uint32_t slot;
  if (!freeWaitSlots_.empty()) {
    slot = freeWaitSlots_.back();
    freeWaitSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(waitSlots_.size());
    waitSlots_.emplace_back();
  }
  WaitSlot& s = waitSlots_[slot];
  s.node = &node;
  s.handle = h;
  s.seq = nextWaitSeq_++;
  s.frame = clock_.frame;
  s.live = true;
  s.scheduled = false;
  node.slot = slot;
  node.generation = s.generation;
  ++liveWaits_;
  if (node.token.CanBeCancelled()) {
    std::weak_ptr<MainQueueAlive> alive = alive_;
    World* self = this;
    std::uint32_t gen = s.generation;
    s.cancelReg = node.token.Register([alive, self, slot, gen] {
      if (alive.expired()) return;
      self->PostToMain([self, slot, gen] { self->CancelWait(slot, gen); });
    });
  } else {
    s.cancelReg = 0;
  }
  return slot;
}

void World::ResumeSlot(std::uint32_t slot) {
  WaitSlot& s = waitSlots_[slot];
  std::coroutine_handle<> h = s.handle;
  if (s.cancelReg != 0 && s.node != nullptr) s.node->token.Unregister(s.cancelReg);
  s.cancelReg = 0;
  s.live = false;
  s.scheduled = false;
  s.node = nullptr;
  s.handle = nullptr;
  ++s.generation;
  freeWaitSlots_.push_back(slot);
  --liveWaits_;
  if (h) h.resume();
}

void World::CancelWait(std::uint32_t slot, std::uint32_t generation) {
  if (!SlotMatches(slot, generation)) return;
  WaitSlot& s = waitSlots_[slot];
  if (s.node != nullptr) s.node->cancelled = true;
  ResumeSlot(slot);
}

bool World::ReleaseParked(std::uint32_t slot, std::uint32_t generation, bool cancelled) {
  if (!SlotMatches(slot, generation)) return false;
  WaitSlot& s = waitSlots_[slot];
  if (s.scheduled) return true;
  s.scheduled = true;
  PostToMain([this, slot, generation, cancelled] {
    if (!SlotMatches(slot, generation)) return;
    if (cancelled && waitSlots_[slot].node != nullptr) waitSlots_[slot].node->cancelled = true;
    ResumeSlot(slot);
  });
  return true;
}

void World::SuspendWait(detail::WaitNode& node, std::coroutine_handle<> h) {
  using detail::WaitKind;
  if (node.kind == WaitKind::Delay && !(node.seconds > 0)) node.kind = WaitKind::NextFrame;
  std::uint32_t slot = AllocWait(node, h);
  WaitSlot& s = waitSlots_[slot];
  switch (node.kind) {
    case WaitKind::Delay: {
      s.due = ClockNow(node.clock) + node.seconds;
      delays_[static_cast<int>(node.clock)].push(DueEntry{s.due, s.seq, slot, s.generation});
      break;
    }
    case WaitKind::NextFrame:
    case WaitKind::WaitUntil:
      frameWaits_.push_back(WaitRef{slot, s.generation});
      break;
    case WaitKind::AfterLate:
      afterLateWaits_.push_back(WaitRef{slot, s.generation});
      break;
    case WaitKind::Parked:
      break;
  }
}

void World::RunDueContinuations() {
  resumeScratch_.clear();
  for (int k = 0; k < 3; ++k) {
    auto& heap = delays_[k];
    const double now = ClockNow(static_cast<TimeKind>(k));
    while (!heap.empty() && heap.top().due <= now + kClockEpsilon) {
      DueEntry e = heap.top();
      heap.pop();
      if (!SlotMatches(e.slot, e.generation)) continue;
      WaitSlot& s = waitSlots_[e.slot];
      if (s.scheduled) continue;
      s.scheduled = true;
      resumeScratch_.push_back(WaitRef{e.slot, e.generation});
    }
  }
  if (!frameWaits_.empty()) {
    const std::size_t n = frameWaits_.size();
    std::size_t keep = 0;
    for (std::size_t i = 0; i < n; ++i) {
      WaitRef r = frameWaits_[i];
      if (!SlotMatches(r.slot, r.generation)) continue;
      WaitSlot& s = waitSlots_[r.slot];
      bool resume = false;
      if (s.scheduled) {
        continue;
      } else if (s.node->kind == detail::WaitKind::NextFrame) {
        resume = s.frame < clock_.frame;
      } else {
        try {
          resume = s.node->predicate();
        } catch (const std::exception& e) {
          Console::LogException(e);
          resume = true;  // a throwing condition must not hold its task forever
        }
      }
      if (resume) {
        s.scheduled = true;
        resumeScratch_.push_back(r);
      } else {
        frameWaits_[keep++] = r;
      }
    }
    // Waits added by predicates above sit past n; keep them.
    for (std::size_t i = n; i < frameWaits_.size(); ++i) frameWaits_[keep++] = frameWaits_[i];
    frameWaits_.resize(keep);
  }
  if (resumeScratch_.empty()) return;
  std::sort(resumeScratch_.begin(), resumeScratch_.end(), [this](const WaitRef& a, const WaitRef& b) {
    return waitSlots_[a.slot].seq < waitSlots_[b.slot].seq;
  });
  // Resuming may suspend again and reuse scratch space: iterate a copy.
  std::vector<WaitRef> run;
  run.swap(resumeScratch_);
  for (const WaitRef& r : run)
    if (SlotMatches(r.slot, r.generation)) ResumeSlot(r.slot);
  run.clear();
  resumeScratch_.swap(run);
}

void World::RunAfterLateContinuations() {
  if (afterLateWaits_.empty()) return;
  std::vector<WaitRef> run;
  run.swap(afterLateWaits_);
  for (const WaitRef& r : run)
    if (SlotMatches(r.slot, r.generation)) ResumeSlot(r.slot);
}

void World::PostToMain(std::function<void()> fn, std::coroutine_handle<> dropHandle) {
  std::lock_guard lock(mainMutex_);
  mainQueue_.push_back(MainItem{std::move(fn), dropHandle});
}

void World::RunMainQueue() {
  std::vector<MainItem> items;
  {
    std::lock_guard lock(mainMutex_);
    if (mainQueue_.empty()) return;
    items.swap(mainQueue_);
  }
  for (auto& item : items) {
    try {
      if (item.fn) item.fn();
    } catch (const std::exception& e) {
      Console::LogException(e);
    } catch (...) {
      Console::LogUnknownException();
    }
  }
}

void World::DestroyAllWaits() {
  sceneLoads_.clear();
  for (std::uint32_t i = 1; i < waitSlots_.size(); ++i) {
    WaitSlot& s = waitSlots_[i];
    if (!s.live) continue;
    if (s.cancelReg != 0 && s.node != nullptr) s.node->token.Unregister(s.cancelReg);
    std::coroutine_handle<> h = s.handle;
    s.live = false;
    s.node = nullptr;
    s.handle = nullptr;
    ++s.generation;
    --liveWaits_;
    if (h) h.destroy();
  }
  for (auto& heap : delays_)
    while (!heap.empty()) heap.pop();
  frameWaits_.clear();
  afterLateWaits_.clear();
}

// ---------------------------------------------------------------------------
// Workers

void World::EnsureWorkers() {
  if (!workers_.empty() || options_.manualWorkers) return;
  for (int i = 0; i < 2; ++i) {
    workers_.emplace_back([this] {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock lock(workerMutex_);
          workerCv_.wait(lock, [this] { return stopWorkers_ || !workerJobs_.empty(); });
          if (workerJobs_.empty()) return;  // stopping, and everything queued ran
          job = std::move(workerJobs_.front());
          workerJobs_.pop_front();
        }
        job();
      }
    });
  }
}

void World::SubmitToWorker(std::function<void()> job) {
  {
    std::lock_guard lock(workerMutex_);
    workerJobs_.push_back(std::move(job));
  }
  EnsureWorkers();
  workerCv_.notify_one();
}

void World::RunWorkers() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(workerMutex_);
      if (workerJobs_.empty()) return;
      job = std::move(workerJobs_.front());
      workerJobs_.pop_front();
    }
    job();
  }
}

void World::StopWorkers() {
  {
    std::lock_guard lock(workerMutex_);
    stopWorkers_ = true;
  }
  workerCv_.notify_all();
  for (auto& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
  RunWorkers();  // manual mode leftovers: run them so their awaiters can be released
}

// ---------------------------------------------------------------------------
// Preferences

void World::TickPreferences() {
  if (prefs_) prefs_->Tick(clock_.real);
}

void World::SavePreferences() {
  if (prefs_ && prefs_->IsDirty()) prefs_->Save();
}

// ---------------------------------------------------------------------------
// Free functions

Object* CreateObject(std::string name, Object* parent) { return World::Get().CreateObject(std::move(name), parent); }
Object* Instantiate(const Object* original, Object* parent) { return World::Get().Instantiate(original, parent); }
Object* Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation, Object* parent) {
  return World::Get().Instantiate(original, position, rotation, parent);
}
void Destroy(Object* object) {
  if (auto* w = World::Current()) w->Destroy(object);
}
void Destroy(Component* component) {
  if (auto* w = World::Current()) w->Destroy(component);
}
void DestroyNow(Object* object) {
  if (auto* w = World::Current()) w->DestroyNow(object);
}
void DestroyNow(Component* component) {
  if (auto* w = World::Current()) w->DestroyNow(component);
}
void DestroyAfter(Object* object, double scaledSeconds) { World::Get().DestroyAfter(object, scaledSeconds); }
void KeepAcrossLoads(Object* object) { World::Get().KeepAcrossLoads(object); }

}  // namespace engine
