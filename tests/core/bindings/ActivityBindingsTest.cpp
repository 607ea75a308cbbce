/*
 * Checks the bindings that switch parts of the scene by a view model's value: an object's active
 * flag, a canvas with its companions, layout elements and groups, scroll views and a camera's
 * layer mask. The tables of cases set a value, bind an object, then change the value and read the
 * target after each change, since a binding applies the current value when it is created and
 * follows later ones. The other tests pin down the edges: unknown modes, objects that start
 * inactive, targets that are missing or were destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/bindings/BindActive.h"
#include "core/bindings/BindLayout.h"
#include "engine/Camera.h"
#include "engine/UI.h"
#include "tests/core/bindings/ViewStateFixture.h"

namespace view_state_test {
namespace {

using namespace Core::MVVM::ViewModels;
using Core::Utils::ComparisonRange;
using Core::Utils::ComparsionMode;
using engine::Console;
using engine::LogType;
using engine::Object;

class ActivityBindingsTest : public ViewStateFixture {
 public:
  enum class Kind { Bool, Int, Float };
  // Takes the value as a double so that one table can hold bools, ints and floats; the kind picks
  // the view model's property and the conversion. For a bool, 0 is false and other values are
  // true.
  void Set(Kind kind, double v) {
    switch (kind) {
      case Kind::Bool: vm->Flag.SetValue(v != 0); break;
      case Kind::Int: vm->Count.SetValue(static_cast<int>(v)); break;
      case Kind::Float: vm->Share.SetValue(static_cast<float>(v)); break;
    }
  }
};

TEST_F(ActivityBindingsTest, OwnObjectIsActiveExactlyWhenTheValuePasses) {
  // The float right after 0.5. A double holds it exactly and Set's cast to float brings back the
  // same value, so an exact comparison has to reject the smallest possible step upwards.
  const double justAboveHalf = std::nextafter(0.5f, 1.f);
  struct Case {
    const char* name;
    Kind kind;
    // Adds the binding to the object. The running test comes in as a parameter because these
    // lambdas capture nothing.
    std::function<void(ActivityBindingsTest&, Object*)> add;
    // The first value is current when the binding is created.
    std::vector<double> values;
    // The expected state for the value at the same index; both lists must be equally long, as the
    // loop below takes its length from the values alone.
    std::vector<bool> active;
  } cases[] = {
      {"BindActive", Kind::Bool, [](auto& t, Object* o) { t.template Bind<BindActive>(o, "Flag"); },
       {1, 0, 1}, {true, false, true}},
      {"BindActive inverted", Kind::Bool,
       [](auto& t, Object* o) { t.template Bind<BindActive>(o, "Flag", [](BindActive& b) { b.invert = true; }); },
       {1, 0, 1}, {false, true, false}},
      {"BindActiveInt Max 3", Kind::Int,
       [](auto& t, Object* o) {
         // Max passes values up to and including the condition: 3 keeps the object active, 4 does
         // not.
         t.template Bind<BindActiveInt>(o, "Count", [](BindActiveInt& b) {
           b.mode = ComparsionMode::Max;
           b.condition = 3;
         });
       },
       {2, 3, 4, 3}, {true, true, false, true}},
      {"BindActiveInt Min 3", Kind::Int,
       [](auto& t, Object* o) {
         // Min is the mirror image: 2 fails, 3 and 4 pass.
         t.template Bind<BindActiveInt>(o, "Count", [](BindActiveInt& b) {
           b.mode = ComparsionMode::Min;
           b.condition = 3;
         });
       },
       {2, 3, 4, 2}, {false, true, true, false}},
      {"BindActiveInt Exact 3", Kind::Int,
       [](auto& t, Object* o) { t.template Bind<BindActiveInt>(o, "Count", [](BindActiveInt& b) { b.condition = 3; }); },
       {4, 3, 2}, {false, true, false}},
      {"BindActiveFloat Exact 0.5 passes only 0.5 itself", Kind::Float,
       [](auto& t, Object* o) {
         // The mode is left at its default, which compares for equality.
         t.template Bind<BindActiveFloat>(o, "Share", [](BindActiveFloat& b) { b.condition = 0.5f; });
       },
       {0.5, justAboveHalf, 0.5, 0.4999999}, {true, false, true, false}},
      {"BindActiveFloat Min 0.5", Kind::Float,
       [](auto& t, Object* o) {
         t.template Bind<BindActiveFloat>(o, "Share", [](BindActiveFloat& b) {
           b.mode = ComparsionMode::Min;
           b.condition = 0.5f;
         });
       },
       {0.25, 0.5, 0.75}, {false, true, true}},
      {"BindActiveFloat Max 0.5", Kind::Float,
       [](auto& t, Object* o) {
         t.template Bind<BindActiveFloat>(o, "Share", [](BindActiveFloat& b) {
           b.mode = ComparsionMode::Max;
           b.condition = 0.5f;
         });
       },
       {0.25, 0.5, 0.75}, {true, true, false}},
      {"BindActiveIntRange 1..3 inverted", Kind::Int,
       [](auto& t, Object* o) {
         // Inverted, the range passes only what lies outside it. The bounds count as inside, so 1
         // and 3 turn the object off while 0 and 4 turn it on.
         t.template Bind<BindActiveIntRange>(o, "Count", [](BindActiveIntRange& b) {
           b.condition = ComparisonRange<int>{1, 3, true};
         });
       },
       {0, 1, 2, 3, 4}, {true, false, false, false, true}},
      {"BindActiveIntRange 1..3", Kind::Int,
       [](auto& t, Object* o) {
         t.template Bind<BindActiveIntRange>(o, "Count", [](BindActiveIntRange& b) {
           b.condition = ComparisonRange<int>{1, 3, false};
         });
       },
       {0, 1, 3, 4}, {false, true, true, false}},
      {"BindActiveFloatRange 0.25..0.75", Kind::Float,
       [](auto& t, Object* o) {
         // 0.25 and 0.75 are exact in binary, so the checks on the bounds do not hang on rounding.
         t.template Bind<BindActiveFloatRange>(o, "Share", [](BindActiveFloatRange& b) {
           b.condition = ComparisonRange<float>{0.25f, 0.75f, false};
         });
       },
       {0.2, 0.25, 0.75, 0.8}, {false, true, true, false}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = World().CreateObject(c.name, model);
    // Set before the binding is added, so the first check sees the value applied at creation and
    // not a later change.
    Set(c.kind, c.values[0]);
    c.add(*this, o);
    EXPECT_EQ(o->ActiveSelf(), c.active[0]) << "the value at creation applies at once";
    for (std::size_t i = 1; i < c.values.size(); ++i) {
      Set(c.kind, c.values[i]);
      EXPECT_EQ(o->ActiveSelf(), c.active[i]) << "value " << c.values[i];
    }
    // Left alive, the object's binding would go on following the shared view model through the
    // next cases.
    World().DestroyNow(o);
  }
  ExpectNoErrors();
}

TEST_F(ActivityBindingsTest, AnUnknownModeIsAnOutOfRangeErrorAndChangesNothing) {
  const std::string error = "Specified argument was out of the range of valid values. (Parameter 'mode')";
  vm->Count.SetValue(3);
  vm->Share.SetValue(3.f);
  Bind<BindActiveInt>(view, "Count", [](BindActiveInt& b) { b.mode = static_cast<ComparsionMode>(7); });
  Object* other = World().CreateObject("Other", model);
  Bind<BindActiveFloat>(other, "Share", [](BindActiveFloat& b) { b.mode = static_cast<ComparsionMode>(-1); });
  vm->Count.SetValue(4);
  vm->Share.SetValue(4.f);
  EXPECT_TRUE(view->ActiveSelf());
  EXPECT_TRUE(other->ActiveSelf());
  // Two bindings report twice each: once for the value at creation and once for the change to 4.
  EXPECT_EQ(Logged(LogType::Exception), (std::vector<std::string>(4, error)));
}

TEST_F(ActivityBindingsTest, ABindingOnAnObjectAuthoredInactiveIsSilentUntilItIsActivated) {
  view->SetActive(false);
  vm->Flag.SetValue(true);
  auto& b = Bind<BindActive>(view, "Flag", [](BindActive& a) { a.invert = true; });
  EXPECT_FALSE(b.IsCreated());
  // Inverted, false means active, so a binding that already listened would switch the object on
  // here.
  vm->Flag.SetValue(false);
  EXPECT_FALSE(view->ActiveSelf()) << "not subscribed before its creation step";
  // Activation lets the binding's creation step run; from here on changes of the flag reach it.
  view->SetActive(true);
  vm->Flag.SetValue(true);
  EXPECT_FALSE(view->ActiveSelf());
  vm->Flag.SetValue(false);
  EXPECT_TRUE(view->ActiveSelf());
}

// --- canvas and layout ---------------------------------------------------------

struct CanvasState {
  // The enabled flags of the four components, compared as one value so that a failed check shows
  // them together.
  bool canvas, group, scaler, raycaster;
  friend bool operator==(const CanvasState&, const CanvasState&) = default;
};
// Lets gtest print the flags by name in a failure message.
std::ostream& operator<<(std::ostream& os, const CanvasState& s) {
  return os << "{canvas " << s.canvas << " group " << s.group << " scaler " << s.scaler << " raycaster "
            << s.raycaster << "}";
}

TEST_F(ActivityBindingsTest, CanvasSwitchesOnlyWhenTheCanvasItselfDiffers) {
  auto& canvas = view->AddComponent<engine::Canvas>();
  auto& group = view->AddComponent<engine::CanvasGroup>();
  auto& scaler = view->AddComponent<engine::CanvasScaler>();
  auto& raycaster = view->AddComponent<engine::UiRaycaster>();
  // The canvas stays enabled while the other three start off, so the checks can tell a full switch
  // from none at all.
  group.SetEnabled(false);
  scaler.SetEnabled(false);
  raycaster.SetEnabled(false);
  auto state = [&] { return CanvasState{canvas.Enabled(), group.Enabled(), scaler.Enabled(), raycaster.Enabled()}; };

  vm->Flag.SetValue(true);
  // The canvas is already on, so the binding leaves the other three off although the value is
  // true: the canvas's own flag decides, not theirs.
  Bind<BindCanvas>(view, "Flag");
  EXPECT_EQ(state(), (CanvasState{true, false, false, false})) << "the canvas already matched";
  vm->Flag.SetValue(false);
  EXPECT_EQ(state(), (CanvasState{false, false, false, false}));
  // Now the canvas differs from the value, so the group, scaler and raycaster go on along with it.
  vm->Flag.SetValue(true);
  EXPECT_EQ(state(), (CanvasState{true, true, true, true}));

  Object* inverted = World().CreateObject("Inverted", model);
  // The flag is true here, so the inverted binding wants the canvas off; the new object has no
  // canvas and is given one.
  Bind<BindCanvas>(inverted, "Flag", [](BindCanvas& b) { b.invert = true; });
  auto* added = inverted->GetComponent<engine::Canvas>();
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->Enabled());
  ASSERT_NE(inverted->GetComponent<engine::CanvasGroup>(), nullptr) << "group and scaler are added when missing";
  ASSERT_NE(inverted->GetComponent<engine::CanvasScaler>(), nullptr);
  EXPECT_FALSE(inverted->GetComponent<engine::CanvasGroup>()->Enabled());
  EXPECT_EQ(inverted->GetComponent<engine::UiRaycaster>(), nullptr) << "a raycaster is never added";
  ExpectNoErrors();
}

TEST_F(ActivityBindingsTest, LayoutScrollAndCameraTargetsFollowTheValueAndAreAddedWhenMissing) {
  const engine::LayerMask ui = engine::LayerMask::Of(5), world = engine::LayerMask{0b1011};
  struct Case {
    const char* name;
    std::function<void(ActivityBindingsTest&, Object*)> add;
    // Enabled flags and layer masks are both read as an unsigned number, so one table serves them.
    std::function<std::uint32_t(Object*)> read;  // of the target, added when missing
    std::vector<std::uint32_t> forTrueFalseTrue;
  } cases[] = {
      {"BindLayoutElementExclude", [](auto& t, Object* o) { t.template Bind<BindLayoutElementExclude>(o, "Flag"); },
       [](Object* o) { return std::uint32_t{o->GetComponent<engine::LayoutElement>()->ignoreLayout}; }, {1, 0, 1}},
      {"BindLayoutElementExclude inverted",
       [](auto& t, Object* o) {
         t.template Bind<BindLayoutElementExclude>(o, "Flag", [](BindLayoutElementExclude& b) { b.invert = true; });
       },
       [](Object* o) { return std::uint32_t{o->GetComponent<engine::LayoutElement>()->ignoreLayout}; }, {0, 1, 0}},
      {"BindLayoutGroupEnabled on a concrete group",
       [](auto& t, Object* o) {
         // LayoutGroup itself cannot be added, so the object gets a concrete group first, which
         // the binding then finds by its base type.
         o->AddComponent<engine::VerticalLayoutGroup>();
         t.template Bind<BindLayoutGroupEnabled>(o, "Flag");
       },
       [](Object* o) { return std::uint32_t{o->GetComponent<engine::LayoutGroup>()->Enabled()}; }, {1, 0, 1}},
      {"BindScrollRectEnabled", [](auto& t, Object* o) { t.template Bind<BindScrollRectEnabled>(o, "Flag"); },
       [](Object* o) { return std::uint32_t{o->GetComponent<engine::ScrollView>()->Enabled()}; }, {1, 0, 1}},
      {"BindCameraLayerMask",
       [&](auto& t, Object* o) {
         // The whole mask is swapped, not single layers: the camera gets exactly the bits of ui or
         // exactly those of world.
         t.template Bind<BindCameraLayerMask>(o, "Flag", [&](BindCameraLayerMask& b) {
           b.onTrue = ui;
           b.onFalse = world;
         });
       },
       [](Object* o) { return o->GetComponent<engine::Camera>()->CullingMask().bits; },
       {ui.bits, world.bits, ui.bits}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    vm->Flag.SetValue(true);
    Object* o = World().CreateObject(c.name, model);
    c.add(*this, o);
    // Read right after the binding is added: by now the target must exist and carry the state for
    // true.
    std::vector<std::uint32_t> seen{c.read(o)};
    vm->Flag.SetValue(false);
    seen.push_back(c.read(o));
    vm->Flag.SetValue(true);
    seen.push_back(c.read(o));
    EXPECT_EQ(seen, c.forTrueFalseTrue);
  }
  ExpectNoErrors();
}

TEST_F(ActivityBindingsTest, ALayoutGroupCannotBeAddedSoAMissingOneIsWarnedAboutAndSkipped) {
  vm->Flag.SetValue(false);
  Bind<BindLayoutGroupEnabled>(view, "Flag");
  vm->Flag.SetValue(true);
  EXPECT_EQ(view->GetComponent<engine::LayoutGroup>(), nullptr);
  // One warning comes at creation and one at the change, so the binding looks for its target again
  // each time.
  EXPECT_EQ(Logged(LogType::Warning), (std::vector<std::string>(2, "Cannot add a component of type LayoutGroup")));
  EXPECT_TRUE(Logged(LogType::Exception).empty());
}

TEST_F(ActivityBindingsTest, ATargetDestroyedAfterItsFirstUseFailsContained) {
  vm->Flag.SetValue(true);
  Bind<BindScrollRectEnabled>(view, "Flag");  // adds the scroll view
  vm->Flag.SetValue(false);                    // finds and keeps it
  World().DestroyNow(view->GetComponent<engine::ScrollView>());
  // The change still reaches the binding, which fails on the destroyed target; the error ends up
  // in the log and SetValue returns normally.
  vm->Flag.SetValue(true);
  EXPECT_EQ(view->GetComponent<engine::ScrollView>(), nullptr) << "the cached target is not replaced";
  EXPECT_EQ(Logged(LogType::Exception),
            (std::vector<std::string>{"The ScrollView has been destroyed but you are still trying to access it."}));
}

}  // namespace
}  // namespace view_state_test
