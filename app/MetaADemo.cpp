/*
 * Drives a scripted run through the meta features: an upgrade zone that takes gems for oven
 * levels, a timed booster, a level bar with its celebration, a roulette, and a choice of looks for
 * a bake station. CreateMetaAContent clears the shared state and makes the assets, BuildMetaALevel
 * wires them into scene objects, and ObserveMetaA then watches their values after each frame,
 * prints what changed and presses buttons in the player's place. A purchase in the zone comes back
 * through OnPay and OnBuy, and the first one launches the booster. These steps share g_content,
 * g_run and g_out, so the content must exist before the level, and the level before the frames are
 * observed.
 */
#include "app/MetaADemo.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "app/DemoRoute.h"
#include "app/PlayerDemo.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/prices/NodeLevelInfo.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "meta/boosters/ModelBoosterCard.h"
#include "meta/boosters/ServiceBoosterStateTracker.h"
#include "meta/levelbar/ModelLevelProgressBar.h"
#include "meta/newlevel/LootableReward.h"
#include "meta/newlevel/UiNewLevelAnimation.h"
#include "meta/newlevel/reactions/NewLevelReactions.h"
#include "meta/roulette/ModelRoulette.h"
#include "meta/skins/ISkinnable.h"
#include "meta/skins/choice/ModelSkinSelectionTrigger.h"
#include "customers/happiness/rating/ServiceRestaurantRating.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/triggers/TriggerArea.h"
#include "world/player/ModelPlayer.h"
#include "world/player/PlayerMoneyRewardOnLevelUp.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Modules::Boosters::BoosterStateTrackerPayload;
using Modules::Boosters::ServiceBoosterStateTracker;
using Modules::Boosters::Core::BoosterDefinition;
using Modules::Boosters::UICard::ModelBoosterCard;
using Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger;
using Modules::NewLevelUI::UiCollectButton;
using Modules::NewLevelUI::UiNewLevelAnimation;
using Modules::Progression::ProgressBar::ModelLevelProgressBar;
using World::Looting::LootableDefinition;
using World::Looting::ServiceInventory;

constexpr float kZoneX = route::kOvenZoneX;
constexpr float kZoneZ = 0.f;
constexpr float kStationX = 30.f;  // the bake station, clear of the other demos' areas
constexpr float kStationZ = -30.f;
// The gems come on the way back to the shelf once the player has passed this
// (after the money demo's purchase and its coins), before it enters the zone.
constexpr float kGrantPastX = route::kHideX;
// Covers the first oven price and not the second on its own: 100 - 40 leaves 60, short of the 80
// asked next.
constexpr int kGrant = 100;
constexpr float kFillSeconds = 0.8f;  // the shelf's second wait is 0.9 s; its first, 0.6 s, falls short
constexpr float kBoosterSeconds = 1.f;
// One oven purchase appends this much, which equals the level bar's first entry, so the two must
// be changed together for a single purchase to be able to fill it.
constexpr int kExperiencePerLevel = 4;
constexpr float kCelebrationPace = 0.15f;  // the demo's celebration plays at about seven times the default pace

// A bake station's look, until the stations carry their own: 3 points of
// decoration from level 1, 5 for the rare look.
class DemoBakeStationLook : public Core::MVVM::AViewModel, public Modules::Skins::ISkinnable {
  BRIO_COMPONENT(DemoBakeStationLook, Core::MVVM::AViewModel)

 public:
  engine::Ref<ProgressionNode> node;
  ProgressionNode* Node() const override { return node.TryGet(); }
  // An absent node or one still at level 0 adds nothing to the venue's rating. From level 1 on,
  // looks 0 to 2 score 3 and looks from 3 up score 5.
  int RatingScore() const override {
    if (!node || node->Progress.Value() <= 0) return 0;
    return SkinId.Value() >= 3 ? 5 : 3;
  }

 protected:
  // The shared set holds a bare pointer to this component, so each enable needs its matching
  // remove on disable; otherwise readers of the set would go on counting a station that is
  // switched off.
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
  // A look being previewed wins over the one owned: with preview 3 and owned 2 the station shows
  // 3, and once the preview is back at 0 it shows 2 again.
  void OnUpdate() override { SkinDisplay.SetValue(SkinPreview.Value() > 0 ? SkinPreview.Value() : SkinId.Value()); }
};

