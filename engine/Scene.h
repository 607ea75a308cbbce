#pragma once
// Scenes: named sets of root objects, built from the build list (index -> name
// and a function that builds the scene's objects). Loading: SceneManager.h.

#include <functional>
#include <string>
#include <vector>

#include "engine/Cancel.h"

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
  friend class SceneLoader;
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

}  // namespace engine
