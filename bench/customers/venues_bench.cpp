// The food court at full house: 200 customers across the store (4 shelves,
// 20 wait spots), the eatery (2 counters, 20 cafe seats), a 40-table
// restaurant and a 64-slot food belt with 32 seats, the store, eatery and
// belt paying at one generic cashbox with a hired cashier. The harness plays
// the workers (shelves, counters, belt piles and tables kept stocked) and the
// cleaners (seats and tables cleared). Measured as whole frames of a world
// holding only the court, beside the same world without customers and the
// floor: the same visits (walking, queue places, timers, the belt's slots) as
// a plain loop over arrays. Allocations are counted per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/common/CustomerPoints.h"
#include "customers/common/Goods.h"
#include "customers/common/ModelCashbox.h"
#include "customers/common/ModelCustomerStack.h"
#include "customers/eatery/ModelCustomerEatery.h"
#include "customers/eatery/ServiceCustomerEaterySpawner.h"
#include "customers/foodconveyor/ModelCustomerFoodConveyor.h"
#include "customers/foodconveyor/ModelFoodConveyor.h"
#include "customers/happiness/CustomerHappinessModel.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "customers/restaurant/ModelSeatRestaurant.h"
#include "customers/store/ModelCustomerStore.h"
#include "customers/store/ServiceCustomerStoreSpawner.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/World.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelShowcase.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace {

using Customers::Common::GoodsDefinition;
using engine::Vector3;
using World::Stacking::ModelStackableBatch;

// Builds a complete court in its own world, warms it up and then times it frame by frame.
// MakeCourt wires the venues and collects in Court the piles, seats and tables that Service
// restocks and clears; both the warm-up and RunFrames call Service before each World::Frame. Plain
// replays the visits over arrays with its own copies of the court's positions, speeds and times,
// so the two have to be changed together. MakeBelt isolates a full belt, and its floor borrows the
// loop geometry from Plain::OnLoop.
constexpr int kStore = 50, kEatery = 50, kTables = 40, kBeltSeats = 32, kBeltQueue = 28, kSlots = 64;
// The belt counts twice, for its 32 seats and for the 28 customers queueing for one: 50 + 50 + 40
// + 32 + 28 = 200. Plain sizes its arrays with this total.
constexpr int kCustomers = kStore + kEatery + kTables + kBeltSeats + kBeltQueue;
constexpr int kWarmFrames = 6000;  // 100 s of game time

class UnlockCount : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(UnlockCount, Core::MVVM::AViewModel)

 public:
  // The unlockers in MakeCourt refer to this field by the string "Count", so renaming it means
  // changing that string too.
  Core::MVVM::ObservableData<int> Count{0};
  UnlockCount() { BRIO_EXPOSE(Count); }
};

// The world owns everything the raw pointers lead to, so they are valid only while it lives. A
// pile has to be entered in feeds, together with the goods it holds, for Service to keep it
// stocked.
struct Court {
  std::unique_ptr<engine::World> world;
  std::vector<std::pair<ModelStackableBatch*, GoodsDefinition*>> feeds;
  std::vector<Customers::Cafe::ModelSeatCaffe*> cafeSeats;
  std::vector<Customers::Restaurant::ModelSeatRestaurant*> tables;
  std::vector<int (*)()> counts;
};

World::Stacking::ModelStackable* Item(GoodsDefinition* kind) {
  auto* item = kind->Spawn();
  // Plain goods such as Dish fail the cast and are returned just as they were spawned; only the
  // upgradeable kinds are processed.
  if (auto* u = dynamic_cast<World::Stacking::ModelStackableUpgradeable*>(item))
    u->Process(World::Stacking::StackableUpgradeType::Bake1, 1.f);
  return item;
}

// The workers' and the cleaners' share.
void Service(Court& c) {
  // A pile that has dropped to 9 gets three new items. The loop ends only because each push raises
  // Amount, so a pile in feeds must be able to hold at least twelve.
  for (auto& [pile, kind] : c.feeds)
    while (pile->Amount.Value() < 12) pile->Push(Item(kind), false);
  for (auto* s : c.cafeSeats)
    if (s->IsDirty.Value()) s->garbageBatch->Clear();
  for (auto* t : c.tables) {
    auto* food = t->batchFood.Get();
    // A table's food pile is created without a definition, which makes kind null, and nothing is
    // served until one is set. After that a table gets at most one item a frame, up to its
    // capacity.
    auto* kind = dynamic_cast<GoodsDefinition*>(food->definition.TryGet());
    if (kind != nullptr && food->Amount.Value() < food->Capacity.Value()) food->Push(Item(kind), false);
    if (t->batchDish->Amount.Value() > 0) t->batchDish->Clear();
  }
}

