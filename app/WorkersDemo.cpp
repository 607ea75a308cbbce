/*
 * Plays out a small cake economy in a corner of the level and reports it as text. The assets are
 * created first, then the level is built under one inactive root that wakes at the prewarm, after
 * which the machines and workers run by themselves. The call made after each frame compares what
 * it sees with the values kept in g_run and prints the differences, so trips, payments and
 * lootings are derived from changes of state. The same call moves the courier and upgrades the
 * spawner on a clock that starts when the scene manager is ready. The summary reads the totals
 * gathered on the way.
 */
#include "app/WorkersDemo.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Cast.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/player/ModelPlayer.h"
#include "world/stacking/ModelShowcase.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableBuyer.h"
#include "world/stacking/ModelStackableSource.h"
#include "world/stacking/StackInteractor.h"
#include "world/workers/BatchWorkerSource.h"
#include "world/workers/ModelStackWorker.h"
#include "world/workers/ModelWorkerSpawner.h"
#include "world/workers/WorkerTargets.h"

namespace brio::app {
namespace workers {

using Core::Progression::ProgressionNode;
using engine::Vector3;
using World::Looting::LootableDefinition;
using World::Looting::ModelLootableBatch;
using World::Stacking::ModelStack;
using World::Stacking::ModelStackableBatch;
using World::Stacking::StackableDefinition;
using World::Workers::ModelStackWorker;
using World::Workers::ModelWorkerSpawner;

// Brings the corner up when the prewarm begins: its machines and workers draw
// on the engine's random stream, and the prewarm's own draw (how full the
// other demos' shelves start) stays what it was without them.
class CornerSwitch : public engine::Component {
  BRIO_COMPONENT(CornerSwitch, engine::Component)

 public:
  engine::Ref<engine::Object> corner;
  BRIO_FIELDS(corner)

 protected:
  void OnEnable() override {
    // With no scene manager there is no prewarm to wait for, so the corner wakes at once. The
    // manager is remembered for OnDisable, which has to take the listener off the same one.
    if (auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true)) {
      manager_ = sm;
      sm->Prewarm.AddListener(Core::MVVM::MakeListener<&CornerSwitch::OnPrewarm>(this));
    } else {
      OnPrewarm();
    }
  }
  void OnDisable() override {
    // The listener is built anew from the same method and object, which is how the one added in
    // OnEnable is found. A manager that is already gone leaves nothing to remove.
    if (auto* sm = manager_.TryGet()) sm->Prewarm.RemoveListener(Core::MVVM::MakeListener<&CornerSwitch::OnPrewarm>(this));
    manager_ = {};
  }