// The assets shared by the build, the listeners and the observers. The pointers are null until
// CreateMetaAContent fills them, and the code that builds the level uses them without testing.
struct Content {
  LootableDefinition* gems = nullptr;
  ProgressionNode* oven = nullptr;
  ProgressionNode* launches = nullptr;
  BoosterDefinition* booster = nullptr;
  ProgressionNode* experience = nullptr;
  std::vector<Core::Progression::Prices::NodeLevelInfo> ovenLevels;
};
Content g_content;

// Progress of one run. The scene objects are held as Refs and tested before use, since they belong
// to the level, while the flags are latches that let a step happen or print once. A value of -1
// means not read yet.
struct Run {
  engine::Ref<ModelUpgradeTrigger> zone;
  engine::Ref<ModelBoosterCard> card;
  engine::Ref<ServiceBoosterStateTracker> tracker;
  engine::Ref<ModelLevelProgressBar> bar;
  engine::Ref<UiNewLevelAnimation> celebration;
  engine::Ref<UiCollectButton> button;
  std::string counter;
  bool pressed = false;
  int playerLevel = -1;
  engine::Ref<Modules::Roulette::ModelRoulette> roulette;
  bool rolled = false;
  bool wasRunning = false;
  std::string prize;
  engine::Ref<Modules::Skins::ModelSkinSelectionTrigger> chooser;
  engine::Ref<DemoBakeStationLook> look;
  int shownRating = -1;
  double ready = -1;
  bool granted = false;
  bool steppedIn = false;
  bool still = false;
  bool boosted = false;
  int bought = 0;
  int boostersRun = 0;
  int levelsUp = 0;
  double boostStart = 0;
  std::string price;
  std::string shown;  // the card's last estimate printed
};
Run g_run;
std::ostream* g_out = nullptr;

// Joins the entries of a composed price with plus signs: one entry of 40 gives "40 Gems". A price
// without entries gives an empty string, which ObserveMetaA takes to mean that no price was noted.
std::string PriceText(const Core::Progression::Prices::NodeLevelInfo& level) {
  std::string s;
  for (const auto& e : level.ComposePrice()) s += (s.empty() ? "" : " + ") + std::to_string(e.amount) + " " + e.type->Name();
  return s;
}

// Counts as 0 while no inventory service is registered, so the messages can be printed at any
// time.
int Gems() {
  auto* inventory = ServiceInventory::Container().Resolve(true);
  return inventory != nullptr ? inventory->GetAmount(g_content.gems) : 0;
}

// Runs inside the zone's pay channel, between two observations. The price comes from the text
// noted when the player headed for the zone, because the zone itself may already be offering
// another level by the time a message is printed.
void OnPay() {
  ++g_run.bought;
  if (g_out != nullptr)
    *g_out << Stamp() << "upgrades: the fill completes; " << g_run.price << " leave the inventory (balance " << Gems()
           << " Gems)\n";
}

void OnBuy() {
  if (g_out != nullptr)
    *g_out << Stamp() << "upgrades: the oven's node rises to level " << g_content.oven->Progress.Value() << " (price "
           << g_run.price << ")\n";
  // The booster is launched by the first purchase alone; later ones just report the new level. The
  // flag and the start time are set before the seconds are added, because OnBoosterStatus drops
  // events while the flag is down and measures from that start: a status raised from within
  // AddSeconds would otherwise go missing.
  if (!g_run.boosted) {
    g_run.boosted = true;
    g_run.boostStart = engine::Time::GameTimeAsDouble();
    g_content.booster->AddSeconds(kBoosterSeconds);
  }
}

// Counts and prints starts, and prints ends with the game time elapsed since the purchase. Events
// from before the first purchase are ignored, because no start time has been taken for them.
void OnBoosterStatus(const BoosterStateTrackerPayload& p) {
  if (g_out == nullptr || !g_run.boosted) return;
  if (p.Status) {
    ++g_run.boostersRun;
    *g_out << Stamp() << "boosters: " << g_content.booster->Name() << " starts for " << Fixed(kBoosterSeconds)
           << " s of game time (launch " << p.TotalAmount << ")\n";
  } else {
    *g_out << Stamp() << "boosters: " << g_content.booster->Name() << " ends after "
           << Fixed(static_cast<float>(engine::Time::GameTimeAsDouble() - g_run.boostStart)) << " s of game time\n";
  }
}