int LiveCustomers() {
  return Customers::Store::ModelCustomerStore::Set().Count() + Customers::Eatery::ModelCustomerEatery::Set().Count() +
         Customers::FoodConveyor::ModelCustomerFoodConveyor::Set().Count() +
         Customers::Restaurant::ModelCustomerRestaurant::Set().Count();
}

// Both variants build the same shelves, counters, seats, tables and belt. Without customers the
// store and eatery spawners still exist but get a null node, while the restaurant and belt
// spawners are not created at all. The warm-up runs either way, so the returned court is ready to
// be timed.
Court MakeCourt(bool customers) {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Court c;
  c.world = std::make_unique<engine::World>(options);
  auto& w = *c.world;
  w.CreateObject("Happiness")->AddComponent<Customers::Happiness::ServiceCustomersHappiness>([](auto& s) {
    s._ranges = {{{0.f, 1.f}, 0.f, Customers::Happiness::ApplyHappinessType::Add, {}}};
  });
  auto goods = [&](const char* name, int cost, bool plain = false) {
    World::Stacking::ModelStackable* item = nullptr;
    if (plain) {
      item = &w.CreateTemplate(name)->AddComponent<World::Stacking::ModelStackable>();
    } else {
      item = &w.CreateTemplate(name)->AddComponent<World::Stacking::ModelStackableUpgradeable>(
          [&](auto& u) { u.cost1 = cost; });
    }
    return w.CreateAsset<GoodsDefinition>(name, [&](auto& d) {
      d.guid = name;
      d.template_ = item;
    });
  };
  auto* milk = goods("Milk", 3);
  auto* bun = goods("Bun", 4);
  auto* sushi = goods("Sushi", 5);
  auto* steak = goods("Steak", 6);
  auto* dish = goods("Dish", 0, true);
  auto* coin = &w.CreateTemplate("Coin")->AddComponent<World::Looting::ModelLootable>();
  auto* coins = w.CreateAsset<World::Looting::LootableDefinition>("Coins", [&](auto& d) {
    d.guid = "coins";
    d.template_ = coin;
  });
  auto money = [&](const std::string& name) {
    return &w.CreateObject(name)->AddComponent<World::Looting::ModelLootableBatch>([&](auto& b) {
      b.definition = coins;
      b.maxAmount = 0;
    });
  };
  auto node = [&](const char* guid, int level) {
    auto* n = w.CreateAsset<Core::Progression::ProgressionNode>(guid, [&](auto& x) { x.guid = guid; });
    n->Progress.SetValue(level);
    return n;
  };
  auto* on = node("on", 1);
  auto* upgrade = node("upgrade", 0);
  auto pile = [&](const std::string& name, World::Stacking::StackableDefinition* kind, Vector3 at) {
    auto* o = w.CreateObject(name);
    o->Tf().SetPosition(at);
    return &o->AddComponent<ModelStackableBatch>([&](auto& b) {
      b.definition = kind;
      b.anchor = &o->Tf();
    });
  };
  // The knots are relative to the object, so the line starts at `at` and ends at `at + d`. The
  // first shelf's queue, with d = (4, 0, 0), runs from x = -40 to -36.
  auto line = [&](const std::string& name, Vector3 at, Vector3 d) {
    auto* o = w.CreateObject(name);
    o->Tf().SetPosition(at);
    return &o->AddComponent<engine::Spline>([&](engine::Spline& s) {
      s.SetShape(engine::SplineShape::Linear);
      s.SetKnots(std::vector<Vector3>{{0, 0, 0}, d});
    });
  };
  auto customer = [&]<class M>(const char* name) {
    auto* t = w.CreateTemplate(name);
    t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
      // Plain::Walk uses the same speed of 8 and the same stopping distance of 0.5.
      a.SetSpeed(8.f);
      a.SetStoppingDistance(0.5f);
    });
    M* m = nullptr;
    // Only customer types that have a `stack` member get a stack component, and the test is made
    // at compile time. M appears in no parameter, so callers have to name it through
    // `customer.template operator()<...>`.
    if constexpr (requires(M& x) { x.stack; }) {
      auto* tower = &t->AddComponent<Customers::Common::ModelCustomerStack>([&](auto& s) { s.anchor = &t->Tf(); });
      m = &t->AddComponent<M>([&](M& x) { x.stack = tower; });
    } else {
      m = &t->AddComponent<M>();
    }
    auto* h = w.CreateTemplateChild(t, "Happiness");
    auto* model = &h->AddComponent<Customers::Happiness::CustomerHappinessModel>(
        [](auto& x) { x._smileRanges = {{{0.f, 1.f}, {}}}; });
    h->AddComponent<Customers::Happiness::CustomerHappinessPresenter>([&](auto& p) { p._model = model; });
    return m;
  };

  w.CreateObject("Cashbox")->AddComponent<Customers::Common::ModelCashbox>([&](auto& b) {
    b.batch = money("Till");
    b.nodeCashier = on;
    b.nodeCashierUpgrade.node = upgrade;
    // The floor's cashbox compares its service time with the same 0.05, and its customers join
    // with an offset of 200, the length of this queue line.
    b.nodeCashierUpgrade.levels = {{0.05f}};
    b.queueSpline = line("CashQueue", {0, 0, 0}, {0, 0, 200});
  });

  // Store: four shelves with five spots each, four open showcases.
  for (int s = 0; s < 4; ++s) {
    const Vector3 at{-40.f + 6.f * static_cast<float>(s), 0, -20};
    auto* p = pile("Shelf", milk, at + Vector3(0, 0, -1));
    c.feeds.emplace_back(p, milk);
    auto* shelf = w.CreateObject("ShelfPoint");
    shelf->Tf().SetPosition(at);
    shelf->AddComponent<Customers::Common::CustomerCollectPoint>([&](auto& x) {
      x.batch = p;
      x.queueSpline = line("ShelfQueue", at, {4, 0, 0});
    });
    for (int k = 0; k < 5; ++k) {
      auto* spot = w.CreateObject("Spot", shelf);
      // The spot is a child of the shelf but is placed in world space: the first shelf's five
      // spots stand at x = -40 to -36 and z = -19, in front of a pile at z = -21.
      spot->Tf().SetPosition(at + Vector3(static_cast<float>(k), 0, 1));
      spot->AddComponent<Customers::Store::CustomerWaitPoint>();
    }
    w.CreateObject("Showcase")->AddComponent<World::Stacking::ModelShowcase>([&](auto& x) { x.node = on; });
  }
  w.CreateObject("StoreSpawn")->AddComponent<Customers::Store::CustomerStoreSpawnPoint>().Tf().SetPosition({-40, 0, 30});
  auto* storeCustomer = customer.template operator()<Customers::Store::ModelCustomerStore>("StoreCustomer");
  w.CreateObject("StoreSpawner")->AddComponent<Customers::Store::ServiceCustomerStoreSpawner>([&](auto& s) {
    s.minCustomers = kStore;
    s.template_ = storeCustomer;
    s.timer.minCooldown = 0.f;
    s.timer.noiseSpread = 0.f;
    s.spawnAfterBuy = customers ? on : nullptr;
    s.demandByShowcases = {{1, 3}};
  });

  // Eatery: two bun counters and twenty cafe seats.
  for (int s = 0; s < 2; ++s) {
    const Vector3 at{20.f + 6.f * static_cast<float>(s), 0, -20};
    auto* p = pile("Counter", bun, at + Vector3(0, 0, -1));
    c.feeds.emplace_back(p, bun);
    auto* counter = w.CreateObject("CounterPoint");
    counter->Tf().SetPosition(at);
    counter->AddComponent<Customers::Common::CustomerCollectPoint>([&](auto& x) {
      x.batch = p;
      x.queueSpline = line("CounterQueue", at, {0, 0, -20});
    });
  }
  for (int i = 0; i < 20; ++i) {
    // Five seats to a row, two units apart: i = 7 is column 2 of row 1, at (24, 0, 12). Plain
    // computes the same places from its seat numbers.
    const Vector3 at{20.f + 2.f * static_cast<float>(i % 5), 0, 10.f + 2.f * static_cast<float>(i / 5)};
    auto* o = w.CreateObject("CafeSeat");
    o->Tf().SetPosition(at);
    auto* garbage = pile("Garbage", dish, at);
    c.cafeSeats.push_back(&o->AddComponent<Customers::Cafe::ModelSeatCaffe>([&](auto& s) {
      s.timeToEat = 1.5f;
      s.tipsBatch = money("Tips");
      s.garbageBatch = garbage;
      s.anchor = &o->Tf();
    }));
  }
  w.CreateObject("EaterySpawn")->AddComponent<Customers::Eatery::CustomerEaterySpawnPoint>().Tf().SetPosition({30, 0, 30});
  auto* eateryCustomer = customer.template operator()<Customers::Eatery::ModelCustomerEatery>("EateryCustomer");
  w.CreateObject("EaterySpawner")->AddComponent<Customers::Eatery::ServiceCustomerEaterySpawner>([&](auto& s) {
    s.minCustomers = kEatery;
    s.customer = eateryCustomer;
    s.demandBySeats = {{1, 3}};
    s.timer.minCooldown = 0.f;
    s.timer.noiseSpread = 0.f;
    s.cashbox = customers ? on : nullptr;
    s.orderVariants = {bun};
  });

  // Restaurant: forty tables.
  for (int i = 0; i < kTables; ++i) {
    const Vector3 at{50.f + 3.f * static_cast<float>(i % 8), 0, -10.f + 3.f * static_cast<float>(i / 8)};
    auto* o = w.CreateObject("Table");
    o->Tf().SetPosition(at);
    auto* food = pile("Food", nullptr, at + Vector3(0, 1, 0));
    auto* dishes = pile("Dishes", dish, at + Vector3(1, 1, 0));
    c.tables.push_back(&o->AddComponent<Customers::Restaurant::ModelSeatRestaurant>([&](auto& s) {
      s.anchor = &o->Tf();
      s.batchFood = food;
      s.batchDish = dishes;
      s.batchMoney = money("TableMoney");
      s.eatSeconds = 1.5f;
    }));
  }
  w.CreateObject("RestaurantSpawn")
      ->AddComponent<Customers::Restaurant::RestaurantCustomerSpawnPoint>()
      .Tf()
      .SetPosition({60, 0, 30});
  auto* restaurantCustomer =
      customer.template operator()<Customers::Restaurant::ModelCustomerRestaurant>("RestaurantCustomer");

  // The belt: a closed loop of side 16 with 64 slots, two piles and 32 seats.
  auto* beltObject = w.CreateObject("Belt");
  auto* loop = w.CreateObject("Loop", beltObject);
  loop->Tf().SetPosition({-40, 0, 40});
  loop->AddComponent<engine::Spline>([](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    // Four sides of 16 make a loop of 64 units, so the 64 slots lie one unit apart. At a speed of
    // 2 a lap takes 32 seconds.
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {16, 0, 0}, {16, 0, 16}, {0, 0, 16}});
    s.SetClosed(true);
  });
  std::vector<engine::Ref<ModelStackableBatch>> beltPiles;
  for (int i = 0; i < 2; ++i) {
    auto* p = pile("BeltPile", sushi, {-42, 0, 40.f + 2.f * static_cast<float>(i)});
    c.feeds.emplace_back(p, sushi);
    beltPiles.emplace_back(p);
  }
  auto* belt = &beltObject->AddComponent<Customers::FoodConveyor::ModelFoodConveyor>([&](auto& b) {
    b.slotsAmount = kSlots;
    b.conveyorSpeed = 2.f;
    b.batches = beltPiles;
  });
  for (int i = 0; i < kBeltSeats; ++i) {
    // Sixteen seats line each of two opposite sides. The seat stands one unit outside the loop and
    // its box is centred on the belt's line: i = 20 gives side 1 and along 4.5, so the seat is at
    // (-35.5, 0, 57) and the box at z = 56. Boxes one unit wide and one unit apart cover the side
    // without gaps.
    const int side = i / 16;
    const float along = 0.5f + static_cast<float>(i % 16);
    const Vector3 at = side == 0 ? Vector3{-40.f + along, 0, 39} : Vector3{-40.f + along, 0, 57};
    const Vector3 box = side == 0 ? Vector3{-40.f + along, 0, 40} : Vector3{-40.f + along, 0, 56};
    auto* s = w.CreateObject("BeltSeat");
    s->Tf().SetPosition(at);
    auto* b = w.CreateObject("BeltBox", s);
    b->Tf().SetPosition(box);
    auto* hit = &b->AddComponent<engine::BoxCollider>([](auto& x) { x.SetSize({1, 2, 1}); });
    s->AddComponent<Customers::FoodConveyor::ModelFoodConveyorSeat>([&](auto& x) {
      x.eatSeconds = 1.5f;
      x.orderDelay = 1.f;
      x.foodAnchor = &s->Tf();
      x.seatAnchor = &s->Tf();
      x.conveyor = belt;
      x.hitbox = hit;
    });
  }
  w.CreateObject("BeltSpawn")
      ->AddComponent<Customers::FoodConveyor::FoodConveyorCustomerSpawnPoint>()
      .Tf()
      .SetPosition({-30, 0, 70});
  auto* beltCustomer = customer.template operator()<Customers::FoodConveyor::ModelCustomerFoodConveyor>("BeltCustomer");
  if (customers) {
    w.CreateObject("RestaurantSpawner")->AddComponent<Customers::Restaurant::ServiceCustomerRestaurantSpawner>([&](auto& s) {
      s.minCustomers = kTables;
      s.template_ = restaurantCustomer;
      s.orderVariants = {steak};
      s.amountData = {{1, 3}};
      s.timer.minCooldown = 0.f;
      s.timer.noiseSpread = 0.f;
    });
    w.CreateObject("BeltSpawner")->AddComponent<Customers::FoodConveyor::ServiceCustomerFoodConveyorSpawner>([&](auto& s) {
      // There are more customers than seats on purpose: 60 are asked for, 32 can sit and
      // queueLength covers the remaining 28.
      s.minCustomers = kBeltSeats + kBeltQueue;
      s.template_ = beltCustomer;
      s.amountData = {{1, 3}};
      s.queueLength = kBeltQueue;
      s.timer.minCooldown = 0.f;
      s.timer.noiseSpread = 0.f;
    });
  }
  auto* unlocks = &w.CreateObject("Unlocks")->AddComponent<UnlockCount>();
  // These are the two goods that the eatery and restaurant spawners list as order variants. Their
  // unlockers sit below the object that carries Count, which is raised from 0 to 1 once both
  // exist.
  for (GoodsDefinition* kind : {bun, steak})
    w.CreateObject("Unlock", &unlocks->Owner())->AddComponent<Customers::Common::OrderVariantUnlocker>([&](auto& u) {
      u.property = "Count";
      u.definition = kind;
    });
  unlocks->Count.SetValue(1);
  for (int i = 0; i < kWarmFrames; ++i) {
    Service(c);
    w.Frame();
  }
  return c;
}

