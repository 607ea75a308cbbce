#include "engine/Scene.h"
#include "engine/World.h"

namespace engine {
namespace {

struct SceneAwaiter {
  int buildIndex;
  LoadSceneMode mode;
  Scene* unload;
  detail::WaitNode node{};
  std::string error;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    World::Get().QueueSceneLoad(buildIndex, mode, unload, node, h, &error);
  }
  void await_resume() const {
    if (!error.empty()) throw InvalidOperationError(error);
  }
};

}  // namespace

void SceneManager::SetBuildList(std::vector<SceneDefinition> scenes) { World::Get().SetBuildList(std::move(scenes)); }
int SceneManager::SceneCountInBuildSettings() { return static_cast<int>(World::Get().BuildList().size()); }
const SceneDefinition* SceneManager::DefinitionAt(int i) {
  const auto& list = World::Get().BuildList();
  return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
}

Task<> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  // A named awaiter: GCC 12 mishandles braced temporaries in co_await.
  SceneAwaiter awaiter{buildIndex, mode, nullptr, {}, {}};
  co_await awaiter;
}

Task<> SceneManager::UnloadSceneAsync(Scene* scene) {
  if (scene == nullptr) throw InvalidOperationError("Cannot unload a scene that is none.");
  SceneAwaiter awaiter{-1, LoadSceneMode::Additive, scene, {}, {}};
  co_await awaiter;
}

Scene* SceneManager::LoadSceneNow(int buildIndex, LoadSceneMode mode) {
  return World::Get().LoadSceneNow(buildIndex, mode);
}

Scene* SceneManager::ActiveScene() { return World::Get().ActiveScene(); }
void SceneManager::SetActiveScene(Scene* scene) { World::Get().SetActiveScene(scene); }
std::vector<Scene*> SceneManager::LoadedScenes() { return World::Get().LoadedScenes(); }
int SceneManager::LoadedSceneCount() { return static_cast<int>(World::Get().LoadedScenes().size()); }

}  // namespace engine
