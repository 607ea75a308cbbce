/*
 * Covers two parts that react to observable values: a ModelWindow whose button depends on the
 * level of a ProgressionNode, and a ScreenFadePresenter that carries a ScreenFadeModel's value to
 * an image. The tests change the source value and read the result on the next line, so the
 * reaction has to happen inside the change itself. The single frame that is stepped lets the
 * presenter start, which clears the fade.
 */
#include <gtest/gtest.h>

#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ModelWindow.h"
#include "core/services/startup/ScreenFadeModel.h"
#include "core/services/startup/ScreenFadePresenter.h"
#include "core/services/startup/ScreenFadeView.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace window_test {

using Core::Progression::ProgressionNode;
using Core::Services::ModelWindow;
using Core::Services::ScreenFadeModel;
using Core::Services::ScreenFadePresenter;
using Core::Services::ScreenFadeView;

class WindowAndFadeViewTest : public brio::testing::EngineTest {
 protected:
  // The parent is set in the initialiser, so a child of a parent below its step already has a
  // Progress of -1 when this returns.
  ProgressionNode* Node(const char* guid, ProgressionNode* parent = nullptr) {
    return World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& n) {
      n.guid = guid;
      n.parent = parent;
    });
  }
  // With the default unlock level of 1, a window on a new node at level 0 starts with its button
  // hidden.
  ModelWindow& Window(ProgressionNode* node, int unlockLevel = 1) {
    return World().CreateObject("Achievements")->AddComponent<ModelWindow>([&](ModelWindow& w) {
      w.unlockNode = node;
      w.unlockLevel = unlockLevel;
    });
  }
};

TEST_F(WindowAndFadeViewTest, TheButtonFollowsTheNodeLevelAgainstTheUnlockLevel) {
  auto* node = Node("window-node");
  ASSERT_EQ(node->Progress.Value(), 0);
  auto& w = Window(node);
  EXPECT_FALSE(w.Visible.Value());
  EXPECT_EQ(w.NotificationAmount.Value(), 0);
  EXPECT_FALSE(w.ButtonVisible.Value());  // level 0 < 1
  node->Upgrade();
  EXPECT_TRUE(w.ButtonVisible.Value());  // at once, not at the next tween tick
  // Back from level 1 to 0, below the unlock level again: the button follows the level down as
  // well as up.
  node->AddProgress(-1);
  EXPECT_FALSE(w.ButtonVisible.Value());
  for (const char* name : {"Visible", "ButtonVisible", "NotificationAmount"}) EXPECT_TRUE(w.HasProperty(name));
}

TEST_F(WindowAndFadeViewTest, ALockedNodeKeepsTheButtonHiddenEvenAtUnlockLevelZero) {
  auto* parent = Node("window-parent");
  auto* child = Node("window-child", parent);  // parent at 0 < parentStep 1
  ASSERT_EQ(child->Progress.Value(), -1);
  // The unlock level of 0 is the edge case: the locked child's -1 is below it, while the 0 it gets
  // on unlocking is enough.
  auto& w = Window(child, 0);
  EXPECT_FALSE(w.ButtonVisible.Value());
  parent->Upgrade();  // unlocks the child at its initial step 0
  EXPECT_TRUE(w.ButtonVisible.Value());
}

TEST_F(WindowAndFadeViewTest, ADestroyedWindowStopsListening) {
  auto* node = Node("window-gone");
  auto& w = Window(node);
  // Counted after the window has subscribed, so its destruction must lower the number by exactly
  // one, and at once, with no frame in between.
  const auto before = node->Progress.ListenerCount();
  World().Destroy(&w.Owner());
  EXPECT_EQ(node->Progress.ListenerCount(), before - 1);
  node->Upgrade();
  ExpectNoErrors();
}

TEST_F(WindowAndFadeViewTest, TheFadeImageFollowsTheFadeAndBlocksTouchesWhileNotClear) {
  auto& model = World().CreateObject("~ Fade ~")->AddComponent<ScreenFadeModel>();
  model.Fade.SetValue(0.7f);
  auto* canvas = World().CreateObject("FadeCanvas");
  // The red, green and blue values differ from each other and from 0 and 1, so a write to more
  // than the alpha would show.
  auto& image = canvas->AddComponent<engine::Image>([](engine::Image& i) { i.SetColor({0.1f, 0.2f, 0.3f, 1.f}); });
  auto& view = canvas->AddComponent<ScreenFadeView>([&](ScreenFadeView& v) { v._image = &image; });
  // The model, image and view must exist first and be wired in the initialiser, because the
  // presenter pushes the present value while it is being added.
  auto& presenter = canvas->AddComponent<ScreenFadePresenter>([&](ScreenFadePresenter& p) {
    p._screenFadeModel = &model;
    p._screenFadeView = &view;
  });
  // Enabled: the present value at once.
  EXPECT_FLOAT_EQ(image.GetColor().a, 0.7f);
  EXPECT_TRUE(image.RaycastTarget());
  // The scene starts: the fade is cleared.
  World().Frame();
  EXPECT_EQ(model.Fade.Value(), 0.f);
  struct Case {
    float fade, alpha;
    bool blocks;
  };
  // The alpha is clamped to 0..1, so 1.5 shows as 1 and -0.5 as 0. Touches are blocked from the
  // smallest value above 0, as 0.001 shows, and not from some visible threshold.
  for (const Case c : {Case{0.f, 0.f, false}, Case{0.001f, 0.001f, true}, Case{1.f, 1.f, true}, Case{1.5f, 1.f, true},
                       Case{-0.5f, 0.f, false}}) {
    model.Fade.SetValue(c.fade);
    EXPECT_FLOAT_EQ(image.GetColor().a, c.alpha) << c.fade;
    EXPECT_EQ(image.RaycastTarget(), c.blocks) << c.fade;
    EXPECT_EQ(image.GetColor().r, 0.1f);  // only the alpha is driven
  }
  // The last case left the alpha at 0, so it would jump to 1 if the disabled presenter still
  // listened.
  presenter.SetEnabled(false);
  model.Fade.SetValue(1.f);
  EXPECT_EQ(image.GetColor().a, 0.f);  // no longer followed
}

}  // namespace window_test
