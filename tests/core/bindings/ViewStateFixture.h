#pragma once
// A view model with one observable and one command of each kind the binding
// tests need, and a view object below it that bindings go on.

#include <gtest/gtest.h>

#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/tween/EZQueue.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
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

// Vectors within `tol` per component.
inline void ExpectNear(const engine::Vector3& actual, const engine::Vector3& expected, float tol, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tol) << what << " component " << i;
}
// Euler angles compared on the circle (a read-back 359.99 is -0.01).
inline void ExpectAngles(const engine::Vector3& actual, const engine::Vector3& expected, float tol) {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(engine::Scalars::DeltaAngle(expected[i], actual[i]), 0.f, tol)
        << "angle " << i << ": " << actual[i] << " for " << expected[i];
}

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
