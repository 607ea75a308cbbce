#include "app/FoodCourtDemo.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Content.h"
#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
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
#include "customers/restaurant/ModelSeatRestaurant.h"
#include "customers/store/ModelCustomerStore.h"
#include "customers/store/ServiceCustomerStoreSpawner.h"
#include "customers/vending/Vending.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/ComponentLootInventory.h"
#include "world/looting/ILooter.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/LooterComponent.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelShowcase.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"
#include "world/triggers/TriggerInvoker.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Customers::Common::GoodsDefinition;
using engine::Vector3;
using Modules::Boosters::Core::BoosterDefinition;
using World::Stacking::ModelStackableBatch;
namespace Eatery = Customers::Eatery;
namespace Store = Customers::Store;
namespace Belt = Customers::FoodConveyor;
namespace Restaurant = Customers::Restaurant;
namespace Vending = Modules::Customers::Vending;
namespace VendingAlt = Modules::Customers::VendingAlt;

constexpr float kX = 200.f;          // clear of the other demos' areas
constexpr double kCollectAt = 6.0;   // real seconds after ready: the host starts collecting
constexpr float kDishBoostSeconds = 30.f;

class CourtHost : public Core::MVVM::AViewModel, public World::Looting::ILooter {
  BRIO_COMPONENT(CourtHost, Core::MVVM::AViewModel)

 public:
  CourtHost() { BRIO_EXPOSE(LootBubbleLabel, LootBubbleVisible, ChannelLoot, OnLootable); }
};

// A view model whose Count unlocks the order variants below it.
class CourtUnlocks : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(CourtUnlocks, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableData<int> Count{0};
  CourtUnlocks() { BRIO_EXPOSE(Count); }
};

// Stand-in for the hired workers where they have no route yet: every
// `seconds` of game time it carries one ordered item to each table still
// waiting for food and empties the dish bot's tower at its drop point (and
// tops up any pile in `feeds`; the shelves, the counter and the belt's piles
// are stocked by the workers of app/StockingDemo.h).
class CourtWorkers : public engine::Component {
  BRIO_COMPONENT(CourtWorkers, engine::Component)

 public:
  struct Feed {
    engine::Ref<ModelStackableBatch> pile;
    engine::Ref<GoodsDefinition> kind;
    int upTo = 6;
  };
  std::vector<Feed> feeds;
  engine::Ref<World::Stacking::ModelStack> botTower;
  engine::Ref<engine::Transform> drop;
  float seconds = 0.5f;
  int Carried() const { return carried_; }
  int Served() const { return served_; }
  int Emptied() const { return emptied_; }

 protected:
  void OnUpdate() override {
    elapsed_ += engine::Time::DeltaTime();
    if (elapsed_ < seconds) return;
    elapsed_ = 0.f;
    for (Feed& f : feeds) {
      auto* p = f.pile.TryGet();
      auto* k = f.kind.TryGet();
      if (p == nullptr || k == nullptr || p->Amount.Value() >= f.upTo) continue;
      p->Push(Item(k, GetTransform().Position()), false);
      ++carried_;
    }
    for (Restaurant::ModelSeatRestaurant* seat : Restaurant::ModelSeatRestaurant::Set()) {
      auto* food = seat->batchFood.TryGet();
      auto* kind = food != nullptr ? dynamic_cast<GoodsDefinition*>(food->definition.TryGet()) : nullptr;
      if (kind == nullptr || food->Amount.Value() >= food->Capacity.Value()) continue;
      food->Push(Item(kind, seat->Anchor().Position()), false);
      ++served_;
    }
    auto* tower = botTower.TryGet();
    const auto* at = drop.TryGet();
    if (tower != nullptr && at != nullptr &&
        glm::length(tower->Tf().Position() - at->Position()) < 1.5f) {
      World::Stacking::ModelStackable* item = nullptr;
      while (tower->TryExtractQuery([](World::Stacking::ModelStackable*) { return true; }, item)) {
        item->Remove();
        ++emptied_;
      }
    }
  }

