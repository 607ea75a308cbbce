/*
 * Builds six customer venues round x = 200, counts who visits and pays, and drags the player over
 * the money piles they fill. CreateFoodCourtContent must run first: it clears all state and puts
 * the definitions, nodes and customer templates in g_content, which BuildFoodCourtLevel then reads
 * to place the objects. The build leaves handles to the piles, shelves and dish bot in g_run, and
 * ObserveFoodCourt polls these and the customers' state machines, then moves the walk in g_walk on
 * by at most one step per call. SummariseFoodCourt prints the totals from g_run, which survive
 * leaving the court and are cleared when the court is built again.
 */
#include "app/FoodCourtDemo.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "app/PlayerDemo.h"
#include "app/VisitTracker.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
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
#include "engine/Input.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/player/ModelPlayer.h"
#include "world/player/NMWalkComponent.h"
#include "world/player/ServiceJoystick.h"
#include "world/stacking/ModelShowcase.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"
#include "world/stacking/StackInteractor.h"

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
constexpr double kWalkAt = 1.0;      // real seconds after ready: the player sets off round the money piles
constexpr double kStayOnPile = 0.25;  // real seconds on each pile
constexpr double kLongestWalk = 4.0;  // a walk that has not arrived by then gives up
constexpr int kMostRepresses = 3;     // a drag cut more often than that gives up
constexpr float kNear = 0.2f;         // a walk ends this close to its pile (metres)
constexpr float kBoostOver = 12.f;    // legs longer than this run under the player's speed booster
constexpr float kLegBoost = 1.f;      // seconds of it
constexpr engine::Vector2 kFinger{540, 400};
// The heading is a unit vector or zero, so this is the length of the drag in pixels whichever way
// the player has to go.
constexpr float kDragPixels = 120.f;
constexpr float kDishBoostSeconds = 30.f;
constexpr engine::Vector3 kDoor{kX, 0.f, -14.f};  // where the player starts the court's level

// A view model whose Count unlocks the order variants below it.
class CourtUnlocks : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(CourtUnlocks, Core::MVVM::AViewModel)

 public:
  // Starts at 0; the build sets it to 1 once the unlockers that name this property exist.
  Core::MVVM::ObservableData<int> Count{0};
  CourtUnlocks() { BRIO_EXPOSE(Count); }
};

// Plain pointers to what CreateFoodCourtContent made in the world. They are filled once and reused
// by each later build of the court, so a build must not change them in a way the next one can't
// live with.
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
  // Supplies the level for cashier speed, vending spawns and the bot's tower. Each levels list
  // tied to it in this code holds a single entry.
  ProgressionNode* upgrade = nullptr;
  Store::ModelCustomerStore* storeCustomer = nullptr;
  Eatery::ModelCustomerEatery* eateryCustomer = nullptr;
  Vending::ModelCustomerVending* vendingCustomer = nullptr;
  VendingAlt::ModelCustomerVendingAlt* vendingAltCustomer = nullptr;
  Belt::ModelCustomerFoodConveyor* beltCustomer = nullptr;
  Restaurant::ModelCustomerRestaurant* restaurantCustomer = nullptr;
};
Content g_content;

// The running tally of one venue, updated by Track. The name is kept as a pointer, so pass a
// string literal or something that lives as long as the venue.
struct Venue {
  explicit Venue(const char* n) : name(n) {}
  const char* name;
  VisitTracker<> visits;
  // Counts payments above zero, not visits, so it can stay below visits.Count() while customers
  // are still waiting or when some leave without paying.
  int served = 0;
  long paid = 0;
  bool firstPrinted = false;
};

// Kept outside Run because each court build replaces g_run, and this count has to survive that to
// tell a first level from a later one.
int g_levelBuilds = 0;  // levels built in this run, the court's included

// State of the latest court build, replaced as a whole when the court is built again. The four
// pile vectors run in parallel: index i means the same pile in piles, pileAmounts, pileWhere and
// pileTaken.
struct Run {
  // Stays true after the player leaves the court, so the summary still prints; `here` is the flag
  // that drops then.
  bool built = false;
  bool here = false;  // the court's level is the current one
  // Came from another level in this run: the player starts at the court's
  // door and walks the court at once. A run that starts in the court's level
  // walks the cafe's route first and the court's piles after it.
  bool travelled = false;
  // Real time at which the scene manager was first seen ready, or -1 before that. The walk's start
  // delay is measured from it.
  double ready = -1;
  Venue store{"store"};
  Venue eatery{"eatery"};
  Venue vending{"vending machine"};
  Venue vendingAlt{"second vending machine"};
  Venue belt{"food belt"};
  Venue restaurant{"restaurant"};
  std::vector<engine::Ref<World::Looting::ModelLootableBatch>> piles;
  // The amount seen on each pile at the last TrackMoney call, against which the next change is
  // measured.
  std::vector<int> pileAmounts;
  std::vector<const char*> pileWhere;  // by pile
  std::vector<long> pileTaken;         // by pile: what the player took off it
  long collected = 0;
  engine::Ref<World::Stacking::ModelStackableRecycler> dishWash;
  int washed = 0;
  // The piles the workers fill, each with its kind. The kind is stored beside the pile because the
  // restaurant's food piles are created with no definition of their own.
  std::vector<std::pair<engine::Ref<ModelStackableBatch>, GoodsDefinition*>> shelves;
  engine::Ref<Restaurant::ModelRestaurantCleaner> dishBot;
  engine::Ref<Belt::ModelFoodConveyor> conveyor;
  bool boostPrinted = false;
};
Run g_run;

