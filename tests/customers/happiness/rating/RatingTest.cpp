#include <gtest/gtest.h>

#include <string>

#include "customers/drive/ServiceCustomerDriveSpawner.h"
#include "customers/happiness/rating/ServiceRestaurantRating.h"
#include "customers/npc/VisualNpc.h"
#include "engine/Object.h"
#include "tests/support/EngineTest.h"

namespace {

using Customers::Happiness::Rating::CustomerCounterUtil;
using Customers::Happiness::Rating::ServiceRestaurantRating;

class Machine : public Core::MVVM::AViewModel, public Modules::Skins::ISkinnable {
  BRIO_COMPONENT(Machine, Core::MVVM::AViewModel)

 public:
  int score = 0;
  Core::Progression::ProgressionNode* Node() const override { return nullptr; }
  int RatingScore() const override { return score; }

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

class RatingTest : public brio::testing::EngineTest {
 protected:
  static constexpr double kDt = 0.05;
  void SetUp() override {
    EngineTest::SetUp();
    node = World().CreateAsset<Core::Progression::ProgressionNode>("rating", [](auto& n) { n.guid = "rating"; });
    node->IsUnlocked.SetValue(true);
    node->Progress.SetValue(0);
    rating = &World().CreateObject("Rating")->AddComponent<ServiceRestaurantRating>([&](ServiceRestaurantRating& r) {
      r.nodeRating = node;
      r.ratingEnabled.fallbackValue = true;
    });
  }
  Machine* Add(int score) {
    return &World().CreateObject("Machine")->AddComponent<Machine>([&](Machine& m) { m.score = score; });
  }
  Core::Progression::ProgressionNode* node = nullptr;
  ServiceRestaurantRating* rating = nullptr;
};

TEST_F(RatingTest, NoMachinesNoVenues) {
  World().Frames(3, kDt);
  EXPECT_EQ(rating->RatingValue.Value(), 0);
  EXPECT_EQ(rating->LabelRatingCounter.Value(), "0");
  EXPECT_EQ(rating->LabelRatingCounterDivided.Value(), "0");
  EXPECT_EQ(node->Progress.Value(), 0);
  EXPECT_EQ(rating->CustomerCounter.Value(), "0 / 0");
  EXPECT_TRUE(rating->Visible.Value());
}

TEST_F(RatingTest, TheRatingClimbsToTheSumAndTheNodeKeepsTheBest) {
  Add(30);
  Machine* seven = Add(7);
  World().Frame(kDt);
  EXPECT_GT(rating->RatingRaw.Value(), 0.f);
  EXPECT_LT(rating->RatingRaw.Value(), 37.f);  // smoothed, at least one unit a frame
  EXPECT_EQ(node->Progress.Value(), 37);
  ASSERT_TRUE(World().RunUntil([&] { return rating->RatingValue.Value() == 37; }, 40, kDt));
  EXPECT_EQ(rating->LabelRatingCounter.Value(), "37");
  EXPECT_FLOAT_EQ(rating->RatingValueDivided.Value(), 74.f);
  EXPECT_EQ(rating->LabelRatingCounterDivided.Value(), "74");
  EXPECT_FLOAT_EQ(rating->RatingValueNormalized.Value(), 0.37f);

  seven->score = 0;
  ASSERT_TRUE(World().RunUntil([&] { return rating->RatingValue.Value() == 30; }, 40, kDt));
  EXPECT_EQ(node->Progress.Value(), 37);  // never falls

  rating->ratingEnabled.fallbackValue = false;
  World().Frame(kDt);
  EXPECT_FALSE(rating->Visible.Value());
  seven->score = 20;
  World().Frame(kDt);
  EXPECT_EQ(node->Progress.Value(), 50);  // still follows while hidden
}

TEST_F(RatingTest, ZeroDivisorsGiveZero) {
  rating->divider = 0.f;
  rating->maxRating = 0;
  Add(5);
  ASSERT_TRUE(World().RunUntil([&] { return rating->RatingValue.Value() == 5; }, 40, kDt));
  EXPECT_EQ(rating->RatingValueDivided.Value(), 0.f);
  EXPECT_EQ(rating->RatingValueNormalized.Value(), 0.f);
  EXPECT_EQ(rating->LabelRatingCounterDivided.Value(), "0");
}

TEST_F(RatingTest, TheCounterSumsTheVenuesThatArePresent) {
  EXPECT_EQ(CustomerCounterUtil::BuildCounterString(), "0 / 0");
  auto* npcs = &World().CreateObject("Npcs")->AddComponent<Customers::Npc::ServiceVisualNpc>();
  EXPECT_EQ(CustomerCounterUtil::BuildCounterString(), "0 / 0");  // no settings selected yet
  Customers::Npc::SpawnNpcSettings s;
  s._maxCount = 6;
  npcs->CurrentSettings.SetValue(s);
  EXPECT_EQ(CustomerCounterUtil::BuildCounterString(), "0 / 6");
  World().CreateObject("Lane")->AddComponent<Modules::Customers::Drive::ServiceCustomerDriveSpawner>(
      [](auto& d) { d.queueLength = 3; });
  EXPECT_EQ(CustomerCounterUtil::BuildCounterString(), "0 / 9");
  World().Frame(kDt);
  EXPECT_EQ(rating->CustomerCounter.Value(), "0 / 9");
}

}  // namespace
