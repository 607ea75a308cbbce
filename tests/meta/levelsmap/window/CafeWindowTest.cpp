// Venue labels following their spots, their views, the venue window with its
// passive-income card, and travel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/services/startup/ScreenFadeModel.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "meta/levelsmap/window/CafeLabels.h"
#include "meta/levelsmap/window/CafeWindow.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "tests/meta/levelsmap/MapFixture.h"
#include "world/looting/ServiceInventory.h"

namespace {

using namespace map_test;
using namespace Modules::LevelsMap::UI;

// Stands in as an extra analytics provider next to ServiceBrioAnalytics and keeps the placement of
// each rewarded-ad suggestion it is sent. Entries are appended and never cleared, so the list
// shows how many suggestions were made as well as their order.
class SuggestedRecorder : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(SuggestedRecorder, Core::Analytics::AAnalyticsProvider)

 public:
  std::vector<std::string> placements;
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    // The cast filters by record type. Other analytics records are dropped, so a test can compare
    // the whole list exactly.
    if (auto* r = dynamic_cast<const Monetisation::Ads::EventRewardedSuggested*>(&payload))
      placements.push_back(r->PlacementId);
  }
};

// Builds a map, the label spawner and the venue window in one world. There is no SetUp override:
// each test calls Build first, with its own venue states and current venue, and the pointers below
// are null until then.
class CafeWindowTest : public MapFixture {
 protected:
  void Build(std::array<int, 3> levels, int currentIndex) {
    // The clock is pinned so that income is exact: the income test stores a collect time 50
    // seconds before this same number.
    engine::WallClock::SetUtcNow(1767225600.0);
    // Written before BuildMap, so the chosen venue is already stored when the map's components are
    // created.
    engine::Prefs::SetInt("Current", currentIndex);
    auto* services = World().CreateObject("Services");
    services->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    recorder = &services->AddComponent<SuggestedRecorder>();
    inventory = &services->AddComponent<World::Looting::ServiceInventory>();
    fade = &services->AddComponent<Core::Services::ScreenFadeModel>();
    BuildMap(levels);
    star = World().CreateAsset<engine::Sprite>("Star", [](engine::Sprite&) {});
    empty = World().CreateAsset<engine::Sprite>("Empty", [](engine::Sprite&) {});
    // The label template: its views and five stars.
    auto* t = World().CreateTemplate("Label");
    auto& model = t->AddComponent<UiCafeDataModel>();
    auto view = [&](const char* name) { return World().CreateTemplateChild(t, name); };
    auto* locked = view("Locked");
    auto* prestige = view("Prestige");
    auto* unlocked = view("Unlocked");
    auto* selected = view("Selected");
    auto& required = locked->AddComponent<engine::TextLabel>();
    auto& titleText = unlocked->AddComponent<engine::TextLabel>();
    auto& prestigeText = prestige->AddComponent<engine::TextLabel>();
    std::vector<engine::Ref<engine::Image>> stars;
    for (int i = 0; i < 5; ++i)
      stars.emplace_back(&World().CreateTemplateChild(prestige, "Star" + std::to_string(i))->AddComponent<engine::Image>());
    // References are assigned in the configure callback, while the component is being added to the
    // template, so that labels made from it start fully wired.
    auto& v = t->AddComponent<UiCafeDataView>([&](UiCafeDataView& d) {
      d._lockedView = locked;
      d._prestigeView = prestige;
      d._unlockedView = unlocked;
      d._unlockedSelectedView = selected;
      d._requiredLevelOutput = &required;
      d._unlockedCafeTitleOutput = &titleText;
      d._prestigeLevelOutput = &prestigeText;
      d._defaultStar = star;
      d._emptyStar = empty;
      d._stars = stars;
    });
    t->AddComponent<UiCafeDataPresenter>([&](UiCafeDataPresenter& p) {
      p._cafeDataModel = &model;
      p._cafeDataView = &v;
    });
    auto* labelRoot = World().CreateObject("Labels");
    labels = &labelRoot->AddComponent<UiShowCafeData>([&](UiShowCafeData& s) {
      // The spawner gets the template's model, not a live label. The labels the tests look at are
      // the ones listed by Labels().
      s._template = &model;
      s._root = &labelRoot->AddComponent<engine::RectTransform>();
      s._camera = camera;
      s._levelsMapModel = map;
    });
    // The window with its card template.
    auto* cardTemplate = World().CreateTemplate("Card");
    // The card template holds a model and nothing to draw with. The income texts and the take
    // button that the tests read belong to the window itself.
    auto& card = cardTemplate->AddComponent<Modules::PassiveIncome::Core::ModelPassiveIncomeCard>();
    auto* w = World().CreateObject("Window");
    window = &w->AddComponent<UiCafeWindowModel>();
    current = &World().CreateObject("Current", w)->AddComponent<engine::TextLabel>();
    maximum = &World().CreateObject("Max", w)->AddComponent<engine::TextLabel>();
    take = &World().CreateObject("Take", w)->AddComponent<engine::Button>();
    travel = &World().CreateObject("Travel", w)->AddComponent<engine::Button>();
    auto& wv = w->AddComponent<UiCafeWindowView>([&](UiCafeWindowView& d) {
      d._currentIncomeOutput = current;
      d._maxIncomeOutput = maximum;
      d._takeIncomeButton = take;
      d._travelButton = travel;
    });
    presenter = &w->AddComponent<UiCafeWindowPresenter>([&](UiCafeWindowPresenter& p) {
      p._model = window;
      p._view = &wv;
      p._passiveIncomeCardTemplate = &card;
    });
    // One frame lets the new components start before a test sets values or emits clicks.
    World().Frames(1);
  }
  // Looks a label up by the venue it shows, not by its place in the list, so tests don't depend on
  // spawn order. Returns null when the venue has no label, and callers use the result directly
  // unless they assert first.
  UiCafeDataModel* LabelOf(int spot) {
    for (auto& l : labels->Labels())
      if (l->CurrentData.Value() == cafes[spot]) return l.TryGet();
    return nullptr;
  }
  // Searches direct children only and returns the first with that name, or null. The names are the
  // ones Build gave the template's views.
  static engine::Object* Child(UiCafeDataModel* label, const std::string& name) {
    for (auto* c : label->Owner().Children())
      if (c->Name() == name) return c;
    return nullptr;
  }