// `where`: the venue the pile's money comes from, for the summary.
World::Looting::ModelLootableBatch* MoneyPile(const std::string& name, Vector3 at, const char* where) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  // The pile's area is 1.5 m square on the ground, much wider than kNear, so a walk that ends 0.2
  // m short still leaves the player standing inside it.
  o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({1.5f, 2.f, 1.5f}); });
  auto* pile = &o->AddComponent<World::Looting::ModelLootableBatch>([](World::Looting::ModelLootableBatch& b) {
    b.definition = g_content.money;
    b.incomeBooster = g_content.income;
  });
  // These two pushes belong together: the new pile and its label must land at the same index.
  g_run.piles.emplace_back(pile);
  g_run.pileWhere.push_back(where);
  return pile;
}

ModelStackableBatch* GoodsPile(const std::string& name, World::Stacking::StackableDefinition* kind, Vector3 at,
                               int capacity = 10) {
  // A null kind and a capacity of 0 are accepted here, as the restaurant tables use them. The
  // goods stack at the object itself, since the anchor is its own transform.
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  return &o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = kind;
    b.anchor = &o->Tf();
    b.Capacity.SetValue(capacity);
  });
}

engine::Spline* Line(const std::string& name, Vector3 at, Vector3 direction) {
  // The knots are offsets from the object, so the line runs from `at` to `at + direction`. The
  // cashbox queue at (200, 0, 1) with direction (0, 0, 10) ends at (200, 0, 11).
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  return &o->AddComponent<engine::Spline>([&](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, direction});
  });
}

// The component type P alone says whose spawn point this is; the object carries nothing but a
// position.
template <class P>
void SpawnPoint(const char* name, Vector3 at) {
  auto* p = engine::CreateObject(name);
  p->Tf().SetPosition(at);
  p->AddComponent<P>();
}

// Builds one self-contained vending venue: outlet, money pile, queue, cashbox, spawn point and
// spawner. The same Tag goes to cashbox, spawn point and spawner, so the two families stay apart
// as different types. For the machine at (180, 0, 0) the outlet is at (180, 1, -1), the money at
// (182, 0, -1), the queue ends at (180, 0, 6) and customers appear at (180, 0, 14).
template <class Tag>
void Machine(const char* name, const char* where, Vector3 at, GoodsDefinition* product, int itemCost,
             Modules::Customers::VendingFamily::CustomerVending<Tag>* prototype) {
  auto* out = engine::CreateObject(std::string(name) + "Out");
  out->Tf().SetPosition(at + Vector3(0, 1, -1));
  auto* money = MoneyPile(std::string(name) + "Money", at + Vector3(2, 0, -1), where);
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
        // At most three customers of this family at the single level given.
        s.maxAmount.levels = {3};
        s.demand.node = g_content.upgrade;
        s.demand.levels = {Core::Utils::IntRange{1, 4}};
        s.timer.minCooldown = 1.5f;
        s.timer.noiseSpread = 1.f;
        s.template_ = prototype;
        s.spawnAfterBuy = g_content.on;
      });
}

