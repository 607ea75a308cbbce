/*
 * Builds a production corner away from the player's route and plays the baker in it. Flour from a
 * truck-fed source becomes dough in the mixer, while an oven fills a tray whose cookies are
 * carried to a merger for boxes and crates. CreateMachinesContent must run before
 * BuildMachinesLevel, which puts the assets into components and keeps refs to those in g_run. The
 * corner stays inactive until MachinesSwitch turns it on, and until then ObserveMachines returns
 * at once. From there ObserveMachines counts production by comparing amounts with its previous
 * call, moves the cookies, and leaves the totals for SummariseMachines.
 */
#include "app/MachinesDemo.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "app/DemoRoute.h"
#include "app/MergerOffer.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/stacking/ModelShowcase.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableConverter.h"
#include "world/stacking/ModelStackableMerger.h"
#include "world/stacking/ModelStackableSource.h"
#include "world/stacking/StackableDefinition.h"
#include "world/triggers/TriggerArea.h"

namespace brio::app {
namespace machines {

using Core::Progression::ProgressionNode;
using engine::Vector3;
using World::Stacking::ModelStackableBatch;
using World::Stacking::StackableDefinition;

// Far from the route and the other corners; only the mixer's work area lies on
// the route, at the workbench.
constexpr float kX = -40.f;
constexpr float kZ = -30.f;

// Pointers to the world's assets, replaced as a whole by CreateMachinesContent and only read
// afterwards.
struct Content {
  StackableDefinition* flour = nullptr;
  StackableDefinition* dough = nullptr;
  StackableDefinition* cookie = nullptr;
  StackableDefinition* box = nullptr;
  StackableDefinition* crate = nullptr;
  ProgressionNode* machine = nullptr;  // every machine's building level
  ProgressionNode* sourceLevel = nullptr;
  ProgressionNode* mixerLevel = nullptr;
  ProgressionNode* ovenLevel = nullptr;
  ProgressionNode* handCapacity = nullptr;
  Modules::Boosters::Core::BoosterDefinition* handBooster = nullptr;
  World::Stacking::MergerConfiguration* merges = nullptr;
};
Content g_content;

// State of the level built last. The components are held as refs, so TryGet gives null once their
// scene is gone and the observing code skips them.
struct Run {
  engine::Ref<ModelStackableBatch> flour, dough, cookies;
  engine::Ref<World::Stacking::ModelStackableSource> source;
  engine::Ref<World::Stacking::ModelDeliveryCar> truck;
  engine::Ref<World::Stacking::ModelStackableConverter> mixer;
  engine::Ref<World::Stacking::ModelStackableMerger> merger;
  engine::Ref<World::Stacking::ModelStack> hand;
  engine::Ref<engine::Object> corner;  // gone with its scene
  // -1 means the flour has not been looked at yet: the first amount seen becomes the baseline and
  // does not count as made. The other two piles count from zero.
  int lastFlour = -1, lastDough = 0, lastCookies = 0;
  int flourMade = 0, doughMade = 0, cookiesMade = 0, merges = 0, boxes = 0, crates = 0, arrivals = 0;
  // Counters for Tell, one per kind of line. They are separate from the totals above, which go on
  // rising after the printing stops.
  int toldTruck = 0, toldCount = 0, toldCookies = 0, toldMerges = 0;  // lines printed of each kind
  bool truckParked = false, playerWorks = false, reportedStart = false;
  MergerOffer offer;  // the hand's offers to the merger
  std::vector<const StackableDefinition*> cellKinds;
};
Run g_run;

// The default parent in Create, so it must be set before the first Create or Pile call of a build.
engine::Object* g_corner = nullptr;  // the corner's root during the level's build

// Adds the same machines_ prefix that Kind uses for its ids, which keeps them apart from plain
// names used elsewhere.
ProgressionNode* Node(engine::World& world, const std::string& name, int level) {
  return RaisedNode(world, name, "machines_" + name, level);
}

// Makes the item template first, because the definition points to it. The name serves for both,
// and "Flour" gets the id machines_Flour.
StackableDefinition* Kind(engine::World& world, const std::string& name) {
  auto* t = world.CreateTemplate(name);
  auto* item = &t->AddComponent<World::Stacking::ModelStackable>([](auto& m) { m.height = 0.3f; });
  return world.CreateAsset<StackableDefinition>(name, [&](StackableDefinition& d) {
    d.guid = "machines_" + name;
    d.template_ = item;
  });
}

// Without a parent the object goes under the corner and so stays off with it. Children of other
// objects are given full coordinates as well, not offsets: the merge point is placed at kX + 12
// under a merger that stands at kX + 12.
engine::Object* Create(const std::string& name, const Vector3& at, engine::Object* parent = nullptr) {
  auto* o = engine::CreateObject(name, parent != nullptr ? parent : g_corner);
  o->Tf().SetPosition(at);
  return o;
}

// The pile's own transform is its anchor, so `at` also decides where the items stack. The returned
// reference is what the machines are wired to, so a pile has to be made before its machine.
ModelStackableBatch& Pile(const std::string& name, StackableDefinition* kind, const Vector3& at, int capacity) {
  auto* o = Create(name, at);
  auto& pile = o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = kind;
    b.anchor = &o->Tf();
  });
  pile.Capacity.SetValue(capacity);
  return pile;
}

