#pragma once
// ScreenFadeModel: the global full-screen fade. Fade runs from its present value
// to 1 (FadeIn) or 0 (FadeOut) over 0.4 s of real time unless a duration is
// given, with a command at the start and at the end of each run, then the
// optional callback. A fade does not stop one that still runs: both write Fade
// until each ends, so callers must not overlap them. The end command of a fade
// out is spelled FadeOutStated; bindings find it by that name.

#include <functional>
#include <optional>

#include "core/mvvm/AViewModel.h"
#include "core/services/locator/BrioLocator.h"

namespace Core::Services {

class ScreenFadeModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ScreenFadeModel, Core::MVVM::AViewModel)

 public:
  float _defaultDuration = 0.4f;
  BRIO_FIELDS(_defaultDuration)

  Core::MVVM::ObservableData<float> Fade{0.f};
  Core::MVVM::ObservableCommand<> FadeInStarted;
  Core::MVVM::ObservableCommand<> FadeInCompleted;
  Core::MVVM::ObservableCommand<> FadeOutStated;
  Core::MVVM::ObservableCommand<> FadeOutCompleted;

  ScreenFadeModel() { BRIO_EXPOSE(Fade, FadeInStarted, FadeInCompleted, FadeOutStated, FadeOutCompleted); }

  static Core::DependencyManagement::SingleContainer<ScreenFadeModel>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<ScreenFadeModel>();
  }

  void FadeIn(std::optional<float> duration = std::nullopt, std::function<void()> callback = {});
  void FadeOut(std::optional<float> duration = std::nullopt, std::function<void()> callback = {});

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }

 private:
  using Command = Core::MVVM::ObservableCommand<> ScreenFadeModel::*;
  void Run(float end, std::optional<float> duration, Command started, Command completed,
           std::function<void()> callback);
};

}  // namespace Core::Services