// Makes an inactive pattern for the spawners to copy, with the parts customer type M needs. Speed
// and stopping distance are the same for all six venues, so a change here touches each of them.
template <class M>
M* CustomerTemplate(engine::World& world, const char* name, bool patience) {
  auto* t = world.CreateTemplate(name);
  t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
    a.SetSpeed(3.5f);
    a.SetStoppingDistance(0.5f);
  });
  M* customer = nullptr;
  // Decided at compile time: a type with a `stack` member gets a stack component first, because
  // its pointer has to exist before the customer's own setup stores it. Other types compile
  // without that branch.
  if constexpr (requires(M& m) { m.stack; }) {
    auto* stack = &t->AddComponent<Customers::Common::ModelCustomerStack>(
        [&](Customers::Common::ModelCustomerStack& s) { s.anchor = &t->Tf(); });
    customer = &t->AddComponent<M>([&](M& c) { c.stack = stack; });
  } else {
    customer = &t->AddComponent<M>();
  }
  // The happiness model and its presenter sit on a child of the template, with the model added
  // first because the presenter holds a pointer to it. Both vending families are created without
  // them.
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
  // Begin and End bracket one pass over the live customers. Whoever is not seen between them has
  // its visit closed, so don't return early from the loop.
  venue.visits.Begin();
  for (C* c : C::Set().Items()) {
    // The customer types spell their state machine FSM or Fsm; this picks whichever member exists
    // at compile time and returns it by reference.
    auto& fsm = [&]() -> auto& {
      if constexpr (requires { c->FSM; }) {
        return c->FSM;
      } else {
        return c->Fsm;
      }
    }();
    // A state machine that has not started yet has no state to name, so it is followed as "none"
    // until it does.
    const auto look = venue.visits.SeeLiteral(c->Id().Packed(), fsm.IsInitialized() ? fsm.State().Name() : "none");
    if (look.began && venue.visits.Count() == 1)
      out << Stamp() << "food court: first " << venue.name << " customer arrives\n";
    // Counts on the change into the paid state, not while the customer stays in it. A customer
    // seen in "Exit" on ten calls in a row adds its sum once.
    if (look.Changed() && look.now == paidState && look.was != paidState) {
      const int amount = paidOf(*c);
      // A customer can reach this state with nothing to pay, for instance when it leaves
      // empty-handed. Such a visit stays in the visit count but not in served or paid.
      if (amount > 0) {
        ++venue.served;
        venue.paid += amount;
        if (!venue.firstPrinted) {
          venue.firstPrinted = true;
          out << Stamp() << "food court: first " << venue.name << " customer paid " << amount << "\n";
        }
      }
    }
  }
  venue.visits.End([](const auto&) {});  // back in its pool: a new visit when it comes again
}

// Works out what the player took from the drop in each pile's amount since the last call. A pile
// going from 14 to 20 is income and is ignored; from 20 to 0 it adds 20 to both collected and
// pileTaken, which keeps the total equal to the sum over the piles. It sees only the net change,
// so +5 and -10 between two calls count as 5.
void TrackMoney() {
  for (std::size_t i = 0; i < g_run.piles.size(); ++i) {
    const auto* pile = g_run.piles[i].TryGet();
    // A destroyed pile keeps its last amount and what was taken from it; its vanishing is not
    // counted as loot.
    if (pile == nullptr) continue;
    const int now = pile->Amount.Value();
    const int delta = now - g_run.pileAmounts[i];
    if (delta < 0) {
      g_run.collected -= delta;
      g_run.pileTaken[i] -= delta;
    }
    // Stored after a rise as well as a drop, or the next drop would be measured from an outdated
    // amount.
    g_run.pileAmounts[i] = now;
  }
}

// The player's walk round the court's money piles, nearest first, by drags on
// the joystick surface; standing on a pile loots it through the player's own
// looter.
struct Walk {
  engine::Ref<World::Player::ModelPlayer> player;
  std::vector<std::size_t> order;  // into g_run.piles
  // -1 before the walk has started, then the current position in order. With no piles at all it
  // goes from -1 straight to 0, which equals order.size() and ends the walk.
  int leg = -1;                    // into order; order.size() once done
  bool staying = false;            // on the leg's pile
  bool press = false;              // the drag starts on the next frame, after a lift has arrived
  bool down = false;               // the finger is on the surface
  int represses = 0;
  // Start of whatever is being timed: the walk, the walk after a new press, or the stay on the
  // pile.
  double legStart = 0;
  long collectedBefore = 0;        // g_run.collected when the leg began
  int gave = 0;                    // piles that had money when the player came
  // Where the finger was last moved to, so that it is lifted at the same spot.
  engine::Vector2 at{0, 0};
  // Target and flat direction, fixed when the leg begins and not corrected on the way. The heading
  // has length 1, or 0 when the player already stands on the target.
  engine::Vector3 place{0, 0, 0}, heading{0, 0, 0};
};
Walk g_walk;

// Does nothing when the finger is already up, so callers need not check. Each path that ends or
// abandons a drag has to come through here, or the surface keeps a pressed pointer.
void Lift() {
  if (!g_walk.down) return;
  engine::Input::PointerUp(g_walk.at);
  g_walk.down = false;
}

void Drag() {
  engine::Input::PointerDown(kFinger);
  g_walk.down = true;
  // World x maps to screen x and world z to screen y. A heading of (0.6, 0, 0.8) moves the finger
  // by (72, 96), from (540, 400) to (612, 496).
  g_walk.at = kFinger + engine::Vector2(g_walk.heading.x * kDragPixels, g_walk.heading.z * kDragPixels);
  engine::Input::PointerMove(g_walk.at);
}

