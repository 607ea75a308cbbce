#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "customers/cafe/ServiceCustomerCaffeSpawner.h"
#include "customers/drive/ServiceCustomerDriveSpawner.h"
#include "customers/eatery/ServiceCustomerEaterySpawner.h"
#include "customers/foodconveyor/ModelCustomerFoodConveyor.h"
#include "customers/happiness/rating/ServiceRestaurantRating.h"
#include "customers/npc/VisualNpc.h"
#include "customers/restaurant/ModelSeatRestaurant.h"
#include "customers/store/ServiceCustomerStoreSpawner.h"
#include "customers/vending/Vending.h"
#include "engine/Object.h"
#include "tests/support/EngineTest.h"

namespace {

using Customers::Happiness::Rating::CustomerCounterUtil;
using Customers::Happiness::Rating::ServiceRestaurantRating;

// Smallest thing the rating can count: it joins the shared set while enabled and reports whatever
// the test last wrote to score. Node() returns null, so the score is the one rating input it
// offers.
class Machine : public Core::MVVM::AViewModel, public Modules::Skins::ISkinnable {
  BRIO_COMPONENT(Machine, Core::MVVM::AViewModel)

 public:
  int score = 0;
  Core::Progression::ProgressionNode* Node() const override { return nullptr; }
  int RatingScore() const override { return score; }

