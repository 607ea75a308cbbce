/*
 * Builds a small cafe and reports how customers, money and the cleaner fare in it.
 * CreateCafeContent makes the shared assets and the customer template in g_content, and
 * BuildCafeLevel needs them to place the level's objects, whose references it keeps in g_run.
 * After each frame ObserveCafe compares customer states and pile amounts with those last seen, and
 * also starts the cleaner's boosters. Because everything is found by polling, changes that cancel
 * out within one frame are not seen. SummariseCafe prints the totals gathered since the level was
 * last built.
 */
#include "app/CafeDemo.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "app/DemoRoute.h"
#include "app/PlayerDemo.h"
#include "app/VisitTracker.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "customers/cleaner/ModelCaffeCleaner.h"
#include "customers/cafe/ModelCashboxCaffe.h"
#include "customers/cafe/ModelCustomerCaffe.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/cafe/ServiceCustomerCaffeSpawner.h"
#include "customers/common/Goods.h"
#include "customers/common/ModelCustomerStack.h"
#include "customers/happiness/CustomerHappinessModel.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "customers/happiness/UiCustomersHappiness.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/player/ModelPlayer.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"
#include "world/triggers/TriggerArea.h"
#include "world/units/Walkways.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Customers::Cafe::ModelCaffeCleaner;
using Customers::Cafe::ModelCashboxCaffe;
using Customers::Cafe::ModelCustomerCaffe;
using Customers::Cafe::ModelSeatCaffe;
using Customers::Cafe::ServiceCustomerCaffeSpawner;
using Customers::Common::GoodsDefinition;
using Customers::Happiness::ApplyHappinessType;
using Customers::Happiness::ServiceCustomersHappiness;
using engine::Vector3;
using Modules::Boosters::Core::BoosterDefinition;
using World::Stacking::ModelStackableBatch;

constexpr float kX = 100.f;  // clear of the other demos' areas
// On the player's route, where it stands still and lets the walkway carry it.
constexpr Vector3 kPlayerWalkwayAt{route::kWalkwayX, 0.f, route::kWalkwayZ};
// Used twice: as the push given to the walkway and, in the summary, to estimate how far the player
// was carried.
constexpr Vector3 kPlayerWalkwayPush{0.f, 0.f, route::kWalkwayPushZ};
// Counted in real seconds from the frame the scene service first reports ready.
constexpr double kBoostAt = 1.0;     // the cleaner's booster starts then ...
constexpr float kBoostSeconds = 4.f;  // ... and runs this long (game time)
// On the player's rounds it sends the cleaner out again while seats are dirty:
// nothing else clears them, and customers wait at the head of the queue for a clean one.
constexpr float kRoundBoostSeconds = 10.f;
constexpr int kPrintedVisits = 3;    // customers whose whole visit is printed
// Together they cover about the first minute after the cafe opens.
constexpr int kSamples = 30;         // happiness samples kept for the summary, one every 2 s

// The assets outlive a level: BuildCafeLevel clears g_run but keeps these. The customer is the
// component on the template, which the spawner is given to copy, not a customer in the scene.
struct Content {
  GoodsDefinition* cake = nullptr;
  GoodsDefinition* garbage = nullptr;
  World::Looting::LootableDefinition* money = nullptr;
  BoosterDefinition* income = nullptr;
  BoosterDefinition* cleaning = nullptr;
  ProgressionNode* open = nullptr;
  ProgressionNode* cashier = nullptr;
  ProgressionNode* cashierUpgrade = nullptr;
  ModelCustomerCaffe* customer = nullptr;
};
Content g_content;