// Switches the corner on once the level is ready, so that nothing here draws
// from the shared random stream during the prewarm the other demos report on.
class MachinesSwitch : public engine::Component {
  BRIO_COMPONENT(MachinesSwitch, engine::Component)

 public:
  engine::Ref<engine::Object> corner;
  BRIO_FIELDS(corner)

 protected:
  // Waits while a scene manager exists and is not ready; with no manager at all the corner goes on
  // in the first update. It then disables itself, so the switch happens once and a corner turned
  // off later stays off.
  void OnUpdate() override {
    auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
    if (sm != nullptr && !sm->Ready.Value()) return;
    if (auto* o = corner.TryGet(); o != nullptr && !o->ActiveSelf()) o->SetActive(true);
    SetEnabled(false);
  }
};

// A long run (a day of game time) would print these lines without end: past
// the first few of a kind only the summary counts them.
constexpr int kLinesPerKind = 40;
constexpr int kHandHolds = 6;  // cookies the baker's hand carries at most
// Tells the caller whether to print. Calls 1 to 40 return true, the 41st prints the closing note
// instead, and later ones return false without counting on, so `told` stops at 41 and the note
// appears once.
bool Tell(std::ostream& out, int& told, const char* kind) {
  if (told > kLinesPerKind) return false;
  if (++told <= kLinesPerKind) return true;
  out << Stamp() << "machines: no more lines on " << kind << "; the summary counts them\n";
  return false;
}

// Adds the net rise since the previous call: from 3 to 5 adds 2, from 5 to 3 adds nothing. `last`
// follows the amount down as well, so that refilling a pile counts as made again.
void Count(std::ostream& out, const engine::Ref<ModelStackableBatch>& ref, int& last, int& made, const char* what) {
  ModelStackableBatch* pile = ref.TryGet();
  if (pile == nullptr) return;
  const int now = pile->Amount.Value();
  if (last >= 0 && now > last) {
    made += now - last;
    if (Tell(out, g_run.toldCount, "what the source and the mixer made"))
      out << Stamp() << "machines: " << what << " made " << (now - last) << " " << pile->definition->Name() << ", "
        << made << " so far; pile " << now << "/" << pile->Capacity.Value() << "\n";
  }
  last = now;
}

}  // namespace machines

using namespace machines;

