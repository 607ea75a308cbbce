/*
 * Runs one engine world: builds and clones object trees, sends components their lifecycle
 * callbacks, drives the stages of a frame and takes everything down at quit. New or reactivated
 * objects reach ActivateTrees directly, or by way of batch_ while a construction scope is open;
 * enabling a component queues it for the start pass, and after that the update passes can call it.
 * Destroys are deferred: dispatchDepth_ and inFrame_ decide whether the end of a dispatch applies
 * them or a frame stage does. Callbacks may create, destroy or switch objects in the middle of a
 * pass, so the passes test the state flags again before they call a component.
 */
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
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// Lists lent to one pass (an activation, a deactivation, a start pass) and
// taken back at its end: a pass may start nested passes (an OnEnable that
// activates another object), so each takes a list of its own. Once the
// deepest nesting has been seen, passes allocate nothing (pooled items are
// switched on and off every frame).
template <class T>
class ScratchList {
 public:
  ScratchList() {
    auto& free = FreeLists();
    if (free.empty()) {
      list_ = std::make_unique<std::vector<T*>>();
    } else {
      list_ = std::move(free.back());
      free.pop_back();
    }
  }
  ~ScratchList() {
    // clear() drops the pointers but keeps the capacity, which is what the next borrower gains
    // from.
    list_->clear();
    FreeLists().push_back(std::move(list_));
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;
  std::vector<T*>& operator*() { return *list_; }

 private:
  static std::vector<std::unique_ptr<std::vector<T*>>>& FreeLists() {
    thread_local std::vector<std::unique_ptr<std::vector<T*>>> free;
    return free;
  }
  std::unique_ptr<std::vector<T*>> list_;
};

World* g_current = nullptr;


}  // namespace

// Every engine entry point that runs callbacks holds one; when the outermost
// one closes between frames, pending destroys take effect.
struct DispatchGuard {
  explicit DispatchGuard(World& w) : world(w) { ++world.dispatchDepth_; }
  ~DispatchGuard() {
    // During a frame inFrame_ is set, so guards opened by callbacks leave the destroys to the
    // flush at the end of the stage.
    if (--world.dispatchDepth_ == 0 && !world.inFrame_) world.FlushDestroys();
  }
  DispatchGuard(const DispatchGuard&) = delete;
  World& world;
};

World::DispatchScope::DispatchScope(World& w) : w_(w) { ++w_.dispatchDepth_; }
World::DispatchScope::~DispatchScope() {
  if (--w_.dispatchDepth_ == 0 && !w_.inFrame_) w_.FlushDestroys();
}

World* World::Current() { return g_current; }

World& World::Get() {
  if (g_current == nullptr) throw InvalidOperationError("No engine world exists.");
  return *g_current;
}

World::World() : World(WorldOptions{}) {}

World::World(WorldOptions options) : options_(options) {
  // Throwing here leaves the existing world current: no destructor runs for an object whose
  // constructor failed, so g_current stays as it was.
  if (g_current != nullptr) throw InvalidOperationError("Only one engine world can exist at a time.");
  WorldLocalStore::Detached().Clear();  // no world inherits state made between worlds
  g_current = this;
  detail::g_worldClock = &clock_;
  Init();
}

void World::Init() {
  mainThread_ = std::this_thread::get_id();
  clock_.maxDelta = options_.maxDeltaTime;
  clock_.wallUtcAtZero = options_.wallClockUtc;
  clock_.localOffset = options_.localOffsetSeconds;
  persistentScene_ = NewScene("KeptAcrossLoads", -1);
  persistentScene_->persistent_ = true;
  persistentScene_->loaded_ = true;
  templateScene_ = NewScene("Templates", -1);
  Scene* untitled = NewScene("Untitled", -1);
  untitled->loaded_ = true;
  // Objects created before the first scene load need a loaded scene to live in, or AllObjects
  // would skip them.
  activeScene_ = untitled;
  Application::SetQuitting(false);
  Application::SetPlaying(true);
  Random::InitState(static_cast<std::int32_t>(options_.seed));
  Guids::Seed(options_.idSeed ? *options_.idSeed : Guids::EntropySeed());
  SystemRandom::SeedDefaults(options_.seed);
  const auto& folder = Application::PersistentDataPath();
  if (options_.persistentPreferences && !folder.empty()) {
    prefs_ = std::make_shared<PreferenceStore>(folder);
  } else {
    prefs_ = std::shared_ptr<PreferenceStore>(PreferenceStore::InMemory());
  }
  Prefs::Use(prefs_.get());
}