// Belongs to one built level. The objects are held through references that are tested before use,
// since a scene can go away while the totals are still wanted.
struct Run {
  engine::Ref<ModelCashboxCaffe> cashbox;
  engine::Ref<ModelStackableBatch> goods;
  engine::Ref<ServiceCustomerCaffeSpawner> spawner;
  engine::Ref<ModelCaffeCleaner> cleaner;
  engine::Ref<ServiceCustomersHappiness> happiness;
  engine::Ref<World::Units::ConveyorNMAgentComponent> playerRider;
  std::vector<engine::Ref<World::Looting::ModelLootableBatch>> piles;
  // Parallel to piles: entry i is the amount last seen in pile i, so the two must keep the same
  // length and order.
  std::vector<int> pileAmounts;
  // A customer's visit begins in Checkout, which it never goes back to.
  VisitTracker<> visits{"Checkout"};
  double ready = -1;
  // Two latches for the scripted booster, one for its start and one for its end. The boosters on
  // the player's rounds wait for the second.
  bool boosted = false, boostReported = false;
  int roundBoosts = 0;  // cleaner boosters the player started on its rounds
  int served = 0, seated = 0, gone = 0, sold = 0;
  // Running sums of rises and falls in the piles, not a balance read from anywhere.
  long paid = 0, collected = 0;
  engine::Ref<engine::Collider> playerWalkway;
  float playerRode = 0.f;
  double nextSample = 0;
  std::string samples;
  int sampled = 0;  // a day-long run keeps only the first samples
};
Run g_run;

World::Looting::ModelLootableBatch* MoneyPile(const std::string& name, Vector3 at) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({1.5f, 2.f, 1.5f}); });
  // Takes the money definition and the income booster from g_content, so the content must exist
  // before a pile is built. The tips piles use the same two.
  return &o->AddComponent<World::Looting::ModelLootableBatch>([](World::Looting::ModelLootableBatch& b) {
    b.definition = g_content.money;
    b.incomeBooster = g_content.income;
  });
}

ModelStackableBatch* GoodsPile(const std::string& name, GoodsDefinition* kind, Vector3 at) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  // The pile's own transform is the anchor, so the items are placed relative to the given
  // position.
  return &o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = kind;
    b.anchor = &o->Tf();
  });
}

// Returns the object rather than the conveyor because the caller needs its collider to tell when
// the player is on it.
engine::Object* Walkway(const std::string& name, Vector3 at, Vector3 direction) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({3.f, 2.f, 3.f}); });
  o->AddComponent<World::Units::NMAgentConveyor>([&](World::Units::NMAgentConveyor& w) { w.direction = direction; });
  return o;
}

// The state is asked for only once the machine is initialised; a customer that has not got that
// far reads as "none".
const char* StateOf(ModelCustomerCaffe& c) { return c.Fsm.IsInitialized() ? c.Fsm.State().Name() : "none"; }

// Begin and End bracket one pass over the live customers; the looks in between tell the tracker
// who is still there. Output is limited to the first visits, while the totals count every one.
void TrackVisits(std::ostream& out) {
  g_run.visits.Begin();
  for (ModelCustomerCaffe* c : ModelCustomerCaffe::Set().Items()) {
    const auto look = g_run.visits.SeeLiteral(c->Id().Packed(), StateOf(*c));
    if (!look.Changed() && !look.began) continue;  // the usual look: its visit is not read
    const int number = look.visit.number;
    // A visit that has just begun is announced even though its state has not changed yet.
    if (look.began && number <= kPrintedVisits)
      out << Stamp() << "cafe: customer " << number << " spawned, ordering " << c->OrderAmount << "\n";
    if (!look.Changed()) continue;
    // Leaving Checkout, into whichever state, is what counts as served. The cart and the sum are
    // read at that moment, on the first look after the change.
    if (look.was == "Checkout") {
      ++g_run.served;
      g_run.sold += c->CartAmount.Value();
      if (number <= kPrintedVisits)
        out << Stamp() << "cafe: customer " << number << " paid " << c->CheckSum << " for " << c->CartAmount.Value()
            << " items\n";
    }
    // Not an else: a customer that goes from Checkout to Eat between two looks is counted as
    // served and as seated.
    if (look.now == "Eat") {
      ++g_run.seated;
      if (number <= kPrintedVisits) out << Stamp() << "cafe: customer " << number << " sits down to eat\n";
    }
  }
  g_run.visits.End([&](const auto& visit) {  // back in the pool
    ++g_run.gone;
    if (visit.number <= kPrintedVisits) out << Stamp() << "cafe: customer " << visit.number << " left\n";
  });
}

// Splits each pile's change into money paid in and money taken out. A pile going from 10 to 14
// adds 4 to paid; going from 14 to 0 adds 14 to collected. Only the net change between two frames
// is visible.
void TrackMoney() {
  for (std::size_t i = 0; i < g_run.piles.size(); ++i) {
    const auto* pile = g_run.piles[i].TryGet();
    // A pile that no longer exists is skipped, and its last amount stays as it was.
    if (pile == nullptr) continue;
    const int now = pile->Amount.Value();
    const int delta = now - g_run.pileAmounts[i];
    if (delta > 0) g_run.paid += delta;
    // The difference is negative here, so subtracting it raises the total.
    if (delta < 0) g_run.collected -= delta;
    g_run.pileAmounts[i] = now;
  }
}

}  // namespace

