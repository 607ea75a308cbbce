/*
 * Builds two piles of goods, a shelf and a counter, and narrates how the player's carried stack
 * moves goods between them. Content creation fills a file-wide record of assets and the output
 * stream, which level building and equipping the player then read, so it has to run first. The
 * per-frame observer waits for the scene manager to be ready, takes hold of the player's stack,
 * and turns progress along the route into log lines and figures kept in a second file-wide record.
 * The closing summary reads that record together with the piles as they stand at that moment.
 */
#include "app/StackingDemo.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

#include "app/Content.h"
#include "app/DemoRoute.h"
#include "app/PlayerDemo.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/stacking/AreaHideStack.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/StackInteractor.h"
#include "world/stacking/StackableBatchComponents.h"
#include "world/player/ModelPlayer.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Core::Services::ServiceSceneManager;
using Modules::Boosters::Core::BoosterDefinition;
using World::Stacking::ModelStack;
using World::Stacking::ModelStackable;
using World::Stacking::ModelStackableBatch;
using World::Stacking::StackableDefinition;

using route::kCounterX;
using route::kShelfX;
using route::Leg;
constexpr float kBoostSeconds = 3.f;

// Filled by CreateStackingContent and read by the level, player and report code below. Nothing
// here frees these pointers.
struct Content {
  StackableDefinition* bun = nullptr;
  BoosterDefinition* booster = nullptr;
  ProgressionNode* shelfLevel = nullptr;
  ProgressionNode* carrierLevel = nullptr;
  std::ostream* out = nullptr;
};
Content g_content;

// One walk per level load; a new player (a reloaded level) starts it over.
struct Walk {
  // Held as a Ref, not a raw pointer, because the player's stack can go away with its level while
  // this record lives on.
  engine::Ref<ModelStack> carrier;
  Leg leg = Leg::Waiting;
  // The hidden and boosted flags hold the state seen on the last observed frame, so that
  // ObserveStacking prints only when one changes.
  bool hidden = false;
  bool boosted = false;
  bool done = false;
  // Written by OnLeg at the end of each shelf stay. A capacity stays 0 if no stay ended in that
  // booster state.
  int heldMost = 0, capacityOff = 0, capacityOn = 0;
  int shelfBefore = -1, counterBefore = -1;  // landed counts when the walk began
};
Walk g_walk;

// Searches by object name on each call and returns the first match, or null when there is none,
// which callers have to handle.
ModelStackableBatch* PileNamed(const char* name) {
  for (auto* pile : engine::FindObjectsOfType<ModelStackableBatch>(false))
    if (pile->Owner().Name() == name) return pile;
  return nullptr;
}

std::string Labels() {
  std::ostringstream s;
  for (const char* name : {"BunShelf", "Counter"}) {
    // The stream position is still 0 for the first name, so the separator appears only between
    // entries.
    if (s.tellp() > 0) s << ", ";
    const ModelStackableBatch* pile = PileNamed(name);
    s << name << " " << (pile != nullptr ? pile->Label.Value() : std::string("(none)"));
  }
  return s.str();
}

// Reads the booster without a null check, so the stack must have one set, as EquipCarriedStack
// does.
std::string Carrying(const ModelStack& stack) {
  std::ostringstream s;
  s << "player holds " << stack.Count() << " Bun (capacity " << stack.Capacity() << ", booster "
    << (stack.booster->Active() ? "on" : "off") << ")";
  return s.str();
}

// The level's owner of both piles' capacities, as a machine's level would be.
class PileOwner : public engine::Component {
  BRIO_COMPONENT(PileOwner, engine::Component)
 public:
  engine::Ref<ModelStackableBatch> pile;
  int capacity = 0;
  BRIO_FIELDS(pile, capacity)

 protected:
  // Follows the pile reference unchecked, so it must be filled in by the initialiser passed to
  // AddComponent, as Own does.
  void OnCreate() override { pile->Capacity.SetValue(capacity); }
};

// Hears the prewarm before the piles' own prewarm components do (it is
// enabled first), so it reports the piles as the prewarm finds them.
class PrewarmReport : public engine::Component {
  BRIO_COMPONENT(PrewarmReport, engine::Component)
 protected:
  void OnEnable() override {
    if (auto* sm = ServiceSceneManager::Container().Resolve(true)) {
      // Remembers the manager that was subscribed to, so OnDisable unsubscribes from that one
      // without resolving again. With no manager it stays empty and OnDisable does nothing.
      manager_ = engine::Ref<ServiceSceneManager>(sm);
      sm->Prewarm.AddListener(Core::MVVM::MakeListener<&PrewarmReport::OnPrewarm>(this));
    }
  }
  void OnDisable() override {
    if (auto* sm = manager_.TryGet()) sm->Prewarm.RemoveListener(Core::MVVM::MakeListener<&PrewarmReport::OnPrewarm>(this));
  }

 private:
  void OnPrewarm() {
    if (g_content.out != nullptr) *g_content.out << Stamp() << "stacking: before the prewarm: " << Labels() << "\n";
  }
  engine::Ref<ServiceSceneManager> manager_;
};