// Nearest pile first, from where the player stands, each pile once.
std::vector<std::size_t> PileOrder(Vector3 from) {
  // Takes the nearest remaining pile again and again, measuring from the pile just chosen. From x
  // = 0 with piles at 2, -3 and 5 the order is 2, 5, -3, because from 2 the pile at 5 is 3 m away
  // and the one at -3 is 5 m away. This is not the shortest round trip, just a simple one.
  std::vector<std::size_t> left, order;
  for (std::size_t i = 0; i < g_run.piles.size(); ++i)
    if (g_run.piles[i]) left.push_back(i);
  while (!left.empty()) {
    auto best = left.begin();
    float bestDistance = std::numeric_limits<float>::infinity();
    for (auto it = left.begin(); it != left.end(); ++it) {
      Vector3 d = g_run.piles[*it]->Tf().Position() - from;
      d.y = 0;
      // Squared distances compare the same as real ones. The strict comparison leaves the earlier
      // built pile in front on a tie.
      if (const float squared = glm::dot(d, d); squared < bestDistance) {
        bestDistance = squared;
        best = it;
      }
    }
    order.push_back(*best);
    from = g_run.piles[*best]->Tf().Position();
    left.erase(best);
  }
  return order;
}

// Aims the next leg's walk from where the player stands; a pile gone meanwhile is skipped.
void NextLeg(World::Player::ModelPlayer& p, double now, std::ostream& out) {
  g_walk.staying = false;
  g_walk.represses = 0;
  // The increment in the loop's first clause leaves the finished leg; further ones step over piles
  // that no longer exist.
  for (++g_walk.leg; g_walk.leg < static_cast<int>(g_walk.order.size()); ++g_walk.leg)
    if (g_run.piles[g_walk.order[g_walk.leg]]) break;
  if (g_walk.leg >= static_cast<int>(g_walk.order.size())) {
    // leg now equals order.size(), which makes WalkPlayer return at its first test from here on,
    // so this line is printed once per walk.
    Lift();
    out << Stamp() << "food court: the player has collected " << g_run.collected << " from the court's money piles ("
        << g_walk.gave << " of " << g_walk.order.size() << " had money), at " << Vec(p.GetTransform().Position())
        << "\n";
    return;
  }
  g_walk.legStart = now;
  // Taken when the leg starts rather than on arrival, so money looted while the player is still
  // crossing the pile's edge counts for this leg.
  g_walk.collectedBefore = g_run.collected;
  g_walk.place = g_run.piles[g_walk.order[g_walk.leg]]->Tf().Position();
  Vector3 d = g_walk.place - p.GetTransform().Position();
  d.y = 0;
  const float length = glm::length(d);
  // Avoids dividing by zero. With a zero heading the drag has no length and the arrival test gives
  // 0 <= 0.2, so the leg goes straight on to its stay.
  g_walk.heading = length > 0 ? d / length : Vector3(0, 0, 0);
  if (length > kBoostOver)
    if (auto* walk = p.Owner().GetComponent<World::Player::NMWalkComponent>())
      if (auto* booster = walk->booster.TryGet()) booster->AddSeconds(kLegBoost);
  // Only asks for the drag; WalkPlayer performs it on its next call. Pressing here could put the
  // lift and the new press into the same frame.
  g_walk.press = true;
}

// One step of the walk per call. The leg goes through press, walking and staying, then NextLeg
// starts the next one, and the early returns keep these steps in separate calls.
void WalkPlayer(std::ostream& out, double now, double sinceReady) {
  World::Player::ModelPlayer* p = g_walk.player.TryGet();
  // The cast matters: compared as unsigned, the starting value -1 would be larger than any size
  // and the walk would look finished before it began.
  if (p == nullptr || sinceReady < kWalkAt || g_walk.leg >= static_cast<int>(g_walk.order.size())) return;
  if (g_walk.leg < 0) {
    // The cafe's route moves the same player, so when the run began in this level the court's walk
    // waits until that route is done.
    if (!g_run.travelled && PlayerLeg() != route::Leg::Done) return;
    g_walk.order = PileOrder(p->GetTransform().Position());
    out << Stamp() << "food court: the player walks the court's " << g_walk.order.size() << " money piles from "
        << Vec(p->GetTransform().Position()) << "\n";
    NextLeg(*p, now, out);
    return;
  }
  if (g_walk.press) {
    g_walk.press = false;
    Drag();
    return;
  }
  // May have become empty since the leg was aimed. The walk still goes to the stored place, and
  // only the name in the printed lines changes.
  const auto& pile = g_run.piles[g_walk.order[g_walk.leg]];
  const std::string name = pile ? pile->Owner().Name() : std::string("a pile gone meanwhile");
  if (g_walk.staying) {
    if (now - g_walk.legStart < kStayOnPile) return;
    // The stay gives TrackMoney time to see the pile shrink. Nothing taken means no line and no
    // addition to gave, which ends up as the "had money" figure.
    const long took = g_run.collected - g_walk.collectedBefore;
    if (took > 0) {
      ++g_walk.gave;
      out << Stamp() << "food court: the player loots " << took << " on " << name << "\n";
    }
    NextLeg(*p, now, out);
    return;
  }
  const Vector3 left = g_walk.place - p->GetTransform().Position();
  // Measures the remaining distance along the heading only. Walking along +x to x = 210, a player
  // at 209.9 has 0.1 left and has arrived; one at 211 has -1 left and has arrived too, so
  // overshooting in a long frame can't leave the walk running. Sideways drift is not measured.
  const bool arrived = left.x * g_walk.heading.x + left.z * g_walk.heading.z <= kNear;
  // An ad or a window forces the pointer up mid-walk: the finger goes down again once the stick listens.
  const auto* stick = World::Player::ServiceJoystick::Container().Resolve(true);
  // The walk believes the finger is down while the stick reports no press, so something else ended
  // the drag. An inactive stick is left alone, as a press would not reach it.
  if (!arrived && g_walk.down && stick != nullptr && stick->IsActiveAndEnabled() && !stick->Pressed() &&
      g_walk.represses < kMostRepresses) {
    ++g_walk.represses;
    Lift();
    g_walk.press = true;
    // The new press gets the full time again. With three represses allowed, a leg can last about
    // 16 s before it gives up.
    g_walk.legStart = now;
    return;
  }
  if (!arrived && now - g_walk.legStart < kLongestWalk) return;
  if (!arrived) out << Stamp() << "food court: the player did not get to " << name << "\n";
  Lift();
  // Reached on arrival and on giving up alike: even a missed pile gets the short stay before the
  // next leg, and loot picked up on the way is still reported.
  g_walk.staying = true;
  g_walk.legStart = now;
}

}  // namespace

