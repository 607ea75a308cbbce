/*
 * Loads and unloads scenes, either at once or as requests that a coroutine awaits. The static
 * methods forward to the current World. An async call parks its coroutine through Queue; RunQueued
 * later does the work, stores any error text in the awaiter and resumes it. LoadNow clears the old
 * scenes first in Single mode, then creates the scene, runs its build function and finishes with
 * the start pass.
 */
#include "engine/SceneManager.h"

#include <stdexcept>

#include "engine/World.h"

namespace engine {
namespace {

// Lives in the coroutine's frame while it waits: the scheduler keeps a pointer to node and the
// request one to error, so it must not move. A non-empty error becomes an exception in the
// awaiting code.
struct SceneAwaiter {
  int buildIndex;
  LoadSceneMode mode;
  Scene* unload;
  detail::WaitNode node{};
  std::string error;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    World::Get().GetSceneLoader().Queue(buildIndex, mode, unload, node, h, &error);
  }
  void await_resume() const {
    if (!error.empty()) throw InvalidOperationError(error);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Facade

void SceneManager::SetBuildList(std::vector<SceneDefinition> scenes) { World::Get().SetBuildList(std::move(scenes)); }
int SceneManager::SceneCountInBuildSettings() { return static_cast<int>(World::Get().BuildList().size()); }
const SceneDefinition* SceneManager::DefinitionAt(int i) {
  const auto& list = World::Get().BuildList();
  // The pointer leads into the build list itself, so it is good only until that list is replaced.
  return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
}

Task<> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  // A named awaiter: GCC 12 mishandles braced temporaries in co_await.
  SceneAwaiter awaiter{buildIndex, mode, nullptr, {}, {}};
  co_await awaiter;
}

Task<> SceneManager::UnloadSceneAsync(Scene* scene) {
  if (scene == nullptr) throw InvalidOperationError("Cannot unload a scene that is none.");
  // The index and mode are fillers: RunQueued ignores them when a scene to unload is set.
  SceneAwaiter awaiter{-1, LoadSceneMode::Additive, scene, {}, {}};
  co_await awaiter;
}

Scene* SceneManager::LoadSceneNow(int buildIndex, LoadSceneMode mode) {
  return World::Get().LoadSceneNow(buildIndex, mode);
}

Scene* SceneManager::ActiveScene() { return World::Get().ActiveScene(); }
void SceneManager::SetActiveScene(Scene* scene) { World::Get().SetActiveScene(scene); }
SceneList SceneManager::LoadedScenes() { return World::Get().LoadedScenes(); }
int SceneManager::LoadedSceneCount() { return static_cast<int>(World::Get().LoadedScenes().size()); }

// ---------------------------------------------------------------------------
// Loader

void SceneLoader::Unload(Scene* scene) {
  if (scene == nullptr || !scene->loaded_ || scene->persistent_) return;
  // Works from a copy, so the list being torn down stays the same if roots_ changes meanwhile.
  std::vector<Object*> roots(scene->roots_.begin(), scene->roots_.end());
  world_.TeardownObjects(roots);
  // Cleared before the token is cancelled, so code that reacts to the cancel already sees the
  // scene as not loaded.
  scene->loaded_ = false;
  scene->unload_.Cancel();
  if (world_.activeScene_ == scene) {
    world_.activeScene_ = nullptr;
    // The last scene in the list becomes active; with none left, the active scene stays null.
    for (Scene* s : world_.LoadedScenes()) world_.activeScene_ = s;
  }
}

void SceneLoader::UnloadAllForSingle() {
  std::vector<Object*> roots;
  std::vector<Scene*> unload = world_.LoadedScenes();
  for (Scene* s : unload)
    for (Object* r : s->roots_) roots.push_back(r);
  world_.TeardownObjects(roots);  // every OnDisable before any OnDestroy, across scenes
  for (Scene* s : unload) {
    s->loaded_ = false;
    s->unload_.Cancel();
  }
  world_.activeScene_ = nullptr;
}

void SceneLoader::Build(Scene* scene, const SceneDefinition& def) {
  // Opened first so that it closes last, after the roots are recorded below.
  World::ConstructionScope scope(world_);
  // Restored on success and on failure, so a build nested in another hands control back to the
  // outer scene.
  Scene* previous = world_.loadingScene_;
  world_.loadingScene_ = scene;
  try {
    if (def.build) def.build();
  } catch (...) {
    world_.loadingScene_ = previous;
    throw;
  }
  world_.loadingScene_ = previous;
  for (Object* r : scene->roots_) world_.RecordForBatch(r);
}

Scene* SceneLoader::LoadNow(int buildIndex, LoadSceneMode mode) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size()))
    throw std::out_of_range("Scene with build index " + std::to_string(buildIndex) +
                            " is not in the build list.");
  // The index is checked before any teardown, so a bad one leaves the loaded scenes as they were.
  const SceneDefinition def = buildList_[static_cast<std::size_t>(buildIndex)];  // the build may replace the list
  if (mode == LoadSceneMode::Single) UnloadAllForSingle();
  Scene* scene = world_.NewScene(def.name, buildIndex);
  scene->loaded_ = true;
  // An additive load keeps the current active scene; after a Single load the slot is empty and the
  // new scene takes it.
  if (world_.activeScene_ == nullptr) world_.activeScene_ = scene;
  Build(scene, def);  // callbacks run when its construction scope closes
  world_.RunStartPass();
  return scene;
}

void SceneLoader::Queue(int buildIndex, LoadSceneMode mode, Scene* unload, detail::WaitNode& node,
                        std::coroutine_handle<> h, std::string* error) {
  // Park must come first: it fills in node.slot and node.generation, which the request copies.
  world_.GetScheduler().Park(node, h);
  queued_.push_back(Request{buildIndex, mode, unload, node.slot, node.generation, error});
}

void SceneLoader::RunQueued() {
  if (queued_.empty()) return;
  // Taking the whole queue lets a request made during these loads wait for the next run, and keeps
  // this loop's vector from changing under it.
  std::vector<Request> requests = std::move(queued_);
  queued_.clear();
  Scheduler& scheduler = world_.GetScheduler();
  for (auto& r : requests) {
    if (!scheduler.IsWaiting(r.slot, r.generation)) continue;  // the awaiter is gone
    try {
      if (r.unload != nullptr) {
        Unload(r.unload);
      } else {
        world_.LoadSceneNow(r.buildIndex, r.mode);
      }
    } catch (const std::exception& e) {
      if (r.error != nullptr) *r.error = e.what();
    }
    // Done before the resume, so the awaiting code goes on after the pending destroys were
    // flushed.
    world_.FlushDestroys();
    // Checked again, because the load ran other code that may have ended this wait.
    if (scheduler.IsWaiting(r.slot, r.generation)) scheduler.Resume(r.slot);
  }
}

}  // namespace engine
