/*
 * Lines up a workbench, a till and a door along the x axis and reports what happens as the player
 * passes them. The trigger and toggle components do the detecting; listeners attached here turn
 * their signals into printed lines and counts. All of it shares g_state, which CreateAssets resets
 * and fills, so that call comes before the level is built and the player is equipped. Observe, run
 * after each frame, adds the two scripted steps: a price printout once the scene is ready, and the
 * raising of the door's parent node when the player reaches the door.
 */
#include "app/Zones.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "app/DemoRoute.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/prices/NodeLevelInfo.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "world/looting/LootAccount.h"
#include "world/looting/LootableDefinition.h"
#include "world/player/ModelPlayer.h"
#include "world/triggers/BindToggleOnHitbox.h"
#include "world/triggers/ModelLockedTrigger.h"
#include "world/triggers/ToggleArea.h"
#include "world/triggers/TriggerArea.h"
#include "world/triggers/TriggerInvoker.h"

namespace brio::app::zones {
namespace {

using ::World::Triggers::SignalTrigger;
using ::World::Triggers::TriggerState;

// The counter's till, whose serve zone reports on "ChannelServe".
class TillModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(TillModel, Core::MVVM::AViewModel)
 public:
  Core::MVVM::ObservableCommand<SignalTrigger> ChannelServe;
  TillModel() { BRIO_EXPOSE(ChannelServe); }
};

struct Counts {
  int enter = 0, stay = 0, exit = 0;
};

// Kept at file level because the listeners capture nothing and reach it from there. The stream is
// a plain pointer, so it has to outlive the objects whose listeners print to it.
struct State {
  std::ostream* out = nullptr;
  engine::Ref<World::Looting::LootableDefinition> coins, gems;
  engine::Ref<Core::Progression::ProgressionNode> doorParent, door;
  std::map<std::string, Counts> reports;  // per area, by name
  std::vector<std::string> areaOrder;     // first report first
  bool priced = false, raised = false;
  bool bubble = false, working = false;  // as last printed
};
State g_state;

using route::kCounterX;
using route::kDoorX;
using route::kWorkbenchX;

std::ostream& Out() { return *g_state.out; }

// The box is 2 wide and centred on x, so it reaches from x - 1 to x + 1: a player coming along the
// route enters a zone one unit before its centre.
engine::Object* Box(const std::string& name, float x, engine::Object* parent = nullptr) {
  auto* o = engine::CreateObject(name, parent);
  o->Tf().SetPosition({x, 0, 0});
  o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  return o;
}

// Prefers the name of the view model's object, falls back on the invoker's own object, and gives
// "none" when the signal carries no live invoker.
std::string Who(const SignalTrigger& s) {
  auto* invoker = s.Invoker.TryGet();
  if (invoker == nullptr) return "none";
  auto vm = invoker->VM();
  return vm ? vm->Owner().Name() : invoker->Owner().Name();
}

// Every report of an area: Enter and Exit printed, all three counted.
void Report(const std::string& area, const SignalTrigger& s) {
  auto [it, first] = g_state.reports.try_emplace(area);
  // The map sorts by name, which would put Door ahead of Till, so the order of first reports is
  // kept separately for the summary.
  if (first) g_state.areaOrder.push_back(area);
  Counts& c = it->second;
  switch (s.State) {
    case TriggerState::Enter: ++c.enter; break;
    // Returns instead of breaking: a visitor that stays is counted without a line of its own.
    case TriggerState::Stay: ++c.stay; return;
    case TriggerState::Exit: ++c.exit; break;
  }
  Out() << Stamp() << "trigger " << area << ": " << ToString(s.State) << " (" << Who(s) << ")\n";
}

std::string OneLine(std::string label) {
  // Ends because the text put in has no line break itself. A label of two lines "a" and "b"
  // becomes "a | b".
  for (std::size_t at; (at = label.find('\n')) != std::string::npos;) label.replace(at, 1, " | ");
  return label;
}

// The door's next level, priced in both currencies, against the door's own
// instalment account holding part of it.
void PrintPrice() {
  auto* coins = g_state.coins.TryGet();
  auto* gems = g_state.gems.TryGet();
  auto* door = g_state.door.TryGet();
  if (coins == nullptr || gems == nullptr || door == nullptr) return;
  Core::Progression::Prices::NodeLevelInfo level;
  level.price = std::vector<Core::Progression::Prices::PriceEntry>{{coins, 12000}, {gems, 1500}};
  // An account of its own for this door, keyed "upgrade_door", so the sums set here are separate
  // from an account under another name.
  World::Looting::LootAccount account("upgrade_" + door->guid);
  account.GetBalance(coins).SetValue(4500);
  account.GetBalance(gems).SetValue(0);
  // Formatted in a stream of its own, so that fixed notation and the single decimal don't stay set
  // on the shared output.
  std::ostringstream paid;
  paid << std::fixed << std::setprecision(1) << level.CalculateProgress(account) * 100.f;
  // A negative progress counts as 0, so both -1 and 0 announce level 1, and a progress of 2
  // announces level 3.
  Out() << Stamp() << "price of the door's level " << std::max(door->Progress.Value(), 0) + 1 << ": \""
        << OneLine(level.BuildUpgradeLabel()) << "\"\n";
  Out() << Stamp() << "still due with 4500 coins paid in: \"" << OneLine(level.BuildEstimateLabel(account))
        << "\", paid " << paid.str() << "%\n";
}

}  // namespace

