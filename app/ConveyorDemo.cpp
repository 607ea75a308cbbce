/*
 * Sets up, feeds and reports on a bake belt with two branches. The content step creates the goods
 * kinds, nodes, venue and belt material and keeps them in g_content; the level step turns those
 * specs into objects and starts g_belt afresh, so it has to come second. From then on
 * DoughDelivery spawns dough at the raw pile, the conveyor takes it from there, and its
 * EntryFinished event leads to OnFinished, which compares pile counts to tell which branch
 * delivered. One branch index ties g_content.branches, the conveyor's branches, landed, g_finished
 * and g_labels together, so their order must stay the same.
 */
#include "app/ConveyorDemo.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Spline.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/levelsmap/LevelMapPartModel.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "world/conveyor/ModelConveyor.h"
#include "world/conveyor/ServiceConveyorTextureScroller.h"
#include "world/conveyor/StackableUpgrader.h"
#include "world/looting/LootableDefinition.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Core::Services::ServiceSceneManager;
using World::Conveyor::ConveyorBranch;
using World::Conveyor::ModelConveyor;
using World::Conveyor::StackableUpgrader;
using World::Stacking::ModelStackable;
using World::Stacking::ModelStackableBatch;
using World::Stacking::ModelStackableUpgradeable;
using World::Stacking::StackableDefinition;
using World::Stacking::StackableUpgradeType;

// Far from the other demos' areas, so no walker ever stands on the belt.
constexpr float kBeltZ = 60.f;
constexpr float kPathLength = 8.f;
// Also the limit for later deliveries: a new dough is spawned while the pile holds fewer than this
// many.
constexpr int kDough = 6;              // the first load
constexpr float kDeliverySeconds = 5.f;  // one more dough, in game time
// Shared by both branches, so one busy branch can use up all four lines of a load.
constexpr int kPrintedPerLoad = 4;

// One station as data. `from` and `to` are x positions along the belt, which starts at x = 0, so
// they have to lie between 0 and kPathLength with `from` below `to`.
struct StationSpec {
  const char* name;
  StackableUpgradeType stage;
  float from, to;
  ProgressionNode* level;
  int skin;
};

struct BranchSpec {
  const char* name;
  StackableDefinition* product;
  ProgressionNode* unlock;
  std::vector<StationSpec> stations;
};

// Filled by CreateConveyorContent and read by each level build. The pointers are plain ones to
// assets of the world, and `out` points at the caller's stream, which therefore has to outlive
// every landing that is still to be printed.
struct Content {
  StackableDefinition* dough = nullptr;
  std::vector<BranchSpec> branches;
  ProgressionNode* conveyorLevel = nullptr;
  ProgressionNode* speed = nullptr;
  ProgressionNode* capacity = nullptr;
  ProgressionNode* baked = nullptr;
  Modules::LevelsMap::CafeData* cafe = nullptr;
  engine::Material* belt = nullptr;
  std::ostream* out = nullptr;
};
Content g_content;

// Per load of the level, and over the run.
struct Belt {
  engine::Ref<ModelConveyor> conveyor;
  // The pile's count when its last arrival was noted, not a running total; the total is
  // g_finished.
  std::vector<int> landed;  // per branch, in its pile
  int printed = 0;
  bool reported = false;
};
// Replaced as a whole by each level build, which also re-arms the once-per-load report and the
// print allowance.
Belt g_belt;
// Sized when the content is created and left alone by the level build, so the counts carry over
// from one load to the next.
std::vector<int> g_finished;  // per branch, over the run
std::vector<std::string> g_labels;

// Brings dough to the raw pile once the level is ready: a first load, then one
// now and then. (Pushes into piles draw from the engine's random stream, which
// the other demos' prewarm draws from: nothing of the belt moves before that.)
class DoughDelivery : public engine::Component {
  BRIO_COMPONENT(DoughDelivery, engine::Component)
 public:
  engine::Ref<ModelStackableBatch> pile;
  BRIO_FIELDS(pile)