 private:
  static World::Stacking::ModelStackable* Item(GoodsDefinition* kind, Vector3 at) {
    auto* item = kind->Spawn();
    if (auto* u = dynamic_cast<World::Stacking::ModelStackableUpgradeable*>(item))
      u->Process(World::Stacking::StackableUpgradeType::Bake1, 1.f);
    item->Tf().SetPosition(at);
    return item;
  }

  float elapsed_ = 0.f;
  int carried_ = 0;
  int served_ = 0;
  int emptied_ = 0;
};

struct Content {
  GoodsDefinition* milk = nullptr;
  GoodsDefinition* bun = nullptr;
  GoodsDefinition* soda = nullptr;
  GoodsDefinition* juice = nullptr;
  GoodsDefinition* sushi = nullptr;
  GoodsDefinition* steak = nullptr;
  GoodsDefinition* dish = nullptr;
  World::Looting::LootableDefinition* money = nullptr;
  BoosterDefinition* income = nullptr;
  BoosterDefinition* dishBooster = nullptr;
  BoosterDefinition* towerBooster = nullptr;
  ProgressionNode* on = nullptr;  // every bought node of the court
  ProgressionNode* upgrade = nullptr;
  ProgressionNode* hostIncome = nullptr;
  Store::ModelCustomerStore* storeCustomer = nullptr;
  Eatery::ModelCustomerEatery* eateryCustomer = nullptr;
  Vending::ModelCustomerVending* vendingCustomer = nullptr;
  VendingAlt::ModelCustomerVendingAlt* vendingAltCustomer = nullptr;
  Belt::ModelCustomerFoodConveyor* beltCustomer = nullptr;
  Restaurant::ModelCustomerRestaurant* restaurantCustomer = nullptr;
};
Content g_content;

struct Venue {
  explicit Venue(const char* n) : name(n) {}
  const char* name;
  int spawned = 0;
  int served = 0;
  long paid = 0;
  bool firstPrinted = false;
  std::unordered_map<const void*, std::string> states;  // by live customer; "gone" once pooled
};

struct Run {
  bool built = false;
  double ready = -1;
  Venue store{"store"};
  Venue eatery{"eatery"};
  Venue vending{"vending machine"};
  Venue vendingAlt{"second vending machine"};
  Venue belt{"food belt"};
  Venue restaurant{"restaurant"};
  std::vector<engine::Ref<World::Looting::ModelLootableBatch>> piles;
  std::vector<int> pileAmounts;
  long collected = 0;
  engine::Ref<CourtHost> host;
  engine::Ref<CourtWorkers> workers;
  std::vector<std::pair<engine::Ref<ModelStackableBatch>, GoodsDefinition*>> shelves;
  engine::Ref<Restaurant::ModelRestaurantCleaner> dishBot;
  engine::Ref<Belt::ModelFoodConveyor> conveyor;
  int hostStep = 0;
  bool boostPrinted = false;
};
Run g_run;

World::Looting::ModelLootableBatch* MoneyPile(const std::string& name, Vector3 at) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({1.5f, 2.f, 1.5f}); });
  auto* pile = &o->AddComponent<World::Looting::ModelLootableBatch>([](World::Looting::ModelLootableBatch& b) {
    b.definition = g_content.money;
    b.incomeBooster = g_content.income;
  });
  g_run.piles.emplace_back(pile);
  return pile;
}

ModelStackableBatch* GoodsPile(const std::string& name, World::Stacking::StackableDefinition* kind, Vector3 at,
                               int capacity = 10) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  return &o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = kind;
    b.anchor = &o->Tf();
    b.Capacity.SetValue(capacity);
  });
}

engine::Spline* Line(const std::string& name, Vector3 at, Vector3 direction) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  return &o->AddComponent<engine::Spline>([&](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, direction});
  });
}

template <class P>
void SpawnPoint(const char* name, Vector3 at) {
  auto* p = engine::CreateObject(name);
  p->Tf().SetPosition(at);
  p->AddComponent<P>();
}

