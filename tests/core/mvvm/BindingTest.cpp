/*
 * Tests how bindings find an observable by name in a view model above them, and when they hear
 * from it. Small bindings record what reaches them, and the tests compare those records, the
 * listener counts and the console texts. Data bindings receive the current value on subscribing
 * and then each change; command bindings hear emissions alone. The later tests cover inactive
 * objects, throwing handlers and a view model that is destroyed before its bindings.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/mvvm/ABindingCommand.h"
#include "core/mvvm/ABindingData.h"
#include "core/mvvm/AViewModel.h"
#include "engine/Console.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::MVVM::ABindingCommand;
using Core::MVVM::ABindingData;
using Core::MVVM::AViewModel;
using Core::MVVM::ObservableCommand;
using Core::MVVM::ObservableData;
using engine::Console;
using engine::LogType;
using engine::Object;

class PanelModel : public AViewModel {
  BRIO_COMPONENT(PanelModel, AViewModel)
 public:
  ObservableData<bool> Visible{true};
  ObservableData<int> Amount{0};
  ObservableCommand<> Clicked;
  ObservableCommand<int> Picked;
  PanelModel() { BRIO_EXPOSE(Visible, Amount, Clicked, Picked); }
};

class BindFlag : public ABindingData<bool> {
  BRIO_COMPONENT(BindFlag, ABindingData<bool>)
 public:
  std::vector<bool> seen;

 protected:
  void OnValue(const bool& value) override { seen.push_back(value); }
};

// Accepts 0 and throws on other values, with the value in the text so that the log tells which
// call failed.
class BindThrowingAmount : public ABindingData<int> {
  BRIO_COMPONENT(BindThrowingAmount, ABindingData<int>)
 protected:
  void OnValue(const int& value) override {
    if (value != 0) throw std::runtime_error("bad amount " + std::to_string(value));
  }
};

class BindClick : public ABindingCommand<> {
  BRIO_COMPONENT(BindClick, ABindingCommand<>)
 public:
  int clicks = 0;

 protected:
  void OnCommand() override { ++clicks; }
};

class BindPick : public ABindingCommand<int> {
  BRIO_COMPONENT(BindPick, ABindingCommand<int>)
 public:
  std::vector<int> picks;

 protected:
  void OnCommand(const int& payload) override { picks.push_back(payload); }
};

class BindingTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    panel = World().CreateObject("Panel");
    vm = &panel->AddComponent<PanelModel>();
    view = World().CreateObject("View", panel);
  }
  template <class B>
  B& Bind(Object* on, std::string property) {
    // The name has to be set inside this callback: on an active object the binding has already
    // subscribed when AddComponent returns.
    return on->AddComponent<B>([&](B& b) { b.property = std::move(property); });
  }
  static std::vector<std::string> Warnings() { return Console::Texts(LogType::Warning); }

  Object* panel = nullptr;
  PanelModel* vm = nullptr;
  Object* view = nullptr;
};

// Setting false twice is heard once, because the second call changes nothing.
TEST_F(BindingTest, DataBindingHearsCurrentValueAtCreationThenEachChange) {
  auto& b = Bind<BindFlag>(view, "Visible");
  EXPECT_EQ(b.seen, (std::vector<bool>{true}));
  vm->Visible.SetValue(false);
  vm->Visible.SetValue(false);
  EXPECT_EQ(b.seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(b.IsValid());
  EXPECT_EQ(b.Data(), &vm->Visible);
}

// A failed lookup costs one warning at creation and another at destruction, so each pass clears
// the console before it counts.
TEST_F(BindingTest, WrongNameWarnsAtCreationAndAgainAtDestructionAndStaysSilent) {
  const std::string warning = "ObservableData<bool> Visibel in PanelModel not found (Property required)";
  for (const std::string name : {"Visibel", ""}) {
    Console::Clear();
    auto& b = Bind<BindFlag>(view, name);
    // Flips the value, so each pass makes a real change that a subscribed binding would have
    // recorded.
    vm->Visible.SetValue(!vm->Visible.Value());
    EXPECT_TRUE(b.seen.empty());
    EXPECT_EQ(Warnings().size(), 1u) << name;
    World().Destroy(&b);
    EXPECT_EQ(Warnings().size(), 2u) << "the lookup is repeated at destruction";
  }
  Console::Clear();
  Bind<BindFlag>(view, "Visibel");
  EXPECT_EQ(Warnings(), (std::vector<std::string>{warning}));
}

// Unlike a wrong name, a missing view model is not reported, neither at creation nor at
// destruction.
TEST_F(BindingTest, NoViewModelAboveMeansSilence) {
  Object* loose = World().CreateObject("Loose");
  auto& b = Bind<BindFlag>(loose, "Visible");
  auto& c = Bind<BindClick>(loose, "Clicked");
  EXPECT_TRUE(b.seen.empty());
  EXPECT_FALSE(b.IsValid());
  EXPECT_FALSE(c.IsValid());
  World().Destroy(loose);
  EXPECT_TRUE(Console::Entries().empty());
}

// No click is counted at creation, since a command has no current value to replay. Destroying the
// view removes both listeners.
TEST_F(BindingTest, CommandBindingsHearEmissionsUntilDestroyed) {
  auto& click = Bind<BindClick>(view, "Clicked");
  auto& pick = Bind<BindPick>(view, "Picked");
  EXPECT_EQ(click.clicks, 0);
  vm->Clicked.Emit();
  vm->Picked.Emit(4);
  EXPECT_EQ(click.clicks, 1);
  EXPECT_EQ(pick.picks, (std::vector<int>{4}));
  World().Destroy(view);
  EXPECT_EQ(vm->Clicked.ListenerCount(), 0u);
  EXPECT_EQ(vm->Picked.ListenerCount(), 0u);
}

// A name that exists with another payload type leaves the binding unconnected without a word; a
// name that is not there is reported together with the expected kind.
TEST_F(BindingTest, CommandBindingOfWrongKindWarnsOnlyForMissingNames) {
  Bind<BindClick>(view, "Picked");  // exists, with a payload: silent
  Bind<BindPick>(view, "Clicked");  // exists, without a payload: silent
  EXPECT_TRUE(Warnings().empty());
  Bind<BindClick>(view, "Tap");
  Bind<BindPick>(view, "Pick");
  EXPECT_EQ(Warnings(), (std::vector<std::string>{
                            "ObservableCommand Tap in PanelModel not found (Property required)",
                            "ObservableCommand<int> Pick in PanelModel not found (Property required)",
                        }));
}

// Deactivating does not unsubscribe, so false arrives while the view is off.
TEST_F(BindingTest, DeactivatedBindingKeepsHearingChanges) {
  auto& b = Bind<BindFlag>(view, "Visible");
  view->SetActive(false);
  vm->Visible.SetValue(false);
  EXPECT_EQ(b.seen, (std::vector<bool>{true, false}));
}

// The change made while the view is inactive is not replayed. Activation delivers the value
// current at that time, so the record is a single false.
TEST_F(BindingTest, BindingUnderInactiveObjectSubscribesOnFirstActivation) {
  view->SetActive(false);
  auto& b = Bind<BindFlag>(view, "Visible");
  vm->Visible.SetValue(false);
  EXPECT_TRUE(b.seen.empty());
  view->SetActive(true);
  EXPECT_EQ(b.seen, (std::vector<bool>{false}));
}

// The value 1 is set first so that the very first delivery throws. The exception is logged and the
// binding stays subscribed, as the listener count of 1 shows. The later change to 2 therefore
// throws again, and SetValue returns normally while the error goes to the log.
TEST_F(BindingTest, ThrowingOnValueIsContainedOnChangeButNotAtSubscription) {
  vm->Amount.SetValue(1);
  Bind<BindThrowingAmount>(view, "Amount");  // the engine contains what OnCreate lets through
  EXPECT_EQ(Console::Texts(LogType::Exception), (std::vector<std::string>{"bad amount 1"}));
  EXPECT_EQ(vm->Amount.ListenerCount(), 1u);
  vm->Amount.SetValue(2);
  EXPECT_EQ(Console::Texts(LogType::Exception), (std::vector<std::string>{"bad amount 1", "bad amount 2"}));
}

// The frame matters: until it has passed, the view model's memory still exists and a stale pointer
// might go unnoticed. Both bindings must report null by then, and destroying them later must give
// no error and no lookup warning.
TEST_F(BindingTest, ViewModelDestroyedFirstLeavesBindingSafeToDestroyLater) {
  auto& b = Bind<BindFlag>(view, "Visible");
  auto& click = Bind<BindClick>(view, "Clicked");
  World().Destroy(vm);
  World().Frame();  // the view model's memory is freed
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_EQ(click.Command(), nullptr);
  World().Destroy(view);  // unsubscribing must not reach the freed observable
  World().Frame();
  ExpectNoErrors();
  EXPECT_TRUE(Warnings().empty());
}

}  // namespace