 protected:
  void OnUpdate() override {
    ModelStackableBatch* p = pile.TryGet();
    if (p == nullptr) return;
    // The first load waits here, frame after frame, for a scene manager that exists and says
    // Ready. The timer does not run during that wait, so the first extra dough comes a full
    // kDeliverySeconds after the load.
    if (!started_) {
      auto* sm = ServiceSceneManager::Container().Resolve(true);
      if (sm == nullptr || !sm->Ready.Value()) return;
      started_ = true;
      for (int i = 0; i < kDough; ++i) p->Spawn(p->Owner().Tf());
      return;
    }
    timer_ += engine::Time::DeltaTime();
    if (timer_ < kDeliverySeconds) return;
    // Cleared before the pile is looked at, so a delivery skipped because of a full pile is not
    // made up for: the next try comes five seconds later.
    timer_ = 0.f;
    // Only while the belt keeps up: a long run would pile dough without end.
    if (p->Amount.Value() < kDough) p->Spawn(p->Owner().Tf());
  }

 private:
  bool started_ = false;
  float timer_ = 0.f;
};

// Stands in for the skin choice: the look the player picked for the station,
// set once the station has read its stored one.
class PlayersLook : public engine::Component {
  BRIO_COMPONENT(PlayersLook, engine::Component)
 public:
  engine::Ref<StackableUpgrader> station;
  int skin = 0;
  BRIO_FIELDS(station, skin)

 protected:
  void OnStart() override {
    // Going through SetValue replaces whatever skin the station holds by then; a station that is
    // gone is passed over.
    if (StackableUpgrader* s = station.TryGet()) s->SkinId.SetValue(skin);
  }
};

// Creates a node and puts it at `level`. Zero is written like any other level; a negative one
// leaves the node's progress untouched.
ProgressionNode* Node(engine::World& world, const char* name, const char* guid, int level) {
  auto* n = world.CreateAsset<ProgressionNode>(name, [&](ProgressionNode& p) { p.guid = guid; });
  if (level >= 0) n->SetProgress(level);
  return n;
}

// Makes a product in two halves that share a name: a template carrying the upgradeable item with
// its costs, and the definition asset that points at that item. The template comes first because
// the definition needs the item's address.
StackableDefinition* Bakeable(engine::World& world, const char* name, const char* guid, int c1, int c2, int c3) {
  auto* t = world.CreateTemplate(name);
  auto* item = &t->AddComponent<ModelStackableUpgradeable>([&](ModelStackableUpgradeable& m) {
    m.cost1 = c1;
    m.cost2 = c2;
    m.cost3 = c3;
  });
  return world.CreateAsset<StackableDefinition>(name, [&](StackableDefinition& d) {
    d.guid = guid;
    d.template_ = item;
  });
}

// The pile uses its own object's transform as anchor, so moving the object moves the place where
// items stack.
ModelStackableBatch& Pile(const std::string& name, StackableDefinition* kind, const engine::Vector3& at) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  return o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = kind;
    b.anchor = &o->Tf();
  });
}

// Gives the four bake values in stage order, for example "1.00/1.00/0.00/0.00" for an item with
// the first two stages complete.
std::string Stages(const ModelStackableUpgradeable& item) {
  return Fixed(item.UpgradeBake1.Value()) + "/" + Fixed(item.UpgradeBake2.Value()) + "/" +
         Fixed(item.UpgradeBake3.Value()) + "/" + Fixed(item.UpgradeBake4.Value());
}

// A product landed: the pile whose count grew holds it on top.
void OnFinished() {
  ModelConveyor* conveyor = g_belt.conveyor.TryGet();
  if (conveyor == nullptr) return;
  for (std::size_t k = 0; k < conveyor->branches.size(); ++k) {
    ConveyorBranch& branch = conveyor->branches[k];
    ModelStackableBatch* pile = branch.resultBatch.TryGet();
    // The event does not say which branch it came from, so each pile is compared with its noted
    // count. With landed at {2, 1} and piles now holding 3 and 1, the first branch alone gets past
    // this line.
    if (pile == nullptr || pile->Amount.Value() <= g_belt.landed[k]) continue;
    g_belt.landed[k] = pile->Amount.Value();
    // Counting and keeping the label come before the print checks below, so the summary stays
    // complete after the print allowance is spent.
    ++g_finished[k];
    const std::string label = branch.costLabel ? branch.costLabel->GetText() : std::string();
    g_labels[k] = label;
    // The newest item is the last in the pile's content. The cast gives null for an item without
    // bake stages, which is then counted but not printed.
    const auto* item = dynamic_cast<const ModelStackableUpgradeable*>(pile->Content().back().TryGet());
    if (item == nullptr || g_content.out == nullptr || g_belt.printed >= kPrintedPerLoad) continue;
    ++g_belt.printed;
    *g_content.out << Stamp() << "conveyor: finished " << item->Definition->Name() << " on the "
                   << g_content.branches[k].name << " branch, baked " << Stages(*item) << ", costs " << item->Cost()
                   << "; price label \"" << label << "\"\n";
  }
}

}  // namespace

