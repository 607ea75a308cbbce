/*
 * Builds a supply chain from dough to finished goods and counts what its workers deliver.
 * CreateStockingContent fills g_content with nodes, assets and a worker template per kind of
 * goods. BuildStockingLevel, which needs that content, lays out a line with one branch, result
 * pile and crew per kind, under a root that stays inactive until LineSwitch turns it on.
 * ObserveStocking then compares each worker's load with the load it had at the last call and
 * credits a fall to the worker's venue in g_run, whose totals SummariseStocking prints.
 */
#include "app/StockingDemo.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/CafeDemo.h"
#include "app/Content.h"
#include "app/DriveDemo.h"
#include "app/FoodCourtDemo.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "customers/common/Goods.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Spline.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/conveyor/ModelConveyor.h"
#include "world/conveyor/StackableUpgrader.h"
#include "world/stacking/ModelShowcase.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableSource.h"
#include "world/stacking/StackInteractor.h"
#include "world/workers/BatchWorkerSource.h"
#include "world/workers/ModelStackWorker.h"
#include "world/workers/ModelWorkerSpawner.h"
#include "world/workers/WorkerTargets.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using engine::Vector3;
using World::Conveyor::ConveyorBranch;
using World::Conveyor::ModelConveyor;
using World::Conveyor::StackableUpgrader;
using World::Stacking::ModelStack;
using World::Stacking::ModelStackableBatch;
using World::Stacking::StackableDefinition;
using World::Workers::ModelStackWorker;
using World::Workers::ModelWorkerSpawner;

constexpr int kPrintedDeliveries = 3;  // per venue
constexpr float kCafeHandSpeed = 3.f;  // the other crews walk at 8

// One kind of goods the workers stock: the venue's piles of it, and the
// line's branch that bakes it.
struct Venue {
  // Printed after "the" in the delivery line and in the summary, so it has to be a phrase that
  // fits there, such as "cafe's goods pile".
  std::string name;
  std::vector<engine::Ref<ModelStackableBatch>> piles;
  engine::Ref<ModelStackableBatch> result;
  engine::Ref<ModelWorkerSpawner> spawner;
  // A trip ends when the worker's stack is empty, while items count every unit dropped: a load of
  // 4 that falls to 1 and then to 0 adds 3 and 1 to items but one trip.
  int trips = 0, items = 0;
  std::vector<std::uint64_t> crew;  // the spawner's workers at the last look, by packed id
};

// What outlives a single level: BuildStockingLevel clears g_run but leaves this alone, so a level
// can be built again from the same nodes and templates.
struct Content {
  StackableDefinition* dough = nullptr;
  ProgressionNode *line = nullptr, *lineSpeed = nullptr, *lineCapacity = nullptr, *branch = nullptr,
                  *oven = nullptr, *mixer = nullptr, *mixerChannel = nullptr, *workerSpeed = nullptr,
                  *workerCapacity = nullptr;
  Modules::Boosters::Core::BoosterDefinition* stackBooster = nullptr;
  ProgressionNode* crew = nullptr;
  // Per kind of goods: workers who load only that kind.
  std::vector<std::pair<StackableDefinition*, ModelStackWorker*>> workers;
};
Content g_content;

// A worker seen in a crew, with its stack's count at the last look. Entries stay for the whole
// run; one whose worker is gone is skipped.
struct Carrier {
  engine::Ref<ModelStackWorker> worker;
  int held = 0;
};

// The state of one built level. It is replaced as a whole, so venues, carriers and counters of an
// earlier level cannot leak into the next one's figures.
struct Run {
  std::vector<Venue> venues;
  std::vector<Carrier> carriers;
  std::unordered_set<std::uint64_t> carrierIds;  // of every worker in carriers, by its packed id
  engine::Ref<ModelConveyor> line;
  engine::Ref<World::Stacking::ModelStackableSource> mixer;
  int baked = 0;
};
Run g_run;

engine::Object* g_root = nullptr;  // the line's root during the level's build

