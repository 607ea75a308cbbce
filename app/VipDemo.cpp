/*
 * Runs a lounge where VIP guests ask for a glazed cake and pay into a pile, and reports their
 * visits. CreateVipContent makes the assets and the guest templates that BuildVipLevel and
 * OpenLounge use. BuildVipLevel places the door, the cell, the pile and the HUD icon, but the
 * service that sends guests is created later, by ObserveVip, once the scene manager is ready. From
 * then on each call of ObserveVip compares the guests and the pile with what it saw last time,
 * updates the counters in g_run and lets Pantry supply the player.
 */
#include "app/VipDemo.h"

#include <cmath>
#include <ostream>
#include <string>
#include <string_view>

#include "app/Content.h"
#include "app/PlayerDemo.h"
#include "app/VisitTracker.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "customers/common/Goods.h"
#include "customers/npc/VisualNpc.h"
#include "customers/vip/VipCustomers.h"
#include "engine/Animator.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/camera/CameraState.h"
#include "world/camera/FocusBindings.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/player/ModelPlayer.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackableUpgradeable.h"
#include "world/triggers/TriggerArea.h"

namespace brio::app {
namespace {

using namespace Modules::VipCustomer;  // NOLINT: the demo's own VIP content
using Core::Progression::ProgressionNode;
using engine::Vector3;
using World::Stacking::ModelStackableUpgradeable;
using World::Stacking::StackableUpgradeType;

constexpr Vector3 kCell{7.5f, 0.f, 2.4f};
constexpr Vector3 kDoor{7.5f, 0.f, 7.f};
constexpr Vector3 kPile{9.5f, 0.f, 2.4f};
// Where a pantry cake is placed just before it is appended to the player's stack.
constexpr Vector3 kPantry{9.f, 0.f, 1.f};
constexpr float kReach = 2.f;  // half the side of a guest's hand-over area
constexpr float kPantryReach = 3.f;  // the pantry serves a little beyond it
// Written into the service's timer once, on the first call after the one that opens the lounge.
constexpr float kFirstGuest = 0.5f;
constexpr int kPrinted = 3;  // guests whose whole visit is printed

struct Content {
  Customers::Common::GoodsDefinition* cake = nullptr;
  World::Looting::LootableDefinition* tips = nullptr;
  Modules::Boosters::Core::BoosterDefinition* income = nullptr;
  ProgressionNode* open = nullptr;
  VipCustomerModel* guests[2] = {nullptr, nullptr};
};
Content g_content;

struct Guest {
  std::string name;
  // The guest's SpentCount at the last look; the difference from the current value is what was
  // handed over since.
  int spent = 0;
  // Also set for a guest who leaves with nothing, so a guest lands in at most one of full, partial
  // and unserved.
  bool settled = false;  // its payment counted
};

struct Run {
  // Empty until OpenLounge runs, which is how ObserveVip knows that the lounge is still to be
  // opened.
  engine::Ref<ServiceVipCustomers> service;
  engine::Ref<World::Looting::ModelLootableBatch> pile;
  engine::Ref<Customers::Npc::ProgressionSpawnPoint> door;
  engine::Ref<VipCustomerCell> cell;
  bool primed = false;
  // The camera listener sets the first flag, and ObserveVip, which has the output stream, prints
  // the line once and sets the second.
  bool filmed = false, filmedPrinted = false;
  VisitTracker<Guest> guests;
  int full = 0, partial = 0, unserved = 0, handed = 0, fromPantry = 0;
  // The pile's amount at the last look; a difference from it is taken as a payment.
  int lastMoney = 0;
  long rewards = 0;
};
Run g_run;

// Puts the guest's current state into a word. ObserveVip compares these words as text, so
// "awaiting" and "leaving" must be changed in both places. A guest without a machine gives "none",
// and one in none of the four states gives "gone".
const char* StateOf(VipCustomerModel& v) {
  const VipMachine* m = v.StateMachine();
  if (m == nullptr) return "none";
  if (m->IsIn<States::FollowArrivalPointState>()) return "arriving";
  if (m->IsIn<States::AwaitProductsState>()) return "awaiting";
  if (m->IsIn<States::DropMoneyState>()) return "paying";
  if (m->IsIn<States::LeaveTheCafeState>()) return "leaving";
  return "gone";
}

// Builds the template from the parts up, because the model needs the agent, the animator and the
// tower, and the presenter and the trigger in turn need the model. The model is returned since the
// service takes its prefabs as models.
VipCustomerModel* GuestTemplate(engine::World& world, const char* name, engine::AnimatorController* controller,
                                float speed) {
  auto* t = world.CreateTemplate(name);
  auto* agent = &t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetStoppingDistance(0.2f); });
  auto* body = world.CreateTemplateChild(t, "Body");
  auto* animator = &body->AddComponent<engine::Animator>([&](engine::Animator& a) { a.SetController(controller); });
  world.CreateTemplateChild(body, "Hands");
  auto* stackObject = world.CreateTemplateChild(t, "Tower");
  stackObject->Tf().SetLocalPosition({0, 1.f, 0.4f});
  auto* tower = &stackObject->AddComponent<Customers::Common::ModelCustomerStack>(
      [&](Customers::Common::ModelCustomerStack& s) { s.anchor = &stackObject->Tf(); });
  auto* vip = &t->AddComponent<VipCustomerModel>([&](VipCustomerModel& m) {
    m._defaultSpeed = speed;
    // A guest holding goods walks at four fifths of its speed: 2 becomes 1.6, and 2.5 becomes 2.
    m._speedOnHolding = speed * 0.8f;
    m._navMeshAgent = agent;
    m._animator = animator;
    m._modelCustomerStack = tower;
  });
  auto* bubble = world.CreateTemplateChild(t, "Bubble");
  bubble->Tf().SetLocalPosition({0, 2.5f, 0});
  bubble->AddComponent<engine::Canvas>();
  auto* icon = &world.CreateTemplateChild(bubble, "Wanted")->AddComponent<engine::Image>();
  auto* count = &world.CreateTemplateChild(bubble, "Missing")->AddComponent<engine::TextLabel>();
  auto* timer = &world.CreateTemplateChild(bubble, "Timer")->AddComponent<engine::TextLabel>();
  auto* view = &t->AddComponent<VipCustomerView>([&](VipCustomerView& v) {
    v._stackableIcon = icon;
    v._requiredCountOutput = count;
    v._timerTextOutput = timer;
    v._uiParent = &bubble->Tf();
  });
  t->AddComponent<VipCustomerPresenter>([&](VipCustomerPresenter& p) {
    p._model = vip;
    p._view = view;
  });
  auto* area = world.CreateTemplateChild(t, "HandOver");
  // The side is twice the reach, so the area is 4 by 4 and extends 2 from the guest each way.
  area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2 * kReach, 2, 2 * kReach}); });
  area->AddComponent<VipCustomerTrigger>([&](VipCustomerTrigger& h) { h._vipCustomerModel = vip; });
  area->AddComponent<World::Triggers::TriggerArea>([](World::Triggers::TriggerArea& a) { a.property = "ChannelTrigger"; });
  return vip;
}

