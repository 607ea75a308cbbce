/*
 * Sets up a small group of decorative visitors and counts how they come and go. The content step
 * makes one visitor template and four spawn requests; the level step places the spawn points, the
 * talk, chair, idle and route places and the service that is handed those requests. Each frame the
 * service's list is passed through a visit tracker, which tells newcomers from visitors already
 * seen and reports those who left. The totals belong to the level built last, since each build
 * clears them.
 */
#include "app/NpcDemo.h"

#include <map>
#include <ostream>
#include <string>
#include <algorithm>

#include "app/Content.h"
#include "app/VisitTracker.h"
#include "core/progression/ProgressionNode.h"
#include "customers/npc/VisualNpc.h"
#include "engine/Animator.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Spline.h"
#include "engine/World.h"

namespace brio::app {
namespace {

using namespace Customers::Npc;  // NOLINT: the demo's own NPC content
using Core::Progression::ProgressionNode;
using engine::Vector3;

// All the places below are offset from this x, so the whole group moves with one number.
constexpr float kX = 200.f;
// Limits the printed arrivals, not the counting: visitor 4 gets a line, while visitor 5 appears in
// the totals alone.
constexpr int kPrinted = 4;

struct Content {
  ProgressionNode* open = nullptr;
  ProgressionNode* rating = nullptr;
  VisualNpcPrefabs* prefabs = nullptr;
  std::vector<VisualNpcSpawnRequest*> requests;
};
Content g_content;

// Cleared by the content step and again by each level build, so the service reference and the
// counts describe the same level.
struct Run {
  engine::Ref<ServiceVisualNpc> service;
  std::map<std::string, int> byBehaviour;
  int gone = 0, most = 0;
  VisitTracker<> visitors;
};
Run g_run;

// Tells the purpose of a visit from which state the visitor's machine holds, not from what it is
// doing at the moment. The first match wins, so the order matters for a machine that holds several
// of these states.
const char* BehaviourOf(ModelVisualNpc& npc) {
  auto* m = npc.StateMachine();
  if (m == nullptr) return "none";
  if (m->GetState<DialogueState>()) return "dialogue";
  if (m->GetState<FollowSplineState>()) return "route";
  if (m->GetState<SitOnAChairState>()) return "chair";
  if (m->GetState<StayInPointNpcState>()) return "idle";
  return "none";
}

// Works for any component with a node field, and ties each place to the one node that opens the
// whole group.
template <class T>
T* Place(const std::string& name, Vector3 at) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(at);
  return &o->AddComponent<T>([&](T& p) { p._node = g_content.open; });
}

}  // namespace

void CreateNpcContent(engine::World& world, std::ostream& /*out*/) {
  g_content = {};
  g_run = {};
  auto node = [&](const char* name, const char* guid) { return DemoNode(world, name, guid); };
  g_content.open = node("NpcOpen", "8c0e2a4d6f8b0c2e4a6d8f0b2c4e6a8c");
  g_content.rating = node("NpcRating", "9d1f3b5e7a9c1d3f5b7e9a1c3d5f7b9d");
  auto* controller = world.CreateAsset<engine::AnimatorController>("NpcAnimator", [](engine::AnimatorController& c) {
    c.parameters = {{"Movement", engine::AnimatorParameterType::Float},
                    {"IsTalking", engine::AnimatorParameterType::Bool},
                    {"IsSitting", engine::AnimatorParameterType::Bool}};
  });
  // The agent sits on the root and the animator on a child body, so the model can handle the view
  // apart from the object that walks. The model comes last because it points at both.
  auto* t = world.CreateTemplate("DecorativeNpc");
  auto* agent = &t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetStoppingDistance(0.2f); });
  auto* body = world.CreateTemplateChild(t, "Body");
  auto* animator = &body->AddComponent<engine::Animator>([&](engine::Animator& a) { a.SetController(controller); });
  auto* npc = &t->AddComponent<ModelVisualNpc>([&](ModelVisualNpc& m) {
    m._animator = animator;
    m._viewTransform = &body->Tf();
    m._navMeshAgent = agent;
  });
  g_content.prefabs = world.CreateAsset<VisualNpcPrefabs>("DemoNpcs", [&](VisualNpcPrefabs& p) { p._modelVisualNpcs = {npc}; });
  // All four requests draw on the same single prefab, and the dialogue uses it for both speakers,
  // so visitors differ by behaviour and not by look.
  g_content.requests = {
      world.CreateAsset<DialogueNpcSpawnRequest>("NpcTalk", [&](auto& r) { r._firstRandomNpc = r._secondRandomNpc = g_content.prefabs; }),
      world.CreateAsset<FollowSplineNpcRequest>("NpcRoute", [&](auto& r) { r._randomNpc = g_content.prefabs; }),
      world.CreateAsset<SitOnAChairNpcRequest>("NpcSit", [&](auto& r) { r._randomNpc = g_content.prefabs; }),
      world.CreateAsset<StayInPointNpcSpawnRequest>("NpcStay", [&](auto& r) { r._randomNpc = g_content.prefabs; })};
}