// The order matters. Quit() runs its callbacks while everything still exists, and the workers stop
// before the scheduler's tasks go. Assets then get their unload call, newest first, while the
// objects are still in memory. The lists of raw pointers are emptied before objects_ frees what
// they point to.
World::~World() {
  if (!quit_) Quit();
  workers_.Stop();
  sceneLoader_.DropQueued();
  scheduler_.DestroyAll();
  for (auto it = assets_.rbegin(); it != assets_.rend(); ++it) {
    try {
      (*it)->OnAssetUnload();
    } catch (const std::exception& e) {
      Console::LogException(e, it->get());
    }
  }
  deadComponents_.clear();
  deadObjects_.clear();
  updateList_.clear();
  woken_.clear();
  lateWoken_.clear();
  lateList_.clear();
  activityWatches_.clear();
  pendingStart_.clear();
  // Templates and whatever teardown left: no callbacks, just memory.
  objects_.clear();
  scenes_.clear();
  Prefs::Use(nullptr);
  prefs_.reset();
  while (!assets_.empty()) assets_.pop_back();  // reverse creation order
  Application::SetPlaying(false);
  locals_.Clear();
  g_current = nullptr;
  detail::g_worldClock = nullptr;
}

void World::LoadAsset(Asset* asset) {
  // Set before the call, so an asset whose OnAssetLoad throws is logged but still counts as loaded
  // and stays owned by the world.
  asset->loaded_ = true;
  try {
    asset->OnAssetLoad();
  } catch (const std::exception& e) {
    Console::LogException(e, asset);
  }
}

// ---------------------------------------------------------------------------
// Harness

void World::Frame(double dt) {
  if (quit_) {
    Console::LogWarning("Frame after quit ignored.");
    return;
  }
  if (inFrame_) throw InvalidOperationError("World::Frame called from inside a frame.");
  inFrame_ = true;
  // Held for the whole frame, so a guard that closes inside a callback cannot bring the depth to
  // zero.
  ++dispatchDepth_;
  // Whatever is still pending from between frames is applied before the clocks move, so the first
  // stage does not meet it.
  FlushDestroys();

  // Each stage ends with a destroy flush.
  AdvanceClocks(dt);  // F0 Begin
  hooks_.Run(Stage::Begin);
  FlushDestroys();

  sceneLoader_.RunQueued();  // F1 Creation
  FlushDestroys();

  RunStartPass();  // F2 Start
  FlushDestroys();

  hooks_.Run(Stage::Contacts);  // F3 Contacts
  FlushDestroys();

  scheduler_.RunPosted();  // F4 Per-frame
  hooks_.Run(Stage::UiEvents);
  scheduler_.RunDue();
  hooks_.Run(Stage::Documents);
  RunUpdates();
  FlushDestroys();

  hooks_.Run(Stage::Motion);  // F5 Motion
  FlushDestroys();

  RunLateUpdates();  // F6 Late
  hooks_.Run(Stage::Late);
  FlushDestroys();

  hooks_.Run(Stage::AfterLate);  // F7 After-late
  scheduler_.RunAfterLate();
  FlushDestroys();

  RunDestroyTimers();  // F8 End
  FlushDestroys();
  hooks_.Run(Stage::End);
  FlushDestroys();
  FreeDead();
  TickPreferences();

  --dispatchDepth_;
  inFrame_ = false;
  // A quit requested during the frame waits until inFrame_ is false, so its callbacks and teardown
  // do not cut into a running pass.
  if (quitRequested_) Quit();
}

void World::AdvanceClocks(double dt) {
  // Written as a negated comparison so that NaN becomes zero as well as negative values.
  if (!(dt >= 0)) dt = 0;
  clock_.frame += 1;
  clock_.real += dt;
  clock_.unscaledSinceStart += dt;
  clock_.unscaledDelta = dt;
  // The cap comes before the time scale and touches scaled time only. With dt 0.5, maxDelta 0.25
  // and timeScale 2, scaledDelta is 0.5, while real and unscaled time advance by the full 0.5
  // whatever the scale.
  clock_.scaledDelta = std::min(dt, clock_.maxDelta) * clock_.timeScale;
  clock_.game += clock_.scaledDelta;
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
  // The last frame may have made pred() true, so it is asked once more: with maxFrames 3 it can be
  // called four times.
  return pred();
}

