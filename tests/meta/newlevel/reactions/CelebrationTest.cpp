// The level-up celebration on its real-time timeline: the collect press is the
// only way to the level rise, which pays the new level's reward; clamped
// per-level settings; the card's reward lines; where each visual step leaves
// what it moves; the player's trigger and effect once it is over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Animator.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Particles.h"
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

// Runs the bar, the reward payer and the celebration together, driven only by experience and
// button presses. The celebration in SetUp has just a card, a button and a blur, which is enough
// for timing and payment; the last test replaces it with one that has every visual piece.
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
      // Thresholds are totals, not steps: 10 experience lifts level 1 to 2, and 30 passes both 10
      // and 25 but not 50.
      b.levels = {{10}, {25}, {50}};
    });
    auto* p = World().CreateObject("Player");
    // The player is switched off before its model is added. Here it only serves to hand the level
    // node to the reward component.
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
    // Three lines, while no reward has more than two entries, so at least one line is always left
    // over and its hiding can be checked.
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
    // The presenter is given no references and has to find what it connects, so it is created
    // after the bar and the celebration.
    World().CreateObject("Presenter")->AddComponent<UiNewLevelAnimationPresenter>();
    World().CreateObject("Nudge")->AddComponent<Modules::NewLevelUI::ShowInterstitialAfterNewLevelAnimation>();
    interstitial = &World().CreateObject("Interstitial")->AddComponent<Monetisation::Ads::ServiceInterstitial>();
    // The listener is bound to this celebration, so the count covers this one alone and not the
    // one built in the last test.
    celebration->Finished.AddListener(Core::MVVM::Listener<>(celebration, [this] { ++finished; }));
    // Gives the components their first frame, after which the celebration is idle and inactive.
    World().Frame();
  }
  ProgressionNode* Node(const std::string& guid, int value) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& x) { x.guid = guid; });
    n->SetProgress(value);
    return n;
  }
  // Real seconds at 1/60 s a frame.
  void Seconds(double s) { World().Frames(static_cast<int>(s * 60.0 + 0.5), 1.0 / 60.0); }

  // Plain pointers to objects the world owns. Those under the Celebration object, such as card,
  // lines, button and blur, are no longer valid once the last test destroys it.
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
  // Exactly the first threshold: reaching it is enough, it need not be exceeded.
  experience->SetProgress(10);
  World().Frame();
  ASSERT_TRUE(celebration->IsInProgress());
  // The level bar is hidden and the blur catches touches for as long as the celebration runs. Both
  // are checked again after the end, when they must be undone.
  EXPECT_FALSE(bar->Visible.Value());
  EXPECT_TRUE(blur->RaycastTarget());
  // Settings are picked by the level being left, here 1, while the card's lines come from the
  // level being reached.
  EXPECT_EQ(presenter->Title.Value(), "One");
  // The card shows what level 2 grants: two lines, the third hidden.
  EXPECT_TRUE(lines[0]->Visible.Value());
  EXPECT_EQ(lines[0]->Text.Value(), "+ 20");
  EXPECT_EQ(lines[1]->Text.Value(), "+ 2");
  EXPECT_FALSE(lines[2]->Visible.Value());

  Seconds(8.6);
  EXPECT_FALSE(button->Interactable.Value());
  // A press before the button is usable must be lost, not remembered: the 30-second wait further
  // down would otherwise see the level rise by itself.
  button->Clicked.Emit();  // not yet usable
  Seconds(0.4);            // about 8.8 s after the start
  EXPECT_TRUE(button->Interactable.Value());
  EXPECT_TRUE(card->FrontShown());
  Seconds(30);  // no time-out: the level waits for the press
  EXPECT_EQ(level->Progress.Value(), 1);
  EXPECT_TRUE(celebration->IsInProgress());

  // The reward is measured as a difference, so a starting balance would not matter.
  const int before = inventory->GetAmount(coins);
  // Set far off so that the end of the celebration has something to shorten. The later check needs
  // a start above kForwardSeconds to mean anything.
  interstitial->SetTimerActive(100.f);
  button->Clicked.Emit();
  button->Clicked.Emit();  // a second press is not received
  // Brackets the end of the collect half: nothing has changed 2.4 s after the press, and by 2.6 s
  // it is over. The level rises at that end, not at the press.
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
  // The inventory is read a second later, which leaves the payment time to arrive.
  Seconds(1);
  // Level 2 takes entry 1 of the rewards, 20 + 2 = 22. A doubled press or a wrong index would give
  // another sum.
  EXPECT_EQ(inventory->GetAmount(coins) - before, 22);  // the reward of reaching level 2
}