// Called once per run, before the first level is built. It also resets the build counter, so the
// next level built counts as the run's first.
void CreateFoodCourtContent(engine::World& world, std::ostream& /*out*/) {
  g_content = {};
  g_run = {};
  g_walk = {};
  g_levelBuilds = 0;
  auto goods = [&](const char* name, const char* guid, int cost) { return PricedGoods(world, name, guid, cost); };
  g_content.milk = goods("Milk", "a1c3e5a7c9e1a3c5e7a9c1e3a5c7e9a1", 3);
  g_content.bun = goods("Bun", "b2d4f6b8d0f2b4d6f8b0d2f4b6d8f0b2", 4);
  g_content.soda = goods("Soda", "c3e5a7c9e1a3c5e7a9c1e3a5c7e9a1c3", 9);
  g_content.juice = goods("Juice", "d4f6b8d0f2b4d6f8b0d2f4b6d8f0b2d4", 9);
  g_content.sushi = goods("Sushi", "e5a7c9e1a3c5e7a9c1e3a5c7e9a1c3e5", 5);
  g_content.steak = goods("Steak", "f6b8d0f2b4d6f8b0d2f4b6d8f0b2d4f6", 7);
  auto* dishItem = &world.CreateTemplate("DirtyDishItem")->AddComponent<World::Stacking::ModelStackable>();
  // Made without PricedGoods, as dirty dishes are never sold; they serve as the seats' garbage,
  // the tables' leftovers and what the dish wash accepts.
  g_content.dish = world.CreateAsset<GoodsDefinition>("DirtyDish", [&](GoodsDefinition& d) {
    d.guid = "a7c9e1a3c5e7a9c1e3a5c7e9a1c3e5a7";
    d.template_ = dishItem;
  });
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
  g_content.storeCustomer = CustomerTemplate<Store::ModelCustomerStore>(world, "StoreCustomer", true);
  g_content.eateryCustomer = CustomerTemplate<Eatery::ModelCustomerEatery>(world, "EateryCustomer", true);
  g_content.vendingCustomer = CustomerTemplate<Vending::ModelCustomerVending>(world, "VendingCustomer", false);
  g_content.vendingAltCustomer =
      CustomerTemplate<VendingAlt::ModelCustomerVendingAlt>(world, "VendingAltCustomer", false);
  g_content.beltCustomer = CustomerTemplate<Belt::ModelCustomerFoodConveyor>(world, "BeltCustomer", true);
  g_content.restaurantCustomer =
      CustomerTemplate<Restaurant::ModelCustomerRestaurant>(world, "RestaurantCustomer", true);
  // Set on the template, so restaurant customers made from it start with an even chance of
  // tipping.
  g_content.restaurantCustomer->tipsChance = 0.5f;
}

