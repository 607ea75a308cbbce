#pragma once
// A view model with one observable and one command of each kind the binding
// tests need, and a view object below it that bindings go on.

#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/tween/EZQueue.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace view_state_test {

class ViewState : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ViewState, Core::MVVM::AViewModel)
 public:
  Core::MVVM::ObservableData<bool> Flag{false};
  Core::MVVM::ObservableData<int> Count{0};
  Core::MVVM::ObservableData<float> Share{0.f};
  Core::MVVM::ObservableCommand<> Added;
  Core::MVVM::ObservableCommand<int> Picked;
  Core::MVVM::ObservableCommand<bool> Toggled;
  ViewState() { BRIO_EXPOSE(Flag, Count, Share, Added, Picked, Toggled); }
};

class ViewStateFixture : public brio::testing::EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    model = World().CreateObject("Model");
    vm = &model->AddComponent<ViewState>();
    view = World().CreateObject("View", model);
  }

  template <class B, class Configure>
  B& Bind(engine::Object* on, std::string property, Configure&& configure) {
    return on->AddComponent<B>([&](B& b) {
      b.property = std::move(property);
      configure(b);
    });
  }
  template <class B>
  B& Bind(engine::Object* on, std::string property) {
    return Bind<B>(on, std::move(property), [](B&) {});
  }

  // Frames of `dt` seconds of real time; tween queues tick once at the end of each.
  void Run(int frames, double dt) { World().Frames(frames, dt); }

  engine::Transform& Tf() { return view->Tf(); }

  engine::Object* model = nullptr;
  ViewState* vm = nullptr;
  engine::Object* view = nullptr;
};

}  // namespace view_state_test
