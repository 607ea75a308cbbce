// A lane laid out along +x: the entry spline runs from x = -20 to the window
// at the origin, the exit spline on from there. Vehicles are 1 x 1 x 2 boxes
// whose scanner looks ahead from just past their nose.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/services/startup/ModelSplashscreen.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/drive/ModelCashboxDrive.h"
#include "customers/drive/ModelCustomerDrive.h"
#include "customers/drive/ServiceCustomerDriveSpawner.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "tests/customers/common/CustomersFixture.h"
#include "world/triggers/SignalTrigger.h"

namespace {

using namespace Modules::Customers::Drive;  // NOLINT: the lane is under test
namespace Courier = Runtime::Modules::Customers::Courier;
using engine::Vector3;
using World::Triggers::SignalTrigger;
using World::Triggers::TriggerState;

// What differs between lanes, passed to Build with designated initialisers. The defaults give a
// bought window with no cashier, an empty pile and orders of 2, so nothing is served until a test
// brings cakes and someone to serve.
struct LaneOptions {
  int bought = 1;
  int cashier = 0;
  float cooldown = 0.5f;
  int cakes = 0;
  // In the drive lane the cafe seat count picks the row. The upper end is exclusive, so {2, 3}
  // gives an order of 2.
  std::vector<Core::Utils::IntRange> demand = {{2, 3}};
  float exitLength = 20.f;
  float spawnEvery = 100.f;  // min and max cooldown between spawns: one vehicle at a time
  bool courier = false;
};

// Lays out one lane, either drive or courier, and lets a test step it frame by frame. Build fills
// the pointers; window is set for both kinds, since the courier window is a drive window too.
class DriveTest : public customers_test::CustomersTest {
 protected:
  static constexpr double kDt = 0.05;

  // Makes goods, money and nodes first, then the window, then the spawner, because each is wired
  // to the ones before it. Cakes cost 5 each and go into the pile baked and without a flight, so
  // they are there from the first frame.
  void Build(const LaneOptions& o = {}) {
    cake = Goods("Cake", 0, 5);
    goods = Pile("Goods", cake, {0, 0, -3});
    for (int i = 0; i < o.cakes; ++i) goods->Push(Baked(cake), false);
    money = Money("Money", {0, 0, -5});
    bought = Node("window", o.bought);
    cashier = Node("cashier", o.cashier);
    auto* upgrade = Node("upgrade", 0);
    auto* enter = Line("Enter", 20.f, {-20, 0, 0});
    auto* leave = Line("Leave", o.exitLength, {0, 0, 0});
    auto setWindow = [&](ModelCashboxDrive& c) {
      c.node = bought;
      c.batch = goods;
      c.capacity = 20;
      c.batchLootable = money;
      c.nodeCashier = cashier;
      c.nodeCashierUpgrade.node = upgrade;
      c.nodeCashierUpgrade.levels = {Customers::Common::CashboxLevel{o.cooldown}};
    };
    auto* windowObject = World().CreateObject("Window");
    if (o.courier) {
      courierWindow = &windowObject->AddComponent<Courier::ModelCashboxCourier>(
          [&](Courier::ModelCashboxCourier& c) { setWindow(c); });
      window = courierWindow;
      courierSpawner = &World().CreateObject("Spawner")->AddComponent<Courier::ServiceCustomerCourierSpawner>(
          [&](Courier::ServiceCustomerCourierSpawner& s) {
            // The courier picks its demand row by the level of a node, held at 0 here, while the
            // drive spawner takes its row from the cafe seats.
            s.demandBySeats.node = Node("demand", 0);
            s.demandBySeats.levels = o.demand;
            s.minCooldown = s.maxCooldown = o.spawnEvery;
            s.prefabs = {static_cast<Courier::ModelCustomerCourier*>(Template(true))};
            s.splineEnter = enter;
            s.splineLeave = leave;
            s.cashbox = courierWindow;
          });
    } else {
      window = &windowObject->AddComponent<ModelCashboxDrive>(setWindow);
      spawner = &World().CreateObject("Spawner")->AddComponent<ServiceCustomerDriveSpawner>(
          [&](ServiceCustomerDriveSpawner& s) {
            s.demandBySeats = o.demand;
            s.minCooldown = s.maxCooldown = o.spawnEvery;
            s.prefabs = {Template(false)};
            s.splineEnter = enter;
            s.splineLeave = leave;
            s.cashbox = window;
          });
    }
  }

