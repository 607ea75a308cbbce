// The map's data: floors and spots gathered in order, venue status, the start
// choice of the current venue, both ways of opening the map and the purchase.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/Helper.h"
#include "engine/Animator.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "meta/levelsmap/CollectTimes.h"
#include "tests/meta/levelsmap/MapFixture.h"

namespace {

using namespace map_test;
using Modules::LevelsMap::CafeStatus;

// The map is not built in a shared set-up, because each test picks its own levels and some must
// store the current venue first.
class LevelsMapModelTest : public MapFixture {};

TEST_F(LevelsMapModelTest, CreationGathersTheSpotsAndShowsOnlyOpenFloors) {
  // Venue 0 is open, venue 1 is unlocked but not bought and venue 2 is locked, so the upper floor
  // has nothing open and stays hidden.
  BuildMap({1, 0, -1});
  EXPECT_EQ(map->LevelModels(), (std::vector<LevelMapPartModel*>{parts[0], parts[1], parts[2]}));
  EXPECT_TRUE(floorObjects[0]->ActiveSelf());
  EXPECT_FALSE(floorObjects[1]->ActiveSelf());
  EXPECT_EQ(floors[0]->UnlockedPartsCount(), 1);
  EXPECT_FALSE(floors[0]->IsAllPartsUnlocked());
  EXPECT_EQ(map->LastUnlockedPart.Value(), parts[0]) << "a spot unlocked at level 0 counts as locked";
  EXPECT_EQ(map->LastUnlockedFloor.Value(), floors[0]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(parts[i]->RootFloor.Value(), floors[i < 2 ? 0 : 1]);
    EXPECT_EQ(parts[i]->AnimationTriggerKey, engine::Animator::StringToHash("Reveal" + std::to_string(i)));
    EXPECT_EQ(presenters[i]->Part(), parts[i]) << "assigned through the interface";
    EXPECT_EQ(parts[i]->MarkerPoint()->Owner().Parent(), root) << "the marker point moved to the root";
    // The point was placed 2 above a spot at height 0, so its world height must still be 2 after
    // the change of parent.
    EXPECT_FLOAT_EQ(parts[i]->MarkerPoint()->Position().y, 2.f) << "keeping its world position";
    EXPECT_FALSE(RenderersOn(cars[i]));
  }
  EXPECT_FALSE(marker->Owner().ActiveSelf());
  // Starts out non-null, so the check below proves that a failed lookup clears the caller's
  // pointer.
  World::Looting::LootableDefinition* currency = money;
  EXPECT_FALSE(map->TryGetCurrentLootableDefinition(currency)) << "before the start step";
  EXPECT_EQ(currency, nullptr);
}

TEST_F(LevelsMapModelTest, StartPicksTheStoredVenueAndFallsBackToTheFirst) {
  struct Case {
    int stored;
    int expected;
    bool logged;
  };
  // Three venues make 0 to 2 the valid indices. Both 7 and -2 fall outside, choose venue 0 and log
  // an error, while a stored 0 gives the same venue without one.
  for (const auto& c : std::vector<Case>{{1, 1, false}, {0, 0, false}, {7, 0, true}, {-2, 0, true}}) {
    RestartWorld();
    // Has to be stored before the first frame, since that is when the start step reads it.
    engine::Prefs::SetInt("Current", c.stored);
    BuildMap({1, 1, 1});
    World().Frames(1);
    EXPECT_EQ(map->CurrentLevelPart.Value(), parts[c.expected]) << c.stored;
    EXPECT_EQ(!Logged(engine::LogType::Error).empty(), c.logged) << c.stored;
    World::Looting::LootableDefinition* currency = nullptr;
    EXPECT_TRUE(map->TryGetCurrentLootableDefinition(currency));
    EXPECT_EQ(currency, money);
  }
}

TEST_F(LevelsMapModelTest, StatusLookupsAndTheirErrors) {
  engine::Prefs::SetInt("Current", 1);
  BuildMap({1, 1, -1});
  World().Frames(1);
  EXPECT_EQ(map->GetCafeStatus(cafes[0]), CafeStatus::Unlocked);
  EXPECT_EQ(map->GetCafeStatus(cafes[1]), CafeStatus::UnlockedAndSelected);
  EXPECT_EQ(map->GetCafeStatus(cafes[2]), CafeStatus::Locked);
  auto* foreign = World().CreateAsset<CafeData>("Foreign", [](CafeData&) {});
  EXPECT_EQ(map->GetCafeStatus(foreign), CafeStatus::Locked);
  EXPECT_EQ(map->GetCafeStatus(nullptr), CafeStatus::Locked);
  // Only venue 2 is on the upper floor and it is locked; both venues below are open, so that list
  // is empty.
  EXPECT_EQ(map->GetLockedLevelsOnFloor(floors[1]), std::vector<LevelMapPartModel*>{parts[2]});
  EXPECT_TRUE(map->GetLockedLevelsOnFloor(floors[0]).empty());
  EXPECT_EQ(&map->GetLevel(2), parts[2]);
  EXPECT_THROW(map->GetLevel(3), std::out_of_range);
  EXPECT_THROW(map->GetLevel(-1), std::out_of_range);
  // This spot belongs to no floor of the map, so it has no index to return.
  auto& stray = World().CreateObject("Stray")->AddComponent<LevelMapPartModel>();
  EXPECT_THROW(map->GetLevelIndex(stray), std::invalid_argument);
}

TEST_F(LevelsMapModelTest, BrowsingPlacesTheMapsCarAndCameraAtTheCurrentVenue) {
  engine::Prefs::SetInt("Current", 1);
  BuildMap({1, 1, -1});
  World().Frames(1);
  std::vector<std::string> order;
  map->CloseButtonActive.AddListener([&](bool v) { order.push_back(std::string("close ") + (v ? "on" : "off")); });
  map->Visible.AddListener([&](bool v) { order.push_back(std::string("visible ") + (v ? "on" : "off")); });
  // Whatever was reported while subscribing is dropped, so the list holds only what Show does.
  order.clear();
  // Switched on beforehand, so that Show has a visible spot car to hide.
  cars[0]->Visible.SetValue(true);
  map->Show();
  EXPECT_EQ(order, (std::vector<std::string>{"close on", "visible on"}));
  EXPECT_FALSE(map->AnimationState.Value());
  EXPECT_FALSE(RenderersOn(cars[0])) << "spot cars hidden";
  EXPECT_TRUE(RenderersOn(mapCar));
  // Spot 1 stands at x = 10 and its car 1 further on, which gives 11.
  EXPECT_FLOAT_EQ(mapCar->Owner().Tf().Position().x, 11.f) << "on the current venue's car";
  EXPECT_FLOAT_EQ(cameraObject->Tf().LocalPosition().x, 10.f);
  map->Close.Emit();
  EXPECT_FALSE(map->Visible.Value());
  EXPECT_FALSE(map->CloseButtonActive.Value());
}

TEST_F(LevelsMapModelTest, BuyingAVenueRunsItsStepsOnceAndOpensTheMapForIt) {
  engine::Prefs::SetInt("Current", 1);
  BuildMap({1, 1, 0});
  World().Frames(1);
  // Set before the purchase, because the collect stamp is taken from this clock and compared below
  // with one computed afterwards.
  engine::WallClock::SetUtcNow(1800000000.0);
  int unlocked = 0, shows = 0;
  map->LevelPartUnlocked.AddListener([&] { ++unlocked; });
  map->Visible.AddListener([&](bool v) { shows += v ? 1 : 0; });
  // Moved away on purpose: only a car that is put back can read x = 1 again below.
  cars[1]->Owner().Tf().SetLocalPosition({5, 5, 5});

  // Going from 0 to 1 is the purchase; the map listens to the node, so no call on the map itself
  // is needed.
  nodes[2]->Upgrade();
  EXPECT_EQ(unlocked, 0) << "the purchase follows the node's tween tick";
  World().Frames(1);
  EXPECT_EQ(LevelsMapModel::CurrentIndex(), 2);
  // The key carries the index of the venue being left, 1, and not that of the new one, 2.
  EXPECT_EQ(engine::Prefs::GetInt("CollectTime1"), Core::Utils::Helper::ComputeIntegerTimestamp())
      << "the venue being left is stamped";
  EXPECT_FALSE(engine::Prefs::HasKey("CollectTime2"));
  EXPECT_EQ(unlocked, 1);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(map->LastUnlockedPart.Value(), parts[2]);
  EXPECT_EQ(map->LastUnlockedFloor.Value(), floors[1]);
  EXPECT_EQ(map->CurrentLevelPart.Value(), parts[2]);
  EXPECT_TRUE(map->AnimationState.Value());
  EXPECT_FALSE(map->CloseButtonActive.Value());
  EXPECT_FALSE(mapCar->Owner().ActiveSelf());
  EXPECT_TRUE(RenderersOn(cars[1])) << "the previous venue's car, back at its pose";
  EXPECT_FLOAT_EQ(cars[1]->Owner().Tf().LocalPosition().x, 1.f);
  // The camera goes to the bought venue's own camera position, 10 * 2 = 20.
  EXPECT_FLOAT_EQ(cameraObject->Tf().LocalPosition().x, 20.f);
  EXPECT_FALSE(marker->Owner().ActiveSelf()) << "the marker waits for the next frame";
  World().Frames(1);
  EXPECT_TRUE(marker->Owner().ActiveSelf());

  // A later raise of the same node replays nothing and stamps nothing.
  engine::Prefs::DeleteKey("CollectTime1");
  map->Hide();
  // This raise goes from 1 to 2. The venue was open already, so it is not a purchase, and the map
  // hidden just before gets no new reveal.
  nodes[2]->Upgrade();
  World().Frames(2);
  EXPECT_EQ(unlocked, 1);
  EXPECT_FALSE(engine::Prefs::HasKey("CollectTime2"));
  EXPECT_FALSE(engine::Prefs::HasKey("CollectTime1"));
}

TEST_F(LevelsMapModelTest, BuyingWhileTheMapIsOpenStillAnnouncesTheReveal) {
  BuildMap({1, 0, -1});
  World().Frames(1);
  map->Show();
  int visibleCalls = 0;
  map->Visible.AddListener([&](bool v) { visibleCalls += v ? 1 : 0; });
  // Reset after subscribing and after Show, so only a report caused by the purchase is counted.
  visibleCalls = 0;
  nodes[1]->Upgrade();
  World().Frames(1);
  EXPECT_EQ(visibleCalls, 1) << "the screen hears Visible again and runs its show sequence";
  EXPECT_TRUE(map->AnimationState.Value());
  EXPECT_EQ(map->LastUnlockedPart.Value(), parts[1]);
}

}  // namespace