 protected:
  // Joining and leaving must stay paired; a machine left in the set after being disabled would
  // still be reachable through it and its score would go on counting.
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

class RatingTest : public brio::testing::EngineTest {
 protected:
  static constexpr double kDt = 0.05;
  // The base SetUp has to run first, since the calls below create assets and objects in its world.
  // The node starts unlocked at 0, so any later progress comes from the rating service.
  void SetUp() override {
    EngineTest::SetUp();
    node = World().CreateAsset<Core::Progression::ProgressionNode>("rating", [](auto& n) { n.guid = "rating"; });
    node->IsUnlocked.SetValue(true);
    node->Progress.SetValue(0);
    rating = &World().CreateObject("Rating")->AddComponent<ServiceRestaurantRating>([&](ServiceRestaurantRating& r) {
      r.nodeRating = node;
      // This fallback decides visibility in these tests: true here, and the climbing test flips it
      // to false to hide the rating.
      r.ratingEnabled.fallbackValue = true;
    });
  }
  // The returned pointer lets a test change the score later, which the service must notice without
  // the machine being registered again.
  Machine* Add(int score) {
    return &World().CreateObject("Machine")->AddComponent<Machine>([&](Machine& m) { m.score = score; });
  }
  Core::Progression::ProgressionNode* node = nullptr;
  ServiceRestaurantRating* rating = nullptr;
};

// With nothing to sum, the labels still have to read "0" and "0 / 0" rather than stay blank, and
// the rating stays visible.
TEST_F(RatingTest, NoMachinesNoVenues) {
  World().Frames(3, kDt);
  EXPECT_EQ(rating->RatingValue.Value(), 0);
  EXPECT_EQ(rating->LabelRatingCounter.Value(), "0");
  EXPECT_EQ(rating->LabelRatingCounterDivided.Value(), "0");
  EXPECT_EQ(node->Progress.Value(), 0);
  EXPECT_EQ(rating->CustomerCounter.Value(), "0 / 0");
  EXPECT_TRUE(rating->Visible.Value());
}

// Separates three behaviours: the displayed value eases towards the sum, the node jumps to the sum
// at once, and the node keeps its highest value when the sum drops.
TEST_F(RatingTest, TheRatingClimbsToTheSumAndTheNodeKeepsTheBest) {
  Add(30);
  Machine* seven = Add(7);
  World().Frame(kDt);
  EXPECT_GT(rating->RatingRaw.Value(), 0.f);
  EXPECT_LT(rating->RatingRaw.Value(), 37.f);  // smoothed, at least one unit a frame
  // The node already holds 30 + 7 = 37 after one frame while RatingRaw is still below it, so it is
  // fed from the unsmoothed sum.
  EXPECT_EQ(node->Progress.Value(), 37);
  // Forty frames are enough because each one gains at least one unit and the target is 37.
  ASSERT_TRUE(World().RunUntil([&] { return rating->RatingValue.Value() == 37; }, 40, kDt));
  EXPECT_EQ(rating->LabelRatingCounter.Value(), "37");
  // With divider and maxRating left at their defaults, 37 is shown as 74 and normalizes to 0.37,
  // that is 37 out of 100.
  EXPECT_FLOAT_EQ(rating->RatingValueDivided.Value(), 74.f);
  EXPECT_EQ(rating->LabelRatingCounterDivided.Value(), "74");
  EXPECT_FLOAT_EQ(rating->RatingValueNormalized.Value(), 0.37f);

  // The displayed rating, unlike the node, does come down: 30 + 0 = 30.
  seven->score = 0;
  ASSERT_TRUE(World().RunUntil([&] { return rating->RatingValue.Value() == 30; }, 40, kDt));
  EXPECT_EQ(node->Progress.Value(), 37);  // never falls

  rating->ratingEnabled.fallbackValue = false;
  World().Frame(kDt);
  EXPECT_FALSE(rating->Visible.Value());
  // The new sum is 30 + 20 = 50. It has to exceed the stored best of 37, or the node would not
  // move and the check would prove nothing.
  seven->score = 20;
  World().Frame(kDt);
  EXPECT_EQ(node->Progress.Value(), 50);  // still follows while hidden
}

TEST_F(RatingTest, ZeroDivisorsGiveZero) {
  // Both divisors are zeroed before the first frame. The plain rating must still reach 5 while the
  // two derived values come out as 0 instead of infinity or NaN.
  rating->divider = 0.f;
  rating->maxRating = 0;
  Add(5);
  ASSERT_TRUE(World().RunUntil([&] { return rating->RatingValue.Value() == 5; }, 40, kDt));
  EXPECT_EQ(rating->RatingValueDivided.Value(), 0.f);
  EXPECT_EQ(rating->RatingValueNormalized.Value(), 0.f);
  EXPECT_EQ(rating->LabelRatingCounterDivided.Value(), "0");
}

// Builds the maximum up step by step: nothing, an NPC service without settings, its limit of 6,
// then a lane of 3 for 9 in total. Nobody is spawned, so the left number stays 0.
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
  // The static function answers at once, but the service's own CustomerCounter text needs a frame
  // to pick up the change.
  World().Frame(kDt);
  EXPECT_EQ(rating->CustomerCounter.Value(), "0 / 9");
}

// Each venue alone: its spawner set up to a known shown maximum and one live
// customer; the NPC service and both vehicle lanes too. The venues' customers
// are bare models that never run a frame: the counter only reads the sets.
struct VenueCase {
  const char* name;
  // Receives the bought node for the venues that wait for a purchase; those without such a gate
  // leave the parameter unnamed and ignore it.
  std::function<void(engine::World&, Core::Progression::ProgressionNode* open)> add;
  int max;
};

// Creating the component is enough to be counted, as the counter expects one customer per venue
// right after this call.
template <class Customer>
void AddCustomer(engine::World& world) {
  world.CreateObject("Customer")->AddComponent<Customer>();
}

// The two vending venues differ only in their types. The maximum comes from levels by the node's
// progress: progress 1 picks 5, progress 0 picks 0.
template <class Spawner, class Customer>
VenueCase VendingCase(const char* name) {
  // The lambda is stored and runs after this function has returned, so name is captured by value;
  // a reference to the parameter would dangle.
  return {name,
          [name](engine::World& w, Core::Progression::ProgressionNode* open) {
            w.CreateObject(name)->AddComponent<Spawner>([&](Spawner& s) {
              s.spawnAfterBuy = open;
              s.maxAmount.node = open;
              s.maxAmount.levels = {0, 5};
            });
            AddCustomer<Customer>(w);
          },
          5};
}

// Nine cases whose maxima are 3, 4, 6, 8, 7, 5, 5, 3 and 2. A new venue needs only an entry here,
// since both tests that loop over the list derive their expectations from it.
std::vector<VenueCase> Venues() {
  using namespace Customers;
  return {
      {"cafe",
       [](engine::World& w, Core::Progression::ProgressionNode* open) {
         w.CreateObject("Cafe")->AddComponent<Cafe::ServiceCustomerCaffeSpawner>([&](auto& s) {
           s.spawnAfterBuy = open;
           s.minCustomers = 3;
         });
         AddCustomer<Cafe::ModelCustomerCaffe>(w);
       },
       3},
      {"eatery",
       [](engine::World& w, Core::Progression::ProgressionNode* open) {
         w.CreateObject("Eatery")->AddComponent<Eatery::ServiceCustomerEaterySpawner>([&](auto& s) {
           // The eatery is opened through its cashbox node, where the cafe and the store use
           // spawnAfterBuy.
           s.cashbox = open;
           s.minCustomers = 4;
         });
         AddCustomer<Eatery::ModelCustomerEatery>(w);
       },
       4},
      {"store",
       [](engine::World& w, Core::Progression::ProgressionNode* open) {
         w.CreateObject("Store")->AddComponent<Store::ServiceCustomerStoreSpawner>([&](auto& s) {
           s.spawnAfterBuy = open;
           s.minCustomers = 6;
         });
         AddCustomer<Store::ModelCustomerStore>(w);
       },
       6},
      {"restaurant",
       [](engine::World& w, Core::Progression::ProgressionNode*) {
         // No tables are created, so the shown maximum of 8 comes from minCustomers alone.
         w.CreateObject("Restaurant")->AddComponent<Restaurant::ServiceCustomerRestaurantSpawner>(
             [](auto& s) { s.minCustomers = 8; });
         AddCustomer<Restaurant::ModelCustomerRestaurant>(w);
       },
       8},
      {"food conveyor",
       [](engine::World& w, Core::Progression::ProgressionNode*) {
         w.CreateObject("Belt")->AddComponent<FoodConveyor::ServiceCustomerFoodConveyorSpawner>(
             [](auto& s) { s.queueLength = 7; });
         AddCustomer<FoodConveyor::ModelCustomerFoodConveyor>(w);
       },
       7},
      VendingCase<Modules::Customers::Vending::ServiceCustomerVendingSpawner,
                  Modules::Customers::Vending::ModelCustomerVending>("vending"),
      VendingCase<Modules::Customers::VendingAlt::ServiceCustomerVendingAltSpawner,
                  Modules::Customers::VendingAlt::ModelCustomerVendingAlt>("vending alt"),
      {"drive lane",
       [](engine::World& w, Core::Progression::ProgressionNode*) {
         w.CreateObject("Lane")->AddComponent<Modules::Customers::Drive::ServiceCustomerDriveSpawner>(
             [](auto& d) { d.queueLength = 3; });
         AddCustomer<Modules::Customers::Drive::ModelCustomerDrive>(w);
       },
       3},
      {"courier lane",
       [](engine::World& w, Core::Progression::ProgressionNode*) {
         w.CreateObject("Courier")->AddComponent<Runtime::Modules::Customers::Courier::ServiceCustomerCourierSpawner>(
             [](auto& d) { d.queueLength = 2; });
         AddCustomer<Runtime::Modules::Customers::Courier::ModelCustomerCourier>(w);
       },
       2},
  };
}

class RatingCounterTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeOpenNode();
  }
  // The node that has bought every venue that asks for one.
  void MakeOpenNode() {
    // Kept apart from SetUp because a restarted world needs a node of its own; open must be
    // reassigned before the next venue uses it.
    open = World().CreateAsset<Core::Progression::ProgressionNode>("open", [](auto& n) { n.guid = "open"; });
    open->IsUnlocked.SetValue(true);
    open->Progress.SetValue(1);
  }
  Core::Progression::ProgressionNode* open = nullptr;
};