void World::Pump() {
  DispatchGuard guard(*this);
  scheduler_.RunPosted();
}

void World::RunWorkers() { workers_.RunQueued(); }

void World::AdvanceReal(double seconds) {
  // Zero, negative and NaN spans are ignored. A valid one moves the real clock but not the frame
  // count, game time or unscaled time; PauseFor adds the unscaled part itself.
  if (!(seconds > 0)) return;
  clock_.real += seconds;
  scheduler_.PostDueRealDelays();
}

void World::NotifyEnabledComponents(void (*notify)(Component&, bool), bool flag) {
  // Keeps destroys requested by a notification pending until the whole round is done. The object
  // list is a snapshot, so objects created by a callback are not visited in this round.
  DispatchGuard guard(*this);
  for (Object* o : AllObjects(false))
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      // Indexed, with size() read again at each step, because a callback may attach a component
      // and make the vector reallocate.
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
  // AdvanceReal leaves this clock alone, so it is moved here. A negative or NaN span adds 0, in
  // line with AdvanceReal ignoring it.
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
  // Set before any callback runs, so a Quit() called from OnApplicationQuit returns at once.
  quit_ = true;
  Application::SetQuitting(true);
  // Destroys requested by the quit callbacks stay pending until the teardown below is over and the
  // depth drops again.
  ++dispatchDepth_;
  // Creation order.
  std::vector<Component*> created;
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (c->created_ && !c->destroyCalled_) created.push_back(c.get());
  // objects_ says nothing about when a component was created: one on an object that was activated
  // late has a higher number than its place suggests.
  std::sort(created.begin(), created.end(),
            [](Component* a, Component* b) { return a->creationSeq_ < b->creationSeq_; });
  for (Component* c : created) {
    // An earlier callback in this loop may have destroyed the component.
    if (!c->IsAlive()) continue;
    try {
      c->OnApplicationQuit();
    } catch (const std::exception& e) {
      Console::LogException(e, c);
    }
  }
  Application::NotifyQuit();
  appExit_.Cancel();
  // Comes after the quit callbacks and listeners, so that values they write are saved too.
  SavePreferences();
  Teardown();
  --dispatchDepth_;
  FlushDestroys();
}

void World::Teardown() {
  if (tornDown_) return;
  tornDown_ = true;
  // The roots of all scenes are gathered first, so that the teardown does not change a roots_ list
  // while it is being walked. Templates are left out: they get no callbacks, and the destructor
  // frees them.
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
  // Scenes are held by pointer, so the raw pointers handed out stay valid when this vector grows.
  scenes_.push_back(std::move(s));
  return scenes_.back().get();
}

// Builds the object and links it into its parent or scene without running callbacks; the callers
// decide whether to activate it. The Transform always goes in first, and CloneTree relies on
// finding it at index 0.
Object* World::NewObject(std::string name, Object* parent, bool isTemplate) {
  std::unique_ptr<Object> owned(new Object());
  Object* o = owned.get();
  o->name_ = std::move(name);
  o->world_ = this;
  o->seq_ = nextObjectSeq_++;
  // Being a template is inherited: whatever is created under a template parent is a template too,
  // even when the caller passes false.
  o->isTemplate_ = isTemplate || (parent != nullptr && parent->isTemplate_);
  auto t = std::make_unique<Transform>();
  t->owner_ = o;
  t->transform_ = t.get();
  // With both flags set, CreateComponent keeps transforms out of the update lists.
  t->noUpdate_ = true;
  t->noLate_ = true;
  o->transform_ = t.get();
  o->components_.push_back(std::move(t));
  if (parent != nullptr) {
    o->parent_ = parent;
    o->transform_->parent_ = parent->transform_;
    o->scene_ = parent->scene_;
    parent->children_.push_back(o);
  } else {
    // A root goes to the template scene, else to the scene being loaded, else to the active one.
    // Children take their parent's scene instead.
    Scene* s = o->isTemplate_ ? templateScene_ : (loadingScene_ != nullptr ? loadingScene_ : activeScene_);
    o->scene_ = s;
    s->roots_.push_back(o);
  }
  o->RefreshActiveInHierarchy();
  // Taken before the push, so it is the slot the object is about to get: with 3 objects held, it
  // gets index 3.
  o->worldIndex_ = objects_.size();
  objects_.push_back(std::move(owned));
  return o;
}