  ModelCustomerDrive* Template(bool courier) {
    auto* t = World().CreateTemplate(courier ? "Courier" : "Car");
    t->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({1, 1, 2}); });
    auto* scanner = World().CreateTemplateChild(t, "Scanner");
    // The box is 2 long, so its nose is 1 ahead of the centre. At 1.1 the ray starts clear of the
    // vehicle's own box and looks for others, not for itself.
    scanner->Tf().SetLocalPosition({0, 0, 1.1f});
    auto set = [&](ModelCustomerDrive& v) { v.queueScanner = &scanner->Tf(); };
    if (courier) return &t->AddComponent<Courier::ModelCustomerCourier>(set);
    return &t->AddComponent<ModelCustomerDrive>(set);
  }

  // The two vehicle kinds keep separate sets, so the set to read follows from which window was
  // built. Tests take index 0 as the vehicle that came first.
  std::vector<ModelCustomerDrive*> Live() const {
    std::vector<ModelCustomerDrive*> out;
    if (courierWindow != nullptr) {
      for (auto* v : Courier::ModelCustomerCourier::Set().Items()) out.push_back(v);
    } else {
      for (auto* v : ModelCustomerDrive::Set().Items()) out.push_back(v);
    }
    return out;
  }
  static std::string StateOf(ModelCustomerDrive* v) { return v->Fsm.State().Name(); }
  // One step is added to the truncated count, so a limit of 1 s allows up to 21 frames of 0.05 s.
  bool Until(const std::function<bool()>& pred, double seconds) {
    return World().RunUntil(pred, static_cast<int>(seconds / kDt) + 1, kDt);
  }
  void Visit(TriggerState state) { window->ChannelTrigger.Emit(SignalTrigger({}, {}, state)); }
  void Bake(int n) {
    for (int i = 0; i < n; ++i) goods->Push(Baked(cake), false);
  }

  Customers::Common::GoodsDefinition* cake = nullptr;
  World::Stacking::ModelStackableBatch* goods = nullptr;
  World::Looting::ModelLootableBatch* money = nullptr;
  Core::Progression::ProgressionNode* bought = nullptr;
  Core::Progression::ProgressionNode* cashier = nullptr;
  // Points at the courier window too when one was built, so shared helpers can use it; the two
  // courier pointers stay null on a drive lane.
  ModelCashboxDrive* window = nullptr;
  ServiceCustomerDriveSpawner* spawner = nullptr;
  Courier::ModelCashboxCourier* courierWindow = nullptr;
  Courier::ServiceCustomerCourierSpawner* courierSpawner = nullptr;
};

TEST_F(DriveTest, OneVehicleFromEntryThroughAFullOrderAndPaymentBackToItsPool) {
  Build({.cakes = 1});
  // The spawn cooldown starts at 0, so the first frame already brings a vehicle in spite of the
  // 100 s between spawns.
  World().Frame(kDt);
  ASSERT_EQ(spawner->Spawned(), 1);
  ModelCustomerDrive* v = Live().at(0);
  EXPECT_EQ(StateOf(v), "Enter");
  EXPECT_EQ(v->Amount, 2);
  EXPECT_EQ(v->OrderLabel.Value(), "2");
  EXPECT_TRUE(v->OrderVisible.Value());

  ASSERT_TRUE(Until([&] { return StateOf(v) == "Wait"; }, 6));
  EXPECT_NEAR(v->Tf().Position().x, 0.f, 1e-4f);
  EXPECT_TRUE(window->TriggerActive.Value());
  EXPECT_EQ(window->PendingCustomer.TryGet(), v);

  // The player serves, but the order is short by one.
  Visit(TriggerState::Enter);
  World().Frames(5, kDt);
  EXPECT_FLOAT_EQ(window->SellCooldown.Value(), 0.f);
  EXPECT_FALSE(window->IsWorking.Value());
  // The whole order in the pile is not enough with no cashier and the player away.
  Visit(TriggerState::Exit);
  Bake(1);
  World().Frames(5, kDt);
  EXPECT_EQ(StateOf(v), "Wait");
  EXPECT_FALSE(window->IsWorking.Value());
  Visit(TriggerState::Enter);
  World().Frames(5, kDt);  // 0.25 s of 0.5
  const float half = window->SellCooldown.Value();
  EXPECT_NEAR(half, 0.5f, 1e-4f);
  EXPECT_TRUE(window->IsWorking.Value());
  // Leaving mid-service pauses it with the time kept.
  Visit(TriggerState::Stay);
  Visit(TriggerState::Exit);
  // Half a second would be enough to finish the remaining 0.25 s, so a service that ran on without
  // the player would show here.
  World().Frames(10, kDt);
  EXPECT_FLOAT_EQ(window->SellCooldown.Value(), half);
  Visit(TriggerState::Enter);
  ASSERT_TRUE(Until([&] { return StateOf(v) == "Checkout"; }, 1));
  EXPECT_EQ(window->PendingCustomer.TryGet(), nullptr);
  EXPECT_FALSE(window->TriggerActive.Value());
  EXPECT_FLOAT_EQ(window->SellCooldown.Value(), 0.f);

  ASSERT_TRUE(Until([&] { return money->Amount.Value() == 10; }, 1));  // 2 x 5, paid at the window
  EXPECT_EQ(StateOf(v), "Checkout");
  EXPECT_EQ(goods->Amount.Value(), 0);
  ASSERT_TRUE(Until([&] { return StateOf(v) == "Leave"; }, 1));
  EXPECT_FALSE(v->OrderVisible.Value());
  ASSERT_TRUE(Until([&] { return !v->Owner().ActiveSelf(); }, 5));
  EXPECT_EQ(ModelCustomerDrive::Set().Count(), 0);
  ExpectNoErrors();
}