// Needs the cell and the door from BuildVipLevel, and the guest templates and assets from
// CreateVipContent.
void OpenLounge() {
  auto* o = engine::CreateObject("VipLounge");
  g_run.service = &o->AddComponent<ServiceVipCustomers>([&](ServiceVipCustomers& s) {
    s._node = g_content.open;
    s._customerRotationOnAwait = {0, 180, 0};  // facing the counter's side
    s._settings._spawnDelay = {8.f, 12.f};
    // One cake: the player's route passes the lounge only briefly before its errands.
    s._settings._requiredProductsCount = {1, 1};
    s._settings._vipCustomerPrefabs = {g_content.guests[0], g_content.guests[1]};
    // The guests want the cake at the Bake2 stage, which is why Pantry puts its cakes through both
    // stages.
    s._products = {StackableNodePair{g_content.open, g_content.cake, StackableUpgradeType::Bake2}};
    s._customerArrivalPoints = {g_run.cell};
    s._spawnPoints = {g_run.door};
    s._lootableDefinition = g_content.tips;
  });
  // The first guest's camera shot: a view of the lounge from the counter's side.
  auto* shot = engine::CreateObject("VipShot", o);
  shot->Tf().SetPosition(kCell);
  // Equal parts down and forward: the shot looks at the cell from above at 45 degrees.
  shot->Tf().SetForward({0.f, -1.f, 1.f});
  shot->AddComponent<World::Camera::CameraState>([](World::Camera::CameraState& c) { c.distance = 12.f; });
  shot->AddComponent<World::Camera::BindFocusCameraStateOneShot>([](auto& b) {
    // Has to match the name of the service's CameraOneShot, the event the listener below also
    // hears.
    b.property = "CameraOneShot";
    b.duration = 1.f;
  });
  g_run.service->CameraOneShot.AddListener(Core::MVVM::Listener<>(g_run.service.Get(), [] { g_run.filmed = true; }));
}