void CreateCafeContent(engine::World& world, std::ostream& /*out*/) {
  // Both are cleared, so figures and references from an earlier game do not leak into this one.
  g_content = {};
  g_run = {};
  g_content.cake = PricedGoods(world, "Cake", "5b7d9f1c3e5a7b9d1f3c5e7a9b1d3f5b", 4);
  g_content.cake->tips = 1;
  // The item templates are made before the definitions that point at them; the same order holds
  // for the coin below.
  auto* garbageItem = &world.CreateTemplate("GarbageItem")->AddComponent<World::Stacking::ModelStackable>();
  g_content.garbage = world.CreateAsset<GoodsDefinition>("Garbage", [&](GoodsDefinition& d) {
    d.guid = "6c8e0a2d4f6b8c0e2a4d6f8b0c2e4a6c";
    d.template_ = garbageItem;
  });
  auto* coin = &world.CreateTemplate("CafeCoinItem")->AddComponent<World::Looting::ModelLootable>();
  g_content.money = world.CreateAsset<World::Looting::LootableDefinition>("CafeMoney", [&](auto& d) {
    d.guid = "7d9f1b3e5a7c9d1f3b5e7a9c1d3f5b7d";
    d.iconLabel = "cafe";
    d.template_ = coin;
  });
  g_content.income = world.CreateAsset<BoosterDefinition>("CafeIncome", [](auto& b) { b.guid = "8e0a2c4f6b8d0e2a4c6f8b0d2e4a6c8e"; });
  g_content.cleaning =
      world.CreateAsset<BoosterDefinition>("CleanerBooster", [](auto& b) { b.guid = "9f1b3d5a7c9e1f3b5d7a9c1e3f5b7d9f"; });
  auto node = [&](const char* name, const char* guid) { return DemoNode(world, name, guid); };
  g_content.open = node("CafeOpen", "0a2c4e6b8d0f2a4c6e8b0d2f4a6c8e0a");
  g_content.cashier = node("CafeCashier", "1b3d5f7c9e1a3b5d7f9c1e3a5b7d9f1b");
  g_content.cashierUpgrade = node("CafeCashierUpgrade", "2c4e6a8d0f2b4c6e8a0d2f4b6c8e0a2c");

  auto* t = world.CreateTemplate("CafeCustomer");
  t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
    a.SetSpeed(3.5f);
    a.SetStoppingDistance(0.5f);
  });
  // The stack comes first because the customer component stores a pointer to it. Its anchor is the
  // customer's own transform, so what it carries moves with it.
  auto* tower = &t->AddComponent<Customers::Common::ModelCustomerStack>(
      [&](Customers::Common::ModelCustomerStack& s) { s.anchor = &t->Tf(); });
  g_content.customer = &t->AddComponent<ModelCustomerCaffe>([&](ModelCustomerCaffe& c) { c.stack = tower; });
  auto* h = world.CreateTemplateChild(t, "Happiness");
  // A single range covers the whole of 0 to 1, so one smile entry serves every happiness value.
  auto* model = &h->AddComponent<Customers::Happiness::CustomerHappinessModel>(
      [](Customers::Happiness::CustomerHappinessModel& m) { m._smileRanges = {{{0.f, 1.f}, {}}}; });
  h->AddComponent<Customers::Happiness::CustomerHappinessPresenter>(
      [&](Customers::Happiness::CustomerHappinessPresenter& p) { p._model = model; });
}

