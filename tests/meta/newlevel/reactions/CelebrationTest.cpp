// The level-up celebration on its real-time timeline: the collect press is the
// only way to the level rise, which pays the new level's reward; clamped
// per-level settings; the card's reward lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/levelbar/ModelLevelProgressBar.h"
#include "meta/newlevel/LootableReward.h"
#include "meta/newlevel/UiNewLevelAnimation.h"
#include "meta/newlevel/reactions/NewLevelReactions.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "tests/support/EngineTest.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/ModelPlayer.h"
#include "world/player/PlayerMoneyRewardOnLevelUp.h"
#include "world/player/ServiceJoystick.h"

namespace {

using Core::Progression::ProgressionNode;
using Modules::NewLevelUI::LevelRewardsCardSettings;
using Modules::NewLevelUI::LootableReward;
using Modules::NewLevelUI::UiCollectButton;
using Modules::NewLevelUI::UiLevelRewardsCardModel;
using Modules::NewLevelUI::UiLevelRewardsCardPresenter;
using Modules::NewLevelUI::UiMoneyRewardModel;
using Modules::NewLevelUI::UiNewLevelAnimation;
using Modules::NewLevelUI::UiNewLevelAnimationPresenter;
using Modules::Progression::ProgressBar::ModelLevelProgressBar;

class CelebrationTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* coinItem = &World().CreateTemplate("CoinItem")->AddComponent<World::Looting::ModelLootable>();
    coins = World().CreateAsset<World::Looting::LootableDefinition>("Coins", [&](auto& d) {
      d.guid = "c01";
      d.template_ = coinItem;
    });
    inventory = &World().CreateObject("Inventory")->AddComponent<World::Looting::ServiceInventory>();
    World().CreateObject("Joystick")->AddComponent<World::Player::ServiceJoystick>();
    experience = Node("exp", 0);
    level = Node("level", 1);
    bar = &World().CreateObject("Bar")->AddComponent<ModelLevelProgressBar>([&](ModelLevelProgressBar& b) {
      b.nodeExperience = experience;
      b.nodeLevel = level;
      b.levels = {{10}, {25}, {50}};
    });
    auto* p = World().CreateObject("Player");
    p->SetActive(false);
    auto* player = &p->AddComponent<World::Player::ModelPlayer>([&](auto& m) { m.nodePlayerLevel = level; });
    World().CreateObject("LevelReward")->AddComponent<World::Player::PlayerMoneyRewardOnLevelUp>([&](auto& r) {
      // Entry i: reaching level i + 1.
      r._moneyRewards = {LootableReward{{{coins, 5}}}, LootableReward{{{coins, 20}, {coins, 2}}},
                         LootableReward{{{coins, 40}}}};
      r._modelPlayer = player;
    });

    auto* root = World().CreateObject("Celebration");
    auto* cardObject = World().CreateObject("Card", root);
    for (int i = 0; i < 3; ++i)
      lines.push_back(&World().CreateObject("Line" + std::to_string(i), cardObject)->AddComponent<UiMoneyRewardModel>());
    card = &cardObject->AddComponent<UiLevelRewardsCardModel>([&](UiLevelRewardsCardModel& c) {
      for (auto* l : lines) c._moneyRewardModels.emplace_back(l);
    });
    presenter = &cardObject->AddComponent<UiLevelRewardsCardPresenter>([&](auto& c) { c.card = card; });
    button = &World().CreateObject("Collect", root)->AddComponent<UiCollectButton>();
    blur = &World().CreateObject("Blur", root)->AddComponent<engine::Image>();
    celebration = &root->AddComponent<UiNewLevelAnimation>([&](UiNewLevelAnimation& u) {
      u._references._card = card;
      u._references._collectButton = button;
      u._references._blur = blur;
      u._levels = {{"Zero", {}}, {"One", {}}};  // shorter than the levels it can start from
    });
    World().CreateObject("Presenter")->AddComponent<UiNewLevelAnimationPresenter>();
    World().CreateObject("Nudge")->AddComponent<Modules::NewLevelUI::ShowInterstitialAfterNewLevelAnimation>();
    interstitial = &World().CreateObject("Interstitial")->AddComponent<Monetisation::Ads::ServiceInterstitial>();
    celebration->Finished.AddListener(Core::MVVM::Listener<>(celebration, [this] { ++finished; }));
    World().Frame();
  }
  ProgressionNode* Node(const std::string& guid, int value) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& x) { x.guid = guid; });
    n->SetProgress(value);
    return n;
  }
  // Real seconds at 1/60 s a frame.
  void Seconds(double s) { World().Frames(static_cast<int>(s * 60.0 + 0.5), 1.0 / 60.0); }

  World::Looting::LootableDefinition* coins = nullptr;
  World::Looting::ServiceInventory* inventory = nullptr;
  ProgressionNode* experience = nullptr;
  ProgressionNode* level = nullptr;
  ModelLevelProgressBar* bar = nullptr;
  std::vector<UiMoneyRewardModel*> lines;
  UiLevelRewardsCardModel* card = nullptr;
  UiLevelRewardsCardPresenter* presenter = nullptr;
  UiCollectButton* button = nullptr;
  engine::Image* blur = nullptr;
  UiNewLevelAnimation* celebration = nullptr;
  Monetisation::Ads::ServiceInterstitial* interstitial = nullptr;
  int finished = 0;
};