// The player's glazed cakes: what an awaiting guest still misses, once the
// player stands by it holding none.
void Pantry(VipCustomerModel& vip) {
  // Relies on the order of the route's legs: nothing is served until the player is past
  // AtCounterAgain, nor while the guest is not awaiting.
  if (PlayerLeg() <= route::Leg::AtCounterAgain || !vip.IsAwaiting.Value()) return;
  const RequiredStackable* asked = vip.RequiredStackable();
  auto* player = World::Player::ModelPlayer::Container().Resolve(true);
  if (asked == nullptr || player == nullptr) return;
  // Reach first: finding the player's stack walks its children.
  const Vector3 d = player->GetTransform().Position() - vip.GetTransform().Position();
  if (std::abs(d.x) > kPantryReach || std::abs(d.z) > kPantryReach) return;
  World::Stacking::ModelStack* stack = player->Stack();
  // Waits while something is still on its way to or from the stack, so that the check for held
  // cakes below sees a settled stack.
  if (stack == nullptr || stack->Flights() > 0) return;
  for (const auto& held : stack->Stack())
    if (held && held->Definition.TryGet() == g_content.cake) return;
  // One cake for each still missing: with 1 required and 0 spent, one is made. A stack that cannot
  // take another ends the loop early, and a later call can supply the rest.
  for (int missing = asked->RequiredCount.Value() - asked->SpentCount.Value();
       missing > 0 && stack->CanAccept(g_content.cake); --missing) {
    // The cast holds because the cake's template, set in CreateVipContent, is a
    // ModelStackableUpgradeable.
    auto* cake = static_cast<ModelStackableUpgradeable*>(g_content.cake->Spawn());
    cake->Process(StackableUpgradeType::Bake1, 1.f);
    cake->Process(StackableUpgradeType::Bake2, 1.f);
    cake->Tf().SetPosition(kPantry);
    stack->Append(cake);
    ++g_run.fromPantry;
  }
}

}  // namespace

