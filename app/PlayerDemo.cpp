#include "app/PlayerDemo.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/CafeDemo.h"
#include "app/Content.h"
#include "app/FoodCourtDemo.h"
#include "app/LootingDemo.h"
#include "app/MetaADemo.h"
#include "app/StackingDemo.h"
#include "app/Zones.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Input.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackableBatch.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/camera/CameraState.h"
#include "world/camera/ServiceCamera.h"
#include "world/player/ModelPlayer.h"
#include "world/player/NMWalkComponent.h"
#include "world/player/PlayerMoneyRewardOnLevelUp.h"
#include "world/player/ServiceJoystick.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using route::Leg;
using World::Player::ModelPlayer;
using World::Player::NMWalkComponent;
using World::Player::PlayerMoneyRewardOnLevelUp;
using World::Player::ServiceJoystick;

// Table speed at the speed node's level 0: the goods' round trips fit the run.
constexpr float kWalkSpeed = 16.f;
constexpr double kFirstPress = 0.1;   // real seconds after the level is ready
constexpr double kLongestWalk = 4.0;  // a walk that has not arrived by then gives up
constexpr int kMostRepresses = 3;      // a drag cut more often than that gives up
constexpr float kSpeedBoost = 1.f;    // seconds of the speed booster on the way back to the shelf
constexpr float kErrandBoost = 2.f;   // and on each long walk of the errands
constexpr float kNear = 0.2f;         // a walk to a place ends this close to it (metres)
constexpr double kLongestPickUp = 2.0;  // the player waits for cakes at the tray this long at most
constexpr double kLongestTopUp = 3.0;   // and for room on the goods pile
constexpr int kFirstReward = 10;      // coins for reaching level 1
constexpr int kLevelRewards[] = {25, 50, 100};  // gems for reaching level 2, 3, 4 (and beyond)

// One leg of the route. A walk puts the finger down at `finger` (or keeps it
// down, moving it, when `keep`), drags it by `drag` pixels, and lifts it once
// the player's coordinate `axis` (0 x, 2 z) has passed `until` in the drag's
// direction; a stay keeps the finger up for `seconds`. A walk to a place
// (`to`, an object's name, plus `offset`) drags straight towards it from
// where the leg begins and lifts once the player is there or past it; one
// whose place is missing is skipped. `boost` seconds of the speed booster
// start with the leg.
struct Plan {
  Leg leg;
  const char* what;
  engine::Vector2 finger, drag;
  int axis;
  float until;
  double seconds;
  bool keep;
  const char* to = nullptr;
  engine::Vector3 offset{0, 0, 0};
  float boost = 0;
};
constexpr engine::Vector2 kFinger{540, 400};
constexpr float kDragPixels = 120.f;
const Plan kPlan[] = {
    {Leg::ToShelf, "walks to the shelf's give area", {540, 400}, {120, 0}, 0, route::kShelfX, 0, false},
    {Leg::AtShelf, "waits at the shelf", {}, {}, 0, 0, 0.6, false},
    {Leg::ToCounter, "walks to the counter past the workbench, the hide area, the bonus pile, the door and the coins",
     {540, 400}, {120, 0}, 0, route::kCounterX, 0, false},
    {Leg::AtCounter, "waits at the counter", {}, {}, 0, 0, 0.5, false},
    {Leg::BackToShelf, "walks back to the shelf", {540, 400}, {-120, 0}, 0, route::kShelfX, 0, false},
    {Leg::AtShelfAgain, "waits at the shelf", {}, {}, 0, 0, 0.9, false},
    {Leg::ToCounterAgain, "walks to the counter", {540, 400}, {120, 0}, 0, route::kCounterX, 0, false},
    {Leg::AtCounterAgain, "waits at the counter", {}, {}, 0, 0, 0.9, false},
    {Leg::Forward, "walks forward under the joystick", {540, 400}, {0, 120}, 2, 2.5f, 0, false},
    {Leg::TurnRight, "turns right", {540, 400}, {60, 150}, 2, 5.f, 0, true},
    {Leg::StepBack, "steps back", {700, 700}, {0, -80}, 2, 2.f, 0, false},
    {Leg::ToWalkway, "walks onto the walkway", kFinger, {}, -1, 0, 0, false, "PlayerWalkway", {0, 0, -0.5f}},
    {Leg::OnWalkway, "rides the walkway", {}, {}, 0, 0, 1.2, false},
    {Leg::ToBuyerMoney, "walks to the buyer's money pile", kFinger, {}, -1, 0, 0, false, "CakeBuyerMoney", {},
     kErrandBoost},
    {Leg::AtBuyerMoney, "waits on the buyer's money pile", {}, {}, 0, 0, 0.3, false},
    {Leg::ToCafeCounter, "walks to the cafe's counter", kFinger, {}, -1, 0, 0, false, "CafeServeZone", {},
     kErrandBoost},
    {Leg::AtCafeCounter, "serves at the cafe's counter", {}, {}, 0, 0, 0.5, false},
    // The cake branch's tray and the goods pile's side where the cafe's worker
    // also loads and unloads (app/StockingDemo.cpp names them).
    {Leg::ToCakeTray, "walks to the cake line's tray", kFinger, {}, -1, 0, 0, false, "CakeLineTrayChannelStackPop"},
    {Leg::AtCakeTray, "takes cakes at the cake line's tray", {}, {}, 0, 0, kLongestPickUp, false},
    {Leg::ToCafeGoods, "walks to the cafe's goods pile", kFinger, {}, -1, 0, 0, false, "CafeGoodsChannelStackPush"},
    {Leg::AtCafeGoods, "tops up the cafe's goods pile", {}, {}, 0, 0, kLongestTopUp, false},
    {Leg::ToCafeMoney, "walks onto the cafe's till money", kFinger, {}, -1, 0, 0, false, "CafeMoney"},
    {Leg::ToCafeTips, "walks along the cafe's tips piles", kFinger, {}, -1, 0, 0, false, "CafeSeat3Tips"},
};
constexpr int kLegs = static_cast<int>(std::size(kPlan));

