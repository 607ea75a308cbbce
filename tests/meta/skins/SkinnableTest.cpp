/*
 * Checks how a skinnable machine is found by the objects below it and by the game as a whole. A
 * component on a child object resolves the machine through its interface and changes the look on
 * it. A shared static set holds the machine from enable to disable, and destroying its object also
 * takes it out.
 */
#include <gtest/gtest.h>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ComponentBehaviour.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/skins/ISkinnable.h"
#include "tests/support/EngineTest.h"

namespace {

using Modules::Skins::ISkinnable;

// The smallest implementer: it joins the set while enabled.
class TestMachine : public Core::MVVM::AViewModel, public ISkinnable {
  BRIO_COMPONENT(TestMachine, Core::MVVM::AViewModel)

 public:
  Core::Progression::ProgressionNode* node = nullptr;
  TestMachine() { BRIO_EXPOSE(SkinId, SkinPreview, BtnPreview, AnyPreviewButtonClicked, SkinDisplay); }
  Core::Progression::ProgressionNode* Node() const override { return node; }
  int RatingScore() const override { return SkinId.Value() >= 3 ? 5 : 3; }

 protected:
  // Add and Remove must stay paired, because the set is shared and would otherwise keep a pointer
  // to a destroyed machine.
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

class Finder : public Core::MVVM::ComponentBehaviour<ISkinnable> {
  BRIO_COMPONENT(Finder, Core::MVVM::ComponentBehaviour<ISkinnable>)
};

using SkinnableTest = brio::testing::EngineTest;

TEST_F(SkinnableTest, AChildFindsTheMachineAndTheSetHoldsItWhileEnabled) {
  auto* machineObject = World().CreateObject("Station");
  auto& machine = machineObject->AddComponent<TestMachine>();
  auto& finder = World().CreateObject("Choice", machineObject)->AddComponent<Finder>();

  // The cast matters: ISkinnable is a second base, so its address can differ from the machine's
  // own.
  ASSERT_EQ(finder.VM().Get(), static_cast<ISkinnable*>(&machine));
  finder.VM()->SkinId.SetValue(3);
  EXPECT_EQ(machine.RatingScore(), 5);

  EXPECT_TRUE(ISkinnable::Set().Contains(&machine));
  machine.SetEnabled(false);
  EXPECT_FALSE(ISkinnable::Set().Contains(&machine));
  machine.SetEnabled(true);
  EXPECT_EQ(ISkinnable::Set().Count(), 1);
  World().Destroy(machineObject);
  World().Frames(1);
  EXPECT_EQ(ISkinnable::Set().Count(), 0);
}

}  // namespace
