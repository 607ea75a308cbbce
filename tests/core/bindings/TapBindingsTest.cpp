/*
 * Sends pointer events to a button on a canvas and checks what the click bindings do to the view
 * model and to the button's tint. Listeners on the model note changes and commands as text in one
 * shared list, so their order and number can be compared together. A press tints the image grey;
 * the release restores white and counts as a tap only over the button. A frame is run after the
 * input before its effects are read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/bindings/BindImageClick.h"
#include "core/mvvm/Listener.h"
#include "engine/Input.h"
#include "engine/UI.h"
#include "tests/core/bindings/LookFixture.h"

namespace look_test {
namespace {

using namespace Core::MVVM::ViewModels::Images;
using engine::Color;
using engine::Input;
using engine::Object;

// An overlay canvas with a raycaster under the model, and a 200 x 200 pixel
// button at the bottom left with an image; the bindings go on the button.
class TapBindingsTest : public LookFixture {
 public:
  void SetUp() override {
    LookFixture::SetUp();
    Object* canvas = World().CreateObject("Canvas", model);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::UiRaycaster>();
    button = World().CreateObject("Button", canvas);
    auto& rt = button->AddComponent<engine::RectTransform>([](engine::RectTransform& r) {
      // Anchor and pivot in the corner make the button cover 0 to 200 on both axes, so (50, 50)
      // hits it and (500, 900) does not.
      r.SetAnchor({0, 0});
      r.SetPivot({0, 0});
      r.SetSizeDelta({200, 200});
    });
    rt.SetAnchoredPosition({0, 0});
    button->AddComponent<engine::Image>();
    vm->Flag.AddListener(Core::MVVM::Listener<bool>([this](const bool& v) { heard.push_back(v ? "true" : "false"); }));
    vm->Fired.AddListener(Core::MVVM::Listener<>([this] { heard.push_back("fired"); }));
    vm->Picked.AddListener(
        Core::MVVM::Listener<int>([this](const int& v) { heard.push_back("picked " + std::to_string(v)); }));
    // Drops whatever the listeners noted while they were being added.
    heard.clear();
  }

  Color Tint() {
    // Without a renderer the result is Clear, which differs from grey and white, so a button that
    // was never tinted cannot pass for a restored one.
    auto* r = button->GetComponent<engine::UiRenderer>();
    return r ? r->GetColor() : Color::Clear();
  }
  void Frame() { World().Frame(1.0 / 60); }

  Object* button = nullptr;
  std::vector<std::string> heard;
};

TEST_F(TapBindingsTest, ATapEmitsOrWritesAndTintsGreyWhilePressed) {
  struct Case {
    const char* binding;
    bool flagBefore;
    std::function<void(TapBindingsTest&)> add;
    // Two taps give two entries only where both have an effect: setting Flag to true twice is
    // heard once, as the second write changes nothing, while a toggle is heard as true and then
    // false.
    std::vector<std::string> afterTwoTaps;
  } cases[] = {
      {"BindImageClick", false, [](auto& t) { t.template Bind<BindImageClick>(t.button, "Fired"); },
       {"fired", "fired"}},
      {"BindImageClickArgInt", false,
       [](auto& t) { t.template Bind<BindImageClickArgInt>(t.button, "Picked", [](auto& b) { b.arg = 7; }); },
       {"picked 7", "picked 7"}},
      {"BindImageClickBoolSet", false,
       [](auto& t) { t.template Bind<BindImageClickBoolSet>(t.button, "Flag", [](auto& b) { b.targetValue = true; }); },
       {"true"}},
      // Already at the target: nobody hears a thing.
      {"BindImageClickBoolSet on its target", true,
       [](auto& t) { t.template Bind<BindImageClickBoolSet>(t.button, "Flag", [](auto& b) { b.targetValue = true; }); },
       {}},
      {"BindImageClickBoolSet false", true,
       [](auto& t) { t.template Bind<BindImageClickBoolSet>(t.button, "Flag"); }, {"false"}},
      {"BindImageClickBoolToggle", false, [](auto& t) { t.template Bind<BindImageClickBoolToggle>(t.button, "Flag"); },
       {"true", "false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binding);
    // Comes before heard is cleared, so this preparation is not taken for the effect of a tap.
    vm->Flag.SetValue(c.flagBefore);
    c.add(*this);
    heard.clear();

    Input::PointerDown({50, 50});
    Frame();
    EXPECT_EQ(Tint(), Color(0.5f, 0.5f, 0.5f, 1));
    // The press alone only tints; the binding sends nothing before the release.
    EXPECT_TRUE(heard.empty());
    Input::PointerUp({55, 45});  // within the drag threshold: a click
    Frame();
    EXPECT_EQ(Tint(), Color::White());
    Input::Tap({100, 100});
    Frame();
    EXPECT_EQ(heard, c.afterTwoTaps);
    // The cases share the button, so a binding left on it would answer the next case's taps too.
    engine::DestroyNow(button->GetComponent<Core::MVVM::ABinding>());
  }
  ExpectNoErrors();
}

TEST_F(TapBindingsTest, ReleasingOutsideTheElementRestoresWhiteWithoutATap) {
  Bind<BindImageClick>(button, "Fired");
  Bind<BindImageClickBoolToggle>(button, "Flag");
  Input::PointerDown({50, 50});
  Input::PointerMove({500, 900});
  Input::PointerUp({500, 900});
  Frame();
  EXPECT_EQ(Tint(), Color::White());
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(vm->Flag.Value());
}

TEST_F(TapBindingsTest, NothingHappensWhenTheBindingsValuesChange) {
  Bind<BindImageClickBoolToggle>(button, "Flag");
  Bind<BindImageClick>(button, "Fired");
  vm->Flag.SetValue(true);
  vm->Fired.Emit();
  // A missing renderer means the button was never tinted: the bindings send to the model and do
  // not react to it.
  EXPECT_EQ(button->GetComponent<engine::UiRenderer>(), nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"true", "fired"}));
}

TEST_F(TapBindingsTest, AnUnboundTapIsHarmless) {
  Bind<BindImageClick>(button, "Missing");
  Input::Tap({10, 10});
  Frame();
  // White instead of Clear shows that the press was still handled and its tint undone, although
  // there is no property to send to.
  EXPECT_EQ(Tint(), Color::White());
  ExpectNoErrors();
}

}  // namespace
}  // namespace look_test