  SuggestedRecorder* recorder = nullptr;
  World::Looting::ServiceInventory* inventory = nullptr;
  Core::Services::ScreenFadeModel* fade = nullptr;
  engine::Sprite* star = nullptr;
  engine::Sprite* empty = nullptr;
  UiShowCafeData* labels = nullptr;
  UiCafeWindowModel* window = nullptr;
  engine::TextLabel* current = nullptr;
  engine::TextLabel* maximum = nullptr;
  engine::Button* take = nullptr;
  engine::Button* travel = nullptr;
  UiCafeWindowPresenter* presenter = nullptr;
};

TEST_F(CafeWindowTest, LabelsCoverFloorsWithAnOpenVenueShowTheirStateAndFollowTheirSpots) {
  Build({1, 1, -1}, 1);
  auto* prestige = World().CreateAsset<ProgressionNode>("Prestige0", [](ProgressionNode& p) { p.guid = "p0"; });
  prestige->SetProgress(2);
  // The node is attached after Build but before Show, because the labels are filled when the map
  // is shown. Progress 2 should then give two earned stars out of five.
  cafes[0]->_prestigeNode = prestige;
  map->Show();
  ASSERT_EQ(labels->Labels().size(), 2u) << "the upper floor has no open venue: no label, not even for its locked one";
  EXPECT_EQ(labels->Labels()[1]->Owner().SiblingIndex(), 0) << "a later label is made the first child";
  auto* open = LabelOf(0);
  EXPECT_TRUE(Child(open, "Unlocked")->ActiveSelf());
  EXPECT_EQ(Child(open, "Unlocked")->GetComponent<engine::TextLabel>()->GetText(), "Cafe 0");
  std::vector<bool> earned;
  // A star counts as earned when its image holds the very Star sprite, so the check is on identity
  // and order rather than on a number.
  for (auto* s : Child(open, "Prestige")->Children()) earned.push_back(s->GetComponent<engine::Image>()->GetSprite().TryGet() == star);
  EXPECT_EQ(earned, (std::vector<bool>{true, true, false, false, false}));
  auto* here = LabelOf(1);
  EXPECT_TRUE(Child(here, "Selected")->ActiveSelf());
  EXPECT_FALSE(Child(here, "Unlocked")->ActiveSelf()) << "the current venue shows no title";

  // The spot moves after its label exists, and the next frame must bring the label to the new
  // screen point. A position set only at spawn would fail here.
  parts[0]->CafeDataPoint()->Owner().Tf().SetPosition({3, 4, 5});
  World().Frames(1);
  EXPECT_LT(glm::distance(open->Owner().Tf().Position(), camera->WorldToScreenPoint({3, 4, 5})), 1e-3f);
  // The list is emptied first. Otherwise the check after the reveal could not tell old labels from
  // newly spawned ones.
  labels->Clear();
  World().Frames(1);
  EXPECT_TRUE(labels->Labels().empty());

  // Opening for a reveal spawns no labels.
  map->Show(*parts[2]);
  EXPECT_TRUE(labels->Labels().empty());
}