void CreateAssets(engine::World& world, std::ostream& out) {
  g_state = {};
  g_state.out = &out;
  g_state.coins = world.CreateAsset<World::Looting::LootableDefinition>("Coins", [](auto& d) {
    d.guid = "0c01a5e2b7d94f6e8a1b2c3d4e5f6071";
    d.iconLabel = "coin";
  });
  g_state.gems = world.CreateAsset<World::Looting::LootableDefinition>("Gems", [](auto& d) {
    d.guid = "9e4d2c1b0a8f4e7d6c5b4a3928171605";
    d.iconLabel = "gem";
  });
  // Made before the door, which refers to it. The door's parentStep of 1 is the progress that
  // Observe later gives this node.
  auto* parent = world.CreateAsset<Core::Progression::ProgressionNode>("DoorParent", [](auto& n) {
    n.guid = "door_parent";
    n.analyticsName = "DoorParent";
  });
  g_state.doorParent = parent;
  g_state.door = world.CreateAsset<Core::Progression::ProgressionNode>("Door", [&](auto& n) {
    n.guid = "door";
    n.analyticsName = "Door";
    n.parent = parent;
    n.parentStep = 1;
  });
}

void BuildLevel() {
  // Only the flags that belong to one level are cleared. The price flag and the counts stay, so a
  // second build on the same assets doesn't print the price again and adds to the same totals.
  g_state.raised = g_state.bubble = g_state.working = false;
  auto* zones = engine::CreateObject("Zones");

  Box("Workbench", kWorkbenchX, zones)->AddComponent<::World::Triggers::ToggleArea>([](auto& t) {
    t.propertyName = "IsWorking";
  });

  auto* till = engine::CreateObject("Till", zones);
  auto* tillModel = &till->AddComponent<TillModel>();
  tillModel->ChannelServe.AddListener(
      Core::MVVM::Listener<SignalTrigger>(tillModel, [](const SignalTrigger& s) { Report("Till", s); }));
  // The zone is a child of the till and names the till model's command by its string, so the two
  // spellings have to agree.
  Box("ServeZone", kCounterX, till)->AddComponent<::World::Triggers::TriggerArea>([](auto& a) {
    a.property = "ChannelServe";
  });

  auto* door = engine::CreateObject("Door", zones);
  auto* locked = &door->AddComponent<::World::Triggers::ModelLockedTrigger>([](auto& l) { l.node = g_state.door; });
  locked->ChannelTrigger.AddListener(
      Core::MVVM::Listener<SignalTrigger>(locked, [](const SignalTrigger& s) { Report("Door", s); }));
  locked->Unlocked.AddListener(Core::MVVM::Listener<>(locked, [] {
    const auto* n = g_state.door.TryGet();
    Out() << Stamp() << "unlock announced: the door (node level " << (n ? n->Progress.Value() : -1) << ")\n";
  }));
  locked->BubbleVisible.AddListener(Core::MVVM::Listener<bool>(locked, [](const bool& shown) {
    // Only a change from the last printed state gives a line. As that state starts as hidden, a
    // first report of false prints nothing.
    if (shown == g_state.bubble) return;
    g_state.bubble = shown;
    Out() << Stamp() << "door bubble " << (shown ? "shown" : "hidden") << "\n";
  }));
  Box("DoorZone", kDoorX, door)->AddComponent<::World::Triggers::TriggerArea>([](auto& a) {
    a.property = "ChannelTrigger";
  });

}

void EquipPlayer(engine::Object* player) {
  // Without a player model the object still gets its two trigger components and only the working
  // line is missing. The listener goes on first, so that no change they cause is missed.
  if (auto* model = player->GetComponent<::World::Player::ModelPlayer>()) {
    model->IsWorking.AddListener(Core::MVVM::Listener<bool>(model, [](const bool& on) {
      if (on == g_state.working) return;
      g_state.working = on;
      Out() << Stamp() << "toggle Workbench: player IsWorking " << (on ? "on" : "off") << "\n";
    }));
  }
  player->AddComponent<::World::Triggers::BindToggleOnHitbox>();
  player->AddComponent<::World::Triggers::TriggerInvoker>();
}

void Observe(std::ostream& /*out*/) {
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  // Stands ahead of the search for the player, so the price is printed even if there is none.
  if (!g_state.priced) {
    g_state.priced = true;
    PrintPrice();
  }
  auto* player = ::World::Player::ModelPlayer::Container().Resolve(true);
  if (player == nullptr) return;
  auto* door = g_state.door.TryGet();
  auto* parent = g_state.doorParent.TryGet();
  // The player stands at the door: unlock it by raising the door's parent.
  const float x = player->GetTransform().Position().x;
  // Reached at the middle of the door's zone, which the player has entered one unit earlier, while
  // the door could still be locked. If a node is missing the flag stays down and the test is made
  // again next frame.
  if (!g_state.raised && door != nullptr && parent != nullptr && x >= kDoorX) {
    // Set before the node is raised, so this step runs once per level whichever way it ends.
    g_state.raised = true;
    if (door->IsUnlocked.Value()) {
      Out() << Stamp() << "the door's node is already unlocked (level " << door->Progress.Value() << ")\n";
    } else {
      Out() << Stamp() << "raising the door's parent node to 1\n";
      parent->SetProgress(1);
    }
  }
}

void Summarise(std::ostream& out) {
  if (g_state.areaOrder.empty()) out << "trigger reports: none\n";
  for (const std::string& area : g_state.areaOrder) {
    // The lookup finds an existing entry, since Report adds an area to the map and to the order
    // together.
    const Counts& c = g_state.reports[area];
    out << "trigger reports " << area << ": Enter " << c.enter << ", Stay " << c.stay << ", Exit " << c.exit << "\n";
  }
}

}  // namespace brio::app::zones