 private:
  void OnPrewarm() {
    if (auto* o = corner.TryGet()) o->SetActive(true);
  }
  engine::Ref<Core::Services::ServiceSceneManager> manager_;
};

// Far from the other demos' areas and routes.
constexpr float kX = 60.f;
constexpr float kZ = 40.f;
constexpr int kPrice = 4;
constexpr int kPrintedTrips = 8;
constexpr double kCourierStart = 1.0;  // real seconds after the level is ready
constexpr double kCourierAtShowcase = 1.0;
constexpr double kCourierAtBuyer = 1.5;
constexpr int kCourierTrips = 2;
constexpr double kUpgradeAt = 3.0;
constexpr int kTopSpawnerLevel = 3;  // later runs on the same data start there

// Plain pointers to the assets, filled by CreateWorkersContent. The level's build and the
// observers use them without a null check, so the content has to be created before either runs.
struct Content {
  StackableDefinition* cake = nullptr;
  LootableDefinition* tips = nullptr;
  Modules::Boosters::Core::BoosterDefinition* stackBooster = nullptr;
  Modules::Boosters::Core::BoosterDefinition* tipsBooster = nullptr;
  ProgressionNode *spawner = nullptr, *speed = nullptr, *capacity = nullptr, *oven = nullptr, *ovenChannel = nullptr,
                  *showcase = nullptr;
  World::Stacking::BuyerConfiguration* prices = nullptr;
  ModelStackWorker* worker = nullptr;
};
Content g_content;

// What was last seen of one hired worker. Its place in Run::workers is its place in the spawner's
// list, and that place plus 1 is its number in the printed lines. targetOf is compared with the
// current target but never dereferenced, since what it points to may be gone.
struct Tracked {
  engine::Ref<ModelStackWorker> worker;
  bool delivering = false;
  std::string target;  // the last target it walked to
  World::Workers::IWorkerTarget* targetOf = nullptr;  // and the target that name was read from,
  engine::Ref<engine::Component> targetComponent;     // while this lives
};

// The state of one run, with the last seen values that the observers compare against. Scene
// objects are held by Ref, so a destroyed one reads as null. A ready of -1 means that the clock
// has not started, and a courierLeg of -1 lets leg 0 count as new.
struct Run {
  engine::Ref<ModelWorkerSpawner> spawner;
  engine::Ref<ModelLootableBatch> money;
  engine::Ref<ModelStack> courier;
  engine::Ref<engine::Transform> showcaseGive, buyerArea;
  engine::Ref<engine::Collider> moneyArea;
  std::vector<Tracked> workers;
  int trips = 0, toShowcase = 0, toBin = 0, elsewhere = 0;
  int bought = 0, paid = 0, collected = 0, reported = 0, lastAmount = 0;
  double ready = -1;
  int courierLeg = -1;
  bool playerOnPile = false;
  bool upgraded = false;
};
Run g_run;

engine::Object* g_corner = nullptr;  // the corner's root during the level's build

// An object without a parent of its own goes under the corner, so it sleeps and wakes with it.
// This holds only while g_corner is set, that is during BuildWorkersLevel.
engine::Object* Create(const std::string& name, engine::Object* parent = nullptr) {
  return engine::CreateObject(name, parent != nullptr ? parent : g_corner);
}

// The position is a place in the level and not an offset from the parent: callers pass full
// coordinates built on kX and kZ even for children of an object that already stands there.
engine::Transform& Point(const std::string& name, const Vector3& at, engine::Object* parent) {
  auto* o = Create(name, parent);
  o->Tf().SetPosition(at);
  return o->Tf();
}

// A 2 x 2 x 2 interactor area under `owner` at `at`, bound to `channel`.
engine::Transform& Area(engine::Object* owner, const std::string& channel, const Vector3& at) {
  // The name joins owner and channel, as in "CakeTrayChannelStackPop", which keeps the two areas
  // of the showcase apart.
  auto& tf = Point(owner->Name() + channel, at, owner);
  tf.Owner().AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  tf.Owner().AddComponent<World::Stacking::StackInteractor>(
      [&](World::Stacking::StackInteractor& i) { i.property = channel; });
  return tf;
}

ModelStackableBatch& Pile(const char* name, const Vector3& at, int capacity) {
  auto* o = Create(name);
  o->Tf().SetPosition(at);
  auto& pile = o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = g_content.cake;
    b.anchor = &o->Tf();
  });
  pile.Capacity.SetValue(capacity);
  return pile;
}

// The worker walks to `target`: its name is read again only for another target.
void NoteTarget(Tracked& t, World::Workers::IWorkerTarget* target) {
  // The kept component serves as long as the target is the same and still lives. The second test
  // matters because a new target could be given the address of a destroyed one.
  engine::Component* c = t.targetOf == target ? t.targetComponent.TryGet() : nullptr;
  if (c == nullptr) {
    t.targetOf = target;
    // IWorkerTarget is not itself a component, so this casts across to the component side of the
    // same object. That gives null for a null target or one that is no component, and the name is
    // then cleared.
    c = dynamic_cast<engine::Component*>(target);
    t.targetComponent = c;
  }
  if (c == nullptr) t.target.clear();
  else t.target.assign(c->Owner().Name());
}

// Called when a worker enters or leaves its delivering state. Entering only prints the load;
// leaving completes a trip, counts it by the name of the last target and clears that name, so that
// the next trip can't inherit it.
void Trip(std::ostream& out, std::size_t index, Tracked& t, bool delivering, ModelStackWorker& w) {
  if (delivering) {
    // The limit is on trips completed, not on loads, so several workers loading before the eighth
    // trip ends can print more than eight of these lines. The weight is rounded to the nearest
    // whole number: 2.9999 prints as 3, where a plain cast would give 2.
    if (g_run.trips < kPrintedTrips)
      out << Stamp() << "workers: worker " << index + 1 << " loaded " << static_cast<int>(std::lround(w.Stack()->TotalWeight()))
          << " Cake at the CakeTray\n";
    return;
  }
  ++g_run.trips;
  // These names are the ones BuildWorkersLevel gives to the shelf and the bin. Renaming either
  // object there without changing it here moves its trips into elsewhere, which also takes the
  // trips that had no target.
  if (t.target == "CakeShowcase") ++g_run.toShowcase;
  else if (t.target == "CakeBin") ++g_run.toBin;
  else ++g_run.elsewhere;
  if (g_run.trips <= kPrintedTrips)
    out << Stamp() << "workers: worker " << index + 1 << " unloaded at the "
        << (t.target.empty() ? std::string("recycle point") : t.target) << " (trip " << g_run.trips << ")\n";
  t.target.clear();
}