// Expects to be called for each level that is built, not just the court's, since that is how it
// learns that the player has left. A null scene counts as another level.
void BuildFoodCourtLevel(const char* scene) {
  ++g_levelBuilds;
  if (scene == nullptr || std::strcmp(scene, "Bakery") != 0) {
    // Travelled away: the summary keeps the court's counts, the walk stops.
    g_run.here = false;
    // The player may have left in mid-drag; without this the pointer would stay pressed in the
    // next level.
    Lift();
    return;
  }
  g_run = {};
  // Has to come before g_walk is cleared: the reset forgets that the finger is down, and Lift
  // would then do nothing.
  Lift();
  g_walk = {};
  g_run.built = true;
  g_run.here = true;
  // The counter was raised above, so a run that starts in the court has 1 here and gives false.
  // One level before it makes 2 and gives true, and so does building the court a second time.
  g_run.travelled = g_levelBuilds > 1;
  // Done before the objects are created, so the cashiers, spawners and showcase holding this node
  // find it bought from the start.
  g_content.on->SetProgress(1);

  // The generic cashbox the store, the eatery and the belt pay at.
  auto* cashMoney = MoneyPile("CourtCashMoney", {kX + 2.f, 0.f, -1.f}, "the cashbox (store, eatery, belt)");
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

  // What the workers stock, and with which kind.
  std::vector<std::pair<ModelStackableBatch*, GoodsDefinition*>> feeds;
  // The store: a shelf of milk with two wait points, and its showcase.
  auto* shelfPile = GoodsPile("StoreShelfPile", g_content.milk, {kX - 10.f, 0.f, -9.f});
  feeds.emplace_back(shelfPile, g_content.milk);
  auto* shelf = engine::CreateObject("StoreShelf");
  shelf->Tf().SetPosition({kX - 10.f, 0.f, -8.f});
  shelf->AddComponent<Customers::Common::CustomerCollectPoint>([&](auto& p) {
    p.batch = shelfPile;
    p.queueSpline = Line("StoreShelfQueue", {kX - 10.f, 0.f, -8.f}, {4, 0, 0});
  });
  for (float dx : {-1.5f, 1.5f}) {
    auto* w = engine::CreateObject("StoreWaitPoint", shelf);
    // The wait points stand at x = 188.5 and 191.5, one metre in front of the shelf. They are
    // children of the shelf, which ties them to it.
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
  feeds.emplace_back(counterPile, g_content.bun);
  auto* counter = engine::CreateObject("EateryCounter");
  counter->Tf().SetPosition({kX + 10.f, 0.f, -8.f});
  counter->AddComponent<Customers::Common::CustomerCollectPoint>([&](auto& p) {
    p.batch = counterPile;
    p.queueSpline = Line("EateryCounterQueue", {kX + 10.f, 0.f, -8.f}, {4, 0, 0});
  });
  for (int i = 0; i < 2; ++i) {
    // The seats are at x = 214 and 216.5. Each has its own garbage pile and its own tips pile, and
    // the two tips piles share one label so the summary adds them up.
    const Vector3 at{kX + 14.f + 2.5f * static_cast<float>(i), 0.f, -2.f};
    auto* seat = engine::CreateObject("EaterySeat");
    seat->Tf().SetPosition(at);
    // Not added to feeds: this pile is filled by eating customers, not by the workers.
    auto* garbage = GoodsPile("EaterySeatGarbage", g_content.dish, at + Vector3(0, 1, 0), 5);
    auto* tips = MoneyPile("EaterySeatTips", at + Vector3(1, 0, 0), "the eatery's tips");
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
  // Raised from 0 to 1 after both unlockers are in place below the view model. The bun is the
  // eatery's one order and the steak the restaurant's.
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
  Machine<Vending::Family>("SodaMachine", "the vending machine", {kX - 20.f, 0.f, 0.f}, g_content.soda, 5,
                           g_content.vendingCustomer);
  Machine<VendingAlt::Family>("JuiceMachine", "the second vending machine", {kX - 26.f, 0.f, 0.f}, g_content.juice, 6,
                              g_content.vendingAltCustomer);

  // The food belt: a closed loop of side 6 with 12 slots, two feeding piles and three seats.
  auto* beltObject = engine::CreateObject("FoodBelt");
  // The loop is a child of the belt object, and the conveyor component below is handed no spline,
  // so keep this parentage when moving things. The closed square is 24 m round, which is 2 m for
  // each of the 12 slots.
  auto* loop = engine::CreateObject("FoodBeltLoop", beltObject);
  loop->Tf().SetPosition({kX + 20.f, 0.f, 6.f});
  loop->AddComponent<engine::Spline>([](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {6, 0, 0}, {6, 0, 6}, {0, 0, 6}});
    s.SetClosed(true);
  });
  std::vector<engine::Ref<ModelStackableBatch>> beltPiles;
  for (int i = 0; i < 2; ++i) {
    // The piles stand at z = 6 and 8, two metres outside the loop's x = 220 side.
    auto* pile = GoodsPile("FoodBeltPile", g_content.sushi, {kX + 18.f, 0.f, 6.f + 2.f * static_cast<float>(i)});
    feeds.emplace_back(pile, g_content.sushi);
    beltPiles.emplace_back(pile);
  }
  // Created before the seats, because each seat takes its pointer from g_run.conveyor.
  g_run.conveyor = &beltObject->AddComponent<Belt::ModelFoodConveyor>([&](Belt::ModelFoodConveyor& b) {
    b.slotsAmount = 12;
    b.conveyorSpeed = 1.5f;
    b.batches = beltPiles;
  });
  for (int i = 0; i < 3; ++i) {
    // Seats at x = 221, 223 and 225, one metre outside the loop's z = 6 side, which spans 220 to
    // 226. The boxes lie on that side and are 1.5 m wide, so the first covers 220.25 to 221.75 and
    // half a metre stays free before the next.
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

  // The restaurant: four tables the workers bring steaks to (each food pile
  // takes the kind and the room of its table's order), the tips jar, and the
  // dish bot, which unloads at the dish wash.
  for (int i = 0; i < 4; ++i) {
    const Vector3 at{kX + 32.f + 3.f * static_cast<float>(i), 0.f, -4.f};
    auto* t = engine::CreateObject("RestaurantTable");
    t->Tf().SetPosition(at);
    auto* food = GoodsPile("RestaurantTableFood", nullptr, at + Vector3(0, 1, 1), 0);
    // The kind is given here because the pile has none until its table orders. Should the
    // restaurant serve more than steak, this fixed pairing must change with orderVariants.
    feeds.emplace_back(food, g_content.steak);
    auto* dishes = GoodsPile("RestaurantTableDishes", g_content.dish, at + Vector3(1, 1, 1), 1);
    auto* money = MoneyPile("RestaurantTableMoney", at + Vector3(-1, 0, 1), "the restaurant");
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
  // Carries the same label as the tables' money, so the summary shows tips and bills as one
  // restaurant figure.
  auto* jarMoney = MoneyPile("RestaurantJar", {kX + 30.f, 0.f, 1.f}, "the restaurant");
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
  // Starts on its parking place; the two positions are written out separately and should be
  // changed together.
  bot->Tf().SetPosition({kX + 44.f, 0.f, -8.f});
  auto* botAgent = &bot->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetSpeed(4.f); });
  // Tower and agent are added before the cleaner, which takes pointers to both. The tower holds
  // four dishes, as many as the four tables can leave at one each.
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

  // The dish wash: its area at the drop point takes the dishes off the bot's tower.
  auto* wash = engine::CreateObject("RestaurantDishWash");
  // Built at the same point the bot drives to for unloading, so arriving there puts the bot inside
  // the 2 m area below.
  wash->Tf().SetPosition(drop->Tf().Position());
  auto* mouth = engine::CreateObject("RestaurantDishWashMouth", wash);
  mouth->Tf().SetPosition(drop->Tf().Position() + Vector3(1.f, 1.f, 0.f));
  g_run.dishWash = &wash->AddComponent<World::Stacking::ModelStackableRecycler>([&](auto& r) {
    r.unstackPoint = &mouth->Tf();
    r.recyclable = {g_content.dish};
  });
  // Adds one to washed for each recycle event. The callback reaches g_run as a global, so it
  // captures nothing that could go out of date.
  g_run.dishWash->OnRecycle.AddListener(Core::MVVM::Listener<>(g_run.dishWash.Get(), [] { ++g_run.washed; }));
  auto* area = engine::CreateObject("RestaurantDishWashArea", wash);
  area->Tf().SetPosition(drop->Tf().Position());
  area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2.f, 2.f, 2.f}); });
  area->AddComponent<World::Stacking::StackInteractor>([](auto& i) { i.property = "ChannelStack"; });

  for (const auto& [pile, kind] : feeds) g_run.shelves.emplace_back(pile, kind);
  // Must follow the last MoneyPile call, since TrackMoney indexes these by pile. There are ten:
  // one at the cashbox, two at the eatery's seats, two at the vending machines, four at the tables
  // and the jar.
  g_run.pileAmounts.assign(g_run.piles.size(), 0);
  g_run.pileTaken.assign(g_run.piles.size(), 0);
}