void CreateMachinesContent(engine::World& world, std::ostream& /*out*/) {
  g_content = {};
  g_content.flour = Kind(world, "Flour");
  g_content.dough = Kind(world, "Dough");
  g_content.cookie = Kind(world, "Cookie");
  g_content.box = Kind(world, "CookieBox");
  g_content.crate = Kind(world, "CookieCrate");
  // Only this shared node is asked for at level 1. The others are asked for at 0, and the channels
  // in BuildMachinesLevel list a single entry each.
  g_content.machine = Node(world, "Machines", 1);
  g_content.sourceLevel = Node(world, "FlourSourceLevel", 0);
  g_content.mixerLevel = Node(world, "MixerLevel", 0);
  g_content.ovenLevel = Node(world, "CookieOvenLevel", 0);
  g_content.handCapacity = Node(world, "BakerHand", 0);
  g_content.handBooster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "BakerHandBooster", [](auto& b) { b.guid = "machines_hand_booster"; });
  // The formulas form a chain, cookie to box and box to crate. They copy the definition pointers,
  // so the kinds must be created first.
  g_content.merges = world.CreateAsset<World::Stacking::MergerConfiguration>("CookieMerges", [](auto& m) {
    m.formulas = {{g_content.cookie, g_content.box}, {g_content.box, g_content.crate}};
  });
}

void BuildMachinesLevel() {
  // Drops the refs and the totals of an earlier level, so the summary covers only the level built
  // last.
  g_run = {};
  g_corner = engine::CreateObject("MachinesCorner");
  // Done before anything is placed under the corner, so that the machines do not start while they
  // are still being wired up.
  g_corner->SetActive(false);
  g_run.corner = g_corner;
  // Stands outside the corner on purpose: inside the inactive corner it would get no updates and
  // could never switch it on.
  engine::CreateObject("MachinesSwitch")->AddComponent<MachinesSwitch>([](MachinesSwitch& s) { s.corner = g_corner; });

  // The flour source, muted while its truck is away.
  auto& flour = Pile("FlourPile", g_content.flour, {kX, 0, kZ}, 8);
  auto* source = Create("FlourSource", {kX, 0, kZ + 2.f});
  g_run.source = &source->AddComponent<World::Stacking::ModelStackableSource>([&](auto& s) {
    s.node = g_content.machine;
    s.channel = {g_content.sourceLevel, {{8, 0.5f}}};
    s.spawnPoint = &source->Tf();
    s.batch = &flour;
    s.initialCount = 2;
  });
  auto* car = Create("FlourTruckCar", {kX - 6.f, 0, kZ + 2.f});
  auto* truck = Create("FlourTruck", {kX - 6.f, 0, kZ + 2.f});
  // The truck's setup reads g_run.source, so the source has to be stored there first.
  g_run.truck = &truck->AddComponent<World::Stacking::ModelDeliveryCar>([&](auto& t) {
    t.node = g_content.machine;
    t.source = g_run.source.Get();
    t.initialDelaySpread = 0.f;  // no random start: the other demos' numbers stay put
    t.workTime = 2.f;
    t.moveDuration = 1;
    t.outPos = {kX - 20.f, 0, kZ + 2.f};
    t.car = &car->Tf();
  });
  g_run.flour = &flour;

  // The mixer: two flour into one dough, worked by whoever stands at the
  // workbench on the player's route.
  auto& dough = Pile("DoughPile", g_content.dough, {kX + 4.f, 0, kZ}, 6);
  auto* mixer = Create("Mixer", {kX + 4.f, 0, kZ + 2.f});
  g_run.mixer = &mixer->AddComponent<World::Stacking::ModelStackableConverter>([&](auto& c) {
    c.node = g_content.machine;
    c.channel = {g_content.mixerLevel, {{0.2f, 1.f}}};
    c.conversionPoint = &mixer->Tf();
    c.source = {World::Stacking::StackableConverterEntry{&flour, 2, 8}};
    c.result = &dough;
    // The same bool the workbench's toggle area sets, over the same ground.
    c.activatorAnimation = "IsWorking";
  });
  // A child of the mixer, so it is switched on with the corner, but placed at the workbench, where
  // the player passes. That is how a player on the route works a mixer that stands far away.
  auto* work = engine::CreateObject("MixerWorkArea", mixer);
  work->Tf().SetPosition({route::kWorkbenchX, 0, 0});
  work->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  work->AddComponent<World::Triggers::TriggerArea>([](auto& a) { a.property = "ChannelHitbox"; });
  g_run.dough = &dough;

  // The cookie oven bakes on its own.
  auto& cookies = Pile("CookieTray", g_content.cookie, {kX + 8.f, 0, kZ}, 4);
  auto* oven = Create("CookieOven", {kX + 8.f, 0, kZ + 2.f});
  // No source pile is set, unlike for the mixer, so the tray is all this machine is wired to.
  oven->AddComponent<World::Stacking::ModelStackableAutoConverter>([&](auto& c) {
    c.node = g_content.machine;
    c.channel = {g_content.ovenLevel, {{0.6f, 4.f}}};
    c.conversionPoint = &oven->Tf();
    c.result = &cookies;
  });
  g_run.cookies = &cookies;

  // The merger with three cells, and the baker's hand that carries cookies to it.
  auto* merger = Create("CookieMerger", {kX + 12.f, 0, kZ});
  auto* point = Create("CookieMergePoint", {kX + 12.f, 1.f, kZ}, merger);
  g_run.merger = &merger->AddComponent<World::Stacking::ModelStackableMerger>([&](auto& m) {
    m.node = g_content.machine;
    m.configuration = g_content.merges;
    m.mergePoint = &point->Tf();
    m.timeout = 0.5f;
    m.pickDistance = 0.5f;
  });
  // The cells stand at kX + 11, 12 and 13, centred on the merger and one unit in front of it.
  for (int i = 0; i < 3; ++i)
    Create("CookieCell" + std::to_string(i), {kX + 11.f + static_cast<float>(i), 0, kZ - 1.f}, merger)
        ->AddComponent<World::Stacking::MergerCell>();
  // The callback captures nothing and counts in the global g_run, so it does not depend on locals
  // of this function. The merger is passed as the listener's owner.
  g_run.merger->MergeFx.AddListener(Core::MVVM::Listener<>(g_run.merger.Get(), [] { ++g_run.merges; }));
  auto* hand = Create("BakerHand", {kX + 12.f, 0, kZ + 1.f});
  g_run.hand = &hand->AddComponent<World::Stacking::ModelStack>([&](World::Stacking::ModelStack& s) {
    s.anchor = &hand->Tf();
    s.channelCapacity = {g_content.handCapacity, {4}};
    s.booster = g_content.handBooster;
  });
  // The offer lives in g_run and was cleared with it above, so each build has to watch its new
  // hand again, after the hand is stored.
  g_run.offer.Watch(*g_run.hand);
}