template <class Tag>
void Machine(const char* name, Vector3 at, GoodsDefinition* product, int itemCost,
             Modules::Customers::VendingFamily::CustomerVending<Tag>* prototype) {
  auto* out = engine::CreateObject(std::string(name) + "Out");
  out->Tf().SetPosition(at + Vector3(0, 1, -1));
  auto* money = MoneyPile(std::string(name) + "Money", at + Vector3(2, 0, -1));
  auto* queue = Line(std::string(name) + "Queue", at, {0, 0, 6});
  engine::CreateObject(name)->AddComponent<Modules::Customers::VendingFamily::CashboxVending<Tag>>([&](auto& m) {
    m.product = product;
    m.productSpawnPoint = &out->Tf();
    m.batchLootable = money;
    m.itemCost = itemCost;
    m.nodeCashier = g_content.on;
    m.cashierSleepAllowed.node = g_content.on;
    m.cashierSleepAllowed.range = {0, 100, true};  // never sleeps
    m.nodeCashierUpgrade.node = g_content.upgrade;
    m.nodeCashierUpgrade.levels = {Customers::Common::CashboxLevel{0.5f}};
    m.queueSpline = queue;
  });
  SpawnPoint<Modules::Customers::VendingFamily::SpawnPointVending<Tag>>("VendingSpawn", at + Vector3(0, 0, 14));
  engine::CreateObject(std::string(name) + "Spawner")
      ->AddComponent<Modules::Customers::VendingFamily::SpawnerVending<Tag>>([&](auto& s) {
        s.maxAmount.node = g_content.upgrade;
        s.maxAmount.levels = {3};
        s.demand.node = g_content.upgrade;
        s.demand.levels = {Core::Utils::IntRange{1, 4}};
        s.timer.minCooldown = 1.5f;
        s.timer.noiseSpread = 1.f;
        s.template_ = prototype;
        s.spawnAfterBuy = g_content.on;
      });
}

template <class M>
M* CustomerTemplate(engine::World& world, const char* name, bool patience) {
  auto* t = world.CreateTemplate(name);
  t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
    a.SetSpeed(3.5f);
    a.SetStoppingDistance(0.5f);
  });
  M* customer = nullptr;
  if constexpr (requires(M& m) { m.stack; }) {
    auto* stack = &t->AddComponent<Customers::Common::ModelCustomerStack>(
        [&](Customers::Common::ModelCustomerStack& s) { s.anchor = &t->Tf(); });
    customer = &t->AddComponent<M>([&](M& c) { c.stack = stack; });
  } else {
    customer = &t->AddComponent<M>();
  }
  if (patience) {
    auto* h = world.CreateTemplateChild(t, "Happiness");
    auto* model = &h->AddComponent<Customers::Happiness::CustomerHappinessModel>(
        [](Customers::Happiness::CustomerHappinessModel& m) { m._smileRanges = {{{0.f, 1.f}, {}}}; });
    h->AddComponent<Customers::Happiness::CustomerHappinessPresenter>(
        [&](Customers::Happiness::CustomerHappinessPresenter& p) { p._model = model; });
  }
  return customer;
}

// Spawns, payments and the first visit's lines of one venue's customers.
template <class C, class Paid>
void Track(std::ostream& out, Venue& venue, const char* paidState, Paid paidOf) {
  const auto& live = C::Set().Items();
  // A customer back in its pool counts as new when it comes again.
  for (auto& [ptr, state] : venue.states)
    if (std::find(live.begin(), live.end(), static_cast<const C*>(ptr)) == live.end()) state = "gone";
  for (C* c : live) {
    auto& fsm = [&]() -> auto& {
      if constexpr (requires { c->FSM; }) {
        return c->FSM;
      } else {
        return c->Fsm;
      }
    }();
    const std::string now = fsm.IsInitialized() ? fsm.State().Name() : "none";
    auto it = venue.states.find(c);
    if (it == venue.states.end() || it->second == "gone") {
      ++venue.spawned;
      if (venue.spawned == 1) out << Stamp() << "food court: first " << venue.name << " customer arrives\n";
    }
    std::string& was = venue.states[c];
    if (now == paidState && was != paidState) {
      const int amount = paidOf(*c);
      if (amount > 0) {
        ++venue.served;
        venue.paid += amount;
        if (!venue.firstPrinted) {
          venue.firstPrinted = true;
          out << Stamp() << "food court: first " << venue.name << " customer paid " << amount << "\n";
        }
      }
    }
    was = now;
  }
}