// Customers spawned so far, all four venues.
long Spawned() {
  long n = 0;
  // A spawner that is not there counts as zero, which the court without customers needs for its
  // restaurant and belt.
  if (auto* s = Customers::Store::ServiceCustomerStoreSpawner::Container().Resolve(true)) n += s->Spawned();
  if (auto* s = Customers::Eatery::ServiceCustomerEaterySpawner::Container().Resolve(true)) n += s->Spawned();
  if (auto* s = Customers::FoodConveyor::ServiceCustomerFoodConveyorSpawner::Container().Resolve(true)) n += s->Spawned();
  if (auto* s = Customers::Restaurant::ServiceCustomerRestaurantSpawner::Container().Resolve(true)) n += s->Spawned();
  return n;
}

void RunFrames(benchmark::State& state, bool customers) {
  // The library may call a benchmark several times while it settles the iteration count, and each
  // call builds and warms a new court. That work stays outside the timed loop but makes the run
  // long.
  Court c = MakeCourt(customers);
  long frames = 0;
  const long spawned = Spawned();
  // Taken after the build, so only the timed frames are counted. They include Service, and with it
  // whatever the newly spawned items allocate.
  const long before = brio::bench::Allocations();
  for (auto _ : state) {
    Service(c);
    c.world->Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
  state.counters["customers"] = LiveCustomers();
  // Visits begun per 1000 frames: the court keeps turning over.
  state.counters["visits_per_1k_frames"] =
      1000.0 * static_cast<double>(Spawned() - spawned) / static_cast<double>(frames);
}

void BM_Court200Customers(benchmark::State& state) { RunFrames(state, true); }
void BM_CourtWithoutCustomers(benchmark::State& state) { RunFrames(state, false); }

// The floor: the same visits over plain arrays. Every customer walks towards
// its target at its speed; store and eatery customers take one item a frame
// at their shelf or counter, eatery, belt and restaurant customers sit and eat
// on timers, store, eatery and belt customers queue one unit apart at the one
// cashbox and pay after a service time, and everyone walks back out and
// starts over. The belt's 64 slots glide along the square loop each frame and
// each belt seat tests the slots against its box.
struct Plain {
  enum Stage : unsigned char { ToPick, Pick, Queue, ToSeat, Eat, Out };
  enum Kind : unsigned char { Store, Eatery, Table, Belt };
  // One customer is one index across all these arrays. `order` is what is still to be picked and
  // `items` what is left to eat; `kind` and `seat` are fixed by Init, while Start resets the rest
  // of a visit. Store customers go through ToPick, Pick, Queue and Out, eatery customers add
  // ToSeat and Eat after the queue, tables skip the queue, and belt customers queue after eating.
  std::array<Vector3, kCustomers> pos{}, target{}, fwd{};
  std::array<float, kCustomers> offset{}, timer{};
  std::array<int, kCustomers> order{}, items{}, seat{};
  std::array<Stage, kCustomers> stage{};
  std::array<Kind, kCustomers> kind{};
  // Holds customer indices in order of arrival, and only the first `queued` entries count. A
  // customer enters once per visit, so kCustomers places are enough.
  std::array<int, kCustomers> queue{};
  int queued = 0;
  std::array<Vector3, kSlots> slot{};
  std::array<bool, kSlots> full{};
  float beltOffset = 0.f, service = 0.f;
  unsigned rng = 12345;

  int Roll() {
    // Unsigned arithmetic wraps by definition, and the fixed seed gives every run the same orders.
    // The result is 1 or 2, taken from the higher bits because the low bits of such a generator
    // repeat quickly.
    rng = rng * 1664525u + 1013904223u;
    return 1 + static_cast<int>((rng >> 16) % 2u);
  }
  static Vector3 OnLoop(float d) {
    const float side = 16.f;
    // Expects a distance that is not negative, since fmod keeps the sign; callers add 64 before
    // subtracting a slot number. A distance of 20 is 4 units along the second side, (-24, 0, 44),
    // and 50 is 2 units along the last, (-40, 0, 54).
    d = std::fmod(d, 4.f * side);
    if (d < side) return {-40.f + d, 0, 40};
    if (d < 2 * side) return {-24.f, 0, 40.f + d - side};
    if (d < 3 * side) return {-24.f - (d - 2 * side), 0, 56};
    return {-40.f, 0, 56.f - (d - 3 * side)};
  }
  void Start(int i) {
    order[i] = Roll();
    items[i] = 0;
    offset[i] = 200.f;
    switch (kind[i]) {
      case Store: pos[i] = {-40, 0, 30}; target[i] = {-40.f + 6.f * static_cast<float>(i % 4), 0, -19}; stage[i] = ToPick; break;
      case Eatery: pos[i] = {30, 0, 30}; target[i] = {20.f + 6.f * static_cast<float>(i % 2), 0, -20}; stage[i] = ToPick; break;
      case Table: pos[i] = {60, 0, 30}; target[i] = {50.f + 3.f * static_cast<float>(seat[i] % 8), 0, -10.f + 3.f * static_cast<float>(seat[i] / 8)}; stage[i] = ToSeat; break;
      case Belt: pos[i] = {-30, 0, 70}; target[i] = {-39.5f + static_cast<float>(seat[i] % 16), 0, seat[i] < 16 ? 39.f : 57.f}; stage[i] = ToSeat; break;
    }
  }
  void Init() {
    for (int i = 0; i < kCustomers; ++i) {
      kind[i] = i < kStore ? Store : i < kStore + kEatery ? Eatery : i < kStore + kEatery + kTables ? Table : Belt;
      // Has to be set before Start, which derives the targets from it. The 60 belt customers share
      // 32 seats by remainder, so customers 140 and 172 both use seat 0; seats are not reserved
      // here.
      seat[i] = kind[i] == Table ? i - kStore - kEatery : kind[i] == Belt ? (i - kStore - kEatery - kTables) % kBeltSeats : i % 20;
      Start(i);
    }
  }
  void Enqueue(int i) { queue[queued++] = i; }
  // The customer must be in the queue, because the search has no other end. Shifting the rest
  // forward keeps the order: from 7, 3, 9, removing 3 leaves 7, 9.
  void Leave(int i) {
    int k = 0;
    while (queue[k] != i) ++k;
    for (; k + 1 < queued; ++k) queue[k] = queue[k + 1];
    --queued;
  }
  bool Walk(int i, float dt) {
    Vector3 d = target[i] - pos[i];
    d.y = 0;
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len <= 0.5f) return true;
    // The length is above 0.5 here, so the division is sound, and the step is capped at the
    // distance left so that nobody overshoots. At 60 frames a second a step is about 0.13 units.
    const Vector3 v = d * (std::min(8.f * dt, len) / len);
    pos[i] += v;
    fwd[i] += (Vector3(v.x, 0, v.z) / dt - fwd[i]) * 0.1f;
    return false;
  }
  void Frame(float dt) {
    beltOffset = std::fmod(beltOffset + 2.f * dt, 64.f);
    // The slot now passing the start of the loop is filled again. At an offset of 5.3 that is slot
    // 5, which is 0.3 units along, while slot 0 is already at 5.3.
    const int k = std::min(static_cast<int>(beltOffset), kSlots - 1);
    full[static_cast<std::size_t>(k)] = true;
    for (int s = 0; s < kSlots; ++s) {
      if (!full[static_cast<std::size_t>(s)]) continue;
      const Vector3 at = OnLoop(64.f + beltOffset - static_cast<float>(s));
      // Closes a sixth of the remaining distance per frame at 60 frames a second. The cap at 1
      // stops a slot from overshooting when dt exceeds 0.1.
      slot[static_cast<std::size_t>(s)] += (at - slot[static_cast<std::size_t>(s)]) * std::min(1.f, 10.f * dt);
    }
    for (int i = kCustomers - 1; i >= 0; --i) {
      // Walks first, towards the target left by an earlier frame. A target set in the switch below
      // therefore takes effect on the next frame.
      const bool there = Walk(i, dt);
      switch (stage[i]) {
        case ToPick:
          if (there) stage[i] = Pick;
          break;
        case Pick:
          // An order of 2 takes three frames: two to pick the items and a third to join the queue.
          if (order[i] > 0) {
            --order[i];
            ++items[i];
          } else {
            stage[i] = Queue;
            Enqueue(i);
          }
          break;
        case Queue: {
          int q = 0;
          while (queue[q] != i) ++q;
          // The head is pulled to the front and everyone else stands one unit behind the customer
          // before them: with the head at 0.017 the next is at 1.017. The search above ends
          // because stage Queue is only ever set together with Enqueue.
          offset[i] = q == 0 ? std::min(offset[i], dt) : offset[queue[q - 1]] + 1.f;
          target[i] = {0, 0, offset[i]};
          if (q == 0 && there) {
            // One timer serves the whole queue. It runs only while the head has arrived, and is
            // reset on payment so that the next customer starts from zero.
            service += dt;
            if (service > 0.05f) {
              service = 0.f;
              Leave(i);
              if (kind[i] == Eatery) {
                target[i] = {20.f + 2.f * static_cast<float>(seat[i] % 5), 0, 10.f + 2.f * static_cast<float>(seat[i] / 5)};
                stage[i] = ToSeat;
              } else {
                target[i] = {0, 0, 40};
                stage[i] = Out;
              }
            }
          }
          break;
        }
        case ToSeat:
          if (there) {
            stage[i] = Eat;
            timer[i] = 1.5f;
            // These two kinds never pick anything up, so their order becomes the meal here. Eatery
            // customers arrive with the items from the counter.
            if (kind[i] == Table || kind[i] == Belt) items[i] = order[i];
          }
          break;
        case Eat:
          // Clears at most one full slot a frame. The customer sits about one unit from the belt's
          // line, hence the wider 1.5 in z. Eating itself depends on the timer alone and does not
          // wait for a slot.
          if (kind[i] == Belt)
            for (int s = 0; s < kSlots; ++s)
              if (full[static_cast<std::size_t>(s)] &&
                  std::abs(slot[static_cast<std::size_t>(s)].x - pos[i].x) < 0.5f &&
                  std::abs(slot[static_cast<std::size_t>(s)].z - pos[i].z) < 1.5f) {
                full[static_cast<std::size_t>(s)] = false;
                break;
              }
          timer[i] -= dt;
          if (timer[i] <= 0.f) {
            timer[i] = 1.5f;
            // Each item takes 1.5 seconds, so an order of 2 keeps the seat for about 3.
            if (--items[i] <= 0) {
              if (kind[i] == Belt) {
                stage[i] = Queue;
                Enqueue(i);
              } else {
                target[i] = {0, 0, 40};
                stage[i] = Out;
              }
            }
          }
          break;
        case Out:
          if (there) Start(i);
          break;
      }
    }
  }
};