TEST_F(CelebrationTest, TwoThresholdsCelebrateTwiceAndShortSettingsUseTheirLastEntry) {
  // Passes two thresholds in one step. They must be celebrated one after the other, each waiting
  // for its own press, and not merged into a single rise of two levels.
  experience->SetProgress(30);
  World().Frame();
  EXPECT_EQ(presenter->Title.Value(), "One");
  Seconds(9);
  button->Clicked.Emit();
  // Longer than the collect half, which ends within 2.6 s of the press, so the level has risen by
  // now.
  Seconds(3);
  EXPECT_EQ(level->Progress.Value(), 2);
  Seconds(0.1);  // the bar starts the next one
  ASSERT_TRUE(celebration->IsInProgress());
  EXPECT_EQ(presenter->Title.Value(), "One");  // level 2 has no entry: the last one, warned
  bool warned = false;
  // The text is searched for as a part of each warning, so the rest of the wording can change
  // freely.
  for (const auto& w : Logged(engine::LogType::Warning)) warned = warned || w.find("no settings for level 2") != std::string::npos;
  EXPECT_TRUE(warned);
  Seconds(9);
  button->Clicked.Emit();
  Seconds(3);
  EXPECT_EQ(level->Progress.Value(), 3);
  Seconds(1);
  // 30 is below the third threshold of 50, so no third celebration follows.
  EXPECT_FALSE(celebration->IsInProgress());
  EXPECT_EQ(finished, 2);
  // Falling back to the last settings entry may warn but must not log an error.
  ExpectNoErrors();
}