engine::Object* Box(const char* name, engine::Object* parent, float x) {
  auto* o = engine::CreateObject(name, parent);
  o->Tf().SetPosition({x, 0.f, 0.f});
  o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  return o;
}

// The channel string serves twice: as the name of the child trigger box and as the interactor's
// property. The box gets the pile's x but z 0, where the pile itself has z 2.
ModelStackableBatch* Pile(const char* name, float x, const char* channel) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition({x, 0.f, 2.f});
  auto* pile = &o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = g_content.bun;
    b.anchor = &o->Tf();
  });
  Box(channel, o, x)->AddComponent<World::Stacking::StackInteractor>(
      [&](World::Stacking::StackInteractor& i) { i.property = channel; });
  return pile;
}

// Last under its pile: creation runs in hierarchy order, so this capacity
// comes after the one the spawner's level sets.
void Own(ModelStackableBatch* pile, int capacity) {
  engine::CreateObject("Owner", &pile->Owner())->AddComponent<PileOwner>([&](PileOwner& p) {
    p.pile = pile;
    p.capacity = capacity;
  });
}

// What the goods do as the player's route reaches `leg`.
void OnLeg(Leg leg, ModelStack& stack, std::ostream& out) {
  // Each stay at the shelf ends with what the player has.
  if (leg == Leg::ToCounter || leg == Leg::ToCounterAgain) {
    out << Stamp() << "stacking: " << Carrying(stack) << "\n";
    // The larger of the two stays is kept: ending them with 3 and then 5 leaves 5. The booster's
    // state at this moment picks which capacity field is written, so a boost that ran out before
    // the second stay ended would overwrite capacityOff and leave capacityOn at 0.
    g_walk.heldMost = std::max(g_walk.heldMost, stack.Count());
    (stack.booster->Active() ? g_walk.capacityOn : g_walk.capacityOff) = stack.Capacity();
  }
  // Starts the boost as the player leaves the counter, so it is already running on the way to the
  // second shelf stay. Capacity is read after the seconds are added.
  if (leg == Leg::BackToShelf) {
    g_content.booster->AddSeconds(kBoostSeconds);
    out << Stamp() << "stacking: stack booster started for " << kBoostSeconds << " s: capacity " << stack.Capacity() << "\n";
  }
  // Stays null for legs without a text of their own, and then no line is printed.
  const char* where = nullptr;
  switch (leg) {
    case Leg::AtShelf:
    case Leg::AtShelfAgain: where = "at the shelf's give area"; break;
    case Leg::ToCounter: where = "walking to the counter past the workbench, the hide area and the door"; break;
    case Leg::AtCounter:
    case Leg::AtCounterAgain: where = "at the counter's take area"; break;
    case Leg::BackToShelf: where = "walking back to the shelf"; break;
    case Leg::ToCounterAgain: where = "walking to the counter"; break;
    default: break;
  }
  if (where != nullptr) out << Stamp() << "stacking: " << where << "\n";
}

}  // namespace

// Resets both records first, so no pointer or walk result from an earlier call survives. The
// stream is kept by address and must outlive the level, since the prewarm report writes to it
// later.
void CreateStackingContent(engine::World& world, std::ostream& out) {
  g_content = {};
  g_walk = {};
  g_content.out = &out;
  auto* t = world.CreateTemplate("Bun");
  // This component on the template is what the definition below points to, so the template has to
  // be made first.
  auto* item = &t->AddComponent<ModelStackable>([](ModelStackable& m) { m.height = 0.4f; });
  g_content.bun = world.CreateAsset<StackableDefinition>("Bun", [&](StackableDefinition& d) {
    d.guid = "7c1e5a3b9d2f4e6a8b0c1d2e3f4a5b6c";
    d.template_ = item;
    d.weight = 1.f;
  });
  g_content.booster = world.CreateAsset<BoosterDefinition>("StackBooster", [](BoosterDefinition& b) {
    b.guid = "2b4d6f8a0c1e3a5c7e9b1d3f5a7c9e0b";
    b.title = "Double stack";
  });
  g_content.shelfLevel = world.CreateAsset<ProgressionNode>(
      "BunShelfLevel", [](ProgressionNode& n) { n.guid = "9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d"; });
  g_content.carrierLevel = world.CreateAsset<ProgressionNode>(
      "CarrierLevel", [](ProgressionNode& n) { n.guid = "1f2e3d4c5b6a7f8e9d0c1b2a3f4e5d6c"; });
}