TEST_F(CelebrationTest, OnlyTheCollectPressRaisesTheLevelOnceAndPaysTheNewLevelsReward) {
  EXPECT_FALSE(celebration->Owner().ActiveSelf());  // idle: deactivated on creation
  experience->SetProgress(10);
  World().Frame();
  ASSERT_TRUE(celebration->IsInProgress());
  EXPECT_FALSE(bar->Visible.Value());
  EXPECT_TRUE(blur->RaycastTarget());
  EXPECT_EQ(presenter->Title.Value(), "One");
  // The card shows what level 2 grants: two lines, the third hidden.
  EXPECT_TRUE(lines[0]->Visible.Value());
  EXPECT_EQ(lines[0]->Text.Value(), "+ 20");
  EXPECT_EQ(lines[1]->Text.Value(), "+ 2");
  EXPECT_FALSE(lines[2]->Visible.Value());

  Seconds(8.6);
  EXPECT_FALSE(button->Interactable.Value());
  button->Clicked.Emit();  // not yet usable
  Seconds(0.4);            // about 8.8 s after the start
  EXPECT_TRUE(button->Interactable.Value());
  EXPECT_TRUE(card->FrontShown());
  Seconds(30);  // no time-out: the level waits for the press
  EXPECT_EQ(level->Progress.Value(), 1);
  EXPECT_TRUE(celebration->IsInProgress());

  const int before = inventory->GetAmount(coins);
  interstitial->SetTimerActive(100.f);
  button->Clicked.Emit();
  button->Clicked.Emit();  // a second press is not received
  Seconds(2.4);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(level->Progress.Value(), 1);
  Seconds(0.2);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(level->Progress.Value(), 2);
  EXPECT_LE(interstitial->TimerActive(), Monetisation::Ads::ServiceInterstitial::kForwardSeconds);  // brought close
  EXPECT_FALSE(celebration->IsInProgress());
  EXPECT_FALSE(blur->RaycastTarget());
  EXPECT_TRUE(bar->Visible.Value());
  EXPECT_FALSE(card->FrontShown());
  Seconds(1);
  EXPECT_EQ(inventory->GetAmount(coins) - before, 22);  // the reward of reaching level 2
}

TEST_F(CelebrationTest, TwoThresholdsCelebrateTwiceAndShortSettingsUseTheirLastEntry) {
  experience->SetProgress(30);
  World().Frame();
  EXPECT_EQ(presenter->Title.Value(), "One");
  Seconds(9);
  button->Clicked.Emit();
  Seconds(3);
  EXPECT_EQ(level->Progress.Value(), 2);
  Seconds(0.1);  // the bar starts the next one
  ASSERT_TRUE(celebration->IsInProgress());
  EXPECT_EQ(presenter->Title.Value(), "One");  // level 2 has no entry: the last one, warned
  bool warned = false;
  for (const auto& w : Logged(engine::LogType::Warning)) warned = warned || w.find("no settings for level 2") != std::string::npos;
  EXPECT_TRUE(warned);
  Seconds(9);
  button->Clicked.Emit();
  Seconds(3);
  EXPECT_EQ(level->Progress.Value(), 3);
  Seconds(1);
  EXPECT_FALSE(celebration->IsInProgress());
  EXPECT_EQ(finished, 2);
  ExpectNoErrors();
}

}  // namespace
