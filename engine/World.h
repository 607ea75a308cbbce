#pragma once
// World: owns the object tree (every object, component, scene and asset) and
// runs the frame. One world is current at a time (World::Current()); tests make
// a fresh one per test, the headless run one per process.
//
// Its runtime services live in their own files and are owned here: Scheduler
// (suspended tasks, the main-thread queue), Workers (the worker pool),
// SceneLoader (SceneManager.h: the build list and queued loads), StageHooks
// (what facilities attach to each stage). The destroy passes: WorldDestroy.cpp.
//
// Frame stages of Frame(dt), each ending with a destroy flush:
//   F0 Begin       clocks advance
//   F1 Creation    queued scene loads, in request order; their awaiters resume
//   F2 Start       pending OnStart calls, repeated until none is pending
//   F3 Contacts    injected contact hooks
//   F4 PerFrame    (a) main-thread queue (b) UI event hooks (c) due task
//                  continuations (d) document hooks (e) OnUpdate
//   F5 Motion      motion hooks (agents, animators, particles, audio)
//   F6 Late        OnLateUpdate, then late hooks
//   F7 AfterLate   after-late hooks in registration order (tween queues), then
//                  AfterLate continuations
//   F8 End         due DestroyAfter timers, end hooks, dead objects freed,
//                  preferences autosave

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/Asset.h"
#include "engine/Cancel.h"
#include "engine/Clock.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Scheduler.h"
#include "engine/StageHooks.h"
#include "engine/Task.h"
#include "engine/Workers.h"
#include "engine/WorldLocalStore.h"

namespace engine {

class PreferenceStore;
struct DispatchGuard;

struct WorldOptions {
  // Seed of the engine's random generators.
  std::uint64_t seed = 12345;
  // Seed of the id generator (`Guids`); none: the system's entropy, so that no
  // two installations share the ids they store. Seeded runs and tests set it.
  std::optional<std::uint64_t> idSeed;
  // Scaled delta cap; infinity switches it off.
  double maxDeltaTime = 1.0 / 3.0;
  // Wall clock at start-up: seconds since 1970-01-01 UTC, and the local offset.
  double wallClockUtc = 1767225600.0;  // 2026-01-01T00:00:00Z
  std::int64_t localOffsetSeconds = 0;
  // Worker jobs run on this many threads (at least one); manual: they wait
  // for RunWorkers().
  int workerThreads = 2;
  bool manualWorkers = false;
  // Preference store file in Application::PersistentDataPath(); in memory when
  // false or when no folder is set.
  bool persistentPreferences = true;
};

class World {
 public:
  World();
  explicit World(WorldOptions options);
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  // Runs the quit sequence when Quit() was not called, then tears everything down.
  ~World();

  static World* Current();
  static World& Get();  // throws when there is none

  // --- harness ------------------------------------------------------------
  void Frame(double dt = 1.0 / 60.0);
  void Frames(int count, double dt = 1.0 / 60.0);
  // Frames until pred() holds (checked before each frame); false after maxFrames.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames, double dt = 1.0 / 60.0);
  // Runs the main-thread queue now (between frames).
  void Pump();
  // Real and wall time pass without a frame; due real-time delays move to the
  // main-thread queue in due order (run them with Pump or the next frame).
  void AdvanceReal(double seconds);
  // The application is paused for `seconds`: pause event, real / wall / unscaled
  // time pass without frames, resume event.
  void PauseFor(double seconds);
  void SetFocus(bool focused);
  // Quit sequence: OnApplicationQuit in creation order, quit listeners,
  // the app-exit token, preferences saved, every object torn down.
  void Quit();
  void RequestQuit();  // at the end of the current frame (at once between frames)
  bool HasQuit() const { return quit_; }
  // Runs queued worker jobs on this thread (manual workers only).
  void RunWorkers();
  // Applies pending destroys now (between frames).
  void Flush();
  bool InFrame() const { return inFrame_; }

  // --- objects ------------------------------------------------------------
  Object* CreateObject(std::string name, Object* parent = nullptr);
  // A root object of a template tree: never created, enabled or started.
  Object* CreateTemplate(std::string name);
  Object* CreateTemplateChild(Object* parent, std::string name);
  Object* Instantiate(const Object* original, Object* parent = nullptr, bool worldPositionStays = false);
  Object* Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation,
                      Object* parent = nullptr);
  void Destroy(Object* object);
  void Destroy(Component* component);
  void DestroyNow(Object* object);
  void DestroyNow(Component* component);
  void DestroyAfter(Object* object, double scaledSeconds);
  void KeepAcrossLoads(Object* object);
  // Every live object of the loaded scenes, in creation order.
  std::vector<Object*> AllObjects(bool includeInactive) const;
  std::vector<Object*> Templates() const;
  std::size_t ObjectCount() const { return objects_.size(); }