void CreateConveyorContent(engine::World& world, std::ostream& out) {
  // Both globals are cleared first, so nothing from an earlier content set is left for the steps
  // below to build on.
  g_content = {};
  g_belt = {};
  g_content.out = &out;
  auto* t = world.CreateTemplate("Dough");
  auto* raw = &t->AddComponent<ModelStackable>();
  g_content.dough = world.CreateAsset<StackableDefinition>("Dough", [&](StackableDefinition& d) {
    d.guid = "3c5e7a9b1d3f5a7c9e1b3d5f7a9c1e3d";
    d.template_ = raw;
  });
  // The last three numbers are the costs of stages one to three. The bun's stations work on stages
  // one and two, and its third cost is 0; the croissant's work on one and three, so its 8 belongs
  // to a stage it does visit.
  auto* bun = Bakeable(world, "GlazedBun", "4d6f8a0c2e4b6d8f0a2c4e6b8d0f2a4e", 4, 6, 0);
  auto* croissant = Bakeable(world, "Croissant", "5e7a9c1b3d5f7a9c1e3b5d7f9a1c3e5f", 5, 3, 8);
  g_content.conveyorLevel = Node(world, "ConveyorLevel", "6f8b0d2a4c6e8a0c2e4b6d8f0a2c4e70", 1);
  g_content.speed = Node(world, "ConveyorSpeed", "7a9c1e3b5d7f9a1c3e5b7d9f1a3c5e71", 0);
  g_content.capacity = Node(world, "ConveyorCapacity", "8b0d2f4a6c8e0b2d4f6a8c0e2b4d6f72", 0);
  g_content.baked = Node(world, "ConveyorBaked", "9c1e3a5b7d9f1c3e5a7b9d1f3c5e7a73", 0);
  // Each row gives the branch name, product, unlock node and stations in belt order. The topping
  // station's node is put at 0 while the other three stand at 1, which gives the report a station
  // of each kind. The name is also the prefix of the branch's scene objects.
  g_content.branches = {
      {"Bun",
       bun,
       Node(world, "BunBranch", "0d2f4b6c8e0a2d4f6b8c0e2a4d6f8b74", 1),
       {{"BunOven", StackableUpgradeType::Bake1, 1.f, 3.f, Node(world, "BunOven", "1e3a5c7d9f1b3e5a7c9d1f3b5e7a9c75", 1), 0},
        {"BunGlaze", StackableUpgradeType::Bake2, 4.f, 6.f, Node(world, "BunGlaze", "2f4b6d8e0a2c4f6b8d0e2a4c6f8b0d76", 1),
         StackableUpgrader::kRareSkin}}},
      {"Croissant",
       croissant,
       Node(world, "CroissantBranch", "3a5c7e9f1b3d5a7c9e1f3b5d7a9c1e77", 1),
       {{"CroissantOven", StackableUpgradeType::Bake1, 1.f, 3.f,
         Node(world, "CroissantOven", "4b6d8f0a2c4e6b8d0f2a4c6e8b0d2f78", 1), 1},
        {"CroissantTopping", StackableUpgradeType::Bake3, 4.f, 6.f,
         Node(world, "CroissantTopping", "5c7e9a1b3d5f7c9e1a3b5d7f9c1e3a79", 0), 0}}},
  };

  // The venue pays in the looting demo's coins (a currency of its own without them).
  World::Looting::LootableDefinition* money = nullptr;
  // Looks the coins up by asset name, so they must exist by now under exactly that name; otherwise
  // the fallback currency is used.
  for (auto* kind : world.FindAssets<World::Looting::LootableDefinition>())
    if (kind->Name() == "Coins") money = kind;
  if (money == nullptr)
    money = world.CreateAsset<World::Looting::LootableDefinition>("Cash", [](World::Looting::LootableDefinition& d) {
      d.guid = "6d8f0b2c4e6a8d0f2b4c6e8a0d2f4b7a";
      d.iconLabel = "cash";
    });
  g_content.cafe = world.CreateAsset<Modules::LevelsMap::CafeData>("CafeVenue", [&](Modules::LevelsMap::CafeData& d) {
    d._name = "Corner Cafe";
    d._passiveIncomeLevels = {{money, 1.f, 100, 10}};
  });
  g_content.belt = world.CreateAsset<engine::Material>("ConveyorBelt", [](engine::Material&) {});
  // Sized from the branch list, so this has to follow its assignment above; OnFinished indexes
  // both vectors without a range check.
  g_finished.assign(g_content.branches.size(), 0);
  g_labels.assign(g_content.branches.size(), std::string());
}