// After its route the player keeps on its rounds through the cafe for as long
// as the run lasts: it wakes the hired cashier, which sleeps once its active
// time is out, and collects the till and the tips, so that their piles stay
// within their capacity and the cafe keeps serving. Only the first round is
// printed.
constexpr double kRoundsAfter = 30.0;  // real seconds after the route began: past the default run
const Plan kRound[] = {
    {Leg::Done, "walks to the cafe's wake area", kFinger, {}, -1, 0, 0, false, "CafeWakeZone"},
    {Leg::Done, "walks onto the cafe's till money", kFinger, {}, -1, 0, 0, false, "CafeMoney"},
    {Leg::Done, "walks to the first seat's tips", kFinger, {}, -1, 0, 0, false, "CafeSeat0Tips"},
    {Leg::Done, "walks to the second seat's tips", kFinger, {}, -1, 0, 0, false, "CafeSeat1Tips"},
    {Leg::Done, "walks to the third seat's tips", kFinger, {}, -1, 0, 0, false, "CafeSeat2Tips"},
    {Leg::Done, "walks to the fourth seat's tips", kFinger, {}, -1, 0, 0, false, "CafeSeat3Tips"},
};
constexpr int kRoundLegs = static_cast<int>(std::size(kRound));

struct Content {
  ProgressionNode* level = nullptr;  // the player's one level, which the level bar also raises
  ProgressionNode* speed = nullptr;
  Modules::Boosters::Core::BoosterDefinition* booster = nullptr;
};
Content g_content;

struct Script {
  engine::Ref<ModelPlayer> player;
  bool began = false;
  double start = 0;      // real time the route began
  double legStart = 0;   // real time the current leg began
  int index = -1;        // into Legs(); LegCount() once done
  bool rounding = false;  // on its rounds after the route (Legs() is kRound)
  bool roundsOff = false;  // every place of the rounds is missing
  int rounds = 0;          // rounds completed
  bool down = false;     // the finger is on the surface
  int represses = 0;     // of this leg, after an ad or a window took the pointer
  engine::Vector2 at{0, 0};
  bool press = false;     // the walk's drag starts on the next frame, after a lift has arrived
  bool announce = false;  // the leg's line waits for the frame its command arrived
  bool stopped = false;   // the "stops" line waits likewise
  int level = -1;         // the player level last printed
  bool raised = false;
  float boosted = 0;  // seconds of the speed booster just started: its line is due
  engine::Vector3 place{0, 0, 0};  // where the current walk to a place goes
  engine::Vector3 heading{0, 0, 0};
  int carried = -1;          // the player's load when the stay at the tray began, then when it ended
  bool loaded = false;       // the stay at the tray is over
  int toppedUp = 0;          // cakes it put on the cafe's goods pile
};
Script g_script;