TEST_F(DriveTest, TheRayKeepsTheSecondVehicleBackAndTheLaneHoldsTwo) {
  Build({.spawnEvery = 0.5f});
  ASSERT_TRUE(Until([&] { return Live().size() == 2 && StateOf(Live()[0]) == "Wait"; }, 8));
  ModelCustomerDrive* second = Live()[1];
  ASSERT_TRUE(Until([&] { return second->IsBlocked(); }, 8));
  const Vector3 held = second->Tf().Position();
  World().Frames(40, kDt);
  EXPECT_EQ(second->Tf().Position(), held);  // not a step, frame after frame
  EXPECT_EQ(StateOf(second), "Enter");
  // The nose 1.1 past its centre sees the first one's tail (x = -1) within 5.
  EXPECT_GE(held.x + 1.1f + 5.f, -1.f);
  // With the bound above this leaves x between -7.1 (-1 - 5 - 1.1) and -1: within reach of the ray
  // but behind the tail.
  EXPECT_LT(held.x, -1.f);
  EXPECT_EQ(spawner->Spawned(), 2);
  EXPECT_EQ(spawner->_timer, 0.f);  // a full lane stops the clock

  // A vehicle that is not pending leaves the window as it is.
  EXPECT_FALSE(window->Dequeue(*second));
  EXPECT_TRUE(window->TriggerActive.Value());
  EXPECT_EQ(window->PendingCustomer.TryGet(), Live()[0]);
}