void BuildCafeLevel() {
  // Every level built starts its counts from zero, while the assets in g_content are kept and
  // reused.
  g_run = {};
  auto* happiness = engine::CreateObject("CafeHappiness");
  g_run.happiness = &happiness->AddComponent<ServiceCustomersHappiness>([](ServiceCustomersHappiness& s) {
    // Values from 0.5 to 1 are paired with adding 0.05 and those from 0 to 0.5 with removing 0.1,
    // so one removal undoes two additions.
    s._ranges = {{{0.5f, 1.f}, 0.05f, ApplyHappinessType::Add, {}}, {{0.f, 0.5f}, 0.1f, ApplyHappinessType::Remove, {}}};
  });
  auto* bar = engine::CreateObject("HappinessBar");
  bar->AddComponent<engine::Canvas>();
  auto* barModel = &bar->AddComponent<Customers::Happiness::UiCustomersHappinessBarModel>();
  auto* fill = &engine::CreateObject("Fill", bar)->AddComponent<engine::Image>();
  auto* smile = &engine::CreateObject("Smile", bar)->AddComponent<engine::Image>();
  auto* barView = &bar->AddComponent<Customers::Happiness::UiCustomersHappinessBarView>([&](auto& v) {
    v._happinessFill = fill;
    v._smile = smile;
  });
  // Added last because it ties together the model and the view, which must both exist by now.
  bar->AddComponent<Customers::Happiness::UiCustomersHappinessPresenter>([&](auto& p) {
    p._model = barModel;
    p._view = barView;
  });

  // Set before the cashbox and the spawner are created, so they find the cafe open and the cashier
  // hired from their start. Nothing here raises the upgrade node.
  g_content.open->SetProgress(1);
  g_content.cashier->SetProgress(1);  // a hired cashier
  auto* goods = GoodsPile("CafeGoods", g_content.cake, {kX - 2.f, 0.f, 0.f});
  g_run.goods = goods;
  auto* money = MoneyPile("CafeMoney", {kX + 2.f, 0.f, -1.f});
  // The till's pile takes index 0 and the seats' tips follow in the loop below, so the money
  // totals cover sales and tips alike.
  g_run.piles.emplace_back(money);
  auto* queue = engine::CreateObject("CafeQueue");
  queue->Tf().SetPosition({kX, 0.f, 1.f});
  auto* spline = &queue->AddComponent<engine::Spline>([](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {0, 0, 10}});
  });
  auto* box = engine::CreateObject("CafeCashbox");
  box->Tf().SetPosition({kX, 0.f, 0.f});
  g_run.cashbox = &box->AddComponent<ModelCashboxCaffe>([&](ModelCashboxCaffe& c) {
    c.batch = goods;
    c.capacity = 12;
    c.batchLootable = money;
    c.nodeCashier = g_content.cashier;
    c.cashierSleepAllowed.node = g_content.cashier;
    c.cashierSleepAllowed.range = {1, 100, false};
    c.nodeCashierUpgrade.node = g_content.cashierUpgrade;
    c.nodeCashierUpgrade.levels = {{1.f}, {0.7f}};
    c.queueSpline = spline;
  });
  auto* serve = engine::CreateObject("CafeServeZone", box);
  // Positions are given in world coordinates even for children of the cashbox, which is why kX
  // appears again.
  serve->Tf().SetPosition({kX, 0.f, -3.f});
  serve->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2.f, 2.f, 2.f}); });
  // The channel is named by a string, so the compiler cannot catch a mismatch: renaming the
  // channel means changing this text too. The wake zone below works the same way.
  serve->AddComponent<World::Triggers::TriggerArea>([](auto& a) { a.property = "ChannelTriggerServe"; });
  // Where the player wakes the hired cashier once it sleeps: off the queue, the till and the serve area.
  auto* wake = engine::CreateObject("CafeWakeZone", box);
  wake->Tf().SetPosition({kX + 4.5f, 0.f, -4.f});
  wake->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2.f, 2.f, 2.f}); });
  wake->AddComponent<World::Triggers::TriggerArea>([](auto& a) { a.property = "ChannelTriggerCashier"; });

  for (int i = 0; i < 4; ++i) {
    const std::string n = "CafeSeat" + std::to_string(i);
    // Puts the four seats in a row at x 106, 108.5, 111 and 113.5. Each one's garbage pile sits 1
    // above it and its tips pile 2 nearer the till along z.
    const Vector3 at{kX + 6.f + 2.5f * static_cast<float>(i), 0.f, 4.f};
    auto* seat = engine::CreateObject(n);
    seat->Tf().SetPosition(at);
    auto* garbage = GoodsPile(n + "Garbage", g_content.garbage, at + Vector3(0.f, 1.f, 0.f));
    auto* tips = MoneyPile(n + "Tips", at + Vector3(0.f, 0.f, -2.f));
    g_run.piles.emplace_back(tips);
    seat->AddComponent<ModelSeatCaffe>([&](ModelSeatCaffe& s) {
      s.timeToEat = 2.f;
      s.tipsBatch = tips;
      s.garbageBatch = garbage;
      s.anchor = &seat->Tf();
    });
  }
  // Done once every pile is in the list, so there is one zero for each. Starting from zero means
  // money paid before the first observation is counted as paid in.
  g_run.pileAmounts.assign(g_run.piles.size(), 0);
  // One spawn point on each side of the queue, at x 96 and 104, beyond its far end.
  for (float dx : {-4.f, 4.f}) {
    auto* p = engine::CreateObject("CafeSpawn");
    p->Tf().SetPosition({kX + dx, 0.f, 16.f});
    p->AddComponent<Customers::Cafe::CustomerCaffeSpawnPoint>();
  }
  g_run.spawner = &engine::CreateObject("CafeSpawner")->AddComponent<ServiceCustomerCaffeSpawner>([](auto& s) {
    s.minCustomers = 2;
    s.addCustomersMultiplier = 1.f;
    s.demandBySeats = {{1, 2}, {1, 3}, {1, 3}, {2, 3}, {2, 4}};
    s.timer.minCooldown = 1.f;
    s.timer.noiseSpread = 1.5f;
    s.customer = g_content.customer;
    // This node was already raised to 1 above, so customers need not wait for a purchase.
    s.spawnAfterBuy = g_content.open;
  });

  auto* parking = engine::CreateObject("CleanerParking");
  parking->Tf().SetPosition({kX + 10.f, 0.f, -4.f});
  auto* bot = engine::CreateObject("CleanerBot");
  // The same place as the parking spot, so the cleaner begins parked.
  bot->Tf().SetPosition({kX + 10.f, 0.f, -4.f});
  auto* botAgent = &bot->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetSpeed(4.f); });
  g_run.cleaner = &bot->AddComponent<ModelCaffeCleaner>([&](ModelCaffeCleaner& c) {
    c.definition = g_content.cleaning;
    c.agent = botAgent;
    c.parking = &parking->Tf();
  });

  engine::CreateObject("WalkwayRunner")->AddComponent<World::Units::ServiceNMAgentConveyorRunner>();
  // Only the collider is kept; ObserveCafe uses its bounds to measure the player's ride.
  g_run.playerWalkway = Walkway("PlayerWalkway", kPlayerWalkwayAt, kPlayerWalkwayPush)->GetComponent<engine::BoxCollider>();

}