const Plan* Legs() { return g_script.rounding ? kRound : kPlan; }
int LegCount() { return g_script.rounding ? kRoundLegs : kLegs; }
// The rounds after the first print nothing of their walks.
bool Quiet() { return g_script.rounding && g_script.rounds > 0; }

bool IsWalk(const Plan& p) { return p.seconds <= 0; }

float Along(const ModelPlayer& p, const Plan& plan) {
  const engine::Vector3 at = p.GetTransform().Position();
  return plan.axis == 0 ? at.x : at.z;
}

bool Arrived(const ModelPlayer& p, const Plan& plan) {
  if (plan.to != nullptr) {
    const engine::Vector3 left = g_script.place - p.GetTransform().Position();
    return left.x * g_script.heading.x + left.z * g_script.heading.z <= kNear;
  }
  const float v = Along(p, plan);
  const float towards = plan.axis == 0 ? plan.drag.x : plan.drag.y;
  return towards >= 0 ? v >= plan.until : v <= plan.until;
}

std::string RewardText(const Modules::NewLevelUI::LootableReward& r) {
  std::string s;
  for (const auto& e : r.Entries()) {
    if (!s.empty()) s += " + ";
    s += std::to_string(e.amount) + " " + (e.type ? e.type->Name() : std::string("(none)"));
  }
  return s.empty() ? std::string("nothing") : s;
}

void Lift() {
  if (!g_script.down) return;
  engine::Input::PointerUp(g_script.at);
  g_script.down = false;
}

// Puts the finger down (unless the leg keeps it there) and drags it.
void Drag(const Plan& plan) {
  if (!(plan.keep && g_script.down)) {
    engine::Input::PointerDown(plan.finger);
    g_script.down = true;
  }
  g_script.at = plan.finger + plan.drag;
  engine::Input::PointerMove(g_script.at);
  g_script.announce = true;
}

// The places of the walks, each found by one scan of every object: a scan for
// each leg of a day's rounds costs more than the rest of the report. A kept
// place holds while it lives, stays active on a loaded scene and keeps its
// name, provided no object of that name came before it when it was found:
// objects made later come after it in creation order, so a scan would still
// find it first.
struct KnownPlace {
  const char* name;  // a leg's literal
  engine::Ref<engine::Object> object;
};
std::vector<KnownPlace> g_places;

bool StillFirst(const engine::Object* o, const char* name) {
  return o->ActiveInHierarchy() && !o->IsTemplate() && o->GetScene() != nullptr && o->GetScene()->IsLoaded() &&
         o->Name() == name;
}

engine::Object* Named(const char* name) {
  auto known = std::find_if(g_places.begin(), g_places.end(), [name](const KnownPlace& k) { return k.name == name; });
  if (known != g_places.end()) {
    if (engine::Object* o = known->object.TryGet(); o != nullptr && StillFirst(o, name)) return o;
    g_places.erase(known);
  }
  engine::Object* first = nullptr;  // of that name, active or not
  for (engine::Object* o : engine::World::Get().AllObjects(true)) {
    if (o->Name() != name) continue;
    if (first == nullptr) first = o;
    if (!o->ActiveInHierarchy()) continue;
    if (o == first) g_places.push_back({name, o});
    return o;
  }
  return nullptr;
}

// Aims a walk to a place from where the player stands: false when the place is missing.
bool Aim(const Plan& plan, Plan& aimed) {
  engine::Object* target = Named(plan.to);
  ModelPlayer* p = g_script.player.TryGet();
  if (target == nullptr || p == nullptr) return false;
  g_script.place = target->Tf().Position() + plan.offset;
  engine::Vector3 d = g_script.place - p->GetTransform().Position();
  d.y = 0;
  const float length = glm::length(d);
  g_script.heading = length > 0 ? d / length : engine::Vector3(0, 0, 0);
  aimed = plan;
  aimed.drag = {g_script.heading.x * kDragPixels, g_script.heading.z * kDragPixels};
  return true;
}
Plan g_aimed;  // the current walk to a place, its drag aimed

