#pragma once
// A view model with one observable and one command of each kind the binding
// tests need, a view object below it that bindings go on, and a runner for
// timelines of acts, frames and the pose expected after them.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Counts how often its object was switched off.
class DisableProbe : public engine::Component {
  BRIO_COMPONENT(DisableProbe, engine::Component)
 public:
  int disables = 0;

 protected:
  void OnDisable() override { ++disables; }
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
  static constexpr double kDt = 0.05;
  static constexpr float kTol = 2e-4f;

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

  // --- timelines -------------------------------------------------------------
  using Act = std::function<void(ViewStateFixture&)>;
  struct Step {
    Act act;                                   // none: only time passes
    int frames;                                // of kDt, after the act
    std::optional<engine::Vector3> pos, euler, scale;  // local pose expected then
    std::optional<std::size_t> running = {};   // tween queues ticking then
    std::optional<bool> active = {};           // the object's own flag then
  };
  struct Case {
    const char* name;
    std::function<void(ViewStateFixture&, engine::Object*)> setup;  // adds the binding
    std::vector<Step> steps;
  };

  // Each case on a fresh object under the model; every case must end at rest.
  void Play(const Case& c) {
    SCOPED_TRACE(c.name);
    target = World().CreateObject(c.name, model);
    c.setup(*this, target);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = c.steps[i];
      if (s.act) s.act(*this);
      Run(s.frames, kDt);
      const engine::Transform& tf = target->Tf();
      if (s.pos) ExpectNear(tf.LocalPosition(), *s.pos, kTol, "position");
      if (s.euler) ExpectAngles(tf.LocalEulerAngles(), *s.euler, 0.02f);
      if (s.scale) ExpectNear(tf.LocalScale(), *s.scale, kTol, "scale");
      if (s.running) {
        EXPECT_EQ(Core::Tween::EZTickAccess::RunningCount(), *s.running);
      }
      if (s.active) {
        EXPECT_EQ(target->ActiveSelf(), *s.active);
      }
    }
    World().DestroyNow(target);
    EXPECT_EQ(Core::Tween::EZTickAccess::RunningCount(), 0u) << "the case ended at rest";
  }

  static void Add(ViewStateFixture& t) { t.vm->Added.Emit(); }
  static Act Pick(int v) {
    return [v](ViewStateFixture& t) { t.vm->Picked.Emit(v); };
  }
  static Act Toggle(bool v) {
    return [v](ViewStateFixture& t) { t.vm->Toggled.Emit(v); };
  }
  static Act Flag(bool v) {
    return [v](ViewStateFixture& t) { t.vm->Flag.SetValue(v); };
  }
  static Act Count(int v) {
    return [v](ViewStateFixture& t) { t.vm->Count.SetValue(v); };
  }
  static Act Share(float v) {
    return [v](ViewStateFixture& t) { t.vm->Share.SetValue(v); };
  }

  engine::Object* model = nullptr;
  ViewState* vm = nullptr;
  engine::Object* view = nullptr;
  engine::Object* target = nullptr;  // of the case being played
};

}  // namespace view_state_test