void TrackMoney() {
  for (std::size_t i = 0; i < g_run.piles.size(); ++i) {
    const auto* pile = g_run.piles[i].TryGet();
    if (pile == nullptr) continue;
    const int now = pile->Amount.Value();
    const int delta = now - g_run.pileAmounts[i];
    if (delta < 0) g_run.collected -= delta;
    g_run.pileAmounts[i] = now;
  }
}

}  // namespace

void CreateFoodCourtContent(engine::World& world, std::ostream& /*out*/) {
  g_content = {};
  g_run = {};
  auto goods = [&](const char* name, const char* guid, int cost, bool plain = false) {
    World::Stacking::ModelStackable* item = nullptr;
    auto* t = world.CreateTemplate(std::string(name) + "Item");
    if (plain) {
      item = &t->AddComponent<World::Stacking::ModelStackable>();
    } else {
      item = &t->AddComponent<World::Stacking::ModelStackableUpgradeable>(
          [&](World::Stacking::ModelStackableUpgradeable& u) { u.cost1 = cost; });
    }
    return world.CreateAsset<GoodsDefinition>(name, [&](GoodsDefinition& d) {
      d.guid = guid;
      d.template_ = item;
    });
  };
  g_content.milk = goods("Milk", "a1c3e5a7c9e1a3c5e7a9c1e3a5c7e9a1", 3);
  g_content.bun = goods("Bun", "b2d4f6b8d0f2b4d6f8b0d2f4b6d8f0b2", 4);
  g_content.soda = goods("Soda", "c3e5a7c9e1a3c5e7a9c1e3a5c7e9a1c3", 9);
  g_content.juice = goods("Juice", "d4f6b8d0f2b4d6f8b0d2f4b6d8f0b2d4", 9);
  g_content.sushi = goods("Sushi", "e5a7c9e1a3c5e7a9c1e3a5c7e9a1c3e5", 5);
  g_content.steak = goods("Steak", "f6b8d0f2b4d6f8b0d2f4b6d8f0b2d4f6", 7);
  g_content.dish = goods("DirtyDish", "a7c9e1a3c5e7a9c1e3a5c7e9a1c3e5a7", 0, true);
  auto* coin = &world.CreateTemplate("CourtCoinItem")->AddComponent<World::Looting::ModelLootable>();
  g_content.money = world.CreateAsset<World::Looting::LootableDefinition>("CourtMoney", [&](auto& d) {
    d.guid = "b8d0f2b4d6f8b0d2f4b6d8f0b2d4f6b8";
    d.iconLabel = "court";
    d.template_ = coin;
  });
  auto booster = [&](const char* name, const char* guid) {
    return world.CreateAsset<BoosterDefinition>(name, [&](auto& b) { b.guid = guid; });
  };
  g_content.income = booster("CourtIncome", "c9e1a3c5e7a9c1e3a5c7e9a1c3e5a7c9");
  g_content.dishBooster = booster("DishBotBooster", "d0f2b4d6f8b0d2f4b6d8f0b2d4f6b8d0");
  g_content.towerBooster = booster("DishBotTower", "e1a3c5e7a9c1e3a5c7e9a1c3e5a7c9e1");
  auto node = [&](const char* name, const char* guid, int step) { return DemoNode(world, name, guid, step); };
  g_content.on = node("CourtOpen", "f2b4d6f8b0d2f4b6d8f0b2d4f6b8d0f2", 1);
  g_content.upgrade = node("CourtUpgrade", "a3c5e7a9c1e3a5c7e9a1c3e5a7c9e1a3", 0);
  g_content.hostIncome = node("CourtHostIncome", "b4d6f8b0d2f4b6d8f0b2d4f6b8d0f2b4", 1);
  g_content.storeCustomer = CustomerTemplate<Store::ModelCustomerStore>(world, "StoreCustomer", true);
  g_content.eateryCustomer = CustomerTemplate<Eatery::ModelCustomerEatery>(world, "EateryCustomer", true);
  g_content.vendingCustomer = CustomerTemplate<Vending::ModelCustomerVending>(world, "VendingCustomer", false);
  g_content.vendingAltCustomer =
      CustomerTemplate<VendingAlt::ModelCustomerVendingAlt>(world, "VendingAltCustomer", false);
  g_content.beltCustomer = CustomerTemplate<Belt::ModelCustomerFoodConveyor>(world, "BeltCustomer", true);
  g_content.restaurantCustomer =
      CustomerTemplate<Restaurant::ModelCustomerRestaurant>(world, "RestaurantCustomer", true);
  g_content.restaurantCustomer->tipsChance = 0.5f;
}

