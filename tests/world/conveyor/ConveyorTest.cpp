/*
 * Runs a bake conveyor frame by frame and checks it against positions and counts worked out by
 * hand. In a frame the stepper may pick a branch and turn a raw item into a product on the belt;
 * stations bake and slow the products, and one that passes the end of its path lands in the
 * branch's result pile. Tests set up the map, branches and stations first, then build the conveyor
 * and advance it in steps of 0.25 s. Spawning depends on shared state: the raw pile, the cooldown
 * and the progress nodes that lock or level things. A few tests leave the conveyor out and drive a
 * station or the texture scroller alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/Prefs.h"
#include "engine/Rendering.h"
#include "engine/Time.h"
#include "tests/world/conveyor/ConveyorFixture.h"
#include "world/conveyor/ServiceConveyorTextureScroller.h"

namespace conveyor_test {
namespace {

using Modules::Skins::ISkinnable;
using World::Conveyor::ServiceConveyorTextureScroller;

// Counts the logged texts of one type that contain `part`, so a test can require that a message
// came exactly once, not merely that it came.
int Count(engine::LogType type, const std::string& part) {
  int n = 0;
  for (const std::string& t : engine::Console::Texts(type)) n += t.find(part) != std::string::npos ? 1 : 0;
  return n;
}

TEST_F(ConveyorTest, TheStepperTriesTheNextBranchEachFrameAndSpawnsOnTheFirstUsableOne) {
  Map();
  // Branches 1 and 2 are locked by progress 0, and the last argument leaves the conveyor itself
  // unbought.
  auto& c = Conveyor({Branch(0), Branch(1, 0), Branch(2, 0)}, 20, 4.f, 10, 0);
  // Unbought, the conveyor does nothing at all.
  Frames(3);
  EXPECT_EQ(c.branchStepper, 0);
  c.node->SetProgress(1);

  // Candidates run 1, 2, 0: two frames pass before the unlocked branch is tried.
  const std::vector<int> stepper = {1, 2, 0};
  const std::vector<std::size_t> entries = {0, 0, 1};
  for (std::size_t f = 0; f < stepper.size(); ++f) {
    Frames(1);
    EXPECT_EQ(c.branchStepper, stepper[f]) << "frame " << f;
    EXPECT_EQ(c.Entries.size(), entries[f]) << "frame " << f;
  }
  EXPECT_EQ(c.Entries[0].Branch, &c.branches[0]);
  EXPECT_EQ(srcPile->Amount.Value(), 19);
  // The default cooldown is 2 s, eight frames of 0.25 s. Seven frames later the stepper still
  // stands at 0; the eighth tries branch 1, and two more reach branch 0 again for the second
  // spawn.
  EXPECT_FLOAT_EQ(c.SpawnReadyTime, engine::Time::GameTime() + 2.f);

  // The cooldown holds the stepper; then it goes on from where it stood.
  Frames(7);
  EXPECT_EQ(c.branchStepper, 0);
  Frames(1);
  EXPECT_EQ(c.branchStepper, 1);
  Frames(2);
  EXPECT_EQ(c.Entries.size(), 2u);
  EXPECT_TRUE(c.IsWorking.Value());
}

TEST_F(ConveyorTest, ALockedOrFullBranchOrAnEmptyRawPileCostsNoCooldown) {
  struct Case {
    const char* name;
    std::function<void(ModelConveyor&)> block;  // on branch 1, the first candidate
    std::function<void(ModelConveyor&)> unblock;
    // What the raw pile holds after the one spawn: 20 - 1 = 19, or 0 where the pile was emptied
    // and given back a single item.
    int rawLeft;
  };
  const std::vector<Case> cases = {
      {"locked", [](ModelConveyor& c) { c.branches[1].unlockLevel = 2; }, [](ModelConveyor&) {}, 19},
      {"full",
       [](ModelConveyor& c) {
         for (int i = 0; i < 10; ++i) c.branches[1].resultBatch->Spawn(c.branches[1].resultBatch->Tf());
       },
       [](ModelConveyor&) {}, 19},
      {"no raw goods", [](ModelConveyor& c) { c.src->Clear(); }, [](ModelConveyor& c) { c.src->Spawn(c.src->Tf()); }, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case needs its own world, since the piles and progress of the last one would carry
    // over. References into the old world are dead after this call.
    Fresh();
    Map();
    auto& c = Conveyor({Branch(0), Branch(1)});
    k.block(c);
    Frames(1);
    EXPECT_EQ(c.branchStepper, 1);
    EXPECT_TRUE(c.Entries.empty());
    // A ready time still at 0 shows that the failed try set no cooldown. Otherwise the next frame
    // could not spawn on branch 0.
    EXPECT_EQ(c.SpawnReadyTime, 0.f);
    k.unblock(c);
    Frames(1);
    ASSERT_EQ(c.Entries.size(), 1u);
    EXPECT_EQ(c.Entries[0].Branch, &c.branches[0]);
    EXPECT_EQ(srcPile->Amount.Value(), k.rawLeft);
  }
}

TEST_F(ConveyorTest, StationsBakeAtHalfSpeedUntilTheirStageIsDoneAndTheEndCompletesEveryBoughtStage) {
  Map();
  ConveyorBranch b = Branch(0);
  auto& oven = Station(StackableUpgradeType::Bake1, 1, 0.f, 8.f, 0.f, "Oven");
  // It shares the oven's box but is not bought, so it must neither bake nor slow the item further.
  // The next station is bought but lies beyond the 16 unit path, so its stage can only be
  // completed at the end.
  auto& unbought = Station(StackableUpgradeType::Bake2, 0, 0.f, 8.f, 0.f, "Glazer");
  auto& farAway = Station(StackableUpgradeType::Bake3, 1, 30.f, 34.f, 0.f, "Sprinkler");
  b.upgraders = {&oven, &unbought, &farAway};
  b.bakeCounter = Node("baked", 0);
  auto& c = Conveyor({b}, 1);
  int finished = 0;
  c.EntryFinished.AddListener(Core::MVVM::Listener<>(&c, [&] { ++finished; }));

  // Spawned at the start (frame 1), then half a unit per frame while the oven
  // bakes (a quarter of its stage per frame), one unit once its stage is done.
  const std::vector<float> x = {0.f, 0.5f, 1.f, 1.5f, 2.f, 3.f, 4.f};
  // Stations act before the item moves. In the fifth frame the fourth quarter completes the stage,
  // so the oven already reads as idle, yet the item still makes a half step from 1.5 to 2. The
  // full step starts one frame later.
  const std::vector<bool> ovenWorking = {false, true, true, true, false, false, false};
  for (std::size_t f = 0; f < x.size(); ++f) {
    Frames(1);
    ASSERT_EQ(c.Entries.size(), 1u);
    ModelStackableUpgradeable* item = c.Entries[0].Stackable.Get();
    EXPECT_FLOAT_EQ(item->Tf().Position().x, x[f]) << "frame " << f;
    EXPECT_EQ(oven.IsWorking.Value(), ovenWorking[f]) << "frame " << f;
  }
  ModelStackableUpgradeable* item = c.Entries[0].Stackable.Get();
  EXPECT_EQ(item->UpgradeBake1.Value(), 1.f);
  EXPECT_EQ(item->UpgradeBake3.Value(), 0.f);

  // Progress 4/16 now: at 16/16 it is still on the belt, past it it lands.
  Frames(12);
  ASSERT_EQ(c.Entries.size(), 1u);
  EXPECT_FLOAT_EQ(item->Tf().Position().x, 16.f);
  EXPECT_EQ(finished, 0);
  Frames(1);
  EXPECT_TRUE(c.Entries.empty());
  EXPECT_FALSE(c.IsWorking.Value());
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(c.branches[0].resultBatch->Amount.Value(), 1);
  // The pile receives the very object that rode the belt, not a fresh copy, so its baked stages
  // come with it.
  EXPECT_EQ(c.branches[0].resultBatch->Content()[0].Get(), item);
  EXPECT_EQ(item->UpgradeBake1.Value(), 1.f);
  EXPECT_EQ(item->UpgradeBake2.Value(), 0.f);  // its station is not bought
  EXPECT_EQ(item->UpgradeBake3.Value(), 1.f);  // completed at the end, never passed
  // Stages 1 and 3 are done: 10 + 30 = 40.
  EXPECT_EQ(item->Cost(), 40);
  // The conveyor works on a copy of `b`, but both copies refer to the same counter node.
  EXPECT_EQ(b.bakeCounter->Progress.Value(), 1);
}

TEST_F(ConveyorTest, AnEntryThatLeavesMidLoopLetsTheOnesBehindItAdvanceInTheSameFrame) {
  Map();
  auto& c = Conveyor({Branch(0)});
  c.spawnCooldown = 0.25f;  // one product a frame
  // The first product spawns in frame 1 and moves a sixteenth in each later one, so in frame 17 it
  // is at exactly 16/16 and nothing has landed yet.
  Frames(17);
  ASSERT_EQ(c.Entries.size(), 17u);
  EXPECT_TRUE(c.branches[0].resultBatch->Content().empty());
  Frames(1);  // the first leaves; 16 behind it and one new
  ASSERT_EQ(c.Entries.size(), 17u);
  EXPECT_EQ(c.branches[0].resultBatch->Amount.Value(), 1);
  // Entry 0 must be at 16/16 and the new one at 0. If removing the first entry made the loop skip
  // the next, that one would still be at 15/16.
  for (std::size_t j = 0; j < c.Entries.size(); ++j)
    EXPECT_FLOAT_EQ(c.Entries[j].Progress, static_cast<float>(16 - j) / 16.f) << "entry " << j;
}

TEST_F(ConveyorTest, TheFreeSlotTestCountsOnlyThePileSoTheBeltCanOverfillIt) {
  Map();
  // Three raw goods and a capacity of 1. All three spawn within three frames, while the result
  // pile is still empty, so each finds a free slot; the last lands in frame 20.
  auto& c = Conveyor({Branch(0)}, 3, 4.f, 1);
  c.spawnCooldown = 0.25f;
  Frames(3);
  EXPECT_EQ(c.Entries.size(), 3u);
  Frames(20);
  EXPECT_EQ(c.branches[0].resultBatch->Amount.Value(), 3);
  EXPECT_EQ(c.branches[0].resultBatch->Capacity.Value(), 1);
  // The capacity level applies to the raw pile as well. That pile was filled before the conveyor
  // was built, so it could hold three items by then.
  EXPECT_EQ(srcPile->Capacity.Value(), 1);
}

TEST_F(ConveyorTest, SkinsGiveTheRatingAndTheBranchBoostOfTheirRarity) {
  struct Case {
    int level;
    int skin;
    int rating;
    float boost;
  };
  // Skins 3 and 4 raise the rating from 3 to 5 and the speed by a tenth; 0 and 2 give no boost. An
  // unbought station scores 0 and gives no boost, whatever its skin.
  const std::vector<Case> cases = {{0, 3, 0, 1.f}, {1, 0, 3, 1.f}, {1, 2, 3, 1.f}, {1, 3, 5, 1.1f}, {1, 4, 5, 1.1f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << k.level << " skin " << k.skin);
    Fresh();
    Map();
    ConveyorBranch b = Branch(0);
    // Its box is off the path: the item only feels the boost.
    auto& station = Station(StackableUpgradeType::Bake1, k.level, 30.f, 34.f, 0.f, "Oven");
    station.SkinId.SetValue(k.skin);
    b.upgraders = {&station};
    auto& c = Conveyor({b});
    EXPECT_EQ(station.RatingScore(), k.rating);
    EXPECT_FLOAT_EQ(c.branches[0].BoostSpeed(), k.boost);
    Frames(2);  // spawned, then one frame on the belt
    ASSERT_EQ(c.Entries.size(), 1u);
    // A plain frame covers 1/16 of the path, a boosted one 1.1/16 = 0.06875.
    EXPECT_FLOAT_EQ(c.Entries[0].Progress, k.boost / 16.f);
  }
}

TEST_F(ConveyorTest, TheLookIsKeptPerNodeAndDisplayedAsPreviewedWhileTheStationJoinsTheSet) {
  auto& first = Station(StackableUpgradeType::Bake1, 1, 0.f, 1.f, 0.f, "Oven");
  EXPECT_EQ(first.SkinId.Value(), 0);
  EXPECT_TRUE(ISkinnable::Set().Contains(&first));
  first.SkinId.SetValue(3);
  EXPECT_EQ(engine::Prefs::GetInt("skin_Oven"), 3);

  // The restart ends the first station but keeps the stored preferences. The new one gets the same
  // node name, so it reads the same key and starts with look 3.
  RestartWorld();
  auto& station = Station(StackableUpgradeType::Bake1, 1, 0.f, 1.f, 0.f, "Oven");
  EXPECT_EQ(station.SkinId.Value(), 3);
  station.SkinPreview.SetValue(2);
  World().Frames(1);
  EXPECT_EQ(station.SkinDisplay.Value(), 2);
  // A preview of 0 means none, so the display falls back to the stored look. Previewing never
  // changes SkinId itself.
  station.SkinPreview.SetValue(0);
  World().Frames(1);
  EXPECT_EQ(station.SkinDisplay.Value(), 3);
  station.SetEnabled(false);
  EXPECT_FALSE(ISkinnable::Set().Contains(&station));
}

TEST_F(ConveyorTest, AStationBakesOnlyWhileBoughtAndTheItemInsideAndNeverSticksAtNaN) {
  struct Case {
    const char* name;
    int level;
    float duration;
    float dt;
    float itemX;
    float stage;       // after one tick
    float multiplier;  // the item's afterwards
  };
  // The box spans x from 0 to 2, its face included. A tick adds dt / duration: 0.25 / 2 = 0.125 in
  // the slow case. With no duration that would be infinite, or 0 / 0 = NaN when paused; both must
  // finish the stage, as must a negative duration.
  const std::vector<Case> cases = {
      {"baking", 1, 1.f, 0.25f, 1.f, 0.25f, 0.5f},   {"slow", 1, 2.f, 0.25f, 1.f, 0.125f, 0.5f},
      {"no duration", 1, 0.f, 0.25f, 1.f, 1.f, 0.5f}, {"no duration, paused", 1, 0.f, 0.f, 1.f, 1.f, 0.5f},
      {"negative", 1, -1.f, 0.25f, 1.f, 1.f, 0.5f},   {"on the face", 1, 1.f, 0.25f, 2.f, 0.25f, 0.5f},
      {"outside", 1, 1.f, 0.25f, 2.5f, 0.f, 1.f},     {"unbought", 0, 1.f, 0.25f, 1.f, 0.f, 1.f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All cases share one world, so each station gets a name of its own and with it a separate
    // progress node. Earlier stations stay in place but don't interfere, because Tick is called on
    // this one directly.
    auto& station = Station(StackableUpgradeType::Bake2, k.level, 0.f, 2.f, 0.f, std::string("Oven ") + k.name);
    station.duration = k.duration;
    auto* item = static_cast<ModelStackableUpgradeable*>(product->Spawn());
    // Resets the stages, so that the bake value after the tick comes from this tick alone.
    item->Clear();
    item->Tf().SetPosition({k.itemX, 0, 0});
    item->SpeedMultiplier = 1.f;
    station.Tick(*item, k.dt);
    EXPECT_FLOAT_EQ(item->UpgradeBake2.Value(), k.stage);
    EXPECT_FLOAT_EQ(item->SpeedMultiplier, k.multiplier);
    // A done stage leaves the item at its speed.
    item->SpeedMultiplier = 1.f;
    item->Process(StackableUpgradeType::Bake2, 1.f);
    station.Tick(*item, k.dt);
    EXPECT_FLOAT_EQ(item->SpeedMultiplier, 1.f);
  }
}

TEST_F(ConveyorTest, ThePriceLabelShowsTheBoughtStagesAndTheVenuesMoney) {
  Map();
  ConveyorBranch b = Branch(0);
  std::vector<StackableUpgrader*> stations;
  const StackableUpgradeType stages[] = {StackableUpgradeType::Bake1, StackableUpgradeType::Bake2,
                                         StackableUpgradeType::Bake3, StackableUpgradeType::Bake4};
  for (int i = 0; i < 4; ++i) {
    // The first two stations are bought, which gives 10 + 20 = 30. Their boxes lie beyond the
    // path, so nothing has been baked: the label prices what is bought, not what an item has been
    // through.
    stations.push_back(&Station(stages[i], i < 2 ? 1 : 0, 30.f, 31.f, 0.f, "Station" + std::to_string(i)));
    b.upgraders.push_back(stations.back());
  }
  auto& c = Conveyor({b});
  Frames(1);
  EXPECT_EQ(c.moneyIconName, "<sprite name=cash>");
  EXPECT_EQ(c.branches[0].costLabel->GetText(), "30 <sprite name=cash>");
  // Buying the third stage adds its 30, making 60.
  stations[2]->node->SetProgress(1);
  Frames(8);  // the next spawn, after the cooldown
  EXPECT_EQ(c.Entries.size(), 2u);
  EXPECT_EQ(c.branches[0].costLabel->GetText(), "60 <sprite name=cash>");
}

TEST_F(ConveyorTest, WithoutALevelsMapTheStartFailsButTheBeltStillRunsWithoutTheIcon) {
  auto& c = Conveyor({Branch(0)});
  Frames(1);
  EXPECT_EQ(Count(engine::LogType::Exception, "LevelsMapModel not registered"), 1);
  EXPECT_EQ(c.Entries.size(), 1u);
  // No station is bought, so the price is 0; the trailing space is the separator before an icon
  // name that stayed empty.
  EXPECT_EQ(c.branches[0].costLabel->GetText(), "0 ");
}

TEST_F(ConveyorTest, ContentErrorsAreLoggedOnceAndConsumeNothing) {
  struct Case {
    const char* name;
    // A function and not a finished branch, because its objects must be created in the world that
    // Fresh sets up for the case.
    std::function<ConveyorBranch()> branch;
    const char* error;  // none: nothing is logged
  };
  const std::vector<Case> cases = {
      {"no branches", nullptr, nullptr},
      {"template not bakeable",
       [this] {
         ConveyorBranch b = Branch(0);
         b.resultBatch->definition = Kind("Brick");
         return b;
       },
       "not a bakeable item"},
      {"no path",
       [this] {
         ConveyorBranch b = Branch(0);
         b.path.Reset();
         return b;
       },
       "needs an unlock node, a path and a result pile"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    Map();
    std::vector<ConveyorBranch> branches;
    if (k.branch) branches.push_back(k.branch());
    auto& c = Conveyor(std::move(branches));
    // A failed try sets no cooldown, so the faulty branch is tried again frame after frame, yet
    // the error may appear just once.
    Frames(20);
    EXPECT_TRUE(c.Entries.empty());
    EXPECT_EQ(srcPile->Amount.Value(), 20);
    EXPECT_FALSE(c.IsWorking.Value());
    if (k.error != nullptr) {
      EXPECT_EQ(Count(engine::LogType::Error, k.error), 1);
    } else {
      ExpectNoErrors();
    }
  }
}

TEST_F(ConveyorTest, APathOfLengthZeroHoldsItsItemsAtTheStart) {
  Map();
  auto& c = Conveyor({Branch(0, 1, 0.f)});
  // Speed over length would divide by zero here, so the share per frame is set to 0. Items still
  // spawn, in frames 1 and 9, and stay at the start.
  EXPECT_EQ(c.branches[0].ConveyorSpeed, 0.f);
  Frames(10);
  ASSERT_EQ(c.Entries.size(), 2u);
  EXPECT_EQ(c.Entries[0].Progress, 0.f);
  EXPECT_FLOAT_EQ(c.Entries[0].Stackable->Tf().Position().x, 0.f);
}

TEST_F(ConveyorTest, SpeedAndCapacityFollowTheirLevels) {
  Map();
  auto& c = Conveyor({Branch(0), Branch(1, 1, 8.f)});
  // The levels must be in place before SetProgress, since the progress change applies them at once
  // and no frame runs here. Progress 1 picks the second value.
  c.speed.levels = {4.f, 8.f};
  c.capacity.levels = {10, 15};
  c.speed.node->SetProgress(1);
  c.capacity.node->SetProgress(1);
  // The speed is stored as a share of the path per second: 8 / 16 = 0.5 on the first branch and 8
  // / 8 = 1 on the shorter one.
  EXPECT_FLOAT_EQ(c.branches[0].ConveyorSpeed, 0.5f);
  EXPECT_FLOAT_EQ(c.branches[1].ConveyorSpeed, 1.f);
  EXPECT_EQ(c.src->Capacity.Value(), 15);
  EXPECT_EQ(c.branches[1].resultBatch->Capacity.Value(), 15);
  EXPECT_EQ(c.ConveyorUpgraded(), &c.capacity.node->OnProgress);
}

TEST_F(ConveyorTest, ADestroyedConveyorReturnsTheItemsOnItsBeltToTheirPool) {
  Map();
  auto& c = Conveyor({Branch(0)});
  c.spawnCooldown = 0.25f;
  Frames(3);
  // The pointers are collected first because the entries go with the conveyor. They can still be
  // used afterwards, since pooled items are switched off and not destroyed.
  std::vector<ModelStackableUpgradeable*> items;
  for (const auto& e : c.Entries) items.push_back(e.Stackable.Get());
  ASSERT_EQ(items.size(), 3u);
  World().Destroy(&c.Owner());
  Frames(1);
  for (auto* item : items) EXPECT_FALSE(item->Owner().ActiveSelf());
}

TEST_F(ConveyorTest, TheScrollerMovesTheOffsetsAndPutsThemBackOnQuit) {
  auto* belt = World().CreateAsset<engine::Material>("Belt", [](engine::Material&) {});
  World().CreateObject("Scroller")->AddComponent<ServiceConveyorTextureScroller>([&](auto& s) {
    s.scrollable = {belt};
    s.dir = {1.f, -0.5f};
  });
  // Four frames make one second, so the offset equals `dir` itself. The material is an asset
  // shared beyond the scroller, which is why quitting has to restore it.
  Frames(4);
  EXPECT_FLOAT_EQ(belt->MainTextureOffset().x, 1.f);
  EXPECT_FLOAT_EQ(belt->MainTextureOffset().y, -0.5f);
  World().Quit();
  EXPECT_EQ(belt->MainTextureOffset(), engine::Vector2(0.f, 0.f));
}

}  // namespace
}  // namespace conveyor_test