// The "0 / 0" check after each restart shows that no customer or spawner of the previous venue was
// carried over, so the following count belongs to this venue alone.
TEST_F(RatingCounterTest, EachVenueAloneCountsItsCustomersOverItsMaximum) {
  for (const VenueCase& venue : Venues()) {
    SCOPED_TRACE(venue.name);
    RestartWorld();
    MakeOpenNode();
    EXPECT_EQ(CustomerCounterUtil::BuildCounterString(), "0 / 0");
    venue.add(World(), open);
    EXPECT_EQ(CustomerCounterUtil::BuildCounterString(), "1 / " + std::to_string(venue.max));
  }
}

// Here the world is not restarted, so the venues pile up: nine customers over a summed maximum of
// 43.
TEST_F(RatingCounterTest, EveryVenuePresentAddsUp) {
  int max = 0, current = 0;
  for (const VenueCase& venue : Venues()) {
    venue.add(World(), open);
    max += venue.max;
    ++current;
  }
  EXPECT_EQ(CustomerCounterUtil::BuildCounterString(), std::to_string(current) + " / " + std::to_string(max));
}

// Progress 0 means not bought, which removes the maximum of 5. The live customer is counted
// regardless, hence "1 / 0".
TEST_F(RatingCounterTest, AVendingMachineNotBoughtShowsNoMaximum) {
  open->Progress.SetValue(0);
  VendingCase<Modules::Customers::Vending::ServiceCustomerVendingSpawner,
              Modules::Customers::Vending::ModelCustomerVending>("vending")
      .add(World(), open);
  EXPECT_EQ(CustomerCounterUtil::BuildCounterString(), "1 / 0");
}

}  // namespace