void BuildFoodCourtLevel(const char* scene) {
  if (scene == nullptr || std::strcmp(scene, "Bakery") != 0) return;
  g_run = {};
  g_run.built = true;
  g_content.on->SetProgress(1);

  // The generic cashbox the store, the eatery and the belt pay at.
  auto* cashMoney = MoneyPile("CourtCashMoney", {kX + 2.f, 0.f, -1.f});
  auto* cashQueue = Line("CourtCashQueue", {kX, 0.f, 1.f}, {0, 0, 10});
  engine::CreateObject("CourtCashbox")->AddComponent<Customers::Common::ModelCashbox>([&](auto& c) {
    c.batch = cashMoney;
    c.nodeCashier = g_content.on;  // a hired cashier who never sleeps
    c.cashierSleepAllowed.node = g_content.on;
    c.cashierSleepAllowed.range = {0, 100, true};
    c.nodeCashierUpgrade.node = g_content.upgrade;
    c.nodeCashierUpgrade.levels = {Customers::Common::CashboxLevel{0.5f}};
    c.queueSpline = cashQueue;
  });

  std::vector<CourtWorkers::Feed> feeds;
  // The store: a shelf of milk with two wait points, and its showcase.
  auto* shelfPile = GoodsPile("StoreShelfPile", g_content.milk, {kX - 10.f, 0.f, -9.f});
  feeds.push_back({shelfPile, g_content.milk, 8});
  auto* shelf = engine::CreateObject("StoreShelf");
  shelf->Tf().SetPosition({kX - 10.f, 0.f, -8.f});
  shelf->AddComponent<Customers::Common::CustomerCollectPoint>([&](auto& p) {
    p.batch = shelfPile;
    p.queueSpline = Line("StoreShelfQueue", {kX - 10.f, 0.f, -8.f}, {4, 0, 0});
  });
  for (float dx : {-1.5f, 1.5f}) {
    auto* w = engine::CreateObject("StoreWaitPoint", shelf);
    w->Tf().SetPosition({kX - 10.f + dx, 0.f, -7.f});
    w->AddComponent<Store::CustomerWaitPoint>();
  }
  engine::CreateObject("StoreShowcase")->AddComponent<World::Stacking::ModelShowcase>([&](auto& s) {
    s.node = g_content.on;
    s.batch = shelfPile;
    s.capacity = 8;  // room the workers fill
  });
  SpawnPoint<Store::CustomerStoreSpawnPoint>("StoreSpawn", {kX - 6.f, 0.f, 16.f});
  engine::CreateObject("StoreSpawner")->AddComponent<Store::ServiceCustomerStoreSpawner>([](auto& s) {
    s.template_ = g_content.storeCustomer;
    s.timer.minCooldown = 1.5f;
    s.timer.noiseSpread = 1.f;
    s.spawnAfterBuy = g_content.on;
    s.demandByShowcases = {{1, 3}, {2, 4}};
  });

  // The eatery: a bun counter, two cafe seats, and the bun unlocked.
  auto* counterPile = GoodsPile("EateryCounterPile", g_content.bun, {kX + 10.f, 0.f, -9.f});
  feeds.push_back({counterPile, g_content.bun, 8});
  auto* counter = engine::CreateObject("EateryCounter");
  counter->Tf().SetPosition({kX + 10.f, 0.f, -8.f});
  counter->AddComponent<Customers::Common::CustomerCollectPoint>([&](auto& p) {
    p.batch = counterPile;
    p.queueSpline = Line("EateryCounterQueue", {kX + 10.f, 0.f, -8.f}, {4, 0, 0});
  });
  for (int i = 0; i < 2; ++i) {
    const Vector3 at{kX + 14.f + 2.5f * static_cast<float>(i), 0.f, -2.f};
    auto* seat = engine::CreateObject("EaterySeat");
    seat->Tf().SetPosition(at);
    auto* garbage = GoodsPile("EaterySeatGarbage", g_content.dish, at + Vector3(0, 1, 0), 5);
    auto* tips = MoneyPile("EaterySeatTips", at + Vector3(1, 0, 0));
    seat->AddComponent<Customers::Cafe::ModelSeatCaffe>([&](auto& s) {
      s.timeToEat = 1.f;
      s.tipsBatch = tips;
      s.garbageBatch = garbage;
      s.anchor = &seat->Tf();
    });
  }
  auto* unlocks = &engine::CreateObject("CourtUnlocks")->AddComponent<CourtUnlocks>();
  for (GoodsDefinition* kind : {g_content.bun, g_content.steak}) {
    engine::CreateObject("CourtUnlocker", &unlocks->Owner())
        ->AddComponent<Customers::Common::OrderVariantUnlocker>([&](auto& u) {
          u.property = "Count";
          u.definition = kind;
        });
  }
  unlocks->Count.SetValue(1);
  SpawnPoint<Eatery::CustomerEaterySpawnPoint>("EaterySpawn", {kX + 6.f, 0.f, 16.f});
  engine::CreateObject("EaterySpawner")->AddComponent<Eatery::ServiceCustomerEaterySpawner>([](auto& s) {
    s.customer = g_content.eateryCustomer;
    s.demandBySeats = {{1, 2}, {1, 3}, {2, 3}};
    s.timer.minCooldown = 2.f;
    s.timer.noiseSpread = 1.f;
    s.cashbox = g_content.on;
    s.orderVariants = {g_content.bun};
  });

  // One vending machine of each family.
  Machine<Vending::Family>("SodaMachine", {kX - 20.f, 0.f, 0.f}, g_content.soda, 5, g_content.vendingCustomer);
  Machine<VendingAlt::Family>("JuiceMachine", {kX - 26.f, 0.f, 0.f}, g_content.juice, 6, g_content.vendingAltCustomer);

  // The food belt: a closed loop of side 6 with 12 slots, two feeding piles and three seats.
  auto* beltObject = engine::CreateObject("FoodBelt");
  auto* loop = engine::CreateObject("FoodBeltLoop", beltObject);
  loop->Tf().SetPosition({kX + 20.f, 0.f, 6.f});
  loop->AddComponent<engine::Spline>([](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {6, 0, 0}, {6, 0, 6}, {0, 0, 6}});
    s.SetClosed(true);
  });
  std::vector<engine::Ref<ModelStackableBatch>> beltPiles;
  for (int i = 0; i < 2; ++i) {
    auto* pile = GoodsPile("FoodBeltPile", g_content.sushi, {kX + 18.f, 0.f, 6.f + 2.f * static_cast<float>(i)});
    feeds.push_back({pile, g_content.sushi, 6});
    beltPiles.emplace_back(pile);
  }
  g_run.conveyor = &beltObject->AddComponent<Belt::ModelFoodConveyor>([&](Belt::ModelFoodConveyor& b) {
    b.slotsAmount = 12;
    b.conveyorSpeed = 1.5f;
    b.batches = beltPiles;
  });
  for (int i = 0; i < 3; ++i) {
    const float x = kX + 21.f + 2.f * static_cast<float>(i);
    auto* s = engine::CreateObject("FoodBeltSeat");
    s->Tf().SetPosition({x, 0.f, 5.f});
    auto* food = engine::CreateObject("FoodBeltSeatFood", s);
    food->Tf().SetPosition({x, 1.f, 5.5f});
    auto* box = engine::CreateObject("FoodBeltSeatBox", s);
    box->Tf().SetPosition({x, 0.f, 6.f});
    auto* hit = &box->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({1.5f, 2.f, 1.f}); });
    s->AddComponent<Belt::ModelFoodConveyorSeat>([&](Belt::ModelFoodConveyorSeat& seat) {
      seat.eatSeconds = 1.5f;
      seat.orderDelay = 1.f;
      seat.foodAnchor = &food->Tf();
      seat.seatAnchor = &s->Tf();
      seat.conveyor = g_run.conveyor.Get();
      seat.hitbox = hit;
    });
  }
  SpawnPoint<Belt::FoodConveyorCustomerSpawnPoint>("FoodBeltSpawn", {kX + 22.f, 0.f, 16.f});
  engine::CreateObject("FoodBeltSpawner")->AddComponent<Belt::ServiceCustomerFoodConveyorSpawner>([](auto& s) {
    s.template_ = g_content.beltCustomer;
    s.amountData = {{1, 3}};
    s.queueLength = 2;
    s.timer.minCooldown = 2.f;
    s.timer.noiseSpread = 1.f;
  });

  // The restaurant: four tables, the tips jar and the dish bot.
  for (int i = 0; i < 4; ++i) {
    const Vector3 at{kX + 32.f + 3.f * static_cast<float>(i), 0.f, -4.f};
    auto* t = engine::CreateObject("RestaurantTable");
    t->Tf().SetPosition(at);
    auto* food = GoodsPile("RestaurantTableFood", nullptr, at + Vector3(0, 1, 1), 0);
    auto* dishes = GoodsPile("RestaurantTableDishes", g_content.dish, at + Vector3(1, 1, 1), 1);
    auto* money = MoneyPile("RestaurantTableMoney", at + Vector3(-1, 0, 1));
    t->AddComponent<Restaurant::ModelSeatRestaurant>([&](auto& s) {
      s.anchor = &t->Tf();
      s.batchFood = food;
      s.batchDish = dishes;
      s.batchMoney = money;
      s.eatSeconds = 1.5f;
    });
  }
  auto* jarPlace = engine::CreateObject("RestaurantJarPlace");
  jarPlace->Tf().SetPosition({kX + 30.f, 0.f, 2.f});
  auto* jarMoney = MoneyPile("RestaurantJar", {kX + 30.f, 0.f, 1.f});
  engine::CreateObject("RestaurantTips")->AddComponent<Customers::Common::ModelTipsCollector>([&](auto& t) {
    t.tipsAmount = 2;
    t.customerAnchor = &jarPlace->Tf();
    t.tipsBatch = jarMoney;
  });
  SpawnPoint<Restaurant::RestaurantCustomerSpawnPoint>("RestaurantSpawn", {kX + 36.f, 0.f, 16.f});
  engine::CreateObject("RestaurantSpawner")->AddComponent<Restaurant::ServiceCustomerRestaurantSpawner>([](auto& s) {
    s.template_ = g_content.restaurantCustomer;
    s.orderVariants = {g_content.steak};
    s.amountData = {{1, 3}};
    s.timer.minCooldown = 1.5f;
    s.timer.noiseSpread = 1.f;
  });
  auto* parking = engine::CreateObject("DishBotParking");
  parking->Tf().SetPosition({kX + 44.f, 0.f, -8.f});
  auto* drop = engine::CreateObject("DishBotDrop");
  drop->Tf().SetPosition({kX + 44.f, 0.f, 0.f});
  auto* bot = engine::CreateObject("DishBot");
  bot->Tf().SetPosition({kX + 44.f, 0.f, -8.f});
  auto* botAgent = &bot->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetSpeed(4.f); });
  auto* tower = &bot->AddComponent<World::Stacking::ModelStack>([&](World::Stacking::ModelStack& s) {
    s.anchor = &bot->Tf();
    s.booster = g_content.towerBooster;
    s.channelCapacity.node = g_content.upgrade;
    s.channelCapacity.levels = {4};
  });
  g_run.dishBot = &bot->AddComponent<Restaurant::ModelRestaurantCleaner>([&](auto& c) {
    c.definition = g_content.dishBooster;
    c.stack = tower;
    c.agent = botAgent;
    c.parking = &parking->Tf();
    c.unstackPoint = &drop->Tf();
  });

  for (const CourtWorkers::Feed& f : feeds) g_run.shelves.emplace_back(f.pile, f.kind.Get());
  g_run.workers = &engine::CreateObject("CourtWorkers")->AddComponent<CourtWorkers>([&](CourtWorkers& w) {
    w.botTower = tower;
    w.drop = &drop->Tf();
  });
  g_run.pileAmounts.assign(g_run.piles.size(), 0);

  auto* host = engine::CreateObject("CourtHost");
  host->Tf().SetPosition({kX, 0.f, -14.f});
  g_run.host = &host->AddComponent<CourtHost>();
  host->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetSpeed(8.f); });
  host->AddComponent<World::Triggers::TriggerInvoker>();
  host->AddComponent<World::Looting::LooterComponent>([](auto& l) { l.property = "ChannelLoot"; });
  host->AddComponent<World::Looting::ComponentLootInventory>([](World::Looting::ComponentLootInventory& c) {
    c.channelIncome.node = g_content.hostIncome;
    c.channelIncome.levels = {1.f};
  });
}