void BuildConveyorLevel() {
  auto* spot = engine::CreateObject("VenueSpot");
  auto& part = spot->AddComponent<Modules::LevelsMap::LevelMapPartModel>(
      [](Modules::LevelsMap::LevelMapPartModel& p) { p._cafeData = g_content.cafe; });
  // Makes the part just created the map's current one. The part gets its venue data in the setup
  // callback, before it is published here.
  engine::CreateObject("LevelsMap")
      ->AddComponent<Modules::LevelsMap::LevelsMapModel>()
      .CurrentLevelPart.SetValue(&part);

  ModelStackableBatch& dough = Pile("DoughPile", g_content.dough, {-3.f, 0.f, kBeltZ});
  engine::CreateObject("DoughDelivery", &dough.Owner())->AddComponent<DoughDelivery>([&](DoughDelivery& d) {
    d.pile = &dough;
  });

  std::vector<ConveyorBranch> branches;
  for (std::size_t k = 0; k < g_content.branches.size(); ++k) {
    const BranchSpec& spec = g_content.branches[k];
    // Lanes lie 4 apart, at z = 60 and z = 64. The station boxes are 2 deep and so reach 1 to
    // either side, which keeps one branch's stations off the other's belt.
    const float z = kBeltZ + 4.f * static_cast<float>(k);
    const std::string name = spec.name;
    ConveyorBranch b;
    b.unlockNode = spec.unlock;
    auto& path = engine::CreateObject(name + "Belt")->AddComponent<engine::Spline>([&](engine::Spline& s) {
      s.SetShape(engine::SplineShape::Linear);
      // A straight belt from x = 0 to x = 8. The knots carry the full coordinates, because the
      // spline's object is not moved after its creation.
      s.SetKnots(std::vector<engine::Vector3>{{0.f, 0.f, z}, {kPathLength, 0.f, z}});
    });
    b.path = &path;
    for (const StationSpec& st : spec.stations) {
      auto* station = engine::CreateObject(st.name);
      auto* box = engine::CreateObject(std::string(st.name) + "Area", station);
      // Centres the area between its ends and makes it as long as their distance: from 1 to 3
      // gives a centre of 2 and a length of 2, the next station's 4 to 6 a centre of 5, leaving a
      // gap of 1 between the two.
      box->Tf().SetPosition({(st.from + st.to) * 0.5f, 0.f, z});
      auto& collider = box->AddComponent<engine::BoxCollider>(
          [&](engine::BoxCollider& c) { c.SetSize({st.to - st.from, 2.f, 2.f}); });
      auto& upgrader = station->AddComponent<StackableUpgrader>([&](StackableUpgrader& u) {
        u.node = st.level;
        u.upgradeType = st.stage;
        u.hitbox = &collider;
      });
      station->AddComponent<PlayersLook>([&](PlayersLook& l) {
        l.station = &upgrader;
        l.skin = st.skin;
      });
      // Stations are added in the order of the spec, which is also the order of the report.
      b.upgraders.emplace_back(&upgrader);
    }
    // The pile stands 2 past the belt's end, at x = 10, clear of the last station's area.
    b.resultBatch = &Pile(name + "Pile", spec.product, {kPathLength + 2.f, 0.f, z});
    b.costLabel = &engine::CreateObject(name + "PriceLabel")->AddComponent<engine::TextLabel>();
    // Both branches share this one node, so it is not a count per branch.
    b.bakeCounter = g_content.baked;
    branches.push_back(std::move(b));
  }

  auto& conveyor = engine::CreateObject("BakeConveyor")->AddComponent<ModelConveyor>([&](ModelConveyor& c) {
    c.node = g_content.conveyorLevel;
    // This empties the local vector. Code after this point has to go through conveyor.branches, as
    // the sizing of `landed` does.
    c.branches = std::move(branches);
    c.src = &dough;
    c.speed = {g_content.speed, {4.f, 6.f}};
    c.capacity = {g_content.capacity, {8, 12}};
  });
  g_belt = {};
  g_belt.conveyor = engine::Ref<ModelConveyor>(&conveyor);
  // Must be done before the first landing, since OnFinished indexes this vector. Zero fits the
  // piles, which have been given no items here.
  g_belt.landed.assign(conveyor.branches.size(), 0);
  // OnFinished takes no argument and finds the conveyor through g_belt, so that reference has to
  // be set before the event can fire.
  conveyor.EntryFinished.AddListener(Core::MVVM::Listener<>(&conveyor, [] { OnFinished(); }));

  engine::CreateObject("BeltScroller")
      ->AddComponent<World::Conveyor::ServiceConveyorTextureScroller>(
          [](World::Conveyor::ServiceConveyorTextureScroller& s) {
            s.scrollable = {g_content.belt};
            // Scrolls along y alone, the component that the closing summary prints as the belt
            // offset.
            s.dir = {0.f, 0.5f};
          });
}