// Brings the line up when the prewarm begins: its machines and workers draw
// on the engine's random stream, and what the other demos draw before the
// prewarm stays what it was without them.
class LineSwitch : public engine::Component {
  BRIO_COMPONENT(LineSwitch, engine::Component)

 public:
  engine::Ref<engine::Object> root;
  BRIO_FIELDS(root)

 protected:
  void OnEnable() override {
    if (auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true)) {
      // The manager subscribed to is remembered, so that OnDisable unsubscribes from that one,
      // whatever the container would resolve by then.
      manager_ = sm;
      sm->Prewarm.AddListener(Core::MVVM::MakeListener<&LineSwitch::OnPrewarm>(this));
    } else {
      // Without a manager there is no prewarm to wait for, so the line comes up at once.
      OnPrewarm();
    }
  }
  void OnDisable() override {
    // Removal builds a second listener from the same method and object, so both have to be kept in
    // step with the one added in OnEnable.
    if (auto* sm = manager_.TryGet()) sm->Prewarm.RemoveListener(Core::MVVM::MakeListener<&LineSwitch::OnPrewarm>(this));
    manager_ = {};
  }

 private:
  void OnPrewarm() {
    if (auto* o = root.TryGet()) o->SetActive(true);
  }
  engine::Ref<Core::Services::ServiceSceneManager> manager_;
};

// `at` is a world position even when a parent is given, so callers add the parent's own position
// to their offsets. Without a parent the point goes under g_root, which is set only while the
// level is being built.
engine::Transform& Point(const std::string& name, const Vector3& at, engine::Object* parent) {
  auto* o = engine::CreateObject(name, parent != nullptr ? parent : g_root);
  o->Tf().SetPosition(at);
  return o->Tf();
}

// A 2 x 2 x 2 interactor area under `owner` at `at`, bound to `channel`.
void Area(engine::Object* owner, const std::string& channel, const Vector3& at) {
  auto& tf = Point(owner->Name() + channel, at, owner);
  tf.Owner().AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  // The channel is bound by its name as text, so the compiler does not notice a misspelt one.
  tf.Owner().AddComponent<World::Stacking::StackInteractor>(
      [&](World::Stacking::StackInteractor& i) { i.property = channel; });
}

// The pile goes under g_root and therefore stays inactive with the rest of the line until the
// prewarm.
ModelStackableBatch& Pile(const std::string& name, StackableDefinition* kind, const Vector3& at) {
  auto* o = engine::CreateObject(name, g_root);
  o->Tf().SetPosition(at);
  return o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = kind;
    b.anchor = &o->Tf();
  });
}

// The template's stack and worker read their nodes and booster from g_content, so those must exist
// before this is called. The worker component is returned, not its object, because that is what a
// spawner takes as its template.
ModelStackWorker* WorkerTemplate(engine::World& world, const char* name, StackableDefinition* goods) {
  auto* t = world.CreateTemplate(name);
  t->AddComponent<ModelStack>([&](ModelStack& s) {
    s.anchor = &t->Tf();
    s.channelCapacity = {g_content.workerCapacity, {4}};
    s.booster = g_content.stackBooster;
  });
  return &t->AddComponent<ModelStackWorker>([&](ModelStackWorker& w) {
    w.loadVariants = {goods};
    w.patienceSeconds = 2.f;
    w.channelSpeed = {g_content.workerSpeed, {8.f}};
  });
}