// A blocked vehicle keeps its answer while the ray and what it hit stand
// still; each change here must be seen as a fresh cast sees it.
TEST_F(DriveTest, ABlockedVehicleSeesEveryChangeOfWhatHoldsItBack) {
  auto* car = engine::CreateObject("Car");
  auto* scanner = engine::CreateObject("Scanner", car);
  // The ray runs at height 0.5, which the unit box still reaches; shrunk to 0.1 the box lies below
  // it.
  scanner->Tf().SetLocalPosition({0, 0.5f, 1.1f});
  auto& v = car->AddComponent<ModelCustomerDrive>([&](ModelCustomerDrive& m) { m.queueScanner = &scanner->Tf(); });
  car->Tf().SetForward({1, 0, 0});
  auto* holder = engine::CreateObject("Holder");
  // The blocker hangs under a holder so that it can also be moved through its parent, with its own
  // local position untouched.
  auto* blocker = engine::CreateObject("Blocker", holder);
  // Its near face is at x = 3.5, 2.4 from the ray's start at 1.1: inside the reach of 5, but out
  // of reach once queueStep is 2.
  blocker->Tf().SetPosition({4, 0, 0});
  auto& box = blocker->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({1, 1, 1}); });
  auto* other = engine::CreateObject("Other");
  other->Tf().SetPosition({30, 0, 0});
  other->AddComponent<engine::BoxCollider>();

  auto fresh = [&] {
    const engine::Transform& t = scanner->Tf();
    return engine::Physics::Raycast(t.Position(), t.Forward(), v.queueStep).has_value();
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    bool blocked;
  };
  // Rows build on each other: each starts from the state the one before left, and a change is
  // often undone by the next row, so they cannot be reordered. Near the end the other box stands
  // in front, so destroying the blocker leaves the vehicle blocked until that box goes too.
  const Case cases[] = {
      {"held", [] {}, true},
      {"the blocker moved off", [&] { blocker->Tf().SetPosition({4, 0, 3}); }, false},
      {"the blocker back", [&] { blocker->Tf().SetPosition({4, 0, 0}); }, true},
      {"its holder moved", [&] { holder->Tf().SetPosition({20, 0, 0}); }, false},
      {"its holder back", [&] { holder->Tf().SetPosition({0, 0, 0}); }, true},
      {"the blocker shrunk", [&] { box.SetSize({0.1f, 0.1f, 0.1f}); }, false},
      {"the blocker grown", [&] { box.SetSize({1, 1, 1}); }, true},
      {"the blocker disabled", [&] { box.SetEnabled(false); }, false},
      {"the blocker enabled", [&] { box.SetEnabled(true); }, true},
      {"the blocker deactivated", [&] { blocker->SetActive(false); }, false},
      {"the blocker active", [&] { blocker->SetActive(true); }, true},
      {"the blocker on the ignored layer", [&] { blocker->SetLayer(engine::LayerMask::kIgnoreRaycastLayer); }, false},
      {"the blocker on its layer", [&] { blocker->SetLayer(0); }, true},
      {"a shorter reach", [&] { v.queueStep = 2.f; }, false},
      {"the reach back", [&] { v.queueStep = 5.f; }, true},
      {"the vehicle turned", [&] { car->Tf().SetForward({-1, 0, 0}); }, false},
      {"the vehicle turned back", [&] { car->Tf().SetForward({1, 0, 0}); }, true},
      {"the vehicle drove past", [&] { car->Tf().SetPosition({6, 0, 0}); }, false},
      {"the vehicle back", [&] { car->Tf().SetPosition({0, 0, 0}); }, true},
      {"the other box in front", [&] { other->Tf().SetPosition({2.5f, 0, 0}); }, true},
      {"the blocker gone", [&] { engine::DestroyNow(blocker); }, true},
      {"the other box off", [&] { other->Tf().SetPosition({30, 0, 0}); }, false},
  };
  for (const Case& c : cases) {
    c.act();
    // Asked twice in a row: the first call has to notice the change, the second may answer from
    // what was kept, and both must give the right answer.
    EXPECT_EQ(v.IsBlocked(), c.blocked) << c.what;
    EXPECT_EQ(v.IsBlocked(), fresh()) << c.what;
  }
}

TEST_F(DriveTest, AnUnboughtWindowSpawnsNothingAndItsTimerStandsStill) {
  Build({.bought = 0, .spawnEvery = 1.f});
  World().Frames(20, kDt);
  EXPECT_EQ(spawner->Spawned(), 0);
  EXPECT_EQ(spawner->_timer, 0.f);
  bought->Progress.SetValue(1);
  World().Frame(kDt);
  EXPECT_EQ(spawner->Spawned(), 1);  // Cooldown starts at 0
}

TEST_F(DriveTest, OrderSizeComesFromTheRowOfTheCafeSeatCount) {
  struct Case {
    int seats;
    int expected;
  };
  // Row 0 goes with no seats and row 1 with one; five seats run past the table and take the last
  // row, so the order is 3.
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{5, 3}}) {
    SCOPED_TRACE(c.seats);
    RestartWorld();
    coins_ = nullptr;
    for (int i = 0; i < c.seats; ++i) World().CreateObject("Seat")->AddComponent<Customers::Cafe::ModelSeatCaffe>();
    Build({.demand = {{1, 2}, {2, 3}, {3, 4}}});
    World().Frame(kDt);
    ASSERT_EQ(Live().size(), 1u);
    EXPECT_EQ(Live()[0]->Amount, c.expected);
  }
}

