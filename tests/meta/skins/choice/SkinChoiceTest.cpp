// The look chooser with its remote switch off and on, the rewarded rare look,
// previews, the level bar's block, and the chosen look of a bake station
// across a restart.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "meta/levelbar/ModelLevelProgressBar.h"
#include "meta/skins/choice/ModelSkinSelectionTrigger.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/ads/ServiceRewarded.h"
#include "tests/support/EngineTest.h"
#include "world/conveyor/StackableUpgrader.h"
#include "world/triggers/TriggerInvoker.h"

namespace {

using Core::Progression::ProgressionNode;
using Modules::Skins::ModelSkinSelectionTrigger;
using World::Triggers::SignalTrigger;
using World::Triggers::TriggerState;

class Machine : public Core::MVVM::AViewModel, public Modules::Skins::ISkinnable {
  BRIO_COMPONENT(Machine, Core::MVVM::AViewModel)

 public:
  engine::Ref<ProgressionNode> node;
  ProgressionNode* Node() const override { return node.TryGet(); }
  int RatingScore() const override { return SkinId.Value() >= 3 ? 5 : 3; }
};

// Records the placement of each rewarded-video suggestion and ignores other analytics records, so
// the tests can count suggestions alone.
class Suggestions : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(Suggestions, Core::Analytics::AAnalyticsProvider)

 public:
  std::vector<std::string> placements;
  void Send(const Core::Analytics::AnalyticsRecord& r) override {
    if (auto* s = dynamic_cast<const Monetisation::Ads::EventRewardedSuggested*>(&r)) placements.push_back(s->PlacementId);
  }
};

// Stands in for the video service without playing anything. It keeps each callback, so a test
// decides when the reward arrives, whether it arrives at all, and whether it arrives twice.
class Videos : public Monetisation::Ads::ServiceRewarded {
  BRIO_COMPONENT(Videos, Monetisation::Ads::ServiceRewarded)

 public:
  std::vector<std::string> placements;
  std::vector<RewardCallback> callbacks;
  void Show(RewardCallback callback, const std::string& placement) override {
    placements.push_back(placement);
    callbacks.push_back(std::move(callback));
  }
};

class SkinChoiceTest : public brio::testing::EngineTest {
 protected:
  // Services and the level bar come first, then the node, the machine and the chooser. The closing
  // frame starts them together.
  void Build(bool switchOn) {
    auto* a = World().CreateObject("Analytics");
    a->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    suggestions = &a->AddComponent<Suggestions>();
    videos = &World().CreateObject("Videos")->AddComponent<Videos>();
    bar = &World().CreateObject("Bar")->AddComponent<ModelLevelProgressBar>();
    node = World().CreateAsset<ProgressionNode>("oven", [](ProgressionNode& n) {
      n.guid = "oven";
      // The placement expected by the tests, "RewardedSkin_Oven", is made from this name and not
      // from the guid.
      n.analyticsName = "Oven";
    });
    node->SetProgress(0);
    auto* m = World().CreateObject("Machine");
    machine = &m->AddComponent<Machine>([&](Machine& x) { x.node = node; });
    // Placed under the machine's object, because the chooser looks for its machine among its
    // parents.
    chooser = &World().CreateObject("Chooser", m)->AddComponent<ModelSkinSelectionTrigger>([&](ModelSkinSelectionTrigger& c) {
      // The levels 1 to 3, both included, are those at which an upgrade offers a look.
      c.unlockCondition = {node, {1, 3, false}};
      c.visualChoiceEnabled = {"", switchOn};
    });
    walker = &World().CreateObject("Walker")->AddComponent<World::Triggers::TriggerInvoker>();
    World().Frame();
  }
  void Upgrade() {
    node->Upgrade();
    World().Frame();  // OnProgress follows at the tween tick
  }
  using ModelLevelProgressBar = Modules::Progression::ProgressBar::ModelLevelProgressBar;
  Suggestions* suggestions = nullptr;
  Videos* videos = nullptr;
  ModelLevelProgressBar* bar = nullptr;
  ProgressionNode* node = nullptr;
  Machine* machine = nullptr;
  ModelSkinSelectionTrigger* chooser = nullptr;
  World::Triggers::TriggerInvoker* walker = nullptr;
};