// Every authored duration of the celebration times `pace`.
Modules::NewLevelUI::NewLevelAnimationSettings PacedSettings(float pace) {
  // Starts from the authored defaults and scales this one instance, so other users of the settings
  // keep their pace.
  Modules::NewLevelUI::NewLevelAnimationSettings s;
  // Pointers to the fields let one loop scale them all; at a pace of 0.15 a duration of 1 s
  // becomes 0.15 s. A duration field added to the settings must be listed here too, or it will
  // play at its default length among the shortened ones.
  for (float* d : {&s._fadeDuration, &s._rotateStarDuration, &s._backgroundStarDuration, &s._flyStarDelay,
                   &s._flyStarDuration, &s._scaleLevelStarDuration, &s._lerpProgressFillDuration,
                   &s._scaleHeaderTextDuration, &s._cardMoveAnimationDelay, &s._moveCardDuration,
                   &s._cardScaleAnimationDelay, &s._scaleCardDuration, &s._rotateCardDelay, &s._rotateCardDuration,
                   &s._showButtonDelay, &s._showButtonDuration, &s._moveProgressBarDuration,
                   &s._rotateCardOnCollectDuration, &s._moveCardOnCollectDelay, &s._moveCardOnCollectDuration,
                   &s._fadeOutDelay, &s._fadeOutDuration})
    *d *= pace;
  return s;
}

// Builds from the leaves up: the star template and its target before the bar, then the reward
// line, card, button and blur before the celebration, since each later component is handed
// pointers to the earlier ones.
void BuildLevelBarAndCelebration() {
  auto* canvas = engine::CreateObject("MetaCanvas");
  auto* star = engine::CreateObject("StarTemplate", canvas);
  // The template stays inactive so that it is not itself a star on the canvas; the bar gets its
  // transform as the prefab for the stars in flight.
  star->SetActive(false);
  auto* target = engine::CreateObject("BarTarget", canvas);
  auto* bar = &canvas->AddComponent<ModelLevelProgressBar>([&](ModelLevelProgressBar& b) {
    b.starParticlePrefab = &star->Tf();
    b.starParticleContainer = &canvas->Tf();
    b.starTarget = &target->Tf();
    b.nodeExperience = g_content.experience;
    b.nodeLevel = PlayerLevelNode();
    // With 4 experience per level the three entries come to 4, 12 and 24, so changing the constant
    // scales the whole ladder.
    b.levels = {{kExperiencePerLevel}, {3 * kExperiencePerLevel}, {6 * kExperiencePerLevel}};
    // Quick stars, so that the celebration plays whole in the default run.
    b.secondsExplode = 0.2f;
    b.secondsDelay = 0.1f;
    b.secondsCollect = 0.2f;
  });
  // Off until the player heads for the zone: a new player's level 0 would
  // ask for the celebration of level 1 before its first delivery makes it.
  bar->SetEnabled(false);

  auto* root = engine::CreateObject("Celebration");
  auto* cardObject = engine::CreateObject("RewardCard", root);
  auto* line = &engine::CreateObject("Line", cardObject)->AddComponent<Modules::NewLevelUI::UiMoneyRewardModel>();
  auto* card = &cardObject->AddComponent<Modules::NewLevelUI::UiLevelRewardsCardModel>(
      [&](auto& c) { c._moneyRewardModels.emplace_back(line); });
  cardObject->AddComponent<Modules::NewLevelUI::UiLevelRewardsCardPresenter>([&](auto& p) { p.card = card; });
  auto* button = &engine::CreateObject("Collect", root)->AddComponent<UiCollectButton>();
  auto* blur = &engine::CreateObject("Blur", root)->AddComponent<engine::Image>();
  auto* celebration = &root->AddComponent<UiNewLevelAnimation>([&](UiNewLevelAnimation& u) {
    u._settings = PacedSettings(kCelebrationPace);
    u._references._card = card;
    u._references._collectButton = button;
    u._references._blur = blur;
    u._levels = {{"Welcome", {}}, {"Level 2", {}}, {"Level 3", {}}, {"Level 4", {}}};
  });
  auto* reactions = engine::CreateObject("CelebrationReactions");
  reactions->AddComponent<Modules::NewLevelUI::UiNewLevelAnimationPresenter>();
  reactions->AddComponent<Modules::NewLevelUI::ShowInterstitialAfterNewLevelAnimation>();
  // The number printed is the node's present value plus one: a player still at level 0 is told
  // that the celebration starts for level 1.
  celebration->Started.AddListener(Core::MVVM::Listener<>(celebration, [] {
    if (g_out != nullptr)
      *g_out << Stamp() << "celebration: starts for level " << PlayerLevelNode()->Progress.Value() + 1 << "\n";
  }));
  celebration->Finished.AddListener(Core::MVVM::Listener<>(celebration, [] {
    ++g_run.levelsUp;
    if (g_out != nullptr) *g_out << Stamp() << "celebration: finished\n";
  }));
  g_run.bar = engine::Ref<ModelLevelProgressBar>(bar);
  g_run.celebration = engine::Ref<UiNewLevelAnimation>(celebration);
  g_run.button = engine::Ref<UiCollectButton>(button);
  // A rebuilt level brings a new button, so the press latch starts afresh with the new references.
  // The run's totals are not touched here; they last until the content is created again.
  g_run.pressed = false;
}