  // --- assets -------------------------------------------------------------
  // Creates an asset owned by the world; `configure` sets its authored settings
  // before its OnAssetLoad runs (at once). Assets unload when the world ends.
  template <class T, class Configure>
  T* CreateAsset(std::string name, Configure&& configure) {
    static_assert(std::is_base_of_v<Asset, T>);
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    raw->SetName(std::move(name));
    std::forward<Configure>(configure)(*raw);
    assets_.push_back(std::move(owned));
    LoadAsset(raw);
    return raw;
  }
  template <class T>
  T* CreateAsset(std::string name) {
    return CreateAsset<T>(std::move(name), [](T&) {});
  }
  template <class T>
  std::vector<T*> FindAssets() const {
    std::vector<T*> out;
    for (auto& a : assets_)
      if (auto* t = dynamic_cast<T*>(a.get())) out.push_back(t);
    return out;
  }

  // Cancelled when the object or component is destroyed.
  CancelToken OwnerToken(const Instance* owner);
  CancelToken AppExitToken() const { return appExit_.Token(); }

  // Nested scopes: objects and components created inside get their callbacks
  // when the outermost scope closes, in two passes (all OnCreate, then all OnEnable).
  class ConstructionScope {
   public:
    explicit ConstructionScope(World& w) : w_(w) { ++w_.constructionDepth_; }
    ~ConstructionScope() { w_.EndConstruction(); }
    ConstructionScope(const ConstructionScope&) = delete;

   private:
    World& w_;
  };

  // Held by an entry point that runs game callbacks from outside the frame
  // stages (a UI document's click): destroys requested inside take effect when
  // the outermost one closes.
  class DispatchScope {
   public:
    explicit DispatchScope(World& w);
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;

   private:
    World& w_;
  };

  // --- stages ---------------------------------------------------------------
  using HookId = StageHooks::Id;
  HookId AddStageHook(Stage stage, std::function<void()> fn) { return hooks_.Add(stage, std::move(fn)); }
  void RemoveStageHook(HookId id) { hooks_.Remove(id); }

  // --- clocks -----------------------------------------------------------------
  using Clock = WorldClock;
  Clock& GetClock() { return clock_; }
  const Clock& GetClock() const { return clock_; }
  double ClockNow(TimeKind kind) const { return clock_.Now(kind); }

  PreferenceStore* Preferences() const { return prefs_.get(); }

  // --- scenes -------------------------------------------------------------------
  Scene* ActiveScene() const { return activeScene_; }
  void SetActiveScene(Scene* s) { activeScene_ = s; }
  Scene* PersistentScene() const { return persistentScene_; }
  SceneList LoadedScenes() const;
  void SetBuildList(std::vector<SceneDefinition> scenes) { sceneLoader_.SetBuildList(std::move(scenes)); }
  const std::vector<SceneDefinition>& BuildList() const { return sceneLoader_.BuildList(); }
  Scene* LoadSceneNow(int buildIndex, LoadSceneMode mode);
  SceneLoader& GetSceneLoader() { return sceneLoader_; }

  // The per-world state of this world; reach it through WorldLocal<T>.
  WorldLocalStore& Locals() { return locals_; }

  // --- runtime services ----------------------------------------------------------
  Scheduler& GetScheduler() { return scheduler_; }
  // Runs fn on the main thread at the next main-queue pass. Safe from any thread.
  void PostToMain(std::function<void()> fn, std::coroutine_handle<> dropHandle = nullptr) {
    scheduler_.Post(std::move(fn), dropHandle);
  }
  Workers& GetWorkers() { return workers_; }
  std::size_t PendingWaitCount() const { return scheduler_.PendingCount(); }
  std::thread::id MainThread() const { return mainThread_; }

 private:
  friend class Object;
  friend class Component;
  friend struct DispatchGuard;
  friend class SceneLoader;
  void TickPreferences();
  void SavePreferences();