void ObserveConveyor(std::ostream& out) {
  auto* sm = ServiceSceneManager::Container().Resolve(true);
  ModelConveyor* conveyor = g_belt.conveyor.TryGet();
  if (sm == nullptr || !sm->Ready.Value() || conveyor == nullptr || g_belt.reported) return;
  // Set once the level is ready and the conveyor exists, so frames before that do not use up the
  // one report of this load.
  g_belt.reported = true;
  out << Stamp() << "conveyor: " << conveyor->branches.size() << " branches, money icon \"" << conveyor->moneyIconName
      << "\"\n";
  for (std::size_t k = 0; k < conveyor->branches.size(); ++k) {
    const ConveyorBranch& b = conveyor->branches[k];
    std::ostringstream s;
    // The line is put together in a buffer and written in one go.
    s << Stamp() << "conveyor: " << g_content.branches[k].name << " branch, speed boost " << Fixed(b.BoostSpeed())
      << ", stations";
    for (const auto& ref : b.upgraders) {
      const StackableUpgrader* st = ref.TryGet();
      if (st == nullptr) continue;
      s << " " << st->Owner().Name() << " (" << (st->Level() > 0 ? "bought" : "not bought") << ", skin "
        << st->SkinId.Value() << (st->SkinId.Value() >= StackableUpgrader::kRareSkin ? " rare" : "") << ", rating "
        << st->RatingScore() << ")";
    }
    out << s.str() << "\n";
  }
}

void SummariseConveyor(std::ostream& out) {
  int total = 0, rating = 0;
  std::ostringstream s;
  for (std::size_t k = 0; k < g_finished.size(); ++k) {
    total += g_finished[k];
    s << (k > 0 ? ", " : "") << g_content.branches[k].name << " " << g_finished[k] << " (label \"" << g_labels[k]
      << "\")";
  }
  // Sums over whatever is in the global skinnable set when the summary is made; with the set empty
  // the rating is 0.
  for (auto* skinnable : Modules::Skins::ISkinnable::Set().Items()) rating += skinnable->RatingScore();
  // Without a material, as when no content was created, a zero offset is printed.
  const engine::Vector2 offset = g_content.belt != nullptr ? g_content.belt->MainTextureOffset() : engine::Vector2{};
  out << "conveyor: finished " << total << " items: " << s.str() << "; stations' rating " << rating
      << ", belt offset " << Fixed(offset.y) << "\n";
}

}  // namespace brio::app