TEST_F(DriveTest, ALongOrderIsPaidFromWhereTheVehicleLastStoodAfterItWasUnloaded) {
  // Ten items take 1.3 s to hand over; the vehicle leaves after 1 s along a
  // one-unit exit and is back in its pool before the payment.
  Build({.cashier = 1, .cooldown = 0.f, .cakes = 10, .demand = {{10, 11}}, .exitLength = 1.f});
  ModelCustomerDrive* v = nullptr;
  // Live() is checked before index 0 is read, and v is set inside the condition so that it still
  // names this vehicle after it has left the live set.
  ASSERT_TRUE(Until([&] { return !Live().empty() && StateOf((v = Live()[0])) == "Checkout"; }, 6));
  ASSERT_TRUE(Until([&] { return !v->Owner().ActiveSelf(); }, 2));
  // No money has come yet although the vehicle is back in its pool, so the 50 (10 x 5) below has
  // to be paid without it.
  EXPECT_EQ(money->Amount.Value(), 0);
  ASSERT_TRUE(Until([&] { return money->Amount.Value() == 50; }, 1));
  EXPECT_EQ(goods->Amount.Value(), 0);
  ExpectNoErrors();
}

TEST_F(DriveTest, ARefusedPopSkipsThatItemAndTheVehiclePaysForWhatItGot) {
  Build({.cashier = 1, .cooldown = 0.f, .cakes = 2});
  goods->denyConcurrentUse = true;
  ModelCustomerDrive* v = nullptr;
  ASSERT_TRUE(Until([&] { return !Live().empty() && StateOf((v = Live()[0])) == "Wait"; }, 6));
  // A push flight into the pile as service begins: the pile refuses pops.
  Bake(0);
  goods->Push(Baked(cake), true);
  ASSERT_TRUE(Until([&] { return StateOf(v) == "Checkout"; }, 1));
  ASSERT_TRUE(Until([&] { return StateOf(v) == "Leave"; }, 2));
  World().Frames(20, kDt);
  EXPECT_LT(money->Amount.Value(), 15);
  // Three cakes went in, and each one missing from the pile must be paid at 5: with one left that
  // is 5 x 2 = 10. The check holds however many pops were refused.
  EXPECT_EQ(money->Amount.Value(), 5 * (3 - goods->Amount.Value()));
  ExpectNoErrors();
}

TEST_F(DriveTest, TheWindowGoneEndsTheHandOver) {
  Build({.cashier = 1, .cooldown = 0.f, .cakes = 10, .demand = {{10, 11}}});
  ModelCustomerDrive* v = nullptr;
  ASSERT_TRUE(Until([&] { return !Live().empty() && StateOf((v = Live()[0])) == "Checkout"; }, 6));
  // Three frames are 0.15 s into a hand-over of ten items, which takes 1.3 s, so the window goes
  // with cakes still to come.
  World().Frames(3, kDt);
  World().Destroy(&window->Owner());
  World().Frames(40, kDt);
  EXPECT_EQ(money->Amount.Value(), 0);
  EXPECT_GT(goods->Amount.Value(), 0);
}

TEST_F(DriveTest, CourierTablePricesEveryItemAndCountsOnlyReachedLevels) {
  struct Case {
    std::vector<std::pair<int, int>> levelAndMin;  // addition 3 each
    int expected;
  };
  // Reaching the minimum exactly counts, so {1, 1} and {2, 1} add 3 + 3 = 6. In the last row {3,
  // 3} adds 3, while a level of -1 adds nothing even against a minimum of -1.
  const std::vector<Case> cases = {
      {{}, 0}, {{{1, 1}, {2, 1}}, 6}, {{{0, 1}, {-1, 0}}, 0}, {{{-1, -1}, {3, 3}}, 3}};
  for (const Case& c : cases) {
    Courier::MultiNodeTable table;
    for (auto [level, min] : c.levelAndMin) table.entries.push_back({Node("n" + std::to_string(level), level), min, 3});
    EXPECT_EQ(table.Value(), c.expected);
  }
}