// Builds the wheel, its six prizes and the two binders that draw it. The roll itself is left to
// ObserveRoulette, which waits until the scene is ready.
void BuildRoulette() {
  auto* o = engine::CreateObject("Roulette");
  auto* sector = engine::CreateObject("SectorTemplate", o);
  sector->SetActive(false);
  auto* sectorModel = &sector->AddComponent<Modules::Roulette::VisualSector>();
  auto* roulette = &o->AddComponent<Modules::Roulette::ModelRoulette>([&](Modules::Roulette::ModelRoulette& r) {
    r.spinDuration = 2.f;
    // Asset names count from 0 and titles from 1, so the asset Prize0 is announced as "Prize 1".
    for (int i = 0; i < 6; ++i)
      r.rewards.emplace_back(engine::World::Get().CreateAsset<Modules::Roulette::RouletteReward>(
          "Prize" + std::to_string(i), [&](Modules::Roulette::RouletteReward& p) { p.title = "Prize " + std::to_string(i + 1); }));
  });
  auto* wheel = engine::CreateObject("Wheel", o);
  wheel->AddComponent<Modules::Roulette::BindSectorBuilder>([&](auto& b) {
    // The binders find the model's properties by these strings, so the compiler will not notice
    // when a property is renamed; the text has to be changed by hand.
    b.property = "Rewards";
    b.prefab = sectorModel;
  });
  wheel->AddComponent<Modules::Roulette::BindRotateFloat>([](auto& b) { b.property = "RouletteAngle"; });
  g_run.roulette = engine::Ref<Modules::Roulette::ModelRoulette>(roulette);
  g_run.rolled = false;
}

// Places the bake station and its look chooser. Both hang on the oven's node, the same one the
// upgrade zone raises, so an oven purchase is also what brings up the choice of looks.
void BuildSkinZone() {
  auto* station = engine::CreateObject("BakeStation");
  station->Tf().SetPosition({kStationX, 0.f, kStationZ});
  auto* look = &station->AddComponent<DemoBakeStationLook>([](DemoBakeStationLook& l) { l.node = g_content.oven; });
  auto* chooser = &engine::CreateObject("SkinChoice", station)->AddComponent<Modules::Skins::ModelSkinSelectionTrigger>(
      [](Modules::Skins::ModelSkinSelectionTrigger& c) {
        c.unlockCondition = {g_content.oven, {1, 3, false}};
        c.visualChoiceEnabled = {"", true};
      });
  // Answers the window as the player would, from within the visibility change itself. Closing the
  // window raises the same event with false, which is passed over. Until ObserveMetaA has supplied
  // a stream the listener returns early, and then no look is chosen either.
  chooser->UpgradeWindowVisible.AddListener(Core::MVVM::Listener<bool>(chooser, [chooser](const bool& open) {
    if (!open || g_out == nullptr) return;
    *g_out << Stamp() << "skins: the look window opens on the oven's rise (level bar blocked: "
           << (Modules::Skins::ModelSkinSelectionTrigger::Blocks() > 0 ? "yes" : "no") << "); look 2 is chosen\n";
    // Look 2 lies below the rare look's threshold of 3, so a station wearing it still scores 3 and
    // not 5.
    chooser->BtnBuy.Emit(2);
  }));
  g_run.chooser = engine::Ref<Modules::Skins::ModelSkinSelectionTrigger>(chooser);
  g_run.look = engine::Ref<DemoBakeStationLook>(look);
}