// The switch decides about the window, the bar's block and the button, while the suggestion is
// reported either way. Both settings run the same steps, so each visible result is compared with
// the switch itself.
TEST_F(SkinChoiceTest, AnUpgradeInsideTheRangeOpensTheWindowOnlyWithTheSwitchOnAndAlwaysSuggests) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    engine::Prefs::DeleteAll();  // each case starts from a fresh save
    RestartWorld();
    Build(on);
    Upgrade();  // level 1: inside 1..3
    EXPECT_EQ(chooser->UpgradeWindowVisible.Value(), on);
    EXPECT_EQ(bar->IsBlocked.Value(), on);
    EXPECT_EQ(suggestions->placements, std::vector<std::string>{"RewardedSkin_Oven"});
    chooser->TriggerUpgrade.Emit({{}, walker, TriggerState::Enter});
    EXPECT_EQ(chooser->UpgradeButtonVisible.Value(), on);
    // Also sent with the switch off, when no window is open, and the bar must stay unblocked then
    // too.
    chooser->BtnClose.Emit();
    EXPECT_FALSE(bar->IsBlocked.Value());
    EXPECT_EQ(machine->SkinId.Value(), 0);
    Upgrade();
    Upgrade();
    Upgrade();  // level 4: outside the range, ignored
    // Levels 1, 2 and 3 each report one suggestion and level 4 adds none, which makes 3 after four
    // upgrades.
    EXPECT_EQ(suggestions->placements.size(), 3u);
  }
}

TEST_F(SkinChoiceTest, PlainLooksApplyAtOnceTheRareOneOnlyAfterItsVideoAndOnce) {
  Build(true);
  Upgrade();
  // A preview changes what is shown but not the chosen look, so closing the window can simply
  // clear it back to 0.
  machine->BtnPreview.Emit(2);
  EXPECT_EQ(machine->SkinPreview.Value(), 2);
  chooser->BtnClose.Emit();
  EXPECT_EQ(machine->SkinPreview.Value(), 0);  // the chosen look shows again
  EXPECT_EQ(machine->SkinId.Value(), 0);

  // The walker stays inside from here on, so the upgrade button can come back after a purchase
  // without a second Enter.
  chooser->TriggerUpgrade.Emit({{}, walker, TriggerState::Enter});
  chooser->BtnUpgrade.Emit();
  chooser->BtnBuy.Emit(2);
  EXPECT_EQ(machine->SkinId.Value(), 2);
  EXPECT_FALSE(chooser->UpgradeWindowVisible.Value());
  EXPECT_TRUE(chooser->UpgradeButtonVisible.Value());  // still standing there

  chooser->BtnUpgrade.Emit();
  chooser->BtnBuy.Emit(7);  // no such look
  chooser->BtnBuy.Emit(3);
  // The single placement shows that look 7 asked for no video and that look 3 asked for one. The
  // assertion also guards the use of the first callback below. Until that callback runs, the old
  // look stays and the window remains open.
  ASSERT_EQ(videos->placements, std::vector<std::string>{"RewardedSkin_Oven"});
  EXPECT_EQ(machine->SkinId.Value(), 2);
  EXPECT_TRUE(chooser->UpgradeWindowVisible.Value());
  videos->callbacks[0]("impression");
  EXPECT_EQ(machine->SkinId.Value(), 3);
  EXPECT_FALSE(chooser->UpgradeWindowVisible.Value());
  EXPECT_FALSE(chooser->UpgradeButtonVisible.Value());  // never again after the rare look
  // Moves the look away from 3 first, since a second grant would otherwise leave the value
  // unchanged and go unnoticed.
  machine->SkinId.SetValue(1);
  videos->callbacks[0]("impression");  // a repeated reward grants nothing
  EXPECT_EQ(machine->SkinId.Value(), 1);
}

