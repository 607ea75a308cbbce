#include "core/services/startup/ServiceSceneManager.h"

#include <algorithm>
#include <exception>

#include "core/mvvm/ObservableUtils.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace Core::Services {

void ServiceSceneManager::OnCreate() {
  Container().Attach(this);
  Core::MVVM::ObservableUtils::ConnectPref<int>(Current, kCurrentKey, 0);
  Splashscreen()->Show(kSplashMessage);
  engine::Application::SetVSyncCount(0);
  engine::Application::SetTargetFrameRate(kTargetFrameRate);
  engine::Application::SetBackgroundLoadingPriority(engine::ThreadPriority::Low);
  engine::Application::SetSleepTimeout(-1);  // never sleep
  LoadLevel();
}

void ServiceSceneManager::OnDestroy() {
  ++generation_;  // a load still running stops at its next step
  loading_ = false;
  Container().Detach(this);
}

void ServiceSceneManager::LoadLevel() {
  // Loading runs at normal speed: a newer load that cuts into a prewarm takes
  // the time scale back, since the older load will not.
  if (loading_) engine::Time::SetTimeScale(1.f);
  loading_ = true;
  engine::Spawn(RunLoad(engine::Ref<ServiceSceneManager>(this), ++generation_));
}

void ServiceSceneManager::ChangeLevel(int nextLevel) {
  Current.SetValue(std::max(nextLevel, 0));
  LoadLevel();
}

int ServiceSceneManager::LevelCount() const {
  return std::max(engine::SceneManager::SceneCountInBuildSettings() - loaderIndex - 1, 0);
}

int ServiceSceneManager::LevelToLoad() {
  const int level = Current.Value();
  const int count = LevelCount();
  if (level == 0 || (level > 0 && level < count)) return level;
  // The stored index chooses a build scene: never let it pick the loader or an
  // earlier scene, nor fail every start on a level that no longer exists.
  engine::Console::LogError("Level " + std::to_string(level) + " has no scene (" + std::to_string(count) +
                                " levels); loading level 0",
                            this);
  Current.SetValue(0);
  return 0;
}

engine::Task<> ServiceSceneManager::RunLoad(engine::Ref<ServiceSceneManager> self, std::uint64_t generation) {
  const engine::CancelToken token = engine::World::Get().OwnerToken(self.Get());
  // False once the service is gone or a newer load has taken over.
  auto current = [&self, generation] { return self && self->IsCurrentLoad(generation); };
  try {
    self->Ready.SetValue(false);
    Splashscreen()->Show(kSplashMessage);

    auto settle = engine::Delay(kLoadDelaySeconds, engine::TimeKind::Unscaled, token);
    co_await settle;
    if (!current()) co_return;

    const int loader = self->loaderIndex;
    const int levelScene = loader + self->LevelToLoad() + 1;
    auto loadLoader = engine::SceneManager::LoadSceneAsync(loader, engine::LoadSceneMode::Single);
    co_await loadLoader;
    if (!current()) co_return;
    auto loadLevel = engine::SceneManager::LoadSceneAsync(levelScene, engine::LoadSceneMode::Single);
    co_await loadLevel;
    if (!current()) co_return;

    engine::Time::SetTimeScale(kPrewarmTimeScale);
    self->Prewarm.Emit();
    auto prewarm = engine::Delay(self->prewarmSeconds, engine::TimeKind::Unscaled, token);
    co_await prewarm;
    if (!current()) co_return;

    engine::Time::SetTimeScale(1.f);
    self->Ready.SetValue(true);
    Splashscreen()->Hide();
    self->loading_ = false;
  } catch (const engine::OperationCancelledError&) {
    // The service was destroyed mid-load: nobody is left to report to, but the
    // game must not stay at prewarm speed.
    engine::Time::SetTimeScale(1.f);
  } catch (const std::exception& e) {
    if (current()) {
      engine::Time::SetTimeScale(1.f);
      self->Ready.SetValue(false);
      self->loading_ = false;
    }
    engine::Console::LogException(e, self.TryGet());
  }
}

}  // namespace Core::Services