// Rolls the wheel once, half a second after the scene became ready, then waits for it to stop. The
// caller passes real seconds, counted from the first frame that found the scene ready.
void ObserveRoulette(std::ostream& out, double sinceReady) {
  auto* roulette = g_run.roulette.TryGet();
  if (roulette == nullptr) return;
  if (!g_run.rolled && sinceReady >= 0.5) {
    g_run.rolled = true;
    roulette->Show();
    out << Stamp() << "roulette: window shown (\"" << roulette->Message.Value() << "\"), "
        << roulette->rewards.size() << " sectors; the wheel is rolled\n";
    roulette->BtnRoll.Emit();
  }
  const bool running = roulette->IsRun.Value();
  // The stop is seen as a change from running last frame to not running now, so the prize is read
  // and the window closed once per spin. Testing for not running alone would also fire before the
  // roll and on the frames after the stop.
  if (g_run.wasRunning && !running) {
    const auto* prize = roulette->CalculateReward();
    g_run.prize = prize != nullptr ? prize->title : std::string("none");
    out << Stamp() << "roulette: stops at " << Fixed(roulette->RouletteAngle.Value()) << " degrees on " << g_run.prize << "\n";
    roulette->BtnClose.Emit();
  }
  g_run.wasRunning = running;
}

// Reports by comparing the bar's label and the player's level with those of the frame before, then
// presses the collect button when the celebration offers it.
void ObserveBarAndCelebration(std::ostream& out) {
  if (auto* bar = g_run.bar.TryGet(); bar != nullptr && bar->CounterLabel.Value() != g_run.counter) {
    g_run.counter = bar->CounterLabel.Value();
    out << Stamp() << "level bar: " << g_run.counter << " (stars in flight: " << bar->PendingExp() << ")\n";
  }
  const int level = PlayerLevelNode()->Progress.Value();
  // The first reading has nothing to compare with (-1), so a level that was already there at the
  // start is not reported as a rise.
  if (g_run.playerLevel >= 0 && level != g_run.playerLevel)
    out << Stamp() << "player level: rises to " << level << "\n";
  g_run.playerLevel = level;
  auto* celebration = g_run.celebration.TryGet();
  auto* button = g_run.button.TryGet();
  if (celebration == nullptr || button == nullptr) return;
  // Clearing the latch between celebrations allows one press in each. Without the latch the button
  // would be clicked again on each frame in which it stayed interactable.
  if (!celebration->IsInProgress()) g_run.pressed = false;
  if (celebration->IsInProgress() && button->Interactable.Value() && !g_run.pressed) {
    g_run.pressed = true;
    // The reward is looked up before the click, so that the message tells what was on offer and
    // not what the click may move on to. A missing service or an empty reward prints 0, and of
    // several entries the first alone is named.
    const auto next = World::Player::PlayerMoneyRewardOnLevelUp::Container().Resolve(true);
    out << Stamp() << "celebration: the collect button is pressed (reward "
        << (next != nullptr && !next->GetNextReward().Empty() ? std::to_string(next->GetNextReward().Entries()[0].amount) : std::string("0"))
        << " Gems)\n";
    button->Clicked.Emit();
  }
}

}  // namespace