void ObserveMachines(std::ostream& out) {
  engine::Object* corner = g_run.corner.TryGet();
  if (corner == nullptr || !corner->ActiveSelf()) return;
  if (!g_run.reportedStart) {
    g_run.reportedStart = true;
    out << Stamp() << "machines: a flour source fed by its truck, a mixer worked at the workbench, a cookie oven and a "
                      "cookie merger switch on\n";
  }
  // Counts the change from away to parked, not the parked frames: away, parked, parked, away,
  // parked gives two arrivals. The arrival is added before Tell is asked, so the total stays right
  // when the lines stop.
  if (auto* truck = g_run.truck.TryGet()) {
    const bool parked = truck->TruckOpen.Value();
    if (parked && !g_run.truckParked) {
      ++g_run.arrivals;
      if (Tell(out, g_run.toldTruck, "the truck's arrivals"))
        out << Stamp() << "machines: the flour truck is parked (arrival " << g_run.arrivals << "), label \""
          << truck->DeliveryTimerLabel.Value() << "\"\n";
    }
    g_run.truckParked = parked;
  }
  if (auto* mixer = g_run.mixer.TryGet(); mixer != nullptr && mixer->PlayerWorks.Value() != g_run.playerWorks) {
    g_run.playerWorks = mixer->PlayerWorks.Value();
    out << Stamp() << "machines: the player " << (g_run.playerWorks ? "works" : "leaves") << " the mixer\n";
  }
  Count(out, g_run.flour, g_run.lastFlour, g_run.flourMade, "the flour source");
  Count(out, g_run.dough, g_run.lastDough, g_run.doughMade, "the mixer");
  // What the mixer took is not made: the flour count restarts from what is left.
  if (auto* f = g_run.flour.TryGet()) g_run.lastFlour = f->Amount.Value();
  // The baker takes each cookie from the tray and offers the merger its hand.
  auto* tray = g_run.cookies.TryGet();
  // At most one cookie moves per call, and only while nothing is still being pushed onto the tray
  // and the hand holds fewer than 6.
  auto* hand = g_run.hand.TryGet();
  auto* merger = g_run.merger.TryGet();
  if (tray != nullptr && tray->Amount.Value() > g_run.lastCookies) {
    g_run.cookiesMade += tray->Amount.Value() - g_run.lastCookies;
    if (Tell(out, g_run.toldCookies, "the cookie oven"))
      out << Stamp() << "machines: the cookie oven made " << (tray->Amount.Value() - g_run.lastCookies) << " Cookie, "
        << g_run.cookiesMade << " so far\n";
  }
  // A hand the merger cannot empty (every cell taken) fills no further: the tray and then the oven wait.
  if (tray != nullptr && hand != nullptr && tray->IsPushing() == 0 && tray->Amount.Value() > 0 &&
      hand->Count() < kHandHolds)
    if (auto* c = tray->Pop()) hand->Append(c);
  // Read after the pop. When the tray goes from 0 to 1, one cookie is counted, the pop brings it
  // back to 0, and the next cookie is a rise again. Read before the pop, this would stay at 1 and
  // that next cookie would be missed.
  if (tray != nullptr) g_run.lastCookies = tray->Amount.Value();
  // Comes after the pop, so a cookie just taken is offered in the same call, and before the cells
  // are counted, which relies on what the offer read.
  if (merger != nullptr && hand != nullptr) g_run.offer.Offer(*merger, *hand);
  if (merger != nullptr) {
    int boxes = 0, crates = 0;
    // The offer above read the cells as they are now.
    if (hand != nullptr && g_run.offer.CellKinds(g_run.cellKinds)) {
      for (const StackableDefinition* kind : g_run.cellKinds) {
        if (kind != nullptr && kind == g_content.box) ++boxes;
        if (kind != nullptr && kind == g_content.crate) ++crates;
      }
    } else {
      // Used without a hand or when the offer has no reading to give: walks the cells themselves
      // and skips the empty ones.
      for (auto* cell : merger->Cells())
        if (auto* item = cell->Content()) {
          if (item->Definition.TryGet() == g_content.box) ++boxes;
          if (item->Definition.TryGet() == g_content.crate) ++crates;
        }
    }
    // Prints when the number of boxes or crates changes, not per merge. Both are stored before
    // Tell is asked, so the summary shows the latest contents even after the lines have stopped.
    if (boxes != g_run.boxes || crates != g_run.crates) {
      g_run.boxes = boxes;
      g_run.crates = crates;
      if (Tell(out, g_run.toldMerges, "the merger's cells"))
        out << Stamp() << "machines: merge " << g_run.merges << ": the merger's cells hold " << boxes << " CookieBox and "
          << crates << " CookieCrate\n";
    }
  }
}

// Reads only the totals in g_run and no live object, so it also works after the level is gone.
void SummariseMachines(std::ostream& out) {
  out << "machines: the source made " << g_run.flourMade << " Flour in " << g_run.arrivals
      << " truck arrivals, the mixer " << g_run.doughMade << " Dough, the cookie oven " << g_run.cookiesMade
      << " Cookie; " << g_run.merges << " merges, cells hold " << g_run.boxes << " CookieBox and " << g_run.crates
      << " CookieCrate\n";
}

}  // namespace brio::app