void BuildNpcLevel() {
  g_run = {};
  std::vector<engine::Ref<ProgressionSpawnPoint>> spawns;
  // Puts the two spawn points at x 194 and 206, both at z -12.
  for (int i = 0; i < 2; ++i) spawns.push_back(Place<ProgressionSpawnPoint>("NpcSpawn" + std::to_string(i), {kX - 6.f + 12.f * static_cast<float>(i), 0, -12}));
  engine::CreateObject("NpcSpawnPoints")->AddComponent<VisualNpcSpawnPoints>([&](VisualNpcSpawnPoints& s) { s._spawnPoints = spawns; });
  auto* talk = Place<DialogueNpcPoint>("NpcTalkPoint", {kX - 3, 0, 0});
  auto* second = engine::CreateObject("NpcTalkSecond");
  second->Tf().SetPosition({kX - 2, 0, 0});
  // The second speaker stands on a plain unit cell at x 198, one unit from the talk point at 197.
  talk->_secondUnitCell = &second->AddComponent<World::Units::UnitCell>();
  engine::CreateObject("NpcTalkPoints")->AddComponent<DialogueNpcPoints>([&](DialogueNpcPoints& p) { p._components = {talk}; });
  auto* chair = Place<VisualNpcChairPoint>("NpcChair", {kX + 3, 0, 0});
  auto* pose = engine::CreateObject("NpcChairPose");
  pose->Tf().SetPosition({kX + 3, 0.5f, 0.3f});
  chair->_npcSittingPoint = &pose->Tf();
  engine::CreateObject("NpcChairs")->AddComponent<VisualNpcChairPoints>([&](VisualNpcChairPoints& p) { p._components = {chair}; });
  auto* idle = Place<VisualNpcIdlePoint>("NpcIdle", {kX, 0, 4});
  engine::CreateObject("NpcIdlePoints")->AddComponent<VisualNpcIdlePoints>([&](VisualNpcIdlePoints& p) { p._components = {idle}; });
  auto* routeObject = engine::CreateObject("NpcRoute");
  routeObject->Tf().SetPosition({kX - 5, 0, 8});
  routeObject->AddComponent<engine::Spline>([](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}, {10, 0, 3}});
  });
  auto* route = &routeObject->AddComponent<World::Units::UnitSplineContainer>([](auto& c) { c._node = g_content.open; });
  engine::CreateObject("NpcRoutes")->AddComponent<FollowSplineNpcSplines>([&](FollowSplineNpcSplines& p) { p._components = {route}; });
  g_run.service = &engine::CreateObject("NpcService")->AddComponent<ServiceVisualNpc>([&](ServiceVisualNpc& s) {
    s._node = g_content.open;
    for (auto* r : g_content.requests) s._requests.push_back(r);
  });
  engine::CreateObject("NpcSettings")->AddComponent<SetVisualNpcSpawnSettingsByRating>([&](SetVisualNpcSpawnSettingsByRating& s) {
    s._ratingNode = g_content.rating;
    SetVisualNpcSpawnSettingsByRating::Level low, high;
    // The low level keeps its default rating, while the high one is set to rating 3 and carries
    // larger first and second figures, 8 and 2 against 4 and 1.
    low._spawnSettings = {4, 1, {1.f, 3.f}};
    high._rating = 3;
    high._spawnSettings = {8, 2, {1.f, 2.f}};
    s._levels = {low, high};
  });
}

// The visitors have no state the report follows: one literal for all, so that
// a visitor seen at its place again is a quick look.
constexpr char kPresent[] = "";

void ObserveNpc(std::ostream& out) {
  // The service's own list: a scan of every object each frame costs more than the whole venue.
  const ServiceVisualNpc* service = g_run.service.TryGet();
  if (service == nullptr) return;
  g_run.visitors.Begin();
  for (ModelVisualNpc* npc : service->AllNpcs()) {
    // Visitors that are not ready or not active are not shown to the tracker, so one that is
    // switched off counts as gone even while the service still lists it.
    if (!npc->Initialized() || !npc->Owner().ActiveInHierarchy()) continue;
    const auto look = g_run.visitors.SeeLiteral(npc->Id().Packed(), kPresent);
    // Everything below runs once per visit, on its first frame; without this the behaviour counts
    // would grow every frame.
    if (!look.began) continue;
    const char* b = BehaviourOf(*npc);
    ++g_run.byBehaviour[b];
    if (look.visit.number <= kPrinted)
      out << Stamp() << "npc: visitor " << look.visit.number << " comes for the " << b << " from "
          << Vec(npc->GetTransform().Position()) << "\n";
  }
  // Closes the pass opened by Begin: visitors not seen in between are the ones that left. The
  // highest number is taken after this, so it does not include them.
  g_run.visitors.End([](const auto&) { ++g_run.gone; });
  g_run.most = std::max(g_run.most, g_run.visitors.Live());
}

void SummariseNpc(std::ostream& out) {
  out << "npc: visitors came " << g_run.visitors.Count() << ", gone " << g_run.gone << ", most at once " << g_run.most;
  if (auto* s = g_run.service.TryGet()) out << " (cap now " << s->GetMaxNpcCount() << " of " << s->MaxCountForView() << ")";
  out << ";";
  // The map is sorted by name, so the behaviours print in a fixed order, and those that no visitor
  // came for are left out.
  for (const auto& [b, n] : g_run.byBehaviour) out << " " << b << " " << n;
  out << "\n";
}

}  // namespace brio::app