// Must run before BuildMetaALevel and before the first frame is observed. Resetting both structs
// first matters on a second run: the oven's prices are appended, so without it three levels would
// become six, and old scene references and latches would carry over.
void CreateMetaAContent(engine::World& world) {
  g_content = {};
  g_run = {};
  auto* gemTemplate = world.CreateTemplate("Gem");
  // The gem's definition points at this component on the template, so the template has to be made
  // before the definition.
  auto* gemItem = &gemTemplate->AddComponent<World::Looting::ModelLootable>();
  g_content.gems = world.CreateAsset<LootableDefinition>("Gems", [&](LootableDefinition& d) {
    d.guid = "7b9d1f3a5c7e9b1d3f5a7c9e1b3d5f7a";
    d.iconLabel = "gem";
    d.template_ = gemItem;
  });
  g_content.oven = world.CreateAsset<ProgressionNode>("OvenLevel", [](ProgressionNode& n) {
    n.guid = "4a6c8e0b2d4f6a8c0e2b4d6f8a0c2e4b";
    n.analyticsName = "Oven";
  });
  g_content.launches = world.CreateAsset<ProgressionNode>(
      "BakeBoosterLaunches", [](ProgressionNode& n) { n.guid = "5b7d9f1c3e5a7b9d1f3c5e7a9b1d3f5c"; });
  g_content.booster = world.CreateAsset<BoosterDefinition>("BakeBooster", [](BoosterDefinition& b) {
    b.guid = "6c8e0a2d4f6b8d0f2a4c6e8b0d2f4a6c";
    b.title = "Bake faster";
    b.launchCounter = g_content.launches;
  });
  g_content.experience = world.CreateAsset<ProgressionNode>(
      "MetaExperience", [](ProgressionNode& n) { n.guid = "7d9f1b3e5a7c9e1b3d5f7a9c1e3b5d7e"; });
  using Core::Progression::Prices::NodeLevelInfo;
  using Core::Progression::Prices::PriceEntry;
  // One entry per oven level, in the order they are bought: 40, 80, then 160 gems.
  for (int amount : {40, 80, 160}) {
    NodeLevelInfo info;
    info.price = std::vector<PriceEntry>{PriceEntry(g_content.gems, amount)};
    g_content.ovenLevels.push_back(info);
  }
}

// Needs the content in place, since the zone, the card, the bar and the station all take their
// nodes from it. The references ObserveMetaA works through are stored here and in the three
// helpers.
void BuildMetaALevel() {
  auto* zone = engine::CreateObject("OvenUpgradeZone");
  zone->Tf().SetPosition({kZoneX, 0.f, kZoneZ});
  auto* model = &zone->AddComponent<ModelUpgradeTrigger>([](ModelUpgradeTrigger& z) {
    z.node = g_content.oven;
    z.duration = kFillSeconds;
    z.upgrades = g_content.ovenLevels;
  });
  model->ChannelPay.AddListener(Core::MVVM::Listener<>(model, [] { OnPay(); }));
  model->ChannelBuy.AddListener(Core::MVVM::Listener<>(model, [] { OnBuy(); }));
  // Listens to the buy channel by name, beside OnBuy, and appends 4 experience for each purchase.
  // It is tied to the purchase and not to the payment, so the bar moves when the level is bought.
  zone->AddComponent<Modules::Progression::ProgressBar::ProgressBarAppender>([](auto& a) {
    a.property = "ChannelBuy";
    a.amount = kExperiencePerLevel;
  });
  // The collider sits on a child, a box 2 units a side, and passes what enters it to the zone's
  // model through the property named here.
  auto* area = engine::CreateObject("Area", zone);
  area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  area->AddComponent<World::Triggers::TriggerArea>([](auto& a) { a.property = "ChannelTrigger"; });

  auto* card = engine::CreateObject("BoosterCard");
  auto* cardModel = &card->AddComponent<ModelBoosterCard>([](ModelBoosterCard& c) { c.booster = g_content.booster; });
  auto* tracker = &card->AddComponent<ServiceBoosterStateTracker>([](ServiceBoosterStateTracker& t) {
    t.booster = g_content.booster;
    t.BoosterStatusChanged.AddListener(Core::MVVM::Listener<BoosterStateTrackerPayload>([](const BoosterStateTrackerPayload& p) { OnBoosterStatus(p); }));
  });
  BuildLevelBarAndCelebration();
  BuildRoulette();
  BuildSkinZone();
  g_run.zone = engine::Ref<ModelUpgradeTrigger>(model);
  g_run.card = engine::Ref<ModelBoosterCard>(cardModel);
  g_run.tracker = engine::Ref<ServiceBoosterStateTracker>(tracker);
}

// For the other demos that deal in the same gems; null until CreateMetaAContent has run.
LootableDefinition* DemoGems() { return g_content.gems; }