TEST_F(CafeWindowTest, LockedLabelsNameTheirLevelAndTouchesDuringAFadeAreIgnored) {
  Build({1, 0, -1}, 0);
  map->Show();
  auto* locked = LabelOf(1);
  ASSERT_NE(locked, nullptr);
  EXPECT_TRUE(Child(locked, "Locked")->ActiveSelf());
  EXPECT_EQ(Child(locked, "Locked")->GetComponent<engine::TextLabel>()->GetText(), "Level 3");
  // A half-finished fade is enough to block a touch; the screen need not be fully covered. The
  // same click works once the fade is back at 0.
  fade->Fade.SetValue(0.5f);
  LabelOf(0)->Clicked.Emit();
  EXPECT_FALSE(window->Visible.Value());
  fade->Fade.SetValue(0.f);
  LabelOf(0)->Clicked.Emit();
  EXPECT_TRUE(window->Visible.Value());
  EXPECT_EQ(window->CurrentData.Value(), cafes[0]);
}

TEST_F(CafeWindowTest, TheWindowsCardPaysAnotherVenuesIncomeInTheCurrentVenuesMoney) {
  Build({1, 1, -1}, 1);
  auto* other = World().CreateAsset<World::Looting::LootableDefinition>("Gems", [](World::Looting::LootableDefinition& d) {
    d.guid = "gems";
    d.iconLabel = "gem";
  });
  // The amounts are picked to stay under the cap: 50 seconds at 2 per second make 100, below the
  // capacity of 500. The gems named here differ from the current venue's money, so the two
  // balances show which one was paid.
  cafes[0]->_passiveIncomeLevels = {{other, 2.f, 500, 10}};
  engine::Prefs::SetInt("CollectTime0", 1767225600 - 50);
  // The venue is set before the window becomes visible, so the card is created for a known venue.
  window->CurrentData.SetValue(cafes[0]);
  window->Visible.SetValue(true);
  auto* card = presenter->Card();
  ASSERT_NE(card, nullptr);
  World().Frames(1);
  EXPECT_EQ(current->GetText(), "100/");
  EXPECT_EQ(maximum->GetText(), "500") << "the shown venue's capacity";
  EXPECT_TRUE(take->Interactable());
  take->OnClick.Invoke();
  EXPECT_EQ(inventory->GetAmount(money), 100) << "paid in the current venue's money";
  EXPECT_EQ(inventory->GetAmount(other), 0);
  // Taking the income leaves nothing to collect, and with the clock pinned nothing new builds up,
  // so the button stays off.
  EXPECT_FALSE(take->Interactable());

  // A Ref turns false once its object is destroyed, so the test can ask about the card after
  // closing. The raw card pointer must not be used past that point.
  engine::Ref<engine::Object> cardObject(&card->Owner());
  window->CloseButton.Emit();
  World().Frames(1);
  EXPECT_FALSE(cardObject) << "the card lives while the window is visible";
  window->Visible.SetValue(true);
  // One entry for each opening: the second comes from showing the window again, even though the
  // income was just taken.
  EXPECT_EQ(recorder->placements, (std::vector<std::string>{"PassiveIncome", "PassiveIncome"}));
}

TEST_F(CafeWindowTest, TravelHidesTheMapAndChangesTheCurrentVenue) {
  Build({1, 1, -1}, 1);
  map->Show();
  window->CurrentData.SetValue(cafes[0]);
  window->Visible.SetValue(true);
  travel->OnClick.Invoke();
  EXPECT_FALSE(window->Visible.Value());
  EXPECT_FALSE(map->Visible.Value());
  // The change shows in two places: the model's observable part and the static index. A change to
  // travel has to keep both in step.
  EXPECT_EQ(map->CurrentLevelPart.Value(), parts[0]);
  EXPECT_EQ(LevelsMapModel::CurrentIndex(), 0);
  // Index 1 is the venue being left, so this checks that leaving does not start or reset its
  // collect time.
  EXPECT_FALSE(engine::Prefs::HasKey("CollectTime1")) << "travel stamps nothing";
}

}  // namespace