// A branch of the line that bakes `goods` along a short path ending at `at`,
// its result pile a source the workers load from.
ConveyorBranch Branch(const std::string& name, StackableDefinition* goods, const Vector3& at) {
  ConveyorBranch b;
  b.unlockNode = g_content.branch;
  auto& path = engine::CreateObject(name + "Path", g_root)->AddComponent<engine::Spline>([&](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    // With `at` at (10, 0, 5) the path runs from (6, 0, 5) to (10, 0, 5). The oven's area is
    // centred at (8, 0, 5) and is 3 long, so it covers x from 6.5 to 9.5 and lies wholly on the
    // path; the tray stands past the end at (12, 0, 5).
    s.SetKnots(std::vector<Vector3>{at - Vector3(4.f, 0.f, 0.f), at});
  });
  b.path = &path;
  auto* station = engine::CreateObject(name + "Oven", g_root);
  auto* box = engine::CreateObject(name + "OvenArea", station);
  box->Tf().SetPosition(at - Vector3(2.f, 0.f, 0.f));
  auto& collider = box->AddComponent<engine::BoxCollider>([](engine::BoxCollider& c) { c.SetSize({3.f, 2.f, 2.f}); });
  b.upgraders.emplace_back(&station->AddComponent<StackableUpgrader>([&](StackableUpgrader& u) {
    u.node = g_content.oven;
    u.upgradeType = World::Stacking::StackableUpgradeType::Bake1;
    u.hitbox = &collider;
    // A plain oven: no look to choose, so it adds nothing to the venue's rating.
    u.commonRating = 0;
    u.rareRating = 0;
  }));
  auto& result = Pile(name + "Tray", goods, at + Vector3(2.f, 0.f, 0.f));
  // The pop point and the area around it share one position, 1.5 to the side of the tray, so
  // whoever walks to the point stands inside the area.
  result.popPoint = &Point(name + "TrayPop", at + Vector3(2.f, 0.f, -1.5f), &result.Owner());
  Area(&result.Owner(), "ChannelStackPop", result.popPoint->Position());
  result.Owner().AddComponent<World::Workers::BatchWorkerSource>([](auto& s) { s.priority = 1.f; });
  b.resultBatch = &result;
  return b;
}

// Lets the venue's pile take goods from workers through a push area beside it.
void Stock(ModelStackableBatch& pile, const Vector3& side) {
  // The point and its area hang under the venue's own pile, not under g_root, so they do not wait
  // for LineSwitch. `side` is an offset from the pile.
  pile.pushPoint = &Point(pile.Owner().Name() + "Push", pile.Owner().Tf().Position() + side, &pile.Owner());
  Area(&pile.Owner(), "ChannelStackPush", pile.pushPoint->Position());
  pile.Owner().AddComponent<World::Workers::BatchWorkerTarget>();
}

// A crew of workers who rest beside `at` and drop a load nobody wants into a
// bin there (only idle loads: the bin is no target of theirs).
ModelWorkerSpawner* Crew(const std::string& name, ProgressionNode* node, ModelStackWorker* worker,
                         StackableDefinition* goods, const Vector3& at) {
  auto* o = engine::CreateObject(name, g_root);
  o->Tf().SetPosition(at);
  auto& chill = Point(name + "Chill", at + Vector3(0.f, 0.f, -2.f), o);
  auto* bin = engine::CreateObject(name + "Bin", o);
  bin->Tf().SetPosition(at + Vector3(3.f, 0.f, -2.f));
  auto& mouth = Point(name + "BinMouth", bin->Tf().Position(), bin);
  bin->AddComponent<World::Stacking::ModelStackableRecycler>([&](World::Stacking::ModelStackableRecycler& r) {
    r.unstackPoint = &mouth;
    // The bin takes the crew's own kind and no other, which matches the single kind in the worker
    // template's loadVariants.
    r.recyclable = {goods};
  });
  Area(bin, "ChannelStack", mouth.Position());
  return &o->AddComponent<ModelWorkerSpawner>([&](ModelWorkerSpawner& s) {
    s.node = node;
    s.template_ = worker;
    s.chillPoint = &chill;
    // The bin's mouth is also the centre of its interactor area, so a worker sent to this point
    // ends up inside the area that takes its load.
    s.recyclePoint = &mouth;
  });
}

// Finds the venue whose spawner lists the worker right now. The result is null for a worker no
// longer in any crew, and its drop then goes uncounted. The search walks every crew, which is
// acceptable because it runs just when a delivering worker's load has fallen.
Venue* VenueOf(const ModelStackWorker& worker) {
  for (Venue& v : g_run.venues)
    if (auto* s = v.spawner.TryGet())
      for (const auto& ref : s->Current())
        if (ref.TryGet() == &worker) return &v;
  return nullptr;
}