// The stream is kept for the listeners, which fire during a frame and have no stream of their own,
// so it must outlive the level. Nothing is observed until the scene manager reports ready, or when
// the zone is gone.
void ObserveMetaA(std::ostream& out) {
  g_out = &out;
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  // Taken once, on the first ready frame; the roulette's delay is counted from here, so loading
  // time does not use it up.
  if (g_run.ready < 0) g_run.ready = now;
  auto* zone = g_run.zone.TryGet();
  if (zone == nullptr) return;
  ObserveBarAndCelebration(out);
  ObserveRoulette(out, now - g_run.ready);
  // The venue's rating service (the rating demo's) sums every machine look, this station's among them.
  const auto* rating = Customers::Happiness::Rating::ServiceRestaurantRating::Container().Resolve(true);
  if (auto* look = g_run.look.TryGet();
      look != nullptr && rating != nullptr && rating->RatingValue.Value() != g_run.shownRating) {
    g_run.shownRating = rating->RatingValue.Value();
    out << Stamp() << "skins: the bake station shows look " << look->SkinId.Value() << "; venue rating "
        << g_run.shownRating << "\n";
  }
  // Legs are compared by their order in the enum: any leg after BackToShelf counts as past the
  // mark, which also catches a player whose leg moved on before a frame saw it cross. On
  // BackToShelf itself the x position decides, and it falls as the player walks. Reordering the
  // legs would break this.
  const auto* player = World::Player::ModelPlayer::Container().Resolve(true);
  const route::Leg leg = PlayerLeg();
  if (!g_run.steppedIn && player != nullptr &&
      (leg > route::Leg::BackToShelf ||
       (leg == route::Leg::BackToShelf && player->GetTransform().Position().x <= kGrantPastX))) {
    g_run.steppedIn = true;
    // Done before the early return below, so the bar comes on even when the oven has no level left
    // to buy.
    if (auto* bar = g_run.bar.TryGet()) bar->SetEnabled(true);
    const auto* next = zone->NextUpgrade();
    // At the last level there is nothing to pay for: no gems are granted and the price stays
    // empty, which also keeps the standing-still message below from appearing.
    if (next == nullptr) {
      out << Stamp() << "upgrades: the oven is at its last level " << g_content.oven->Progress.Value() << "\n";
      return;
    }
    // The gems go in before the line below is printed, so the balance it shows already holds the
    // 100. The latch is set only when an inventory was there to receive them.
    if (auto* inventory = ServiceInventory::Container().Resolve(true); inventory != nullptr && !g_run.granted) {
      g_run.granted = true;
      inventory->Receive(g_content.gems, kGrant, World::Looting::LootTransactionReason::Other);
    }
    g_run.price = PriceText(*next);
    out << Stamp() << "upgrades: the player heads for the oven's upgrade zone at level "
        << g_content.oven->Progress.Value() << " (price " << g_run.price << ", balance " << Gems() << " Gems)\n";
  }
  // Needs a noted price as well as the leg, so that the wait is announced only when there is an
  // upgrade to wait for.
  if (g_run.steppedIn && !g_run.still && leg == route::Leg::AtShelfAgain && !g_run.price.empty()) {
    g_run.still = true;
    out << Stamp() << "upgrades: the player stands still in the oven's upgrade zone\n";
  }
  if (auto* card = g_run.card.TryGet(); card != nullptr && g_run.boosted && card->BoosterActive.Value() &&
                                        card->BoosterEstimate.Value() != "") {
    // Compares the estimate's text, not the time left, so a line appears when the card's reading
    // changes and not on each frame. The percent is a fraction scaled for print: 0.5 shows as 50.
    if (card->BoosterEstimate.Value() != g_run.shown) {
      g_run.shown = card->BoosterEstimate.Value();
      out << Stamp() << "boosters: card \"" << card->Title.Value() << "\" shows " << g_run.shown << ", "
          << Fixed(card->BoosterPercent.Value() * 100.f) << "%\n";
    }
  }
}

// Reads the oven's node without a test, so the content must have been created. A look whose
// station is gone prints as 0, and a wheel that has not stopped yet leaves the prize at "none".
void SummariseMetaA(std::ostream& out) {
  out << "meta: upgrades bought " << g_run.bought << ", oven level " << g_content.oven->Progress.Value()
      << ", player level " << PlayerLevelNode()->Progress.Value() << ", boosters run " << g_run.boostersRun << ", roulette prize " << (g_run.prize.empty() ? std::string("none") : g_run.prize)
      << ", bake station look " << (g_run.look ? g_run.look->SkinId.Value() : 0) << "\n";
}

}  // namespace brio::app