TEST_F(SkinChoiceTest, ALateRewardForAMachineThatWentGrantsNothingAndTwoWindowsBlockTogether) {
  Build(true);
  // A second chooser on the same machine and node. Each holds its own block on the bar, so the bar
  // is free when the last window closes.
  auto* other = &World().CreateObject("Other", &machine->Owner())->AddComponent<ModelSkinSelectionTrigger>(
      [&](ModelSkinSelectionTrigger& c) {
        c.unlockCondition = {node, {1, 3, false}};
        c.visualChoiceEnabled = {"", true};
      });
  World().Frame();
  chooser->BtnUpgrade.Emit();
  other->BtnUpgrade.Emit();
  chooser->BtnClose.Emit();
  EXPECT_TRUE(bar->IsBlocked.Value());  // the other window is still open
  other->BtnClose.Emit();
  EXPECT_FALSE(bar->IsBlocked.Value());

  chooser->BtnUpgrade.Emit();
  chooser->BtnBuy.Emit(3);
  // Goes away with its window open and its video pending. The chooser is a child and is destroyed
  // too, which must release the bar's block, or the bar would stay blocked for good.
  World().Destroy(&machine->Owner());
  World().Frame();
  videos->callbacks.back()("impression");  // must not touch the destroyed machine
  EXPECT_FALSE(bar->IsBlocked.Value());
  ExpectNoErrors();
}

// A bake station's chosen look is kept under its node: a second process shows
// it at once, counts it in the rating, and a preview shown at the end is not kept.
TEST_F(SkinChoiceTest, ABakeStationsChosenLookSurvivesARestart) {
  struct Case {
    const char* name;
    int buy;           // the look bought in the chooser
    bool rewarded;     // the video's reward arrives
    int previewAfter;  // a preview left open at the end of the first run
    int kept;
    int rating;
  };
  // The kept look is the bought one, except that the rare look 3 without its reward leaves 0. The
  // rating follows the kept look: 5 from look 3 upwards, otherwise 3. In the last row look 1 is
  // bought and 2 previewed, so a preview saved by mistake would show up as 2.
  const std::vector<Case> cases{
      {"a plain look", 2, false, 0, 2, 3},
      {"the rare look after its video", 3, true, 0, 3, 5},
      {"the rare look without its reward", 3, false, 0, 0, 3},
      {"a plain look with another previewed", 1, false, 2, 1, 3},
  };
  for (const auto& c : cases) {
    // Used for both runs. The guid stays "station", and this is how the second process finds the
    // look the first one saved. A real bake station is built here, because the small machine above
    // stores nothing.
    const auto build = [&] {
      videos = &World().CreateObject("Videos")->AddComponent<Videos>();
      World().CreateObject("Bar")->AddComponent<ModelLevelProgressBar>();
      node = World().CreateAsset<ProgressionNode>("station", [](ProgressionNode& n) {
        n.guid = "station";
        n.analyticsName = "Station";
      });
      auto* m = World().CreateObject("Station");
      auto* station = &m->AddComponent<World::Conveyor::StackableUpgrader>([&](auto& s) { s.node = node; });
      chooser = &World().CreateObject("Chooser", m)->AddComponent<ModelSkinSelectionTrigger>([&](ModelSkinSelectionTrigger& t) {
        t.unlockCondition = {node, {1, 3, false}};
        t.visualChoiceEnabled = {"", true};
      });
      World().Frame();
      return station;
    };
    RestartWorld();
    engine::Prefs::DeleteAll();
    auto* station = build();
    // Level 1 is the lower end of the range, and reaching it opens the window the purchase needs.
    if (node->Progress.Value() < 1) node->SetProgress(1);
    World().Frame();
    ASSERT_TRUE(chooser->UpgradeWindowVisible.Value()) << c.name;
    chooser->BtnBuy.Emit(c.buy);
    if (c.rewarded) {
      ASSERT_FALSE(videos->callbacks.empty()) << c.name;
      videos->callbacks.back()("impression");
    }
    if (c.previewAfter > 0) station->BtnPreview.Emit(c.previewAfter);
    World().Frame();
    // An open preview takes precedence over the chosen look on display, and without one the chosen
    // look is shown.
    EXPECT_EQ(station->SkinDisplay.Value(), c.previewAfter > 0 ? c.previewAfter : c.kept) << c.name;

    // Preferences are left alone this time. The second run buys and previews nothing, so the look
    // it shows can come from the save alone.
    RestartWorld();
    station = build();
    EXPECT_EQ(station->SkinId.Value(), c.kept) << c.name;
    EXPECT_EQ(station->SkinDisplay.Value(), c.kept) << c.name;
    EXPECT_EQ(station->SkinPreview.Value(), 0) << c.name;
    EXPECT_EQ(station->RatingScore(), c.rating) << c.name;
  }
}

}  // namespace