void ObserveTrips(std::ostream& out) {
  ModelWorkerSpawner* spawner = g_run.spawner.TryGet();
  if (spawner == nullptr) return;
  // The list of tracked workers only grows: the entries beyond its present size are taken over
  // from the spawner's list. Going from 2 to 3 workers thus adds index 2 alone and leaves the
  // state of the first two as it was.
  if (g_run.workers.size() < spawner->Current().size()) {
    const std::size_t before = g_run.workers.size();
    for (std::size_t i = before; i < spawner->Current().size(); ++i)
      g_run.workers.push_back({spawner->Current()[i], false, {}, nullptr, {}});
    out << Stamp() << "workers: the spawner (level " << g_content.spawner->Progress.Value() << ") hired ";
    if (before == 0) out << g_run.workers.size() << " workers at scene start\n";
    else out << g_run.workers.size() - before << " more on its upgrade feedback, " << g_run.workers.size() << " in all\n";
  }
  for (std::size_t i = 0; i < g_run.workers.size(); ++i) {
    Tracked& t = g_run.workers[i];
    ModelStackWorker* w = t.worker.TryGet();
    // A worker that is gone or whose state machine hasn't started is passed over, but its entry
    // stays, so the numbers of the others don't shift.
    if (w == nullptr || !w->Fsm().IsInitialized()) continue;
    auto* deliver = engine::FastCast<World::Workers::SWorkerDeliver>(&w->Fsm().State());
    // The target is noted while the worker is still delivering, because once it has left that
    // state there is no deliver state to ask. A null target in between keeps the name noted
    // before.
    if (deliver != nullptr && deliver->Current() != nullptr) NoteTarget(t, deliver->Current());
    const bool delivering = deliver != nullptr;
    if (delivering != t.delivering) {
      t.delivering = delivering;
      Trip(out, i, t, delivering, *w);
    }
  }
}

void ObservePayments(std::ostream& out) {
  ModelLootableBatch* money = g_run.money.TryGet();
  if (money == nullptr) return;
  // Before the frame's takings are counted, so that the line shows what lay there.
  const auto* player = World::Player::ModelPlayer::Container().Resolve(true);
  const auto* area = g_run.moneyArea.TryGet();
  if (!g_run.playerOnPile && player != nullptr && area != nullptr &&
      area->Bounds().Contains(player->GetTransform().Position())) {
    g_run.playerOnPile = true;
    out << Stamp() << "workers: the player walks onto the buyer's money pile (" << g_run.lastAmount << " Tips)\n";
  }
  const int amount = money->Amount.Value();
  if (amount > g_run.lastAmount) {
    // The rise since the last look is the payment. A pile going from 8 to 12 Tips adds 4 to paid
    // and, at a price of 4, one cake to bought.
    const int paid = amount - g_run.lastAmount;
    g_run.paid += paid;
    g_run.bought += paid / kPrice;
    out << Stamp() << "workers: the buyer paid " << paid << " Tips for a Cake; its money pile holds " << amount << "\n";
  }
  // Whoever loots the pile takes from it: the player, on its errands.
  if (amount < g_run.lastAmount) g_run.collected += g_run.lastAmount - amount;
  g_run.lastAmount = amount;
}