void BM_FloorPlainLoop(benchmark::State& state) {
  auto plain = std::make_unique<Plain>();
  plain->Init();
  for (int i = 0; i < kWarmFrames; ++i) plain->Frame(1.f / 60.f);
  const long before = brio::bench::Allocations();
  long frames = 0;
  for (auto _ : state) {
    plain->Frame(1.f / 60.f);
    benchmark::DoNotOptimize(plain->pos.data());
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
}

// The belt alone, every slot full (no seats take dishes): a world holding a
// 64-slot belt on the court's square loop, beside the floor of the same glide
// (each slot eased towards its place on the loop and turned along it) over
// plain arrays.
struct BeltOnly {
  std::unique_ptr<engine::World> world;
  Customers::FoodConveyor::ModelFoodConveyor* belt = nullptr;
};

BeltOnly MakeBelt() {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  BeltOnly b;
  b.world = std::make_unique<engine::World>(options);
  auto& w = *b.world;
  auto* item = &w.CreateTemplate("Sushi")->AddComponent<World::Stacking::ModelStackableUpgradeable>();
  auto* sushi = w.CreateAsset<GoodsDefinition>("Sushi", [&](auto& d) {
    d.guid = "Sushi";
    d.template_ = item;
  });
  auto* pileObject = w.CreateObject("BeltPile");
  pileObject->Tf().SetPosition({-42, 0, 40});
  auto* pile = &pileObject->AddComponent<ModelStackableBatch>([&](auto& p) {
    p.definition = sushi;
    p.anchor = &pileObject->Tf();
  });
  auto* beltObject = w.CreateObject("Belt");
  auto* loop = w.CreateObject("Loop", beltObject);
  loop->Tf().SetPosition({-40, 0, 40});
  loop->AddComponent<engine::Spline>([](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {16, 0, 0}, {16, 0, 16}, {0, 0, 16}});
    s.SetClosed(true);
  });
  b.belt = &beltObject->AddComponent<Customers::FoodConveyor::ModelFoodConveyor>([&](auto& x) {
    x.slotsAmount = kSlots;
    x.conveyorSpeed = 2.f;
    // Matches the 64 items pushed below, one for each slot; nothing restocks this pile later.
    x.batchCapacity = kSlots;
    x.batches = {engine::Ref<ModelStackableBatch>(pile)};
  });
  for (int i = 0; i < kSlots; ++i) pile->Push(Item(sushi), false);
  // Stops as soon as the belt is full. A lap is 64 / 2 = 32 seconds, or 1920 frames at 60 a
  // second, well under the limit of 6000. Reaching the limit does not fail the run, but the
  // slots_full counter would then show fewer than 64.
  for (int i = 0; i < kWarmFrames && b.belt->Occupied() < kSlots; ++i) w.Frame();
  return b;
}

