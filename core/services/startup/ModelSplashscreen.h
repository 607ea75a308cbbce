#pragma once
// ModelSplashscreen: the splash's view model. Show sets the message and, when
// the splash was hidden, makes it visible and eases Progress from 0 to 1 over
// 5 s of real time (QuadOut); a Show while visible only changes the message and
// lets the running progress go on. Message starts empty (no message yet).

#include <memory>
#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/services/locator/BrioLocator.h"
#include "core/tween/EZQueue.h"

namespace Core::Services {

class ModelSplashscreen : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelSplashscreen, Core::MVVM::AViewModel)

 public:
  static constexpr float kProgressSeconds = 5.f;

  Core::MVVM::ObservableData<bool> Visible{false};
  Core::MVVM::ObservableData<std::string> Message;
  Core::MVVM::ObservableData<float> Progress{0.f};

  ModelSplashscreen() { BRIO_EXPOSE(Visible, Message, Progress); }

  static Core::DependencyManagement::SingleContainer<ModelSplashscreen>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<ModelSplashscreen>();
  }

  void Show(const std::string& label);
  void Hide();

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override;

 private:
  std::shared_ptr<Core::Tween::EZQueue> progress_;
};

}  // namespace Core::Services