// The courier takes cakes at the showcase and carries them to the buyer; the
// player comes by the money pile later on its errands.
void Script(std::ostream& out) {
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  // The clock waits for the scene to be ready. Without a scene manager the corner still wakes
  // through CornerSwitch, but the courier stays parked and the spawner isn't upgraded.
  if (sm == nullptr || !sm->Ready.Value()) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  if (g_run.ready < 0) g_run.ready = now;
  const double t = now - g_run.ready - kCourierStart;
  const double cycle = kCourierAtShowcase + kCourierAtBuyer;
  ModelStack* courier = g_run.courier.TryGet();
  // A negative t has to be kept out: -0.5 / 2.5 truncates to 0, which would pass for leg 0 and
  // send the courier off before its start time.
  if (courier != nullptr && t >= 0 && g_run.courierLeg < 2 * kCourierTrips) {
    // Each cycle of 2.5 s has two legs, an even one at the showcase and an odd one at the buyer. A
    // t of 3.6 lies in cycle 1 with 1.1 s gone, so leg 3. Counted from ready, the legs begin at 1,
    // 2, 3.5 and 4.5 s, and the courier leaves at 6 s.
    const int leg = static_cast<int>(t / cycle) * 2 + (std::fmod(t, cycle) >= kCourierAtShowcase ? 1 : 0);
    // Acts once on entering a leg. A long frame can jump over a leg, and the courier then goes
    // straight to where the clock says it should be.
    if (leg > g_run.courierLeg) {
      g_run.courierLeg = leg;
      // Tested before the parity, since the closing leg 4 is even and would otherwise send the
      // courier back to the showcase.
      if (leg >= 2 * kCourierTrips) {
        courier->Owner().Tf().SetPosition({kX + 20.f, 0.f, kZ + 10.f});
        out << Stamp() << "workers: the courier leaves with " << courier->Count() << " Cake\n";
      } else if (leg % 2 == 0) {
        courier->Owner().Tf().SetPosition(g_run.showcaseGive->Position());
        out << Stamp() << "workers: the courier stands at the showcase\n";
      } else {
        courier->Owner().Tf().SetPosition(g_run.buyerArea->Position());
        out << Stamp() << "workers: the courier brings " << courier->Count() << " Cake to the buyer\n";
      }
    }
  }
  // An upgrade of the spawner, then the feedback the upgrades window would emit.
  ModelWorkerSpawner* spawner = g_run.spawner.TryGet();
  if (!g_run.upgraded && spawner != nullptr && now - g_run.ready >= kUpgradeAt) {
    g_run.upgraded = true;
    const int level = g_content.spawner->Progress.Value();
    if (level < kTopSpawnerLevel) {
      // The level is raised before the feedback is emitted, so whoever answers it reads the new
      // level. The hiring is reported by ObserveTrips at a later frame, because that runs ahead of
      // this script.
      g_content.spawner->SetProgress(level + 1);
      out << Stamp() << "workers: the spawner is upgraded to level " << level + 1 << "; its feedback command fires\n";
      spawner->AmountUpgradedFeedback.Emit();
    } else {
      out << Stamp() << "workers: the spawner stands at its top level " << level << "\n";
    }
  }

}

}  // namespace workers

using namespace workers;