void BM_FoodBeltFull(benchmark::State& state) {
  BeltOnly b = MakeBelt();
  const long before = brio::bench::Allocations();
  long frames = 0;
  for (auto _ : state) {
    b.world->Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
  state.counters["slots_full"] = b.belt->Occupied();
}

void BM_FoodBeltFloor(benchmark::State& state) {
  std::array<Vector3, kSlots> at{};
  std::array<engine::Quaternion, kSlots> turn{};
  // The turns have to start as unit quaternions, since slerp and normalize give no usable result
  // from a zero one.
  turn.fill(engine::Quaternion(1, 0, 0, 0));
  float offset = 0.f;
  const float dt = 1.f / 60.f, share = std::min(1.f, 10.f * dt);
  for (auto _ : state) {
    offset = std::fmod(offset + 2.f * dt, 64.f);
    for (int s = 0; s < kSlots; ++s) {
      const float d = std::fmod(64.f + offset - static_cast<float>(s), 64.f);
      const Vector3 place = Plain::OnLoop(d);
      // Takes the direction of travel from a point slightly further along the loop. OnLoop wraps
      // the distance itself, so this also works just before the end of the lap.
      const Vector3 ahead = Plain::OnLoop(d + 1e-3f) - place;
      const float len = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
      const engine::Quaternion look =
          len > 0.f ? glm::quatLookAtLH(ahead / len, Vector3(0, 1, 0)) : engine::Quaternion(1, 0, 0, 0);
      auto& p = at[static_cast<std::size_t>(s)];
      p += (place - p) * share;
      auto& q = turn[static_cast<std::size_t>(s)];
      // Normalizing on each pass keeps rounding errors from building up in a quaternion that is
      // fed back into the next slerp.
      q = glm::normalize(glm::slerp(q, look, share));
    }
    benchmark::DoNotOptimize(at.data());
    benchmark::DoNotOptimize(turn.data());
  }
}

BENCHMARK(BM_Court200Customers);
BENCHMARK(BM_CourtWithoutCustomers);
BENCHMARK(BM_FloorPlainLoop);
BENCHMARK(BM_FoodBeltFull);
BENCHMARK(BM_FoodBeltFloor);

}  // namespace