void CreateVipContent(engine::World& world, std::ostream& /*out*/) {
  // Both content and run start afresh, so references from an earlier world are not kept.
  g_content = {};
  g_run = {};
  auto* item = &world.CreateTemplate("VipCakeItem")->AddComponent<ModelStackableUpgradeable>([](ModelStackableUpgradeable& u) {
    u.cost1 = 4;
    u.cost2 = 3;
    u.height = 0.3f;
  });
  g_content.cake = world.CreateAsset<Customers::Common::GoodsDefinition>("GlazedCake", [&](auto& d) {
    d.guid = "vip-glazed-cake";
    d.template_ = item;
  });
  auto* coin = &world.CreateTemplate("VipTipCoin")->AddComponent<World::Looting::ModelLootable>();
  g_content.tips = world.CreateAsset<World::Looting::LootableDefinition>("VipTips", [&](auto& d) {
    d.guid = "vip-tips";
    d.template_ = coin;
  });
  g_content.income = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "VipIncome", [](auto& b) { b.guid = "0b2d4f6a8c0e2b4d6f8a0c2e4b6d8f0a"; });
  // The service, the door, the cell and the wanted product all refer to this one node, so a change
  // to it affects all four.
  g_content.open = world.CreateAsset<ProgressionNode>("VipLoungeOpen", [](ProgressionNode& n) {
    n.guid = "1c3e5a7b9d1f3c5e7a9b1d3f5c7e9a1c";
    n.initialStep = 1;
  });
  auto* controller = world.CreateAsset<engine::AnimatorController>("VipAnimator", [](engine::AnimatorController& c) {
    c.parameters = {{"Movement", engine::AnimatorParameterType::Float}};
  });
  g_content.guests[0] = GuestTemplate(world, "VipCritic", controller, 2.f);
  g_content.guests[1] = GuestTemplate(world, "VipStar", controller, 2.5f);
}

void BuildVipLevel() {
  g_run = {};
  auto* doorObject = engine::CreateObject("VipDoor");
  doorObject->Tf().SetPosition(kDoor);
  // The door stands at z 7 and the cell at z 2.4 with the same x, so facing -z points arriving
  // guests straight at the cell.
  doorObject->Tf().SetForward({0, 0, -1});
  g_run.door = &doorObject->AddComponent<Customers::Npc::ProgressionSpawnPoint>(
      [](Customers::Npc::ProgressionSpawnPoint& p) { p._node = g_content.open; });
  auto* pileObject = engine::CreateObject("VipTipsPile");
  pileObject->Tf().SetPosition(kPile);
  // The pile is made before the cell, whose setup reads g_run.pile.
  g_run.pile = &pileObject->AddComponent<World::Looting::ModelLootableBatch>([](World::Looting::ModelLootableBatch& b) {
    b.incomeBooster = g_content.income;
    b.maxAmount = 1000000;
  });
  auto* cellObject = engine::CreateObject("VipCell");
  cellObject->Tf().SetPosition(kCell);
  g_run.cell = &cellObject->AddComponent<VipCustomerCell>([](VipCustomerCell& c) {
    c._node = g_content.open;
    c._lootableBatch = g_run.pile;
  });
  // The HUD's icon of the awaiting guest: the presenter stays on, the icon shows and hides.
  auto* hud = engine::CreateObject("VipHud");
  hud->AddComponent<engine::Canvas>();
  auto* iconObject = engine::CreateObject("VipIcon", hud);
  auto* image = &engine::CreateObject("Face", iconObject)->AddComponent<engine::Image>();
  auto* label = &engine::CreateObject("Countdown", iconObject)->AddComponent<engine::TextLabel>();
  auto* model = &iconObject->AddComponent<UI::UiVipCustomerIconModel>();
  auto* view = &iconObject->AddComponent<UI::UiVipCustomerIconView>([&](UI::UiVipCustomerIconView& v) {
    v._icon = image;
    v._awaitingTimeOutput = label;
  });
  // Sits on the HUD's root, while its model and view are on the icon's own object, so hiding the
  // icon does not switch the presenter off.
  hud->AddComponent<UI::UiVipCustomerIconPresenter>([&](UI::UiVipCustomerIconPresenter& p) {
    p._model = model;
    p._view = view;
  });
}