const Plan& Current() {
  const Plan& plan = Legs()[g_script.index];
  return plan.to != nullptr ? g_aimed : plan;
}

void Begin(int index, double now, std::ostream& out) {
  int skipped = 0;
  for (;; ++index) {
    if (g_script.rounding && index >= kRoundLegs) {
      index = 0;
      ++g_script.rounds;
    }
    g_script.index = index;
    g_script.legStart = now;
    g_script.represses = 0;
    const Plan* legs = Legs();
    if (index >= LegCount() || legs[index].to == nullptr || Aim(legs[index], g_aimed)) break;
    if (!Quiet())
      out << Stamp() << "player: skips a walk, its place " << legs[index].to << " is missing: " << legs[index].what
          << "\n";
    // Rounds with no place left would go round without end within one frame.
    if (g_script.rounding && ++skipped >= kRoundLegs) {
      out << Stamp() << "player: ends its rounds, none of their places is left\n";
      g_script.rounding = false;
      g_script.roundsOff = true;
      g_script.index = kLegs;
      return;
    }
  }
  if (index >= LegCount() || !IsWalk(Legs()[index])) return;
  const Plan& plan = Current();
  const float boost = plan.leg == Leg::BackToShelf ? kSpeedBoost : plan.boost;
  if (boost > 0 && g_content.booster != nullptr) {
    g_content.booster->AddSeconds(boost);
    g_script.boosted = boost;
  }
  if (g_script.down && !plan.keep) Lift();
  if (g_script.down) Drag(plan);
  else g_script.press = true;
}

// Where the player is, the stick's value in the camera's frame, and the walk's speed factor.
void Report(std::ostream& out, const ModelPlayer& p, const std::string& what) {
  out << Stamp() << "player: " << what << " at " << Vec(p.GetTransform().Position());
  if (const ServiceJoystick* joystick = ServiceJoystick::Container().Resolve(true)) {
    const engine::Vector2 v = joystick->JoyValue().value;
    out << ", joystick (" << Fixed(v.x) << ", " << Fixed(v.y) << ")";
  }
  out << ", MoveSpeed " << Fixed(p.MoveSpeed().Value()) << "\n";
}

// A new player's first delivery to the counter raises its level to 1; the
// level bar's celebration raises it further. Each level's reward follows.
void ObserveLevel(std::ostream& out, ModelPlayer& p) {
  if (!g_script.raised && PlayerLeg() == Leg::AtCounter) {
    g_script.raised = true;
    if (auto* node = g_content.level; node != nullptr && node->Progress.Value() == 0) {
      out << Stamp() << "player: first delivery made: the player level rises to " << node->Progress.Value() + 1 << "\n";
      node->Upgrade(false);
    }
  }
  const int level = p.PlayerLevel().Value();
  if (level == g_script.level) return;
  const bool first = g_script.level < 0;
  g_script.level = level;
  if (first) return;
  auto* reward = p.Owner().GetComponent<PlayerMoneyRewardOnLevelUp>();
  out << Stamp() << "player: reaches level " << level << "; level reward "
      << (reward != nullptr ? RewardText(reward->GetCurrentReward()) : std::string("(no reward component)")) << "\n";
}


// What the player took at the cake tray, and of that what it left on the
// cafe's goods pile, counted from the end of the stay at the tray: the pile's
// area takes the first cakes as the player walks in.
void ObserveTopUp(std::ostream& out, ModelPlayer& p) {
  const Leg leg = PlayerLeg();
  const bool atTray = leg == Leg::AtCakeTray && g_script.carried < 0;
  const bool leftTray = leg >= Leg::ToCafeGoods && !g_script.loaded;
  // Finding the stack walks the player's children: only a look that counts fetches it.
  if (!atTray && !leftTray && (!g_script.loaded || leg <= Leg::AtCafeGoods || g_script.carried < 0)) return;
  World::Stacking::ModelStack* stack = p.Stack();
  if (stack == nullptr) return;
  if (atTray) g_script.carried = stack->Count();
  if (leftTray) {
    g_script.loaded = true;
    // Without the tray its walk and stay were skipped: the player brings what it holds.
    if (g_script.carried >= 0)
      out << Stamp() << "player: takes " << stack->Count() - g_script.carried << " cakes at the cake line's tray\n";
    g_script.carried = stack->Count();
  }
  if (!g_script.loaded || leg <= Leg::AtCafeGoods || g_script.carried < 0) return;
  const int now = stack->Count(), put = g_script.carried - now;
  g_script.carried = -1;
  g_script.toppedUp += put;
  const auto* pile = CafeGoodsPile();
  out << Stamp() << "player: tops up the cafe's goods pile with " << put << " cakes; it holds "
      << (pile != nullptr ? pile->Amount.Value() : 0) << " of " << (pile != nullptr ? pile->Capacity.Value() : 0);
  if (now > 0) out << "; " << now << " found no room";
  out << "\n";
}

}  // namespace