Object* World::CreateObject(std::string name, Object* parent) {
  if (parent != nullptr && (parent->pendingDestroy_ || parent->destroyed_))
    throw DeadObjectError("Cannot create a child under an object that is being destroyed.");
  DispatchGuard guard(*this);
  Object* o = NewObject(std::move(name), parent, false);
  // Objects under a template parent are returned as they are, with no callbacks.
  if (o->isTemplate_) return o;
  if (constructionDepth_ > 0) {
    RecordForBatch(o);
  } else if (o->ActiveInHierarchy()) {
    ActivateTrees({&o, 1});
  }
  return o;
}

Object* World::CreateTemplate(std::string name) { return NewObject(std::move(name), nullptr, true); }

Object* World::CreateTemplateChild(Object* parent, std::string name) {
  if (parent == nullptr || !parent->isTemplate_) throw InvalidOperationError("The parent is not a template.");
  return NewObject(std::move(name), parent, true);
}

// Copies the structure only, parents before children. Each copy is entered in map under its
// original's id, and each component pair is noted in pairs; InstantiateTree copies the settings
// from these afterwards. Objects and components that are being destroyed are not copied.
void World::CloneTree(const Object* src, Object* dstParent, CloneMap& map,
                      std::vector<std::pair<const Component*, Component*>>& pairs, Object*& outRoot) {
  Object* o = NewObject(src->name_, dstParent, false);
  if (outRoot == nullptr) outRoot = o;
  o->tag_ = src->tag_;
  o->layer_ = src->layer_;
  o->activeSelf_ = src->activeSelf_;
  // NewObject worked out the active state before activeSelf_ was copied, so it has to be worked
  // out again.
  o->RefreshActiveInHierarchy();
  map.map[src->Id().Packed()] = o;
  map.map[src->transform_->Id().Packed()] = o->transform_;
  pairs.emplace_back(src->transform_, o->transform_);
  // Starts at 1 because NewObject has already made the Transform at index 0.
  for (std::size_t i = 1; i < src->components_.size(); ++i) {
    const Component* sc = src->components_[i].get();
    if (sc->destroyed_ || sc->pendingDestroy_) continue;
    std::unique_ptr<Component> c = sc->NewOfSameType();
    const Component* made = c.get();
    // A derived type that does not override NewOfSameType would yield its base type. Such a copy
    // is dropped with an error, and so is a null one; the rest of the tree is still cloned.
    if (made == nullptr || typeid(*made) != typeid(*sc)) {
      Console::LogError("Cannot copy component " + std::string(sc->TypeName()) + " of " + src->name_ +
                        ": its type does not declare BRIO_COMPONENT.");
      continue;
    }
    // The fields are set by hand and no attach step runs; the callbacks come later, when the
    // recorded root is activated.
    c->enabled_ = sc->enabled_;
    c->owner_ = o;
    c->transform_ = o->transform_;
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
    // Closes at the end of this block, so nothing is activated before settings and pose are in
    // place. If an outer scope is open, the callbacks wait for that one instead.
    ConstructionScope scope(*this);
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    CloneTree(original, parent, map, pairs, root);
    // Done once the whole tree exists, because a component may refer to an object that is cloned
    // after it, and map must already hold that copy.
    for (auto& [s, d] : pairs) d->CopySettingsFrom(*s, map);
    if (pose != nullptr) {
      root->Tf().SetPosition(pose->position);
      // A given pose wins over worldPositionStays. With neither, the copy keeps the transform
      // settings taken from the original.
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
  // Moved out because the callbacks below may open scopes of their own, which record into batch_
  // again.
  std::vector<Object*> batch = std::move(batch_);
  batch_.clear();
  std::unordered_set<Object*> recorded(batch.begin(), batch.end());
  std::unordered_set<Object*> seen;
  std::vector<Object*> roots;
  for (Object* o : batch) {
    // An object is recorded when created and again for each component attached in the scope, so
    // repeats are dropped here.
    if (o->destroyed_ || o->pendingDestroy_ || !seen.insert(o).second) continue;
    bool covered = false;
    // ActivateTrees walks down from its roots, so an object with a recorded ancestor is left to
    // that ancestor. If A and its grandchild C are both recorded, only A becomes a root.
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

// onlyActive tests the children but not the root itself. Deactivation depends on this: its root is
// already inactive, yet the branches below it must still be collected.
void World::CollectPreOrder(Object* root, std::vector<Object*>& out, bool onlyActive) {
  out.push_back(root);
  for (Object* c : root->children_)
    if (!onlyActive || c->activeSelf_) CollectPreOrder(c, out, onlyActive);
}

// Two passes over one snapshot: OnCreate runs for all the trees before the first OnEnable, so an
// OnEnable can rely on its neighbours being created. On reactivation the created_ components skip
// the first pass and are only enabled.
void World::ActivateTrees(std::span<Object* const> roots) {
  ScratchList<Object> list;
  std::vector<Object*>& order = *list;
  for (Object* r : roots)
    if (!r->destroyed_ && !r->pendingDestroy_ && !r->isTemplate_ && r->ActiveInHierarchy())
      CollectPreOrder(r, order, true);
  for (Object* o : order) {
    if (o->pendingDestroy_ || !o->ActiveInHierarchy()) continue;
    o->created_ = true;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (!c->created_ && !c->pendingDestroy_) CreateComponent(c);
      // The callback may have destroyed or deactivated its own object; the remaining components
      // are then left for a later activation.
      if (o->pendingDestroy_ || !o->ActiveInHierarchy()) break;
    }
  }
  for (Object* o : order) {
    if (o->pendingDestroy_ || !o->ActiveInHierarchy()) continue;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      // Checked again because a callback may already have enabled this component through a nested
      // call, and OnEnable must not run twice in a row.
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
  // The number is taken and the lists are appended to before OnCreate runs. Components created
  // inside that callback therefore get higher numbers and later places, which keeps both lists
  // sorted by creation number, as JoinInCreationOrder needs.
  c->creationSeq_ = nextCreationSeq_++;
  if (!c->noUpdate_ && !c->updateAsleep_) {
    updateList_.push_back(c);
    c->inUpdateList_ = true;
  }
  if (!c->noLate_ && !c->lateAsleep_) {
    lateList_.push_back(c);
    c->inLateList_ = true;
  }
  DispatchSafe(c, &Component::OnCreate, "OnCreate");
}

void World::AddActivityWatch(Component* c, Component::ActivityCall fn, void* context) {
  // The same component, function and context are registered once; a repeated call changes nothing.
  for (const ActivityWatch& w : activityWatches_)
    if (w.watched == c && w.fn == fn && w.context == context) return;
  activityWatches_.push_back({c, fn, context});
  c->activityWatched_ = true;
}

void World::RemoveActivityWatch(Component* c, Component::ActivityCall fn, void* context) {
  bool left = false;
  std::erase_if(activityWatches_, [&](const ActivityWatch& w) {
    if (w.watched != c) return false;
    if (w.fn == fn && w.context == context) return true;
    // Another watch on the same component remains, so its flag must stay set. With two watches on
    // it, removing one leaves the flag true and removing the second clears it.
    left = true;
    return false;
  });
  c->activityWatched_ = left;
}

void World::NotifyActivity(Component* c, bool now) {
  // By index: the list may not change during the calls, but stay safe if it grows.
  for (std::size_t i = 0; i < activityWatches_.size(); ++i) {
    // Copied, since a reference into the list would dangle if the call made it grow.
    const ActivityWatch w = activityWatches_[i];
    if (w.watched == c) w.fn(w.context, now);
  }
}

void World::EnableComponent(Component* c) {
  // Set before the callbacks, so a nested activation does not enable the component again and a
  // disable from inside OnEnable is recognised.
  c->enableCalled_ = true;
  if (c->watchesEnable_) c->ActiveAndEnabledChanged(true);
  if (c->activityWatched_) NotifyActivity(c, true);
  DispatchSafe(c, &Component::OnEnable, "OnEnable");
  // Queued even if OnEnable has just disabled the component: RunStartPass then skips it, and the
  // next enable queues it anew. startQueued_ keeps it from being queued twice.
  if (!c->started_ && !c->startQueued_) {
    c->startQueued_ = true;
    pendingStart_.push_back(c);
  }
}

void World::DisableComponent(Component* c) {
  // Cleared first, so switching the component off again from one of these callbacks does not run
  // OnDisable a second time.
  c->enableCalled_ = false;
  if (c->watchesEnable_) c->ActiveAndEnabledChanged(false);
  if (c->activityWatched_) NotifyActivity(c, false);
  DispatchSafe(c, &Component::OnDisable, "OnDisable");
}

void World::OnComponentAttached(Component* c) {
  Object* o = c->owner_;
  if (o->isTemplate_) return;
  if (constructionDepth_ > 0) {
    RecordForBatch(o);
    return;
  }
  // On an inactive object the component stays uncreated until ActivateTrees reaches it.
  if (o->pendingDestroy_ || !o->ActiveInHierarchy()) return;
  DispatchGuard guard(*this);
  CreateComponent(c);
  // OnCreate may have disabled or destroyed the component, switched its object off, or already
  // caused it to be enabled, so everything is tested again.
  if (c->enabled_ && !c->enableCalled_ && !c->pendingDestroy_ && o->ActiveInHierarchy()) EnableComponent(c);
}

void World::OnSetActive(Object* o, bool was) {
  bool now = o->ActiveInHierarchy();
  // Under an inactive parent a change of the object's own flag does not alter its state in the
  // hierarchy, so no callbacks are due.
  if (was == now || o->pendingDestroy_ || o->isTemplate_) return;
  DispatchGuard guard(*this);
  if (now) {
    if (constructionDepth_ > 0) {
      RecordForBatch(o);
      return;
    }
    ActivateTrees({&o, 1});
  } else {
    ScratchList<Object> list;
    std::vector<Object*>& order = *list;
    CollectPreOrder(o, order, true);
    for (Object* x : order)
      for (std::size_t i = 0; i < x->components_.size(); ++i) {
        Component* c = x->components_[i].get();
        // This flag alone decides: components that were not enabled, or that an earlier OnDisable
        // has already switched off, are passed over.
        if (c->enableCalled_) DisableComponent(c);
      }
  }
}

void World::OnSetEnabled(Component* c) {
  Object* o = c->owner_;
  // Before creation only the enabled_ value matters; ActivateTrees reads it when the object
  // becomes active.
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
  // Inactive descendants are included, as they must change scene along with their root.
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
  // Sorted by creation number, so the result does not depend on the order of objects_.
  std::sort(out.begin(), out.end(), [](Object* a, Object* b) { return a->seq_ < b->seq_; });
  return out;
}

std::vector<Object*> World::Templates() const {
  std::vector<Object*> out(templateScene_->roots_.begin(), templateScene_->roots_.end());
  return out;
}

CancelToken World::OwnerToken(const Instance* owner) {
  if (owner == nullptr || !owner->IsAlive()) {
    // A null or dead owner gets a token that is already cancelled, so work tied to it does not
    // wait for a destroy that has already happened.
    CancelSource s;
    s.Cancel();
    return s.Token();
  }
  // The first request creates the source and later ones share it, so one cancel reaches all the
  // holders.
  return ownerTokens_[owner->Id().Packed()].Token();
}

// ---------------------------------------------------------------------------
// Frame passes

void World::RunStartPass() {
  // An OnStart may enable further components; they are queued again and started in this same
  // stage.
  while (!pendingStart_.empty()) {
    // Swapped with a lent list, so that both keep their capacity.
    ScratchList<Component> lent;
    std::vector<Component*>& list = *lent;
    // pendingStart_ is left empty, so callbacks can append to it while this list is being walked.
    list.swap(pendingStart_);
    for (Component* c : list) {
      // Cleared before the tests below, so a component skipped because it is disabled can be
      // queued again when next enabled.
      c->startQueued_ = false;
      if (c->destroyed_ || c->pendingDestroy_ || c->started_ || !c->enableCalled_) continue;
      // Set before the call: an OnStart that throws is logged and not repeated.
      c->started_ = true;
      DispatchSafe(c, &Component::OnStart, "OnStart");
    }
  }
}

// The hot loops of the frame: one pass over a list of pointers per callback.
void World::OnUpdateSleep(Component*) { updateListsDirty_ = true; }

void World::OnUpdateWake(Component* c) {
  // A sleeping component may still be in the list, or waiting in woken_, with this flag set;
  // adding it again would update it twice per frame.
  if (c->inUpdateList_ || !c->created_ || c->noUpdate_ || c->destroyed_) return;
  c->inUpdateList_ = true;
  woken_.push_back(c);
}

namespace {
// Woken components take their creation-order places (the list is in that order).
template <class Drop>
void JoinInCreationOrder(std::vector<Component*>& list, std::vector<Component*>& woken, Drop drop) {
  std::erase_if(woken, drop);
  if (woken.empty()) return;
  auto bySeq = [](const Component* a, const Component* b) { return a->CreationSequence() < b->CreationSequence(); };
  std::sort(woken.begin(), woken.end(), bySeq);
  // Kept as a count because the insert can invalidate iterators. Both halves are sorted, so a
  // merge is enough: list 1, 4, 7 with woken 5, 2 becomes 1, 2, 4, 5, 7.
  const auto middle = static_cast<std::ptrdiff_t>(list.size());
  list.insert(list.end(), woken.begin(), woken.end());
  std::inplace_merge(list.begin(), list.begin() + middle, list.end(), bySeq);
  woken.clear();
}
}  // namespace

void World::JoinWoken() {
  JoinInCreationOrder(updateList_, woken_, [](Component* c) {
    const bool drop = c->destroyed_ || c->noUpdate_ || c->updateAsleep_;
    // Without this reset, OnUpdateWake would take the dropped component for a member and ignore
    // its next wake.
    if (drop) c->inUpdateList_ = false;
    return drop;
  });
}

void World::OnLateWake(Component* c) {
  if (c->inLateList_ || !c->created_ || c->noLate_ || c->destroyed_) return;
  c->inLateList_ = true;
  lateWoken_.push_back(c);
}

void World::JoinLateWoken() {
  JoinInCreationOrder(lateList_, lateWoken_, [](Component* c) {
    const bool drop = c->destroyed_ || c->noLate_ || c->lateAsleep_;
    // As in JoinWoken, the reset lets the component join again at a later wake.
    if (drop) c->inLateList_ = false;
    return drop;
  });
}

void World::RunUpdates() {
  if (!woken_.empty()) JoinWoken();
  // The size is fixed at the start, so components appended during the pass wait for the next
  // frame. Indexing also stays valid if such an append reallocates the list.
  for (std::size_t i = 0, n = updateList_.size(); i < n; ++i) {
    Component* c = updateList_[i];
    if (!c->started_ || !c->enableCalled_ || c->pendingDestroy_ || c->noUpdate_ || c->updateAsleep_) continue;
    try {
      c->OnUpdate();
    } catch (const std::exception& e) {
      Console::LogException(e, c);
    } catch (...) {
      Console::LogUnknownException(c);
    }
    // The flag can change during the call; the component is skipped from then on, and the list is
    // marked as having members to drop.
    if (c->noUpdate_) updateListsDirty_ = true;
  }
}

void World::RunLateUpdates() {
  if (!lateWoken_.empty()) JoinLateWoken();
  // Follows the rules of RunUpdates: fixed size, access by index, flags tested before each call.
  for (std::size_t i = 0, n = lateList_.size(); i < n; ++i) {
    Component* c = lateList_[i];
    if (!c->started_ || !c->enableCalled_ || c->pendingDestroy_ || c->noLate_ || c->lateAsleep_) continue;
    try {
      c->OnLateUpdate();
    } catch (const std::exception& e) {
      Console::LogException(e, c);
    } catch (...) {
      Console::LogUnknownException(c);
    }
    if (c->noLate_) updateListsDirty_ = true;
  }
}

// ---------------------------------------------------------------------------
// Scenes

SceneList World::LoadedScenes() const {
  SceneList out;
  for (auto& s : scenes_)
    if (s->loaded_ && !s->persistent_ && s.get() != templateScene_) out.push_back(s.get());
  return out;
}

Scene* World::LoadSceneNow(int buildIndex, LoadSceneMode mode) {
  // When called between frames, destroys requested during the load take effect as this closes,
  // before the caller goes on.
  DispatchGuard guard(*this);
  return sceneLoader_.LoadNow(buildIndex, mode);
}

// ---------------------------------------------------------------------------
// Preferences

void World::TickPreferences() {
  // Driven by the real clock, so time scale and the delta cap do not affect it.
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
// The Destroy and DestroyNow forms do nothing when no world exists, so they can be called after it
// has ended. The other free functions go through Get() and throw.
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
