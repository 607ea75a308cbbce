#pragma once
// Scene loading: the static SceneManager facade on the current world, and the
// world's SceneLoader behind it (the build list and the queued loads, run in
// the creation stage).

#include <coroutine>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/Task.h"

namespace engine {

class World;

class SceneManager {
 public:
  static void SetBuildList(std::vector<SceneDefinition> scenes);
  static int SceneCountInBuildSettings();
  static const SceneDefinition* DefinitionAt(int buildIndex);

  // Queued for the next creation stage (never inline). Single replaces every
  // loaded scene (objects kept across loads stay). The task completes after the
  // new scene's objects were created, enabled and started; a bad index or a
  // failing build fails it.
  static Task<> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static Task<> UnloadSceneAsync(Scene* scene);
  // Loads at once (boot only: the first scene).
  static Scene* LoadSceneNow(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);

  static Scene* ActiveScene();
  static void SetActiveScene(Scene* scene);
  static SceneList LoadedScenes();
  static int LoadedSceneCount();
};

// One per world. Loads build scenes into the world's object tree and tears
// down the scenes they replace: every OnDisable before any OnDestroy.
class SceneLoader {
 public:
  explicit SceneLoader(World& world) : world_(world) {}
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  void SetBuildList(std::vector<SceneDefinition> scenes) { buildList_ = std::move(scenes); }
  const std::vector<SceneDefinition>& BuildList() const { return buildList_; }

  // Builds, creates, enables and starts the scene before it returns; throws
  // std::out_of_range for a bad index and lets a failing build's error through.
  Scene* LoadNow(int buildIndex, LoadSceneMode mode);
  void Unload(Scene* scene);

  // A load (unload == nullptr) or an unload for the next creation stage; the
  // await resumes after it, with `error` set when it failed.
  void Queue(int buildIndex, LoadSceneMode mode, Scene* unload, detail::WaitNode& node, std::coroutine_handle<> h,
             std::string* error);
  // Creation stage: runs the queued requests in request order.
  void RunQueued();
  // World end: the awaits themselves are destroyed by the scheduler.
  void DropQueued() { queued_.clear(); }

 private:
  struct Request {
    int buildIndex;
    LoadSceneMode mode;
    Scene* unload;  // set for an unload request
    std::uint32_t slot;
    std::uint32_t generation;
    std::string* error;
  };
  void UnloadAllForSingle();
  void Build(Scene* scene, const SceneDefinition& def);

  World& world_;
  std::vector<SceneDefinition> buildList_;
  std::vector<Request> queued_;
};

}  // namespace engine