namespace {
// Stops at the first dirty seat, and is false when the level has no seats.
bool AnySeatDirty() {
  for (ModelSeatCaffe* seat : ModelSeatCaffe::Set().Items())
    if (seat->IsDirty.Value()) return true;
  return false;
}
}  // namespace

void ObserveCafe(std::ostream& out) {
  // No cashbox means no cafe level is standing, so there is nothing to watch.
  if (!g_run.cashbox) return;
  // Visits and money are followed before the ready check below, so customers that arrive during
  // the prewarm are counted as well.
  TrackVisits(out);
  TrackMoney();
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  // Runs on the first ready frame only. It fixes the time from which the booster is counted and
  // makes the first sample due at once.
  if (g_run.ready < 0) {
    g_run.ready = now;
    g_run.nextSample = now;
    out << Stamp() << "cafe: open after the prewarm with " << g_run.visits.Count() << " customers so far, happiness "
        << Fixed(g_run.happiness ? g_run.happiness->Value() : 0.f) << "\n";
  }
  // The counter is raised last in the condition, so a frame that comes too early or lacks a
  // service does not use up a sample.
  if (now >= g_run.nextSample && g_run.happiness && g_run.spawner && g_run.sampled++ < kSamples) {
    std::ostringstream s;
    // Each sample is the global happiness and the customer limit at that moment, such as "0.50/3".
    s << (g_run.samples.empty() ? "" : ", ") << Fixed(g_run.happiness->Value()) << "/" << g_run.spawner->MaxCustomers();
    g_run.samples += s.str();
    // Counted from now rather than from the planned time, so a long frame delays the next sample
    // instead of causing several in a row.
    g_run.nextSample = now + 2.0;
  }
  // The player's walkway: the player demo builds the player later; it rides from then on.
  if (!g_run.playerRider) {
    if (auto* player = engine::FindObjectOfType<World::Player::ModelPlayer>(false)) {
      // Storing the reference is what makes this happen once: while it holds, later frames go to
      // the branch that measures the ride.
      g_run.playerRider = &player->Owner().AddComponent<World::Units::ConveyorNMAgentComponent>();
      out << Stamp() << "walkway: the player can ride the walkway at " << Vec(kPlayerWalkwayAt) << "\n";
    }
  } else if (auto* rider = g_run.playerRider.TryGet()) {
    const auto* box = g_run.playerWalkway.TryGet();
    // Adds game time, not real time, so a paused game adds nothing. The test is on the player's
    // position point, not on its collider.
    if (box != nullptr && box->Bounds().Contains(rider->Position())) g_run.playerRode += engine::Time::DeltaTime();
  }
  const double t = now - g_run.ready;
  if (!g_run.boosted && t >= kBoostAt) {
    g_run.boosted = true;
    g_content.cleaning->AddSeconds(kBoostSeconds);
    out << Stamp() << "cafe: cleaner booster on for " << Fixed(kBoostSeconds) << " s\n";
  }
  // The end is noticed by polling, so the number of cleaned seats is read on the first frame after
  // the booster has run out.
  if (g_run.boosted && !g_run.boostReported && !g_content.cleaning->Active()) {
    g_run.boostReported = true;
    out << Stamp() << "cafe: cleaner booster over; seats cleaned "
        << (g_run.cleaner ? g_run.cleaner->SeatsCleaned() : 0) << "\n";
  }
  // Waits until the scripted booster has been reported, so that report counts its own cleaning. An
  // active booster is not extended, and the seats are searched last, when all else already holds.
  if (g_run.boostReported && PlayerOnRounds() && !g_content.cleaning->Active() && AnySeatDirty()) {
    g_content.cleaning->AddSeconds(kRoundBoostSeconds);
    // Every start is counted but only the first is printed, as this can repeat throughout a long
    // run.
    if (g_run.roundBoosts++ == 0)
      out << Stamp() << "cafe: the player starts the cleaner booster for " << Fixed(kRoundBoostSeconds)
          << " s whenever its rounds find a dirty seat\n";
  }
}