TEST_F(DriveTest, CourierWaitsForTheSceneAndEmitsItemLootedAfterEachItem) {
  // The lane is built by the Level scene's own callback, so it comes into being during a load,
  // while the scene manager is not ready yet.
  engine::SceneManager::SetBuildList({{"Start", [] {}},
                                      {"Loader", [] {}},
                                      {"Level", [&] {
                                         Build({.cashier = 1, .cooldown = 0.f, .cakes = 3, .demand = {{3, 4}},
                                                .courier = true});
                                         auto* n = Node("price", 2);
                                         // The price node is at level 2: it passes the minimum of
                                         // 1 and adds 4, but misses the minimum of 5, so the 100
                                         // stays out and an item costs 4.
                                         courierWindow->itemCost.entries = {{n, 1, 4}, {n, 5, 100}};
                                       }}});
  auto* splash = World().CreateObject("~ Splash ~");
  // The splash and core objects have to outlive the change from one scene to the next, or the load
  // would take away the service that runs it.
  World().KeepAcrossLoads(splash);
  splash->AddComponent<Core::Services::ModelSplashscreen>();
  auto* core = World().CreateObject("~ Core ~");
  World().KeepAcrossLoads(core);
  auto& scenes = core->AddComponent<Core::Services::ServiceSceneManager>(
      [](Core::Services::ServiceSceneManager& s) { s.loaderIndex = 1; });
  ASSERT_TRUE(World().RunUntil([&] { return courierSpawner != nullptr; }, 200, kDt));
  World().Frames(3, kDt);
  ASSERT_FALSE(scenes.Ready.Value());
  EXPECT_EQ(courierSpawner->Spawned(), 0);
  ASSERT_TRUE(World().RunUntil([&] { return scenes.Ready.Value(); }, 400, kDt));
  World().Frame(kDt);
  ASSERT_EQ(courierSpawner->Spawned(), 1);
  EXPECT_EQ(ModelCustomerDrive::Set().Count(), 0);  // the lanes keep apart
  auto* v = static_cast<Courier::ModelCustomerCourier*>(Live().at(0));
  int looted = 0;
  v->ItemLooted.AddListener(Core::MVVM::Listener<>(v, [&] { ++looted; }));
  ASSERT_TRUE(Until([&] { return money->Amount.Value() == 12; }, 8));  // 3 x 4, the items' own cost ignored
  EXPECT_EQ(looted, 3);
  ExpectNoErrors();
}

}  // namespace

// A vehicle driving a curved entry stands, frame after frame, where the path
// reads at its progress and faces the path a little behind it, as a fresh read
// of the spline answers (other readers of the same spline included).
TEST_F(DriveTest, ADrivingVehicleStandsAndFacesAsThePathReadsAtItsProgress) {
  Build();
  auto* enter = spawner->splineEnter.TryGet();
  ASSERT_NE(enter, nullptr);
  enter->SetShape(engine::SplineShape::Smooth);
  // Changed before the first frame, so the vehicle spawns on the curve. Knots are local to the
  // spline's object at x = -20, so the last one still lies at the window.
  enter->SetKnots(std::vector<Vector3>{{0, 0, 0}, {6, 0, 3}, {12, 0, -2}, {20, 0, 0}});
  World().Frame(kDt);
  ModelCustomerDrive* v = Live().at(0);
  int checked = 0;
  for (int frame = 0; frame < 400 && StateOf(v) == "Enter"; ++frame) {
    World().Frame(kDt);
    auto* path = dynamic_cast<CustomerStates::SCustomerDrivePath*>(&v->Fsm.State());
    // Compares frames strictly between the two ends of the path, and just while the current state
    // is the path-driving one.
    if (path == nullptr || path->_progress <= 0.f || path->_progress >= 1.f) continue;
    // Posed as the vehicle would be, beside it (vehicles live under their pool).
    const float at = path->_progress;
    // The probe gets the same parent as the vehicle, so its pose goes through the same conversion
    // between world and local space and can be compared exactly, with no tolerance.
    engine::Transform& probe = engine::CreateObject("Probe", v->Owner().Parent())->Tf();
    probe.SetPosition(enter->EvaluatePosition(at));
    probe.SetRotation(engine::Rotations::LookRotation(enter->EvaluateTangent(at - ModelCustomerDrive::kTangentLag),
                                                      engine::Vectors::Up));
    EXPECT_EQ(v->Tf().Position(), probe.Position()) << frame;
    EXPECT_EQ(v->Tf().Rotation(), probe.Rotation()) << frame;
    engine::DestroyNow(&probe.Owner());
    ++checked;
  }
  // Without this, a vehicle that did not drive the curve at all would pass with no frame compared.
  EXPECT_GT(checked, 20);
  ExpectNoErrors();
}
