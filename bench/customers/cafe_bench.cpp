// The cafe at full house: 100 customers queueing at the cashbox, walking to
// 40 seats, eating and walking out, respawned from their pool as they leave,
// with a hired cashier serving and the goods pile kept stocked. Measured as
// whole frames of a world holding only the cafe (the engine's motion, tween
// and layout stages included), beside the same world without customers and
// the floor: the same visit (queue places, hand-over, seat search, eating,
// walking) as a plain loop over arrays. Allocations are counted per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "customers/cafe/ModelCashboxCaffe.h"
#include "customers/cafe/ModelCustomerCaffe.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/cafe/ServiceCustomerCaffeSpawner.h"
#include "customers/common/Goods.h"
#include "customers/common/ModelCustomerStack.h"
#include "customers/happiness/CustomerHappinessModel.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Spline.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace {

using namespace Customers::Cafe;  // NOLINT
using engine::Vector3;

constexpr int kCustomers = 100;
constexpr int kSeats = 40;
constexpr int kStock = 30;
constexpr int kWarmFrames = 6000;  // 100 s of game time: every customer has been round at least once

// The world is the only member held by an owning pointer; the rest point at things created in it
// and are of use only while it lives. Moving a Cafe leaves them valid, since the world itself
// stays where it is.
struct Cafe {
  std::unique_ptr<engine::World> world;
  World::Stacking::ModelStackableBatch* goods = nullptr;
  Customers::Common::GoodsDefinition* cake = nullptr;
  std::vector<ModelSeatCaffe*> seats;
  ServiceCustomerCaffeSpawner* spawner = nullptr;
};

// Keeps the pile stocked and the seats clean: the workers' and the cleaner's share.
void Service(Cafe& c) {
  // Ends only because each Push raises Amount; a pile that refused items below kStock would hang
  // the bench here.
  while (c.goods->Amount.Value() < kStock) {
    auto* item = c.cake->Spawn();
    // The cast holds because MakeCafe builds the cake's template from a ModelStackableUpgradeable.
    static_cast<World::Stacking::ModelStackableUpgradeable*>(item)->Process(World::Stacking::StackableUpgradeType::Bake1, 1.f);
    c.goods->Push(item, false);
  }
  for (ModelSeatCaffe* s : c.seats)
    if (s->IsDirty.Value()) s->garbageBatch->Clear();
}