// The cafe's one worker walks slowly: its customers eat more than it brings,
// so the goods pile has room for the cakes the player carries over from the
// tray (app/PlayerDemo.cpp) and the tray keeps some for the player.
void SlowCafeHand() {
  // This changes the template, so it has to run after the templates are made. It matches nothing
  // if the cafe has no goods, since null kinds never enter the list.
  for (auto& [kind, worker] : g_content.workers)
    if (kind == CafeGoods()) worker->channelSpeed = {g_content.workerSpeed, {kCafeHandSpeed}};
}

}  // namespace

void CreateStockingContent(engine::World& world, std::ostream& /*out*/) {
  g_content = {};
  g_run = {};
  auto* raw = &world.CreateTemplate("LineDough")->AddComponent<World::Stacking::ModelStackable>();
  g_content.dough = world.CreateAsset<StackableDefinition>("LineDough", [&](StackableDefinition& d) {
    d.guid = "a1c3e5f7092b4d6f8a0c2e4f6b8d0a1c";
    d.template_ = raw;
  });
  g_content.line = RaisedNode(world, "BakeLine", "b2d4f6a8103c5e7f9b1d3f5a7c9e1b2d", 1);
  g_content.lineSpeed = RaisedNode(world, "BakeLineSpeed", "c3e5a7b9214d6f8a0c2e4a6b8d0f2c3e", 0);
  g_content.lineCapacity = RaisedNode(world, "BakeLineCapacity", "d4f6b8c0325e7a9b1d3f5b7c9e1a3d4f", 0);
  g_content.branch = RaisedNode(world, "BakeLineBranch", "e5a7c9d1436f8b0c2e4a6c8d0f2b4e5a", 1);
  g_content.oven = RaisedNode(world, "BakeLineOven", "f6b8d0e2547a9c1d3f5b7d9e1a3c5f6b", 1);
  g_content.mixer = RaisedNode(world, "DoughMixer", "07c9e1f3658b0d2e4a6c8e0f2b4d6071", 1);
  g_content.mixerChannel = RaisedNode(world, "DoughMixerChannel", "18d0f2a4769c1e3f5b7d9f1a3c5e7182", 0);
  g_content.workerSpeed = RaisedNode(world, "LineWorkerSpeed", "29e1a3b5870d2f4a6c8e0a2b4d6f8293", 0);
  g_content.workerCapacity = RaisedNode(world, "LineWorkerCapacity", "3af2b4c6981e3a5b7d9f1b3c5e7a93a4", 0);
  g_content.stackBooster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "LineWorkerStackBooster", [](auto& b) { b.guid = "6d25e7f9cb416d8e0a2c4e6f8b0dc6d7"; });
  // The nodes and the booster above come before the worker templates below, which copy these
  // pointers as they are built.
  g_content.crew = RaisedNode(world, "StockingCrew", "4b03c5d7a92f4b6c8e0a2c4d6f8ba4b5", 1);
  std::vector<StackableDefinition*> kinds{CafeGoods(), DriveGoods(), CourierGoods()};
  for (auto* kind : FoodCourtGoods()) kinds.push_back(kind);
  // A null kind gets no template. The name is taken from the kind, so the cafe's, the window's and
  // the court's workers can be told apart.
  for (StackableDefinition* kind : kinds)
    if (kind != nullptr) g_content.workers.emplace_back(kind, WorkerTemplate(world, (kind->Name() + "Worker").c_str(), kind));
  SlowCafeHand();
}

// Returns null for a kind that got no template.
ModelStackWorker* WorkerFor(const StackableDefinition* kind) {
  for (const auto& [k, w] : g_content.workers)
    if (k == kind) return w;
  return nullptr;
}

