#pragma once
// Scenes: the build list (index -> name and a function that builds the scene's
// objects), loaded asynchronously and replacing what is loaded.

#include <functional>
#include <string>
#include <vector>

#include "engine/Task.h"

namespace engine {

class Object;

class Scene {
 public:
  const std::string& Name() const { return name_; }
  int BuildIndex() const { return buildIndex_; }
  bool IsLoaded() const { return loaded_; }
  // The scene objects kept across loads live in: it never unloads.
  bool IsPersistent() const { return persistent_; }
  const std::vector<Object*>& RootObjects() const { return roots_; }
  CancelToken UnloadToken() const { return unload_.Token(); }

 private:
  friend class World;
  friend class Object;
  std::string name_;
  int buildIndex_ = -1;
  bool loaded_ = false;
  bool persistent_ = false;
  std::vector<Object*> roots_;
  CancelSource unload_;
};

struct SceneDefinition {
  std::string name;
  // Creates the scene's objects (CreateObject / Instantiate). Runs inside a
  // construction batch: callbacks start only once the whole scene is built.
  std::function<void()> build;
};

enum class LoadSceneMode { Single, Additive };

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
  static std::vector<Scene*> LoadedScenes();
  static int LoadedSceneCount();
};

}  // namespace engine