// Meant to be polled steadily. Customers and money are tracked before the ready test, so arrivals
// during the prewarm count as well, and money is tracked before the walk, which reads collected.
void ObserveFoodCourt(std::ostream& out) {
  if (!g_run.built) return;
  Track<Store::ModelCustomerStore>(out, g_run.store, "Exit", [](auto& c) { return c.CheckSum; });
  // The eatery's customers pay before they are seated, so their sum is read as they begin to wait
  // for a seat rather than as they leave.
  Track<Eatery::ModelCustomerEatery>(out, g_run.eatery, "WaitSeat", [](auto& c) { return c.CheckSum; });
  Track<Vending::ModelCustomerVending>(out, g_run.vending, "Exit", [](auto& c) { return c.CheckSum; });
  Track<VendingAlt::ModelCustomerVendingAlt>(out, g_run.vendingAlt, "Exit", [](auto& c) { return c.CheckSum; });
  Track<Belt::ModelCustomerFoodConveyor>(out, g_run.belt, "Leave", [](auto& c) { return c.Duty; });
  Track<Restaurant::ModelCustomerRestaurant>(out, g_run.restaurant, "Leave", [](auto& c) { return c.Duty; });
  TrackMoney();
  // The player may not exist yet when the level is built, so it is looked up here until found. The
  // move to the door happens on that same call and is not repeated while the reference holds.
  if (!g_walk.player && g_run.here)
    if (auto* player = World::Player::ModelPlayer::Container().Resolve(true)) {
      g_walk.player = player;
      // Clear of every area.
      if (g_run.travelled)
        if (auto* agent = player->Owner().GetComponent<engine::NavAgent>(); agent == nullptr || !agent->Warp(kDoor))
          player->Tf().SetPosition(kDoor);
    }
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  // Runs once per court build, on the first call that finds the scene ready; the dish bot's
  // booster time is therefore added once too.
  if (g_run.ready < 0) {
    g_run.ready = now;
    out << Stamp() << "food court: open after the prewarm; customers so far: store " << g_run.store.visits.Count()
        << ", eatery " << g_run.eatery.visits.Count() << ", vending " << g_run.vending.visits.Count() << "+"
        << g_run.vendingAlt.visits.Count() << ", belt " << g_run.belt.visits.Count() << ", restaurant " << g_run.restaurant.visits.Count()
        << "\n";
    g_content.dishBooster->AddSeconds(kDishBoostSeconds);
    out << Stamp() << "food court: dish bot booster on for " << Fixed(kDishBoostSeconds) << " s\n";
  }
  if (g_run.here) WalkPlayer(out, now, now - g_run.ready);
}