  void Init();
  void Teardown();
  void LoadAsset(Asset* asset);
  Object* NewObject(std::string name, Object* parent, bool isTemplate);
  void RecordForBatch(Object* o);
  void EndConstruction();
  void ActivateTrees(std::span<Object* const> roots);
  void CreateComponent(Component* c);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void OnComponentAttached(Component* c);
  void OnSetActive(Object* o, bool wasActiveInHierarchy);
  void OnSetEnabled(Component* c);
  void OnUpdateSleep(Component* c);
  void OnUpdateWake(Component* c);
  void JoinWoken();
  void OnLateWake(Component* c);
  void JoinLateWoken();
  void AddActivityWatch(Component* c, Component::ActivityCall fn, void* context);
  void RemoveActivityWatch(Component* c, Component::ActivityCall fn, void* context);
  void NotifyActivity(Component* c, bool now);
  void MarkPendingDestroy(Object* o);
  // Inline: every stage ends with one, and most have nothing to apply.
  void FlushDestroys() {
    if (!flushing_ && !pendingDestroy_.empty()) ApplyPendingDestroys();
  }
  void FlushNow();
  struct DestroyBatch {
    std::vector<Object*> objects;  // every object of the destroyed trees, pre-order
    std::vector<Object*> roots;
    std::vector<Component*> components;  // destroyed on their own
  };
  void ApplyPendingDestroys();
  DestroyBatch CollectDestroyBatch(const std::vector<Instance*>& list);
  void RunDestroyCallbacks(const DestroyBatch& batch);
  void MarkObjectsDead(const DestroyBatch& batch, std::vector<CancelSource>& fire);
  void ReleaseObjects(const DestroyBatch& batch);
  void ReleaseComponents(const DestroyBatch& batch, std::vector<CancelSource>& fire);
  void TakeOwnerToken(Instance* instance, std::vector<CancelSource>& fire);
  struct Pose {
    Vector3 position;
    Quaternion rotation;
  };
  Object* InstantiateTree(const Object* original, Object* parent, const Pose* pose, bool worldPositionStays);
  void NotifyEnabledComponents(void (*notify)(Component&, bool), bool flag);
  void FreeDead();
  void RunStartPass();
  void AdvanceClocks(double dt);
  void RunUpdates();
  void RunLateUpdates();
  void RunDestroyTimers();
  void TeardownObjects(const std::vector<Object*>& roots);
  Scene* NewScene(const std::string& name, int buildIndex);
  void CloneTree(const Object* src, Object* dstParent, CloneMap& map, std::vector<std::pair<const Component*, Component*>>& pairs, Object*& outRoot);
  void DispatchSafe(Component* c, void (Component::*fn)(), const char* what);
  void DetachFromParent(Object* o);
  static void CollectPreOrder(Object* root, std::vector<Object*>& out, bool onlyActive);

  WorldOptions options_;
  Workers workers_{options_.workerThreads, options_.manualWorkers};
  Clock clock_;
  bool inFrame_ = false;
  bool quit_ = false;
  bool quitRequested_ = false;
  bool tornDown_ = false;
  bool flushing_ = false;
  Scene* loadingScene_ = nullptr;
  std::uint64_t nextObjectSeq_ = 1;
  int constructionDepth_ = 0;
  int dispatchDepth_ = 0;
  std::uint64_t nextCreationSeq_ = 1;

  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Object*> batch_;
  // Components that override OnUpdate / OnLateUpdate, in creation order.
  std::vector<Component*> updateList_;
  std::vector<Component*> lateList_;
  std::vector<Component*> woken_;  // to join updateList_ before the next pass
  std::vector<Component*> lateWoken_;  // to join lateList_ before the next late pass
  bool updateListsDirty_ = false;  // members to drop
  std::vector<Component*> pendingStart_;
  struct ActivityWatch {
    Component* watched;
    Component::ActivityCall fn;
    void* context;
  };
  std::vector<ActivityWatch> activityWatches_;  // few: only flagged components look here
  std::vector<Instance*> pendingDestroy_;
  std::vector<std::unique_ptr<Object>> deadObjects_;
  std::vector<std::unique_ptr<Component>> deadComponents_;
  struct DestroyTimer {
    double due;
    InstanceId id;
    Object* object;
  };
  std::vector<DestroyTimer> destroyTimers_;
  std::unordered_map<std::uint64_t, CancelSource> ownerTokens_;
  CancelSource appExit_;

  StageHooks hooks_;

  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* activeScene_ = nullptr;
  Scene* persistentScene_ = nullptr;
  Scene* templateScene_ = nullptr;
  SceneLoader sceneLoader_{*this};

  Scheduler scheduler_{clock_};
  std::thread::id mainThread_;


  std::shared_ptr<PreferenceStore> prefs_;
  std::vector<std::unique_ptr<Asset>> assets_;
  WorldLocalStore locals_;  // cleared at the end of ~World, while this world is still current
};

// Short forms on the current world.
Object* CreateObject(std::string name, Object* parent = nullptr);
Object* Instantiate(const Object* original, Object* parent = nullptr);
Object* Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation,
                    Object* parent = nullptr);
// The copy of `component` inside a fresh instance of its object's tree.
template <class T>
T* InstantiateComponent(const T* original, Object* parent = nullptr) {
  const Object& src = original->Owner();
  Object* copy = Instantiate(&src, parent);
  // Same position among the object's components of the same type.
  std::size_t index = 0;
  for (auto* c : src.template GetComponents<T>()) {
    if (c == original) break;
    ++index;
  }
  auto found = copy->template GetComponents<T>();
  return index < found.size() ? found[index] : nullptr;
}
void Destroy(Object* object);
void Destroy(Component* component);
void DestroyNow(Object* object);
void DestroyNow(Component* component);
void DestroyAfter(Object* object, double scaledSeconds);
void KeepAcrossLoads(Object* object);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  for (Object* o : World::Get().AllObjects(includeInactive))
    for (auto& c : o->Components())
      if (!c->IsPendingDestroy())
        if (auto* t = FastCast<T>(c.get())) out.push_back(t);
  return out;
}
template <class T>
T* FindObjectOfType(bool includeInactive) {
  auto all = FindObjectsOfType<T>(includeInactive);
  return all.empty() ? nullptr : all.front();
}

}  // namespace engine