// Every reference the celebration moves, each checked where its step leaves it
// at the end of the first half (about 8.8 s) and after the collect half.
TEST_F(CelebrationTest, EachVisualStepLeavesItsPieceWhereItsSettingsSayAndTheCollectTakesThemBack) {
  // The small celebration from SetUp goes first, so that the bar's level-up is answered by the
  // full one alone. The frame after it lets the removal finish before the new objects are built.
  World().Destroy(&celebration->Owner());
  World().Frame();
  auto* root = World().CreateObject("FullCelebration");
  auto& rootGroup = root->AddComponent<engine::CanvasGroup>();
  auto* cardObject = World().CreateObject("Card", root);
  // A start away from the origin, so that flying back to it can be told from a reset to zero.
  cardObject->Tf().SetPosition({0, -100, 0});
  auto& cardGroup = cardObject->AddComponent<engine::CanvasGroup>();
  auto* front = World().CreateObject("Front", cardObject);
  auto* back = World().CreateObject("Back", cardObject);
  auto& fullCard = cardObject->AddComponent<UiLevelRewardsCardModel>([&](UiLevelRewardsCardModel& c) {
    c._cardTransform = &cardObject->Tf();
    c._frontSide = front;
    c._backSide = back;
    c._canvasGroup = &cardGroup;
  });
  auto* fly = World().CreateObject("FlyPoint", root);
  fly->Tf().SetPosition({0, 50, 0});
  auto* star = World().CreateObject("Star", root);
  auto* badge = World().CreateObject("Badge", root);
  badge->Tf().SetPosition({-200, 300, 0});
  // A scale other than 1 shows that the bounce returns to the badge's own scale and not to a fixed
  // one.
  badge->Tf().SetLocalScale({0.5f, 0.5f, 0.5f});
  auto* nextBadge = World().CreateObject("NextBadge", root);
  auto& levelText = World().CreateObject("Level", root)->AddComponent<engine::TextLabel>();
  auto& header = World().CreateObject("Header", root)->AddComponent<engine::TextLabel>();
  auto* barObject = World().CreateObject("CelebrationBar", root);
  auto& barGroup = barObject->AddComponent<engine::CanvasGroup>();
  auto& barRect = barObject->AddComponent<engine::RectTransform>();
  auto& fill = World().CreateObject("Fill", barObject)->AddComponent<engine::Image>();
  fill.SetFillAmount(0.25f);
  auto* buttonObject = World().CreateObject("FullCollect", root);
  auto& buttonRect = buttonObject->AddComponent<engine::RectTransform>();
  auto& fullButton = buttonObject->AddComponent<UiCollectButton>([&](UiCollectButton& b) { b._rectTransform = &buttonRect; });
  auto& fullBlur = World().CreateObject("FullBlur", root)->AddComponent<engine::Image>();
  auto& full = root->AddComponent<UiNewLevelAnimation>([&](UiNewLevelAnimation& u) {
    auto& r = u._references;
    r._blur = &fullBlur;
    r._canvasGroupRoot = &rootGroup;
    r._headerOutput = &header;
    r._levelOutput = &levelText;
    r._animatedStar = &star->Tf();
    r._currentLevelStar = &badge->Tf();
    r._nextLevelStar = nextBadge;
    r._progressBar = &barGroup;
    r._progressFill = &fill;
    r._card = &fullCard;
    r._cardFlyPoint = &fly->Tf();
    r._collectButton = &fullButton;
    // Each pair gives a place on screen and a place out of view. The button must start at the
    // hidden one, rest at the default one and go back to the hidden one after the press.
    u._settings._defaultButtonPosition = {0, 100};
    u._settings._hiddenButtonPosition = {0, -300};
    u._settings._defaultProgressBarPosition = {0, 500};
    u._settings._hiddenProgressBarPosition = {0, 800};
    u._levels = {{"Zero", {}}, {"One", {}}};
  });
  // After it: the player's trigger and one pooled effect at the player's point.
  auto* controller = World().CreateAsset<engine::AnimatorController>("PlayerAnimation", [](engine::AnimatorController& c) {
    c.parameters = {{"OnLevel", engine::AnimatorParameterType::Trigger}};
    engine::AnimatorLayerSpec layer;
    // The only state makes no use of OnLevel, so the trigger stays set once fired and can still be
    // read at the end.
    layer.states = {{"Idle", 1.f, true, {}}};
    c.layers = {layer};
  });
  auto& animator = World().CreateObject("PlayerBody")->AddComponent<engine::Animator>();
  animator.SetController(controller);
  auto& effect = World().CreateTemplate("LevelUpEffect")->AddComponent<engine::ParticleSystem>();
  // Long enough to be still playing at the last check, which comes less than a second after the
  // celebration ends.
  effect.SetDuration(1.f);
  auto* point = World().CreateObject("EffectPoint");
  // Away from the origin, so an effect left at a default position is not counted.
  point->Tf().SetPosition({3, 0, 4});
  World().CreateObject("PlayerReaction")->AddComponent<Modules::NewLevelUI::StartNewLevelAnimationOnPlayerLevel>([&](auto& a) {
    a._animator = &animator;
    a._upgradeEffect = &effect;
    a._upgradeEffectPoint = &point->Tf();
  });
  World().CreateObject("FullPresenter")->AddComponent<UiNewLevelAnimationPresenter>();
  World().Frame();
  // A quaternion and its negative are the same turn, hence the absolute value. The limit of 0.9999
  // allows about 1.6 degrees of difference.
  const auto same = [](const engine::Quaternion& a, const engine::Quaternion& b) { return std::abs(glm::dot(a, b)) > 0.9999f; };
  const auto near = [](const engine::Vector3& a, const engine::Vector3& b) { return glm::length(a - b) < 1e-3f; };
  // Counts playing effects within a thousandth of a unit of the player's point. The template
  // itself is skipped, since what should play is a separate instance of it.
  const auto played = [&] {
    int n = 0;
    for (auto* p : engine::FindObjectsOfType<engine::ParticleSystem>(false))
      if (p != &effect && p->IsPlaying() && glm::length(p->GetTransform().Position() - engine::Vector3(3, 0, 4)) < 1e-3f) ++n;
    return n;
  };

  experience->SetProgress(10);
  World().Frame();
  ASSERT_TRUE(full.IsInProgress());
  // At the start the pieces already hold the old level's content but are transparent, inactive or
  // out of view, so nothing flashes before its step.
  EXPECT_EQ(levelText.GetText(), "1");
  EXPECT_FLOAT_EQ(levelText.GetColor().a, 0.f);
  EXPECT_FLOAT_EQ(cardGroup.Alpha(), 0.f);
  EXPECT_FALSE(header.Owner().ActiveSelf());
  EXPECT_EQ(buttonRect.AnchoredPosition(), engine::Vector2(0, -300));
  Seconds(1);
  EXPECT_NEAR(fullBlur.GetColor().a, 0.5f, 0.02f) << "the blur's fade";
  EXPECT_TRUE(star->ActiveSelf()) << "the star spins";
  // Brings the total to 8.9 s, just past the end of the first half, when every step has settled
  // and the button is ready.
  Seconds(7.9);
  EXPECT_FALSE(star->ActiveSelf()) << "flown into the badge";
  EXPECT_TRUE(near(badge->Tf().LocalScale(), {0.5f, 0.5f, 0.5f})) << "the badge's bounce ends where it began";
  EXPECT_TRUE(nextBadge->ActiveSelf());
  // Only the label shows 2 here. The level node itself rises at the end of the collect half, so
  // the display runs ahead of the progress until the press.
  EXPECT_EQ(levelText.GetText(), "2");
  EXPECT_FLOAT_EQ(levelText.GetColor().a, 1.f);
  EXPECT_FLOAT_EQ(cardGroup.Alpha(), 1.f);
  EXPECT_FLOAT_EQ(barGroup.Alpha(), 1.f);
  EXPECT_NEAR(fill.FillAmount(), 0.75f, 1e-4f);
  EXPECT_TRUE(header.Owner().ActiveSelf());
  EXPECT_TRUE(near(cardObject->Tf().Position(), {0, 50, 0})) << "moved to its fly point";
  EXPECT_TRUE(near(cardObject->Tf().LocalScale(), {2, 2, 2}));
  EXPECT_TRUE(same(cardObject->Tf().Rotation(), engine::Rotations::FromEuler(0, 180, 0))) << "turned round";
  // The half turn and the side shown go together: the front is active at 180 degrees, the back at
  // none.
  EXPECT_TRUE(fullCard.FrontShown());
  EXPECT_TRUE(front->ActiveSelf());
  EXPECT_FALSE(back->ActiveSelf());
  EXPECT_EQ(buttonRect.AnchoredPosition(), engine::Vector2(0, 100));
  EXPECT_TRUE(fullButton.Interactable.Value());
  EXPECT_FALSE(animator.IsTriggerSet("OnLevel")) << "the player's reaction waits for the end";

  fullButton.Clicked.Emit();
  // The collect half is checked in two stages. By 1.2 s the button and bar have slid out and the
  // card has turned back; its flight home, its shrinking and the fade of the whole are checked at
  // 2.6 s.
  Seconds(1.2);
  EXPECT_EQ(buttonRect.AnchoredPosition(), engine::Vector2(0, -300)) << "the button slides away";
  EXPECT_EQ(barRect.AnchoredPosition(), engine::Vector2(0, 800));
  EXPECT_TRUE(same(cardObject->Tf().Rotation(), engine::Quaternion(1, 0, 0, 0))) << "turned back";
  EXPECT_FALSE(fullCard.FrontShown());
  Seconds(1.4);
  EXPECT_TRUE(near(cardObject->Tf().Position(), {0, -100, 0}));
  EXPECT_TRUE(near(cardObject->Tf().LocalScale(), {1, 1, 1}));
  EXPECT_FLOAT_EQ(rootGroup.Alpha(), 0.f);
  EXPECT_FALSE(full.IsInProgress());
  EXPECT_FALSE(root->ActiveSelf());
  // The reaction follows the end of the celebration, so it is checked only after the root has gone
  // inactive.
  EXPECT_TRUE(animator.IsTriggerSet("OnLevel"));
  EXPECT_EQ(played(), 1) << "one effect at the player's point";
  EXPECT_EQ(level->Progress.Value(), 2);
}

}  // namespace