// Prints nothing if the court was never built, and otherwise reports the latest build, even from
// another level.
void SummariseFoodCourt(std::ostream& out) {
  if (!g_run.built) return;
  for (const Venue* v : {&g_run.store, &g_run.eatery, &g_run.vending, &g_run.vendingAlt, &g_run.belt,
                         &g_run.restaurant})
    out << "food court: " << v->name << ": customers " << v->visits.Count() << ", served " << v->served << ", paid "
        << v->paid << "\n";
  // The bot may be gone by now; its dishes then print as 0, while the washed count is kept in
  // g_run and stays correct.
  const auto* bot = g_run.dishBot.TryGet();
  int eaten = 0;
  // Sums over the tables in the set at the time of the call, unlike the tallies in g_run, which
  // outlive their objects.
  for (const Restaurant::ModelSeatRestaurant* seat : Restaurant::ModelSeatRestaurant::Set()) eaten += seat->Eaten();
  out << "food court: dish bot carried " << (bot != nullptr ? bot->DishesTaken() : 0) << " dishes and unloaded "
      << g_run.washed << " at the dish wash; the tables ate " << eaten << " items the workers brought\n";
  out << "food court: the player collected " << g_run.collected << ":";
  // By venue, in the order the piles were built.
  std::vector<std::pair<std::string, long>> byVenue;
  for (std::size_t i = 0; i < g_run.pileWhere.size(); ++i) {
    // One side is a std::string, so this compares text and not addresses: equal labels from
    // different literals fall together.
    auto it =
        std::find_if(byVenue.begin(), byVenue.end(), [&](const auto& v) { return v.first == g_run.pileWhere[i]; });
    // A label seen for the first time goes to the end, which keeps the build order. The iterator
    // returned by insert is used because the old one is no longer valid.
    if (it == byVenue.end()) it = byVenue.insert(byVenue.end(), {g_run.pileWhere[i], 0});
    it->second += g_run.pileTaken[i];
  }
  for (std::size_t i = 0; i < byVenue.size(); ++i)
    out << (i == 0 ? " " : ", ") << byVenue[i].second << " from " << byVenue[i].first;
  out << "\n";
}

// True only when the court's walk starts without waiting for the cafe's route. In a run that
// begins in the court it is false, even once the court's own walk is under way.
bool FoodCourtWalksThePlayer() { return g_run.here && g_run.travelled; }

std::vector<Customers::Common::GoodsDefinition*> FoodCourtGoods() {
  // The four kinds that appear in the build's feeds. Soda and juice come straight from the vending
  // machines, so the workers have no reason to make them.
  return {g_content.milk, g_content.bun, g_content.sushi, g_content.steak};
}

// Returns plain pointers to the piles that still exist, eight right after a build: one shelf, one
// counter, two belt piles and four tables. Ask again after a level change instead of keeping the
// list.
std::vector<std::pair<World::Stacking::ModelStackableBatch*, Customers::Common::GoodsDefinition*>> FoodCourtShelves() {
  std::vector<std::pair<ModelStackableBatch*, GoodsDefinition*>> out;
  for (const auto& [pile, kind] : g_run.shelves)
    if (auto* p = pile.TryGet()) out.emplace_back(p, kind);
  return out;
}

}  // namespace brio::app