ProgressionNode* PlayerLevelNode() { return g_content.level; }
int PlayerCafeTopUps() { return g_script.toppedUp; }

route::Leg PlayerLeg() {
  if (!g_script.began || g_script.index < 0) return Leg::Waiting;
  if (g_script.rounding) return Leg::Done;
  return g_script.index >= kLegs ? Leg::Done : kPlan[g_script.index].leg;
}

bool PlayerOnRounds() { return g_script.rounding; }

double PlayerRouteSeconds() {
  return g_script.began ? engine::Time::RealtimeSinceStartupAsDouble() - g_script.start : 0.0;
}

void CreatePlayerContent(engine::World& world) {
  g_content = {};
  g_script = {};
  g_places.clear();
  g_content.level = world.CreateAsset<ProgressionNode>(
      "PlayerLevel", [](ProgressionNode& n) { n.guid = "2e4a6c8e0b2d4f6a8c0e2b4d6f8a0c2e"; });
  g_content.speed = world.CreateAsset<ProgressionNode>(
      "PlayerSpeed", [](ProgressionNode& n) { n.guid = "3f5b7d9f1c3e5a7b9d1f3c5e7a9b1d3f"; });
  g_content.booster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "SpeedBooster", [](auto& b) { b.guid = "4a6c8e0b2d4f6a8c0e2b4d6f8a0c2e4b"; });
}

engine::Object* BuildPlayer() {
  // A level left mid-walk (a travel) leaves no finger on the next level's surface.
  Lift();
  g_script = {};
  g_places.clear();
  auto* o = engine::CreateObject("Player");
  o->Tf().SetPosition({route::kStartX, 0.f, 0.f});
  // First on the object: the nearest view model of the invoker, the toggle binding and the looter.
  auto* player = &o->AddComponent<ModelPlayer>([](ModelPlayer& p) { p.nodePlayerLevel = g_content.level; });
  zones::EquipPlayer(o);
  o->AddComponent<engine::NavAgent>();
  auto* body = engine::CreateObject("Body", o);
  o->AddComponent<NMWalkComponent>([&](NMWalkComponent& w) {
    w.body = engine::Ref<engine::Transform>(&body->Tf());
    w.channelWalkSpeed.node = g_content.speed;
    w.channelWalkSpeed.levels = {kWalkSpeed, kWalkSpeed * 1.25f, kWalkSpeed * 1.5f};
    w.booster = g_content.booster;
  });
  auto* view = engine::CreateObject("PlayerView", o);
  view->Tf().SetForward({0.f, -1.f, 1.f});
  player->cameraState = &view->AddComponent<World::Camera::CameraState>([](auto& s) { s.distance = 16.f; });
  EquipLooter(o);
  EquipCarriedStack(o);
  o->AddComponent<PlayerMoneyRewardOnLevelUp>([&](PlayerMoneyRewardOnLevelUp& r) {
    r._modelPlayer = player;
    r._moneyRewards.push_back({{World::Looting::LootEntry(DemoCoins(), kFirstReward)}});
    for (int gems : kLevelRewards) r._moneyRewards.push_back({{World::Looting::LootEntry(DemoGems(), gems)}});
  });
  return o;
}