// Builds the cafe from the bottom up, since each part is handed pointers to earlier ones:
// templates, their definitions, piles and nodes, then the cashbox, seats and spawner. It returns
// only after the warm-up, so callers start measuring in the steady state.
Cafe MakeCafe(int customers) {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Cafe c;
  c.world = std::make_unique<engine::World>(options);
  auto& w = *c.world;
  w.CreateObject("Happiness")->AddComponent<Customers::Happiness::ServiceCustomersHappiness>([](auto& s) {
    s._ranges = {{{0.f, 1.f}, 0.f, Customers::Happiness::ApplyHappinessType::Add, {}}};
  });
  auto* cakeItem = &w.CreateTemplate("Cake")->AddComponent<World::Stacking::ModelStackableUpgradeable>(
      [](auto& u) { u.cost1 = 3; });
  c.cake = w.CreateAsset<Customers::Common::GoodsDefinition>("Cake", [&](auto& d) {
    d.guid = "cake";
    d.template_ = cakeItem;
    d.tips = 1;
  });
  auto* garbageItem = &w.CreateTemplate("Garbage")->AddComponent<World::Stacking::ModelStackable>();
  auto* garbage = w.CreateAsset<Customers::Common::GoodsDefinition>("Garbage", [&](auto& d) {
    d.guid = "garbage";
    d.template_ = garbageItem;
  });
  auto* coin = &w.CreateTemplate("Coin")->AddComponent<World::Looting::ModelLootable>();
  auto* coins = w.CreateAsset<World::Looting::LootableDefinition>("Coins", [&](auto& d) {
    d.guid = "coins";
    d.template_ = coin;
  });
  // Piles that count money without showing coins: the bench is about customers.
  auto money = [&](const std::string& name) {
    return &w.CreateObject(name)->AddComponent<World::Looting::ModelLootableBatch>([&](auto& b) {
      b.definition = coins;
      b.maxAmount = 0;
    });
  };
  auto* goodsObject = w.CreateObject("Goods");
  goodsObject->Tf().SetPosition({-2, 0, 0});
  c.goods = &goodsObject->AddComponent<World::Stacking::ModelStackableBatch>([&](auto& b) {
    b.definition = c.cake;
    b.anchor = &goodsObject->Tf();
  });
  auto* cashier = w.CreateAsset<Core::Progression::ProgressionNode>("Cashier", [](auto& n) { n.guid = "cashier"; });
  cashier->Progress.SetValue(1);
  auto* upgrade = w.CreateAsset<Core::Progression::ProgressionNode>("Upgrade", [](auto& n) { n.guid = "upgrade"; });
  auto* open = w.CreateAsset<Core::Progression::ProgressionNode>("Open", [](auto& n) { n.guid = "open"; });
  // The cashier and open nodes are set to 1, while the upgrade node keeps its starting progress.
  open->Progress.SetValue(1);
  auto* queue = w.CreateObject("Queue");
  auto* spline = &queue->AddComponent<engine::Spline>([](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    // A straight line of 110 units, enough for 100 customers one unit apart as the floor places
    // them; Plain::Start uses the same 110 as the tail.
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {0, 0, 110}});
  });
  auto* tillMoney = money("Till");
  w.CreateObject("Cashbox")->AddComponent<ModelCashboxCaffe>([&](ModelCashboxCaffe& b) {
    b.batch = c.goods;
    b.capacity = 100;
    b.batchLootable = tillMoney;
    b.nodeCashier = cashier;
    b.nodeCashierUpgrade.node = upgrade;
    // Plain::Frame repeats this 0.2 as its service time; change both together or the floor no
    // longer does the same work.
    b.nodeCashierUpgrade.levels = {{0.2f}};
    b.queueSpline = spline;
  });
  for (int i = 0; i < kSeats; ++i) {
    auto* o = w.CreateObject("Seat" + std::to_string(i));
    // Rows of eight seats, two units apart both ways: seat 0 stands at (-10, 0, 0), seat 9 at
    // (-12, 0, 2) and seat 39 at (-24, 0, 8). Plain::Init lays out the same grid.
    o->Tf().SetPosition({-10.f - 2.f * static_cast<float>(i % 8), 0, 2.f * static_cast<float>(i / 8)});
    auto* pileObject = w.CreateObject("SeatGarbage", o);
    auto* pile = &pileObject->AddComponent<World::Stacking::ModelStackableBatch>([&](auto& b) {
      b.definition = garbage;
      b.anchor = &pileObject->Tf();
    });
    auto* tips = money("Tips");
    c.seats.push_back(&o->AddComponent<ModelSeatCaffe>([&](ModelSeatCaffe& s) {
      s.timeToEat = 1.5f;
      s.tipsBatch = tips;
      s.garbageBatch = pile;
      s.anchor = &o->Tf();
    }));
  }
  // The same two places are written out in Plain::Start and in its Out stage.
  for (float x : {-30.f, 20.f}) {
    auto* p = w.CreateObject("Spawn");
    p->Tf().SetPosition({x, 0, 20});
    p->AddComponent<CustomerCaffeSpawnPoint>();
  }
  auto* t = w.CreateTemplate("Customer");
  t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
    // The speed of 8 and the stopping distance of 0.5 return in Plain as the walking speed and the
    // arrival radius.
    a.SetSpeed(8.f);
    a.SetStoppingDistance(0.5f);
  });
  auto* tower = &t->AddComponent<Customers::Common::ModelCustomerStack>([&](auto& s) { s.anchor = &t->Tf(); });
  auto* prototype = &t->AddComponent<ModelCustomerCaffe>([&](ModelCustomerCaffe& m) { m.stack = tower; });
  auto* h = w.CreateTemplateChild(t, "Happiness");
  auto* model = &h->AddComponent<Customers::Happiness::CustomerHappinessModel>(
      [](auto& m) { m._smileRanges = {{{0.f, 1.f}, {}}}; });
  h->AddComponent<Customers::Happiness::CustomerHappinessPresenter>([&](auto& p) { p._model = model; });
  c.spawner = &w.CreateObject("Spawner")->AddComponent<ServiceCustomerCaffeSpawner>([&](auto& s) {
    s.minCustomers = customers;
    s.demandBySeats = {{1, 3}};
    s.timer.minCooldown = 0.f;
    s.timer.noiseSpread = 0.f;
    s.customer = prototype;
    // Without customers the node stays null as well as the minimum being 0; everything else in the
    // world is the same, so the two benchmarks differ by the customers alone.
    s.spawnAfterBuy = customers > 0 ? open : nullptr;
  });
  for (int i = 0; i < kWarmFrames; ++i) {
    Service(c);
    w.Frame();
  }
  return c;
}