void BuildStackingLevel() {
  engine::CreateObject("PrewarmReport")->AddComponent<PrewarmReport>();
  ModelStackableBatch* shelf = Pile("BunShelf", kShelfX, "ChannelStackPop");
  engine::CreateObject("Spawner", &shelf->Owner())
      ->AddComponent<World::Stacking::ComponentStackableSpawner>([&](World::Stacking::ComponentStackableSpawner& s) {
        s.channelInitialAmount = {g_content.shelfLevel, {3, 5}};
        s.batch = shelf;
      });
  engine::CreateObject("Prewarm", &shelf->Owner())->AddComponent<World::Stacking::ComponentStackableBatchPrewarm>();
  // Has to follow the Spawner and Prewarm objects, because Own relies on its object being the
  // pile's last child. Made earlier, the 12 could be replaced by the capacity from the spawner's
  // level.
  Own(shelf, 12);
  // The counter gets no spawner or prewarm, only a capacity of 10.
  Own(Pile("Counter", kCounterX, "ChannelStackPush"), 10);

  Box("HideArea", nullptr, route::kHideX)->AddComponent<World::Stacking::AreaHideStack>();
}

void EquipCarriedStack(engine::Object* player) {
  player->AddComponent<ModelStack>([&](ModelStack& s) {
    s.anchor = &player->Tf();
    s.channelCapacity = {g_content.carrierLevel, {3}};
    s.booster = g_content.booster;
  });
}

// Meant to run after each frame. It returns early until the manager is ready and a player with a
// stack exists.
void ObserveStacking(std::ostream& out) {
  auto* sm = ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  if (!g_walk.carrier) {
    auto* player = World::Player::ModelPlayer::Container().Resolve(true);
    ModelStack* stack = player != nullptr ? player->Stack() : nullptr;
    // A finished walk is not started again for a later player, so its figures remain for the
    // summary.
    if (stack == nullptr || g_walk.done) return;
    // Clears what an unfinished walk of an earlier player left behind before the new starting
    // amounts are taken.
    g_walk = {};
    g_walk.carrier = engine::Ref<ModelStack>(stack);
    out << Stamp() << "stacking: before the walk: " << Labels() << "; " << Carrying(*stack) << "\n";
    // A missing pile leaves its starting amount at -1, and SummariseStacking reads a negative
    // shelf amount as no walk.
    if (auto* shelf = PileNamed("BunShelf")) g_walk.shelfBefore = shelf->Amount.Value();
    if (auto* counter = PileNamed("Counter")) g_walk.counterBefore = counter->Amount.Value();
  }
  ModelStack* stack = g_walk.carrier.TryGet();
  if (stack == nullptr || g_walk.done) return;

  const Leg leg = PlayerLeg();
  // Steps through the legs one at a time, relying on the order of the enum's values. If the route
  // moves from AtShelf to AtCounter between two frames, OnLeg still runs for a ToCounter lying
  // between them, and the shelf stay is recorded.
  while (g_walk.leg < leg && g_walk.leg < Leg::Forward) {
    g_walk.leg = static_cast<Leg>(static_cast<int>(g_walk.leg) + 1);
    OnLeg(g_walk.leg, *stack, out);
  }
  // Checked after the catch-up loop, so the last legs are reported before the closing lines. From
  // here on, hide and booster changes are no longer printed.
  if (leg > Leg::AtCounterAgain) {
    g_walk.done = true;
    out << Stamp() << "stacking: after the walk: " << Labels() << "; " << Carrying(*stack) << "\n";
    out << Stamp() << "stacking: player walked through the zones and back\n";
    return;
  }

  if (stack->Hidden() != g_walk.hidden) {
    g_walk.hidden = stack->Hidden();
    out << Stamp() << "stacking: " << (g_walk.hidden ? "the tower vanishes in the hide area" : "the tower shows again") << "\n";
  }
  const bool boosted = stack->BoosterActive.Value();
  if (boosted != g_walk.boosted) {
    g_walk.boosted = boosted;
    // Only the end is printed, because OnLeg has already announced the start.
    if (!boosted) out << Stamp() << "stacking: stack booster over: capacity " << stack->Capacity() << "\n";
  }
}

}  // namespace brio::app

namespace brio::app {

void SummariseStacking(std::ostream& out) {
  out << "piles: " << Labels() << "\n";
  if (g_walk.shelfBefore < 0) {
    out << "goods: the player did not walk\n";
    return;
  }
  const ModelStackableBatch* shelf = PileNamed("BunShelf");
  const ModelStackableBatch* counter = PileNamed("Counter");
  const ModelStack* stack = g_walk.carrier.TryGet();
  // Both amounts are net changes since the walk began: a shelf going from 5 to 1 gives 4 taken,
  // and a counter going from 0 to 4 gives 4 left. A pile or stack that no longer exists counts as
  // 0.
  out << "goods: the player " << (g_walk.done ? "walked shelf, counter, shelf, counter" : "stopped on the route") << ", took "
      << (shelf != nullptr ? g_walk.shelfBefore - shelf->Amount.Value() : 0) << " Bun from the shelf, left "
      << (counter != nullptr ? counter->Amount.Value() - g_walk.counterBefore : 0) << " on the counter, held at most "
      << g_walk.heldMost << " (capacity " << g_walk.capacityOff << ", " << g_walk.capacityOn
      << " under the booster), holds " << (stack != nullptr ? stack->Count() : 0) << "\n";
}

}  // namespace brio::app