void CreateWorkersContent(engine::World& world, std::ostream& /*out*/) {
  g_content = {};
  g_run = {};
  // Templates come before the definitions that point at their components, and the cake definition
  // before the prices and the worker, which copy its pointer out of g_content as they are set up.
  auto* cakeTemplate = world.CreateTemplate("Cake");
  auto* cakeItem = &cakeTemplate->AddComponent<World::Stacking::ModelStackable>(
      [](World::Stacking::ModelStackable& m) { m.height = 0.4f; });
  g_content.cake = world.CreateAsset<StackableDefinition>("Cake", [&](StackableDefinition& d) {
    d.guid = "2c4e6a8b0d2f4a6c8e0b2d4f6a8c0e2d";
    d.template_ = cakeItem;
  });
  auto* tipTemplate = world.CreateTemplate("Tip");
  auto* tipItem = &tipTemplate->AddComponent<World::Looting::ModelLootable>();
  g_content.tips = world.CreateAsset<LootableDefinition>("Tips", [&](LootableDefinition& d) {
    d.guid = "3d5f7b9c1e3a5c7e9b1d3f5a7c9e1b3d";
    d.iconLabel = "tip";
    d.template_ = tipItem;
  });
  g_content.stackBooster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "WorkerStackBooster", [](auto& b) { b.guid = "4e6a8c0d2f4b6d8f0a2c4e6b8d0f2a4c"; });
  g_content.tipsBooster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "TipsBooster", [](auto& b) { b.guid = "5f7b9d1e3a5c7e9b1d3f5a7c9e1b3d5f"; });
  g_content.spawner = RaisedNode(world, "WorkerSpawner", "6a8c0e2f4b6d8f0a2c4e6b8d0f2a4c6e", 2);
  g_content.speed = RaisedNode(world, "WorkerSpeed", "7b9d1f3a5c7e9b1d3f5a7c9e1b3d5f7a", 0);
  g_content.capacity = RaisedNode(world, "WorkerCapacity", "8c0e2a4b6d8f0a2c4e6b8d0f2a4c6e8b", 0);
  g_content.oven = RaisedNode(world, "CakeOven", "9d1f3b5c7e9a1b3d5f7a9c1e3b5d7f9c", 1);
  g_content.ovenChannel = RaisedNode(world, "CakeOvenChannel", "0e2a4c6d8f0b2c4e6a8d0f2b4c6e8a0d", 0);
  g_content.showcase = RaisedNode(world, "CakeShowcase", "1f3b5d7e9a1c3d5f7b9e1a3c5d7f9b1e", 1);
  // Uses the same kPrice by which ObservePayments turns Tips back into cakes; a different price
  // here would falsify the count of cakes bought.
  g_content.prices = world.CreateAsset<World::Stacking::BuyerConfiguration>(
      "CakePrices", [](World::Stacking::BuyerConfiguration& c) { c.formulas = {{g_content.cake, kPrice}}; });

  auto* worker = world.CreateTemplate("StackWorker");
  worker->AddComponent<ModelStack>([&](ModelStack& s) {
    s.anchor = &worker->Tf();
    s.channelCapacity = {g_content.capacity, {3}};
    s.booster = g_content.stackBooster;
  });
  g_content.worker = &worker->AddComponent<ModelStackWorker>([](ModelStackWorker& w) {
    w.loadVariants = {g_content.cake};
    w.patienceSeconds = 3.f;
    w.channelSpeed = {g_content.speed, {5.f}};
  });
}