void BuildStockingLevel() {
  g_run = {};
  ModelStackableBatch* cafe = CafeGoodsPile();
  ModelStackableBatch* drive = DriveWindowPile();
  ModelStackableBatch* courier = CourierWindowPile();
  // Nothing has been created yet at this point, so leaving here keeps g_run.venues empty, and
  // ObserveStocking and SummariseStocking then print nothing.
  if (cafe == nullptr || drive == nullptr || courier == nullptr || CafeGoods() == nullptr || DriveGoods() == nullptr ||
      CourierGoods() == nullptr)
    return;
  // What each branch bakes and where its goods go: the cafe, the window, and
  // in the court's level the shelf, the counter and the belt's piles.
  struct Route {
    std::string name;
    StackableDefinition* kind;
    std::vector<ModelStackableBatch*> piles;
  };
  std::vector<Route> routes{{"cafe's goods pile", CafeGoods(), {cafe}},
                            {"drive-through window's pile", DriveGoods(), {drive}},
                            {"courier window's pile", CourierGoods(), {courier}}};
  const std::size_t cafeLevelRoutes = routes.size();
  for (const auto& [pile, kind] : FoodCourtShelves()) {
    // Shelves of one kind share a route: two shelves of the same goods give one branch and one
    // crew that serves both piles. The pointer is looked up afresh for every shelf, because
    // push_back may move the routes.
    Route* route = nullptr;
    for (Route& r : routes)
      if (r.kind == kind) route = &r;
    if (route == nullptr) {
      routes.push_back({"food court's " + kind->Name() + " piles", kind, {}});
      route = &routes.back();
    }
    route->piles.push_back(pile);
  }
  // True just when the shelves brought a kind the first three routes do not have; a shelf that
  // joined an existing route does not count.
  const bool court = routes.size() > cafeLevelRoutes;

  g_root = engine::CreateObject("BakeLineCorner");
  // Switched off before anything is put under it, so that no machine or spawner built below starts
  // during the build.
  g_root->SetActive(false);
  // The switch has an object of its own outside g_root: under the inactive root it would not be
  // enabled and could never turn that root on.
  engine::CreateObject("BakeLineSwitch")->AddComponent<LineSwitch>([](LineSwitch& s) { s.root = g_root; });

  // The mixer makes dough into the line's raw pile.
  const Vector3 cafeAt = cafe->Owner().Tf().Position();
  auto& dough = Pile("LineDoughPile", g_content.dough, cafeAt + Vector3(-10.f, 0.f, -10.f));
  auto* mixer = engine::CreateObject("DoughMixer", g_root);
  mixer->Tf().SetPosition(dough.Owner().Tf().Position() + Vector3(-2.f, 0.f, 0.f));
  g_run.mixer = &mixer->AddComponent<World::Stacking::ModelStackableSource>([&](auto& s) {
    s.node = g_content.mixer;
    s.channel = {g_content.mixerChannel, {{12, court ? 0.15f : 0.4f}}};
    s.spawnPoint = &mixer->Tf();
    s.batch = &dough;
    s.initialCount = 6;
  });

  std::vector<ConveyorBranch> branches;
  // Adds one branch and one venue per route in the same order; the loop that hires the crews
  // relies on index k meaning the same route in both lists. The line stands 6 by 6 away from the
  // route's first pile.
  for (const Route& r : routes) {
    const Vector3 at = r.piles.front()->Owner().Tf().Position() + Vector3(-6.f, 0.f, -6.f);
    branches.push_back(Branch(r.kind->Name() + "Line", r.kind, at));
    Venue v;
    v.name = r.name;
    for (ModelStackableBatch* p : r.piles) v.piles.emplace_back(p);
    // Taken now, because the branches are moved into the conveyor further down.
    v.result = branches.back().resultBatch;
    g_run.venues.push_back(std::move(v));
  }
  auto& line = engine::CreateObject("BakeLine", g_root)->AddComponent<ModelConveyor>([&](ModelConveyor& c) {
    c.node = g_content.line;
    // The court's level has more branches to feed from the one line, so the cooldown drops from
    // 0.5 to 0.2, at most two and a half times as many items.
    c.spawnCooldown = court ? 0.2f : 0.5f;
    c.branches = std::move(branches);
    c.src = &dough;
    c.speed = {g_content.lineSpeed, {4.f}};
    c.capacity = {g_content.lineCapacity, {10}};
  });
  g_run.line = &line;
  line.EntryFinished.AddListener(Core::MVVM::Listener<>(&line, [] { ++g_run.baked; }));

  for (std::size_t k = 0; k < routes.size(); ++k) {
    for (ModelStackableBatch* p : routes[k].piles) Stock(*p, Vector3(-1.5f, 0.f, -1.5f));
    // The crew's post is measured from the tray it loads from, not from the pile it stocks.
    const Vector3 at = g_run.venues[k].result->Owner().Tf().Position() + Vector3(0.f, 0.f, -4.f);
    g_run.venues[k].spawner =
        Crew(routes[k].kind->Name() + "Crew", g_content.crew, WorkerFor(routes[k].kind), routes[k].kind, at);
  }
  // The root is needed for building only; LineSwitch holds its own reference to it.
  g_root = nullptr;
}