void ObserveVip(std::ostream& out) {
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  // Does nothing in a level without a cell, and waits until the services are ready before opening
  // the lounge.
  if (!g_run.cell || sm == nullptr || !sm->Ready.Value()) return;
  if (!g_run.service) {
    OpenLounge();
    out << Stamp() << "vip: the lounge opens at " << Vec(kCell) << "\n";
    // Opening takes up this call; the timer is set and guests are looked at from the next one.
    return;
  }
  ServiceVipCustomers* service = g_run.service.TryGet();
  if (service == nullptr) return;
  if (!g_run.primed) {
    g_run.primed = true;
    service->_timer = kFirstGuest;  // the opening's first guest does not keep the player waiting
  }
  if (g_run.filmed && !g_run.filmedPrinted) {
    g_run.filmedPrinted = true;
    out << Stamp() << "vip: the camera films the first VIP\n";
  }
  // Begin, a See per guest, then End make up one pass: a guest the service no longer lists is not
  // seen in it, and End reports that visit as over.
  g_run.guests.Begin();
  for (VipCustomerModel* vip : service->SpawnedCustomers()) {
    // The visit is keyed by the packed id, so its number and data stay with the guest from one
    // call to the next.
    const auto look = g_run.guests.See(vip->Id().Packed(), StateOf(*vip));
    const int number = look.visit.number;
    Guest& g = look.visit.data;
    const RequiredStackable* asked = vip->RequiredStackable();
    if (look.began) {
      g.name = vip->Owner().Name();
      if (number <= kPrinted && asked != nullptr)
        out << Stamp() << "vip: VIP " << number << " (" << g.name << ") comes for " << asked->RequiredCount.Value()
            << " GlazedCake baked twice, reward " << asked->MoneyReward << "\n";
    }
    const std::string_view state = look.now;
    if (look.Changed() && number <= kPrinted) {
      if (state == "awaiting")
        out << Stamp() << "vip: VIP " << number << " awaits at " << Vec(vip->GetTransform().Position()) << "\n";
      if (state == "leaving") out << Stamp() << "vip: VIP " << number << " is done and will leave\n";
    }
    // Adds the difference, not 1, so several cakes handed over between two calls are all counted.
    // It comes before the payment check, which compares g.spent with what was asked.
    if (asked != nullptr && asked->SpentCount.Value() != g.spent) {
      g_run.handed += asked->SpentCount.Value() - g.spent;
      g.spent = asked->SpentCount.Value();
      if (number <= kPrinted)
        out << Stamp() << "vip: the player hands VIP " << number << " a GlazedCake (" << g.spent << " of "
            << asked->RequiredCount.Value() << ")\n";
    }
    if (auto* pile = g_run.pile.TryGet(); pile != nullptr && pile->Amount.Value() != g_run.lastMoney) {
      const int paid = pile->Amount.Value() - g_run.lastMoney;
      // Moved at once, so the guests after this one in the same pass do not count the same sum
      // again.
      g_run.lastMoney = pile->Amount.Value();
      g_run.rewards += paid;
      if (asked != nullptr && !g.settled) {
        g.settled = true;
        // With 1 cake required, a guest who got it is paid in full. Fewer than required but still
        // a payment makes it partial.
        if (g.spent >= asked->RequiredCount.Value()) ++g_run.full;
        else ++g_run.partial;
      }
      if (number <= kPrinted) out << Stamp() << "vip: VIP " << number << " pays " << paid << " VipTips into its cell's pile\n";
    } else if (state == "leaving" && g.spent == 0 && !g.settled) {
      g.settled = true;  // nothing handed over: 0 is appended, the pile does not move
      ++g_run.unserved;
    }
    // Comes last, and a cake given to the player here is not a hand-over yet: it counts once the
    // guest's SpentCount moves.
    Pantry(*vip);
  }
  g_run.guests.End([&](const auto& visit) {
    if (visit.number <= kPrinted) out << Stamp() << "vip: VIP " << visit.number << " has left the cafe\n";
  });
}

// The three outcomes may add up to less than the number of guests who came, since a guest still on
// its visit has no outcome yet.
void SummariseVip(std::ostream& out) {
  out << "vip: VIPs came " << g_run.guests.Count() << ", paid in full " << g_run.full << ", in part " << g_run.partial
      << ", unserved " << g_run.unserved << "; GlazedCake handed over " << g_run.handed << " (" << g_run.fromPantry
      << " from the pantry); rewards paid into the lounge's pile " << g_run.rewards << " VipTips; first-VIP camera shot "
      << (g_run.filmed ? "this run" : "none this run") << "\n";
}

}  // namespace brio::app