void ObserveFoodCourt(std::ostream& out) {
  if (!g_run.built) return;
  Track<Store::ModelCustomerStore>(out, g_run.store, "Exit", [](auto& c) { return c.CheckSum; });
  Track<Eatery::ModelCustomerEatery>(out, g_run.eatery, "WaitSeat", [](auto& c) { return c.CheckSum; });
  Track<Vending::ModelCustomerVending>(out, g_run.vending, "Exit", [](auto& c) { return c.CheckSum; });
  Track<VendingAlt::ModelCustomerVendingAlt>(out, g_run.vendingAlt, "Exit", [](auto& c) { return c.CheckSum; });
  Track<Belt::ModelCustomerFoodConveyor>(out, g_run.belt, "Leave", [](auto& c) { return c.Duty; });
  Track<Restaurant::ModelCustomerRestaurant>(out, g_run.restaurant, "Leave", [](auto& c) { return c.Duty; });
  TrackMoney();
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  if (g_run.ready < 0) {
    g_run.ready = now;
    out << Stamp() << "food court: open after the prewarm; customers so far: store " << g_run.store.spawned
        << ", eatery " << g_run.eatery.spawned << ", vending " << g_run.vending.spawned << "+"
        << g_run.vendingAlt.spawned << ", belt " << g_run.belt.spawned << ", restaurant " << g_run.restaurant.spawned
        << "\n";
    g_content.dishBooster->AddSeconds(kDishBoostSeconds);
    out << Stamp() << "food court: dish bot booster on for " << Fixed(kDishBoostSeconds) << " s\n";
  }
  const double t = now - g_run.ready;
  auto* host = g_run.host.TryGet();
  if (host == nullptr || t < kCollectAt) return;
  const auto step = static_cast<std::size_t>((t - kCollectAt) / 0.4);
  if (step < g_run.piles.size() && static_cast<int>(step) >= g_run.hostStep) {
    if (auto* pile = g_run.piles[step].TryGet())
      if (auto* agent = host->Owner().GetComponent<engine::NavAgent>()) agent->Warp(pile->Tf().Position());
    g_run.hostStep = static_cast<int>(step) + 1;
  } else if (step == g_run.piles.size() && g_run.hostStep == static_cast<int>(step)) {
    out << Stamp() << "food court: the host has collected " << g_run.collected << " from the money piles\n";
    g_run.hostStep = static_cast<int>(step) + 1;
  }
}

