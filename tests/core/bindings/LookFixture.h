/*
 * Builds the small tree that the presentation binding tests work on and gives them short ways to
 * fill it. A test calls Bind to put a binding on an object below the model, then sets values or
 * emits commands through vm and looks at the target component.
 */
#pragma once
// A view model with one observable of each kind the presentation bindings
// read, and a view object below it that the bindings go on.

#include <string>

#include "core/mvvm/AViewModel.h"
#include "engine/Console.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace look_test {

class Look : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Look, Core::MVVM::AViewModel)
 public:
  Core::MVVM::ObservableData<bool> Flag{false};
  Core::MVVM::ObservableData<int> Count{0};
  Core::MVVM::ObservableData<float> Share{0.f};
  Core::MVVM::ObservableData<std::string> Text;
  Core::MVVM::ObservableData<engine::Color> Tint{engine::Color::Clear()};
  Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> Picture;
  Core::MVVM::ObservableData<engine::Ref<engine::Texture>> Photo;
  Core::MVVM::ObservableData<engine::Ref<engine::Mesh>> Shape;
  Core::MVVM::ObservableData<engine::Ref<engine::Material>> Skin;
  Core::MVVM::ObservableData<engine::Ref<engine::Transform>> Focus;
  Core::MVVM::ObservableCommand<> Fired;
  Core::MVVM::ObservableCommand<int> Picked;
  // Bindings name their property by string, so a new member has to be listed here as well as
  // declared above.
  Look() { BRIO_EXPOSE(Flag, Count, Share, Text, Tint, Picture, Photo, Shape, Skin, Focus, Fired, Picked); }
};

class LookFixture : public brio::testing::EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    model = World().CreateObject("Model");
    vm = &model->AddComponent<Look>();
    view = World().CreateObject("View", model);
  }

  // Property and settings are written inside the AddComponent callback, so they are in place when
  // the binding shows its first value.
  template <class B, class Configure>
  B& Bind(engine::Object* on, std::string property, Configure&& configure) {
    return on->AddComponent<B>([&](B& b) {
      // Moves the name out, so the callback is good for one call only.
      b.property = std::move(property);
      configure(b);
    });
  }
  template <class B>
  B& Bind(engine::Object* on, std::string property) {
    return Bind<B>(on, std::move(property), [](B&) {});
  }

  template <class A>
  A* Asset(std::string name) {
    return World().CreateAsset<A>(std::move(name));
  }

  // Null until SetUp has run.
  engine::Object* model = nullptr;
  Look* vm = nullptr;
  engine::Object* view = nullptr;
};

}  // namespace look_test
