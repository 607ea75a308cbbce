// The new-product popup: once per building and save, in turn when two are due.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/progression/ProgressionNode.h"
#include "engine/Application.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "meta/newproduct/ModelPopupNewProduct.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EngineTest.h"
#include "world/stacking/ModelStackableConverter.h"

namespace {

using Core::Progression::ProgressionNode;
using Modules::PopupNewProduct::ModelPopupNewProduct;
using Modules::PopupNewProduct::NewProductPopupInvoker;

// Each test starts with an empty world holding one popup. `popup` points into the current world,
// so a test that restarts the world has to call Popup() again before reading it.
class NewProductPopupTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Popup();
  }
  void Popup() { popup = &World().CreateObject("Popup")->AddComponent<ModelPopupNewProduct>(); }
  ProgressionNode* Node(const std::string& guid, int level) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    // Only raises the level. A node whose saved progress is already higher keeps it, which is why
    // a test can ask for level 0 after a restart and still get the stored level.
    if (n->Progress.Value() < level) n->SetProgress(level);
    return n;
  }
  // A building of the given kind on its own object with an invoker.
  template <class Building>
  NewProductPopupInvoker* Building_(ProgressionNode* node, const std::string& label) {
    auto* o = World().CreateObject(label);
    // The building goes on before the invoker, so the invoker finds it on its own object. The node
    // is set in the initializer, so neither component sees a building without one.
    o->AddComponent<Building>([&](Building& b) { b.node = node; });
    return &o->AddComponent<NewProductPopupInvoker>([&](NewProductPopupInvoker& i) { i.popupContent.label = label; });
  }
  ModelPopupNewProduct* popup = nullptr;
};

TEST_F(NewProductPopupTest, TheFirstLevelShowsThePopupOnceAlsoAcrossARestart) {
  auto* node = Node("bakery", 0);
  auto* invoker = Building_<World::Stacking::ModelStackableConverter>(node, "Bread");
  World().Frames(1);
  EXPECT_FALSE(popup->Visible.Value());
  // Level 0 to 1 opens the popup inside the Upgrade call; no frame runs before the checks.
  node->Upgrade();
  EXPECT_TRUE(popup->Visible.Value());
  EXPECT_EQ(popup->Label.Value(), "Bread");
  EXPECT_TRUE(invoker->IsUsed.Value());
  EXPECT_EQ(engine::Prefs::GetInt("bakery_popup_used"), 1);
  popup->BtnClose.Emit();
  EXPECT_FALSE(popup->Visible.Value());
  // Level 1 to 2 must stay silent, as the popup has had its one showing.
  node->Upgrade();
  EXPECT_FALSE(popup->Visible.Value());

  RestartWorld();
  Popup();
  // The saved level is above 0 here, so the building counts as bought from the first frame and
  // only the stored flag keeps the popup closed.
  Building_<World::Stacking::ModelStackableConverter>(Node("bakery", 0), "Bread");
  World().Frames(1);
  EXPECT_FALSE(popup->Visible.Value());
}

TEST_F(NewProductPopupTest, BuildingsDueTogetherShowInTurnAndOnlyShownOnesAreStored) {
  // The levels are set before the invokers exist, so no upgrade announces them. The mixer at level
  // 2 is still due, since its popup was never shown.
  auto* first = Building_<World::Stacking::ModelStackableAutoConverter>(Node("oven", 1), "Pie");
  auto* second = Building_<World::Stacking::ModelStackableConverter>(Node("mixer", 2), "Cake");
  auto* third = Building_<World::Stacking::ModelStackableConverter>(Node("grill", 1), "Steak");
  World().Frames(1);  // a fresh save with three buildings already bought
  EXPECT_EQ(popup->Label.Value(), "Pie");
  EXPECT_TRUE(first->IsUsed.Value());
  EXPECT_FALSE(second->IsUsed.Value());
  EXPECT_FALSE(engine::Prefs::GetInt("mixer_popup_used") > 0);
  World().Destroy(&third->Owner());  // goes before its turn: asked again next time
  World().Frames(1);
  // Closing one popup opens the next in the same call. With the grill gone, Cake is the last, and
  // the close after it leaves the window hidden.
  popup->BtnClose.Emit();
  EXPECT_TRUE(popup->Visible.Value());
  EXPECT_EQ(popup->Label.Value(), "Cake");
  EXPECT_TRUE(second->IsUsed.Value());
  popup->BtnClose.Emit();
  EXPECT_FALSE(popup->Visible.Value());
  EXPECT_EQ(engine::Prefs::GetInt("grill_popup_used"), 0);
}

TEST_F(NewProductPopupTest, WithoutAProducingBuildingTheInvokerDoesNothingAndAMissingPopupStoresNothing) {
  auto* o = World().CreateObject("Bare");
  auto& bare = o->AddComponent<NewProductPopupInvoker>();
  World().Frames(1);
  EXPECT_FALSE(bare.IsUsed.Value());
  EXPECT_EQ(o->GetComponent<World::Stacking::ModelStackableConverter>(), nullptr);

  // The popup goes before the invoker is built, so the upgrade below finds none to show. `popup`
  // dangles from here on.
  World().DestroyNow(&popup->Owner());
  auto* press = Node("press", 0);
  auto* invoker = Building_<World::Stacking::ModelStackableConverter>(press, "Juice");
  World().Frames(1);
  press->Upgrade();  // the locator's error is contained by the node's notification
  EXPECT_EQ(press->Progress.Value(), 1);
  EXPECT_FALSE(invoker->IsUsed.Value());
  // A missing key and a stored 0 both count as not shown.
  EXPECT_FALSE(engine::Prefs::HasKey("press_popup_used") && engine::Prefs::GetInt("press_popup_used") > 0);
}

}  // namespace

// A second process does not show again a popup the first one showed.
namespace {

// Set by the parent test and read by the child, so both use this one constant.
constexpr const char* kPopupDir = "BRIO_POPUP_FIRST_PROCESS_DIR";

TEST_F(NewProductPopupTest, FirstProcess) {
  // Without the variable this is an ordinary run of the suite, and the test skips itself.
  const char* dir = std::getenv(kPopupDir);
  if (dir == nullptr) GTEST_SKIP() << "started by ASecondProcessKeepsThePopupShown";
  engine::Application::UseFolders(dir);
  // The world from SetUp was built on the old folder. It is rebuilt after the switch so that it
  // loads and saves in the parent's folder.
  RestartWorld();
  Popup();
  auto* node = Node("bakery", 0);
  Building_<World::Stacking::ModelStackableConverter>(node, "Bread");
  World().Frames(1);
  node->Upgrade();
  // A failure here makes the child exit with an error, which the parent sees as a non-zero result.
  ASSERT_TRUE(popup->Visible.Value());
}

TEST_F(NewProductPopupTest, ASecondProcessKeepsThePopupShown) {
  // The parent's world is closed first, so two processes never hold the same save folder at once.
  world_.reset();
  ASSERT_EQ(brio::testing::RunTestInChild("NewProductPopupTest.FirstProcess", {std::string(kPopupDir) + "=" + Folder().string()}), 0);
  RestartWorld();
  Popup();
  auto* node = Node("bakery", 0);
  auto* invoker = Building_<World::Stacking::ModelStackableConverter>(node, "Bread");
  World().Frames(1);
  // Node asked for level 0, so the 1 can only come from the child's save.
  EXPECT_EQ(node->Progress.Value(), 1);
  EXPECT_TRUE(invoker->IsUsed.Value());
  EXPECT_FALSE(popup->Visible.Value());
}

}  // namespace