void SummariseCafe(std::ostream& out) {
  // Customers still inside when the run ends are among the spawned but not the gone, so the
  // figures need not agree.
  out << "cafe: customers spawned " << g_run.visits.Count() << ", served " << g_run.served << ", seated " << g_run.seated
      << ", gone " << g_run.gone << "; items sold " << g_run.sold << "\n";
  // The piles were counted from zero, so the difference is what still lies in them: 120 paid and
  // 100 collected leaves 20.
  out << "cafe: money paid into piles " << g_run.paid << ", collected " << g_run.collected << "\n";
  out << "cafe: the player topped the goods pile up with " << PlayerCafeTopUps() << " cakes\n";
  out << "cafe: happiness/cap over time " << (g_run.samples.empty() ? "(none)" : g_run.samples);
  // Left out if the happiness service is gone by now; the samples were kept as text and are
  // printed anyway.
  if (auto* h = g_run.happiness.TryGet()) out << "; global happiness now " << Fixed(h->Value());
  out << "\n";
  out << "cafe: seats cleaned " << (g_run.cleaner ? g_run.cleaner->SeatsCleaned() : 0) << " (garbage items "
      << (g_run.cleaner ? g_run.cleaner->ItemsCleared() : 0) << ")";
  if (g_run.roundBoosts > 0) out << "; cleaner boosters started on the player's rounds " << g_run.roundBoosts;
  out << "\n";
  // The distance is only the riding time multiplied by the push along z: 3 s at a push of 2 would
  // print 6. The player's own walking is not in it.
  if (g_run.playerRider)
    out << "walkway: the player rode it for " << Fixed(g_run.playerRode) << " s of game time, pushed about "
        << Fixed(g_run.playerRode * kPlayerWalkwayPush.z) << " along z\n";
  else
    out << "walkway: the player did not appear in this run\n";
}

int CafeServed() { return g_run.served; }
// Null until CreateCafeContent has run.
GoodsDefinition* CafeGoods() { return g_content.cake; }
// Null when no level has been built or its pile is gone, so callers must test it and should not
// keep the pointer across scenes.
ModelStackableBatch* CafeGoodsPile() { return g_run.goods.TryGet(); }

}  // namespace brio::app