void BuildWorkersLevel() {
  g_run = {};
  // The root is switched off before it has children, so nothing built below runs until
  // CornerSwitch wakes it. The switch itself is a separate root, outside the part that sleeps.
  g_corner = engine::CreateObject("WorkersCorner");
  g_corner->SetActive(false);
  engine::CreateObject("WorkersCornerSwitch")->AddComponent<CornerSwitch>([](CornerSwitch& c) { c.corner = g_corner; });
  // The oven fills its tray, which the workers load from.
  auto& tray = Pile("CakeTray", {kX, 0.f, kZ + 6.f}, 10);
  tray.popPoint = &Point("CakeTrayPop", {kX, 0.f, kZ + 4.5f}, &tray.Owner());
  Area(&tray.Owner(), "ChannelStackPop", tray.popPoint->Position());
  tray.Owner().AddComponent<World::Workers::BatchWorkerSource>([](auto& s) { s.priority = 1.f; });
  auto* oven = Create("CakeOven");
  oven->Tf().SetPosition({kX, 0.f, kZ + 8.f});
  oven->AddComponent<World::Stacking::ModelStackableSource>([&](World::Stacking::ModelStackableSource& s) {
    s.node = g_content.oven;
    s.channel = {g_content.ovenChannel, {{10, 0.8f}}};
    s.spawnPoint = &oven->Tf();
    s.batch = &tray;
    s.initialCount = 4;
  });

  // The showcase: workers unload on one side, the courier takes on the other.
  auto& shelf = Pile("CakeShowcase", {kX + 6.f, 0.f, kZ}, 6);
  // Push and pop stand 1.5 to either side of the shelf at x = 66. With areas 2 wide, workers
  // unload between 63.5 and 65.5 and the courier takes between 66.5 and 68.5, so neither stands in
  // the other's area.
  shelf.pushPoint = &Point("CakeShowcasePush", {kX + 4.5f, 0.f, kZ}, &shelf.Owner());
  shelf.popPoint = &Point("CakeShowcasePop", {kX + 7.5f, 0.f, kZ}, &shelf.Owner());
  Area(&shelf.Owner(), "ChannelStackPush", shelf.pushPoint->Position());
  g_run.showcaseGive = &Area(&shelf.Owner(), "ChannelStackPop", shelf.popPoint->Position());
  shelf.Owner().AddComponent<World::Workers::BatchWorkerTarget>();
  shelf.Owner().AddComponent<World::Stacking::ModelShowcase>([&](World::Stacking::ModelShowcase& s) {
    s.node = g_content.showcase;
    s.batch = &shelf;
    s.capacity = 6;
  });

  // The bin, which is also where unwanted loads are taken.
  auto* bin = Create("CakeBin");
  bin->Tf().SetPosition({kX - 6.f, 0.f, kZ});
  // This point serves twice: the recycler takes loads here, and the spawner below gets it as the
  // workers' recycle point.
  auto& mouth = Point("CakeBinMouth", {kX - 4.5f, 0.f, kZ}, bin);
  bin->AddComponent<World::Stacking::ModelStackableRecycler>([&](World::Stacking::ModelStackableRecycler& r) {
    r.unstackPoint = &mouth;
    r.recyclable = {g_content.cake};
  });
  Area(bin, "ChannelStack", mouth.Position());
  bin->AddComponent<World::Workers::RecyclerWorkerTarget>([](auto& r) { r.requiredStackable = g_content.cake; });

  auto* spawner = Create("WorkerSpawner");
  spawner->Tf().SetPosition({kX, 0.f, kZ});
  auto& chill = Point("WorkerChill", {kX, 0.f, kZ - 3.f}, nullptr);
  g_run.spawner = &spawner->AddComponent<ModelWorkerSpawner>([&](ModelWorkerSpawner& s) {
    s.node = g_content.spawner;
    s.template_ = g_content.worker;
    s.chillPoint = &chill;
    s.recyclePoint = &mouth;
  });

  // The buyer with its money pile, and the courier who brings it cakes.
  auto* buyer = Create("CakeBuyer");
  buyer->Tf().SetPosition({kX + 12.f, 0.f, kZ});
  auto& till = Point("CakeBuyerTill", {kX + 12.f, 1.f, kZ}, buyer);
  auto* money = Create("CakeBuyerMoney", buyer);
  // Set 3 away from the buyer in z. The pile's box covers z 41.5 to 44.5 and the buyer's area 39
  // to 41, so someone collecting the money doesn't stand where cakes are handed over.
  money->Tf().SetPosition({kX + 12.f, 0.f, kZ + 3.f});
  g_run.moneyArea = &money->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 3}); });
  g_run.money = &money->AddComponent<ModelLootableBatch>([](ModelLootableBatch& b) {
    b.incomeBooster = g_content.tipsBooster;
    b.definition = g_content.tips;
  });
  buyer->AddComponent<World::Stacking::ModelStackableBuyer>([&](World::Stacking::ModelStackableBuyer& b) {
    b.config = g_content.prices;
    b.appendSource = &till;
  });
  g_run.buyerArea = &Area(buyer, "ChannelStack", {kX + 12.f, 0.f, kZ});

  auto* courier = Create("Courier");
  // The same parking place that Script sends the courier back to after its last leg, clear of both
  // areas it visits.
  courier->Tf().SetPosition({kX + 20.f, 0.f, kZ + 10.f});
  g_run.courier = &courier->AddComponent<ModelStack>([&](ModelStack& s) {
    s.anchor = &courier->Tf();
    s.channelCapacity = {g_content.capacity, {2}};
    s.booster = g_content.stackBooster;
  });

  // From here on Create would make root objects. The pointer is a plain one and would not notice
  // the corner being destroyed.
  g_corner = nullptr;
}

void ObserveWorkers(std::ostream& out) {
  ObserveTrips(out);
  ObservePayments(out);
  Script(out);
  // Compares totals, so the line appears only in a frame in which the pile shrank, and it gives
  // the sum collected so far and not the latest amount.
  if (g_run.collected != g_run.reported) {
    g_run.reported = g_run.collected;
    out << Stamp() << "workers: the player collected " << g_run.collected << " Tips from the buyer's pile\n";
  }
}

// The three destinations add up to the number of trips. The recycle point is named only if some
// trip ended there, while the count of workers covers all that were ever tracked.
void SummariseWorkers(std::ostream& out) {
  out << "workers: " << g_run.workers.size() << " hired, " << g_run.trips << " trips (" << g_run.toShowcase
      << " to the showcase, " << g_run.toBin << " to the bin";
  if (g_run.elsewhere > 0) out << ", " << g_run.elsewhere << " to the recycle point";
  out << "); the buyer bought " << g_run.bought << " Cake and paid " << g_run.paid << " Tips; the player collected "
      << g_run.collected << "\n";
}

}  // namespace brio::app