void SummariseFoodCourt(std::ostream& out) {
  if (!g_run.built) return;
  for (const Venue* v : {&g_run.store, &g_run.eatery, &g_run.vending, &g_run.vendingAlt, &g_run.belt,
                         &g_run.restaurant})
    out << "food court: " << v->name << ": customers " << v->spawned << ", served " << v->served << ", paid "
        << v->paid << "\n";
  const auto* bot = g_run.dishBot.TryGet();
  const auto* w = g_run.workers.TryGet();
  out << "food court: dish bot carried " << (bot != nullptr ? bot->DishesTaken() : 0) << " dishes; "
      << (w != nullptr ? w->Served() : 0) << " items carried to tables\n";
  out << "food court: the player collected " << g_run.collected << "\n";
}

std::vector<Customers::Common::GoodsDefinition*> FoodCourtGoods() {
  return {g_content.milk, g_content.bun, g_content.sushi};
}

std::vector<std::pair<World::Stacking::ModelStackableBatch*, Customers::Common::GoodsDefinition*>> FoodCourtShelves() {
  std::vector<std::pair<ModelStackableBatch*, GoodsDefinition*>> out;
  for (const auto& [pile, kind] : g_run.shelves)
    if (auto* p = pile.TryGet()) out.emplace_back(p, kind);
  return out;
}

}  // namespace brio::app