void ObservePlayer(std::ostream& out) {
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  if (!g_script.began) {
    ModelPlayer* p = ModelPlayer::Container().Resolve(true);
    if (p == nullptr) return;
    g_script.began = true;
    g_script.player = p;
    g_script.start = now;
    const ServiceJoystick* joystick = ServiceJoystick::Container().Resolve(true);
    const World::Camera::ServiceCamera* camera = World::Camera::ServiceCamera::Container().Resolve(true);
    const bool stick = joystick != nullptr && joystick->Listeners.Top() == p->Listener();
    const bool view = camera != nullptr && camera->CurrentState() == p->cameraState.TryGet();
    out << Stamp() << "player: " << (stick && view ? "takes the joystick and the camera" : "lacks the joystick or the camera")
        << " at " << Vec(p->GetTransform().Position()) << ", level " << p->PlayerLevel().Value() << "\n";
  }
  ModelPlayer* p = g_script.player.TryGet();
  if (p == nullptr) return;
  ObserveLevel(out, *p);
  ObserveTopUp(out, *p);

  // The lines of the frame the last command arrived on.
  if (g_script.stopped) {
    g_script.stopped = false;
    if (!Quiet()) Report(out, *p, "stops");
  }
  if (g_script.boosted > 0) {
    out << Stamp() << "player: speed booster started for " << g_script.boosted << " s\n";
    g_script.boosted = 0;
  }
  if (g_script.announce) {
    g_script.announce = false;
    if (!Quiet()) Report(out, *p, Legs()[g_script.index].what);
  }
  if (g_script.press) {
    g_script.press = false;
    Drag(Current());
    return;
  }
  if (g_script.index >= LegCount()) {
    if (g_script.rounding || g_script.roundsOff || now - g_script.start < kRoundsAfter) return;
    g_script.rounding = true;
    out << Stamp() << "player: keeps on its rounds: the cafe's wake area, its till money and its tips piles\n";
    Begin(0, now, out);
    return;
  }
  if (g_script.index < 0) {
    // A run that came to the food court walks the court's money piles instead.
    if (now - g_script.start >= kFirstPress && !FoodCourtWalksThePlayer()) Begin(0, now, out);
    return;
  }
  const Plan& plan = Current();
  if (!IsWalk(plan)) {
    // At the tray the stay ends once the hands are full, at the goods pile once they are empty.
    // Count, not Full: Full counts the cakes still flying to the hands.
    const bool counts = plan.leg == Leg::AtCakeTray || plan.leg == Leg::AtCafeGoods;
    const auto* stack = counts ? p->Stack() : nullptr;
    const bool loaded = plan.leg == Leg::AtCakeTray && stack != nullptr && stack->Count() >= stack->Capacity();
    const bool emptied = plan.leg == Leg::AtCafeGoods && stack != nullptr && stack->Count() == 0;
    if (loaded || emptied || now - g_script.legStart >= plan.seconds) Begin(g_script.index + 1, now, out);
    return;
  }
  const bool arrived = Arrived(*p, plan);
  // An ad or a window forces the pointer up mid-walk: the finger goes down again once the stick listens.
  const ServiceJoystick* stick = ServiceJoystick::Container().Resolve(true);
  if (!arrived && g_script.down && stick != nullptr && stick->IsActiveAndEnabled() && !stick->Pressed() &&
      g_script.represses < kMostRepresses) {
    ++g_script.represses;
    out << Stamp() << "player: the drag was cut; the finger goes down again\n";
    Lift();
    Drag(plan);
    g_script.legStart = now;
    return;
  }
  if (!arrived && now - g_script.legStart < kLongestWalk) return;
  if (!arrived) out << Stamp() << "player: did not get there: " << plan.what << "\n";
  const bool keep = g_script.index + 1 < LegCount() && Legs()[g_script.index + 1].keep;
  if (!keep) {
    Lift();
    g_script.stopped = true;
  }
  Begin(g_script.index + 1, now, out);
}

void SummarisePlayer(std::ostream& out) {
  const ModelPlayer* p = g_script.player.TryGet();
  if (p == nullptr) {
    out << "player: did not walk\n";
    return;
  }
  out << "player: " << (PlayerLeg() == Leg::Done ? "walked the whole route" : "stopped on the route") << ", at "
      << Vec(p->GetTransform().Position()) << ", level " << p->PlayerLevel().Value() << "; cakes put on the cafe's goods pile "
      << g_script.toppedUp;
  if (g_script.rounds > 0 || g_script.rounding)
    out << "; then " << g_script.rounds << " rounds of the cafe's wake area, till and tips piles";
  out << "\n";
}

}  // namespace brio::app