void ObserveStocking(std::ostream& out) {
  for (Venue& v : g_run.venues) {
    auto* s = v.spawner.TryGet();
    if (s == nullptr) continue;
    // The same crew as last time is known already: no lookups.
    const auto& current = s->Current();
    bool same = current.size() == v.crew.size();
    // An empty reference counts as a difference, so a crew is skipped only if every worker is live
    // and is the one seen in that place last time.
    for (std::size_t i = 0; same && i < current.size(); ++i) same = current[i] && current[i].Id().Packed() == v.crew[i];
    if (same) continue;
    v.crew.clear();
    bool allLive = true;
    for (const auto& ref : current) {
      allLive = allLive && ref;
      if (ref) v.crew.push_back(ref.Id().Packed());
      // insert reports true the first time an id is seen, so a worker gets one carrier however
      // often its crew is looked up. It starts at 0 held, so what it already carries is not taken
      // for a delivery.
      if (ref && g_run.carrierIds.insert(ref.Id().Packed()).second) g_run.carriers.push_back({ref, 0});
    }
    if (!allLive) v.crew.clear();  // a crew with a gone worker is looked up again next time
  }
  for (Carrier& c : g_run.carriers) {
    ModelStackWorker* w = c.worker.TryGet();
    ModelStack* stack = w != nullptr ? w->Stack() : nullptr;
    if (stack == nullptr) continue;
    const int held = stack->Count();
    // A fall counts only in the deliver state, which leaves out loads dropped into the bin. The
    // machine is asked for its state only once it is initialized. Changes between two calls are
    // seen as their net: 4 down to 1 counts 3 items.
    if (held < c.held && w->Fsm().IsInitialized() &&
        dynamic_cast<World::Workers::SWorkerDeliver*>(&w->Fsm().State()) != nullptr) {
      if (Venue* v = VenueOf(*w)) {
        v->items += c.held - held;
        if (held == 0) {
          ++v->trips;
          if (v->trips <= kPrintedDeliveries) {
            // Adds up what all the venue's piles hold now, after the drop, for the printed line.
            int holds = 0;
            for (const auto& ref : v->piles)
              if (const ModelStackableBatch* pile = ref.TryGet()) holds += pile->Amount.Value();
            out << Stamp() << "stocking: a worker stocked the " << v->name << " (trip " << v->trips << ", "
                << v->items << " items so far; " << (v->piles.size() > 1 ? "they hold " : "it holds ") << holds
                << ")\n";
          }
        }
      }
    }
    // Updated after every look, not just after deliveries. Otherwise pickups and drops into the
    // bin would distort the next difference.
    c.held = held;
  }
}

void SummariseStocking(std::ostream& out) {
  if (g_run.venues.empty()) return;
  int workers = 0;
  // Counts the crews as they stand at the end, not everyone hired during the run.
  for (const Venue& v : g_run.venues)
    if (const auto* s = v.spawner.TryGet()) workers += static_cast<int>(s->Current().size());
  out << "stocking: the bake line baked " << g_run.baked << " items; " << workers << " workers";
  for (const Venue& v : g_run.venues) out << "; " << v.items << " items in " << v.trips << " trips to the " << v.name;
  out << "\n";
}

}  // namespace brio::app