void RunFrames(benchmark::State& state, int customers) {
  Cafe c = MakeCafe(customers);
  long frames = 0;
  // Taken after MakeCafe, so building and warming up are not counted. Service runs inside the
  // loop, so restocking and clearing are part of both the time and the allocations.
  const long before = brio::bench::Allocations();
  for (auto _ : state) {
    Service(c);
    c.world->Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
  state.counters["customers"] = c.spawner->CurrentCustomers();
  state.counters["spawned"] = c.spawner->Spawned();
}

void BM_Cafe100Customers40Seats(benchmark::State& state) { RunFrames(state, kCustomers); }
void BM_FrameWithoutCustomers(benchmark::State& state) { RunFrames(state, 0); }

// The floor: the same visit over plain arrays. Each customer walks towards its
// target at its speed, queues one unit behind the one ahead, takes one item a
// frame at the head, waits for a seat (a scan for the first free one), eats
// one item per 1.5 s and walks back to its spawn point, where it starts over.
struct Plain {
  // A visit goes through the stages in this order, and Start leads from Out back to Queue.
  enum Stage : unsigned char { Queue, WaitSeat, ToSeat, Eat, Out };
  std::array<Vector3, kCustomers> pos{}, vel{}, fwd{};
  std::array<float, kCustomers> offset{}, timer{};
  std::array<int, kCustomers> order{}, items{}, seat{}, spawn{};
  std::array<Stage, kCustomers> stage{};
  // Only the first `queued` entries count. A customer is listed exactly once while in Queue or
  // WaitSeat and not at all in the other stages, so the array cannot overflow.
  std::array<int, kCustomers> queue{};  // customer ids, head first
  int queued = 0;
  // The id of the customer holding the seat, or -1 when it is free; 0 is a valid customer, hence
  // the fill in Init.
  std::array<int, kSeats> seatTaken{};
  std::array<Vector3, kSeats> seatAt{};
  int stock = kStock;
  float service = 0.f;
  // A fixed seed, so every run draws the same orders.
  unsigned rng = 12345;

  // Draws an order of 1 or 2 items. The unsigned arithmetic wraps by design, and a higher bit is
  // used because the lowest one would merely alternate, both constants being odd.
  int Roll() {
    rng = rng * 1664525u + 1013904223u;
    return 1 + static_cast<int>((rng >> 16) % 2u);
  }
  // Puts a customer at its spawn point and at the tail of the queue. It must not be in the queue
  // already: Init starts from an empty one, and the Out stage is reached only after Leave.
  void Start(int i) {
    pos[i] = {i % 2 == 0 ? -30.f : 20.f, 0, 20};
    order[i] = Roll();
    items[i] = 0;
    stage[i] = Queue;
    offset[i] = 110.f;
    queue[queued++] = i;
  }
  void Init() {
    for (int s = 0; s < kSeats; ++s) {
      seatAt[s] = {-10.f - 2.f * static_cast<float>(s % 8), 0, 2.f * static_cast<float>(s / 8)};
      seatTaken[s] = -1;
    }
    for (int i = 0; i < kCustomers; ++i) Start(i);
  }
  // Closes the gap and keeps the order: with 4, 7, 9 queued, Leave(7) gives 4, 9. The customer
  // must be in the queue, or the search runs past its end.
  void Leave(int i) {
    int k = 0;
    while (queue[k] != i) ++k;
    for (; k + 1 < queued; ++k) queue[k] = queue[k + 1];
    --queued;
  }
  void Walk(int i, const Vector3& target, float dt) {
    Vector3 d = target - pos[i];
    d.y = 0;
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    const float step = 8.f * dt;
    // This dead zone keeps the division below away from zero. It must stay smaller than the 0.5
    // used for arrival, or walkers would stop before they count as arrived.
    if (len <= 0.25f) {
      vel[i] = {0, 0, 0};
      return;
    }
    // Moves by one step at most and never past the target: at 1/60 s a step is about 0.133, so a
    // target 2 units away scales d by about 0.067.
    const Vector3 v = d * (std::min(step, len) / len);
    pos[i] += v;
    vel[i] = v / dt;
    const float speed = std::sqrt(vel[i].x * vel[i].x + vel[i].z * vel[i].z);
    // The facing closes a tenth of its gap to the velocity each frame, and stays as it is when the
    // customer hardly moves.
    if (speed > 0.5f) fwd[i] += (Vector3(vel[i].x, 0, vel[i].z) - fwd[i]) * 0.1f;
  }
  void Frame(float dt) {
    stock = kStock;
    // Runs from the highest id down, so a customer may see another's values from this frame or
    // from the last one.
    for (int i = kCustomers - 1; i >= 0; --i) {
      Vector3 target = pos[i];
      switch (stage[i]) {
        case Queue: {
          int k = 0;
          while (queue[k] != i) ++k;
          // The head goes to the front at once, the others one unit behind the place ahead. In the
          // first frame customer 1 still reads 110 from customer 0 and gets 111; in the next it
          // reads dt and gets dt + 1, so the line closes up one place a frame.
          offset[i] = k == 0 ? std::min(offset[i], dt) : offset[queue[k - 1]] + 1.f;
          target = {0, 0, offset[i]};
          if (order[i] <= 0) {
            // One timer serves all, because only the head is handed items and so only the head can
            // have its order filled. It keeps its place until a seat is found, which holds back
            // the next customer.
            service += dt;
            if (service > 0.2f) {
              service = 0.f;
              stage[i] = WaitSeat;
            }
          } else if (k == 0 && glm::length(pos[i] - target) <= 0.5f && stock > 0) {
            --stock;
            --order[i];
            ++items[i];
          }
          break;
        }
        case WaitSeat:
          // The scan starts at seat 39. If none is free the customer stays in this stage, still at
          // the head, and tries again next frame.
          for (int s = kSeats - 1; s >= 0; --s) {
            if (seatTaken[s] >= 0) continue;
            seatTaken[s] = i;
            seat[i] = s;
            // Leaving the queue together with taking the seat makes the next customer the head.
            Leave(i);
            stage[i] = ToSeat;
            break;
          }
          break;
        case ToSeat:
          target = seatAt[seat[i]];
          if (glm::length(Vector3(pos[i].x - target.x, 0, pos[i].z - target.z)) < 0.5f) {
            stage[i] = Eat;
            timer[i] = 1.5f;
          }
          break;
        case Eat:
          // Snaps from the arrival radius onto the seat; with the target equal to the position,
          // Walk only clears the velocity.
          pos[i] = seatAt[seat[i]];
          target = pos[i];
          timer[i] -= dt;
          if (timer[i] <= 0.f) {
            // With two items the first goes after 1.5 s and resets the timer, the second after 3
            // s; the check below then frees the seat in that same frame.
            if (items[i] > 0) {
              --items[i];
              timer[i] = 1.5f;
            }
            if (items[i] == 0) {
              seatTaken[seat[i]] = -1;
              stage[i] = Out;
            }
          }
          break;
        case Out:
          target = {i % 2 == 0 ? -30.f : 20.f, 0, 20};
          if (glm::length(Vector3(pos[i].x - target.x, 0, pos[i].z - target.z)) < 0.5f) {
            Start(i);
            // Goes on to the next customer, skipping Walk: the target is still the spawn point,
            // and the queue place is worked out next frame.
            continue;
          }
          break;
      }
      Walk(i, target, dt);
    }
  }
};

void BM_FloorPlainLoop(benchmark::State& state) {
  auto plain = std::make_unique<Plain>();
  plain->Init();
  // The same number of warm-up frames as the cafe gets, so both are measured with the visits
  // spread over all stages.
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

BENCHMARK(BM_Cafe100Customers40Seats);
BENCHMARK(BM_FrameWithoutCustomers);
BENCHMARK(BM_FloorPlainLoop);

}  // namespace
