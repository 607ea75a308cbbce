// A venue floor: spawn points at z = -10, the places near the origin. NPCs walk
// at 3 units a second with a stopping distance of 0.1 and react within 0.5.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "customers/happiness/ServiceCustomersHappiness.h"
#include "customers/npc/VisualNpc.h"
#include "engine/Animator.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Spline.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Customers::Npc;  // NOLINT: the NPCs are under test
using engine::Vector3;

// Fixture with one NPC service, two spawn points and a single NPC template. The service spawns
// nothing until a test gives it requests and selects settings, so each test first builds its
// places, then calls Select and advances frames until the expected state appears.
class NpcTest : public brio::testing::EngineTest {
 protected:
  static constexpr double kDt = 0.05;

  void SetUp() override {
    EngineTest::SetUp();
    happiness = &World().CreateObject("Happiness")->AddComponent<Customers::Happiness::ServiceCustomersHappiness>();
    // Full happiness makes the cap equal to the selected maximum, so only the test about the cap
    // has to think about happiness.
    happiness->GlobalHappiness.SetValue(1.f);
    // One node gates both the spawn points and the service; locking it shuts down both at once.
    open = Node("open", true);
    auto* points = World().CreateObject("SpawnPoints");
    std::vector<engine::Ref<ProgressionSpawnPoint>> list;
    for (int i = 0; i < 2; ++i) {
      auto* p = World().CreateObject("Spawn" + std::to_string(i));
      // Puts the two points at x = -2 and x = 2. Either may be used, so tests rely only on the
      // shared z of -10.
      p->Tf().SetPosition({-2.f + 4.f * static_cast<float>(i), 0, -10});
      list.push_back(&p->AddComponent<ProgressionSpawnPoint>([&](ProgressionSpawnPoint& s) { s._node = open; }));
    }
    points->AddComponent<VisualNpcSpawnPoints>([&](VisualNpcSpawnPoints& s) { s._spawnPoints = list; });
    controller = World().CreateAsset<engine::AnimatorController>("NpcController", [](engine::AnimatorController& c) {
      // The tests read these parameters by name through the animator, so the spelling must match
      // the strings used in Talking, Sitting and the Movement check.
      c.parameters = {{"Movement", engine::AnimatorParameterType::Float},
                      {"IsTalking", engine::AnimatorParameterType::Bool},
                      {"IsSitting", engine::AnimatorParameterType::Bool}};
    });
    // With a single template in the list, a random pick has only one possible result.
    prefabs = World().CreateAsset<VisualNpcPrefabs>("Npcs", [&](VisualNpcPrefabs& p) { p._modelVisualNpcs = {Template()}; });
    service = &World().CreateObject("Npcs")->AddComponent<ServiceVisualNpc>([&](ServiceVisualNpc& s) { s._node = open; });
  }

  // The level is written before the unlock flag, so a listener on the flag finds the progress
  // already in place.
  Core::Progression::ProgressionNode* Node(const std::string& guid, bool unlocked, int level = 1) {
    auto* n = World().CreateAsset<Core::Progression::ProgressionNode>(guid, [&](auto& node) { node.guid = guid; });
    n->Progress.SetValue(level);
    n->IsUnlocked.SetValue(unlocked);
    return n;
  }

  // The agent sits on the root and the animator on a child body, so the body can be posed without
  // moving the root. The body starts 0.2 above the root, which gives the seat test a nonzero pose
  // to come back to.
  ModelVisualNpc* Template() {
    auto* t = World().CreateTemplate("Npc");
    auto* agent = &t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetStoppingDistance(0.1f); });
    auto* body = World().CreateTemplateChild(t, "Body");
    body->Tf().SetLocalPosition({0, 0.2f, 0});
    auto* animator = &body->AddComponent<engine::Animator>([&](engine::Animator& a) { a.SetController(controller); });
    return &t->AddComponent<ModelVisualNpc>([&](ModelVisualNpc& m) {
      m._animator = animator;
      m._viewTransform = &body->Tf();
      m._navMeshAgent = agent;
    });
  }

  // Each place gets its own node, named after the place, so locking the shared node leaves the
  // places themselves unlocked.
  template <class TPlace>
  TPlace* Place(const std::string& name, Vector3 at, bool unlocked = true) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    return &o->AddComponent<TPlace>([&](TPlace& p) { p._node = Node(name + "node", unlocked); });
  }

  // Tests take elements with at(0), which throws on an empty list, so they wait for CurrentCount
  // before asking.
  std::vector<ModelVisualNpc*> Live() {
    std::vector<ModelVisualNpc*> out;
    for (auto* o : engine::FindObjectsOfType<ModelVisualNpc>(false)) out.push_back(o);
    return out;
  }
  // Converts seconds to frames. The cast truncates, and the extra frame covers a quotient that
  // lands just under a whole number: 1 second gives 20 + 1 = 21 frames.
  bool Until(const std::function<bool()>& pred, double seconds) {
    return World().RunUntil(pred, static_cast<int>(seconds / kDt) + 1, kDt);
  }
  void Select(SpawnNpcSettings s = {}) { service->CurrentSettings.SetValue(s); }
  // Equal ends turn the random range into a fixed delay, so the time of the first spawn is known.
  static SpawnNpcSettings At(float delay) {
    SpawnNpcSettings s;
    s._randomDelay = {delay, delay};
    return s;
  }
  static bool Talking(ModelVisualNpc* n) { return n->_animator->GetBool("IsTalking"); }
  static bool Sitting(ModelVisualNpc* n) { return n->_animator->GetBool("IsSitting"); }

  Customers::Happiness::ServiceCustomersHappiness* happiness = nullptr;
  Core::Progression::ProgressionNode* open = nullptr;
  engine::AnimatorController* controller = nullptr;
  VisualNpcPrefabs* prefabs = nullptr;
  ServiceVisualNpc* service = nullptr;
};

TEST_F(NpcTest, TheCapFollowsHappinessWithinTheSelectedLimits) {
  struct Case {
    float happiness;
    int min, max, expected;
  };
  // The cap is happiness times the maximum, rounded up and then raised to the minimum. 0.5 * 8 is
  // 4, and 0.51 * 8 = 4.08 becomes 5. In the last row 0.1 * 3 rounds up to 1 and is raised to 5,
  // so the minimum wins even over a smaller maximum.
  for (const Case c : {Case{0.5f, 1, 8, 4}, Case{0.51f, 1, 8, 5}, Case{0.f, 1, 8, 1}, Case{1.f, 1, 8, 8},
                       Case{0.1f, 5, 3, 5}}) {
    SCOPED_TRACE(c.happiness);
    happiness->GlobalHappiness.SetValue(c.happiness);
    SpawnNpcSettings s;
    s._minCount = c.min;
    s._maxCount = c.max;
    Select(s);
    EXPECT_EQ(service->GetMaxNpcCount(), c.expected);
  }
}

// Removes one precondition at a time in the same world: first no settings, then a locked service
// node, then an unlocked service whose spawn points are all locked.
TEST_F(NpcTest, NoSettingsNoUnlockedNodeOrNoSpawnPointSpawnsNothing) {
  auto* request = World().CreateAsset<StayInPointNpcSpawnRequest>("Stay", [&](auto& r) { r._randomNpc = prefabs; });
  service->_requests = {request};
  World::Units::UnitCellContainer* idle = Place<VisualNpcIdlePoint>("Idle", {0, 0, 0});
  World().CreateObject("IdlePoints")->AddComponent<VisualNpcIdlePoints>(
      [&](VisualNpcIdlePoints& p) { p._components = {static_cast<VisualNpcIdlePoint*>(idle)}; });
  World().Frames(100, kDt);  // no settings
  EXPECT_EQ(service->CurrentCount.Value(), 0);
  open->IsUnlocked.SetValue(false);  // also locks every spawn point
  Select(At(0.1f));
  // Twenty frames are one second, ten times the selected delay, so a running timer would have come
  // due.
  World().Frames(20, kDt);
  EXPECT_EQ(service->CurrentCount.Value(), 0);
  EXPECT_FLOAT_EQ(service->_elapsedTime, 0.f);  // the timer stands while locked
  // Only the service moves to a new node; the spawn points still hang on the locked one.
  service->_node = Node("serviceOnly", true);
  World().Frames(20, kDt);  // requests pass, but no spawn point is unlocked
  EXPECT_EQ(service->CurrentCount.Value(), 0);
  // A request that finds no spawn point must not leave its place reserved, or the idle point would
  // be blocked with nobody walking to it.
  EXPECT_TRUE(idle->Cell().IsEmpty());
  EXPECT_TRUE(Live().empty());
}

TEST_F(NpcTest, AnIdleNpcWalksToItsPointStaysAndWalksBackToBeDestroyed) {
  auto* request = World().CreateAsset<StayInPointNpcSpawnRequest>("Stay", [&](auto& r) {
    r._randomNpc = prefabs;
    r._randomStayDuration = {1.f, 1.f};
  });
  service->_requests = {request};
  auto* idle = Place<VisualNpcIdlePoint>("Idle", {0, 0, 0});
  World().CreateObject("IdlePoints")->AddComponent<VisualNpcIdlePoints>(
      [&](VisualNpcIdlePoints& p) { p._components = {idle}; });
  Select(At(0.1f));
  ASSERT_TRUE(Until([&] { return service->CurrentCount.Value() == 1; }, 1));
  ModelVisualNpc* npc = Live().at(0);
  // The cast relies on the single request in the service: any NPC alive here was spawned by it and
  // runs this state.
  auto* state = static_cast<StayInPointNpcState*>(npc->StateMachine()->CurrentState());
  EXPECT_LT(npc->GetTransform().Position().z, -9.f);  // just off its spawn point
  // The cell is taken at the spawn, long before arrival, which keeps a second NPC from choosing
  // the same point.
  EXPECT_EQ(idle->Cell().Unit.TryGet(), &npc->GetTransform());
  EXPECT_FALSE(VisualNpcIdlePoints::IsTarget(*idle));  // taken: the next request is no candidate
  EXPECT_FLOAT_EQ(npc->Speed.Value(), 3.f);
  // The walk is about 10.2 units, or 3.4 seconds at 3 units a second, so 6 seconds leave room for
  // turning and reacting.
  ASSERT_TRUE(Until([&] { return state->Current() == StayInPointNpcState::StayingState::Staying; }, 6));
  World().Frame(kDt);
  EXPECT_FLOAT_EQ(npc->_animator->GetFloat("Movement"), npc->NormalizedMagnitude());
  ASSERT_TRUE(Until([&] { return state->Current() == StayInPointNpcState::StayingState::GoingBack; }, 2));
  // The reference turns false when the NPC is destroyed. The raw npc and state pointers must not
  // be used after the wait below.
  engine::Ref<ModelVisualNpc> alive(npc);
  ASSERT_TRUE(Until([&] { return !alive; }, 6));
  EXPECT_TRUE(idle->Cell().IsEmpty());
  EXPECT_EQ(service->CurrentCount.Value(), 0);
  ExpectNoErrors();
}

// Follows one request that spawns two NPCs. They share one dialogue duration, but each draws its
// own delay before leaving, so the test first works out who goes first.
TEST_F(NpcTest, TwoNpcsTalkForTheSameDurationAndEachLeavesAfterItsOwnDelay) {
  auto* point = Place<DialogueNpcPoint>("Talk", {0, 0, 0});
  auto* secondObject = World().CreateObject("TalkSecond");
  secondObject->Tf().SetPosition({1, 0, 0});
  auto* second = &secondObject->AddComponent<World::Units::UnitCell>();
  // A dialogue point has its own cell plus this separate second one, and counts as free only when
  // both are empty.
  point->_secondUnitCell = second;
  auto* points = &World().CreateObject("TalkPoints")->AddComponent<DialogueNpcPoints>(
      [&](DialogueNpcPoints& p) { p._components = {point}; });
  // A taken second cell makes the point not free, even with its first cell empty.
  second->Attach(World().CreateObject("Someone")->Tf());
  EXPECT_FALSE(points->HasEmpty(1));
  second->Detach();
  EXPECT_TRUE(points->HasEmpty(1));

  auto* request = World().CreateAsset<DialogueNpcSpawnRequest>("Talk", [&](auto& r) {
    r._firstRandomNpc = r._secondRandomNpc = prefabs;
    r._randomDialogueDuration = {1.f, 1.f};
    // Unlike the other ranges this one has different ends, so the two delays can differ.
    r._goBackRandomDelay = {0.2f, 0.5f};
  });
  service->_requests = {request};
  Select(At(0.1f));
  ASSERT_TRUE(Until([&] { return service->CurrentCount.Value() == 2; }, 1));
  // One request was performed although two NPCs exist: Spawned counts requests, CurrentCount
  // counts NPCs.
  EXPECT_EQ(service->Spawned(), 1);
  auto live = Live();
  ASSERT_EQ(live.size(), 2u);
  auto* a = static_cast<DialogueState*>(live[0]->StateMachine()->CurrentState());
  auto* b = static_cast<DialogueState*>(live[1]->StateMachine()->CurrentState());
  EXPECT_EQ(a->DialogueDuration(), b->DialogueDuration());
  EXPECT_FALSE(points->HasEmpty(1));
  ASSERT_TRUE(Until([&] { return Talking(live[0]) && Talking(live[1]); }, 8));
  // Whoever waits less leaves first; the other still talks then.
  DialogueState* sooner = a->GoBackDelay() <= b->GoBackDelay() ? a : b;
  DialogueState* later = sooner == a ? b : a;
  ASSERT_TRUE(Until([&] { return sooner->CurrentPart() == DialogueState::Part::GoingBack; }, 3));
  // Compared only when the delays lie more than two frames (0.1 s) apart. With 0.25 and 0.30 both
  // could change state around the same check; with 0.2 and 0.5 the later one must still be
  // talking.
  if (later->GoBackDelay() - sooner->GoBackDelay() > 2 * kDt) {
    EXPECT_EQ(later->CurrentPart(), DialogueState::Part::Dialogue);
  }
  EXPECT_FALSE(Talking(&sooner->Initializer()));
  engine::Ref<ModelVisualNpc> first(live[0]), other(live[1]);
  ASSERT_TRUE(Until([&] { return !first && !other; }, 10));
  EXPECT_TRUE(point->Cell().IsEmpty());
  EXPECT_TRUE(second->IsEmpty());
  ExpectNoErrors();
}

// The cap is 1 and a dialogue needs two places, so only the stay request may be offered. No frame
// runs, so the count stays 0 throughout.
TEST_F(NpcTest, WithOnePlaceLeftUnderTheCapADialogueIsNoCandidate) {
  auto* talk = Place<DialogueNpcPoint>("Talk", {0, 0, 0});
  auto* secondObject = World().CreateObject("TalkSecond");
  talk->_secondUnitCell = &secondObject->AddComponent<World::Units::UnitCell>();
  World().CreateObject("TalkPoints")->AddComponent<DialogueNpcPoints>([&](DialogueNpcPoints& p) { p._components = {talk}; });
  auto* idle = Place<VisualNpcIdlePoint>("Idle", {3, 0, 0});
  World().CreateObject("IdlePoints")->AddComponent<VisualNpcIdlePoints>([&](VisualNpcIdlePoints& p) { p._components = {idle}; });
  auto* dialogue = World().CreateAsset<DialogueNpcSpawnRequest>("Talk", [&](auto& r) { r._firstRandomNpc = r._secondRandomNpc = prefabs; });
  auto* stay = World().CreateAsset<StayInPointNpcSpawnRequest>("Stay", [&](auto& r) { r._randomNpc = prefabs; });
  service->_requests = {dialogue, stay};
  SpawnNpcSettings s;
  // Equal limits fix the cap at 1 whatever the happiness.
  s._minCount = s._maxCount = 1;
  Select(s);
  EXPECT_FALSE(service->CanPerformRequest(*dialogue));
  EXPECT_TRUE(service->CanPerformRequest(*stay));
  VisualNpcSpawnRequest* picked = nullptr;
  // The pick is random, so a single draw could return the right request by luck; ten draws make
  // that unlikely.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(service->TryGetRandomAvailableRequest(picked));
    EXPECT_EQ(picked, stay);
  }
}

// The 8 unit line is sampled at 16 points 0.5 apart, from x = -4 to x = 3.5; the far end at 4 is
// not a sample. The way back adds a seventeenth destination.
TEST_F(NpcTest, ARouteNpcVisitsSixteenPointsInOrderThenWalksBack) {
  auto* o = World().CreateObject("Route");
  auto& spline = o->AddComponent<engine::Spline>([](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{-4, 0, 0}, {4, 0, 0}});
  });
  (void)spline;
  auto* route = &o->AddComponent<World::Units::UnitSplineContainer>([&](auto& c) { c._node = Node("routeNode", true); });
  World().CreateObject("Routes")->AddComponent<FollowSplineNpcSplines>([&](FollowSplineNpcSplines& p) { p._components = {route}; });
  service->_requests = {World().CreateAsset<FollowSplineNpcRequest>("Route", [&](auto& r) { r._randomNpc = prefabs; })};
  Select(At(0.1f));
  ASSERT_TRUE(Until([&] { return service->CurrentCount.Value() == 1; }, 1));
  ModelVisualNpc* npc = Live().at(0);
  auto* state = static_cast<FollowSplineState*>(npc->StateMachine()->CurrentState());
  ASSERT_NE(state->Points(), nullptr);
  EXPECT_EQ(state->Points()->Count(), 16);
  // The first target is already set when the NPC appears, so it is recorded here; the loop below
  // adds only changes.
  std::vector<Vector3> visited{npc->Destination.Value()};
  engine::Ref<ModelVisualNpc> alive(npc);
  const Vector3 start = npc->GetTransform().Position();
  ASSERT_TRUE(Until([&] {
    // Checks alive before touching npc, because the NPC is destroyed during this wait. A
    // destination that stays the same between two checks is stored once.
    if (alive && visited.back() != npc->Destination.Value()) visited.push_back(npc->Destination.Value());
    return !alive;
  }, 30));
  ASSERT_EQ(visited.size(), 17u);  // the 16 samples, then the way back
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(visited[static_cast<std::size_t>(i)].x, -4.f + 0.5f * static_cast<float>(i), 1e-3f);
  EXPECT_EQ(visited.back().z, -10.f);  // its spawn point
  EXPECT_NE(visited.back(), start);  // not where it stood a frame after the spawn
  EXPECT_TRUE(route->Cell().IsEmpty());
}

// While seated, the agent is halted and the body is moved to the pose. On leaving, the agent
// resumes and the body returns to its own local position while the root walks away.
TEST_F(NpcTest, ASeatedNpcHaltsItsAgentAndItsBodyComesBackToItsPose) {
  auto* chair = Place<VisualNpcChairPoint>("Chair", {0, 0, 0});
  auto* pose = World().CreateObject("Pose");
  // The pose is off the chair's origin in height and depth, so a body left at the root would fail
  // the distance check.
  pose->Tf().SetPosition({0, 0.6f, 0.3f});
  chair->_npcSittingPoint = &pose->Tf();
  World().CreateObject("Chairs")->AddComponent<VisualNpcChairPoints>([&](VisualNpcChairPoints& p) { p._components = {chair}; });
  service->_requests = {World().CreateAsset<SitOnAChairNpcRequest>("Sit", [&](auto& r) {
    r._randomNpc = prefabs;
    r._sittingRandomDelay = {0.2f, 0.2f};
    r._sittingRandomDuration = {1.f, 1.f};
  })};
  Select(At(0.1f));
  ASSERT_TRUE(Until([&] { return service->CurrentCount.Value() == 1; }, 1));
  ModelVisualNpc* npc = Live().at(0);
  auto* state = static_cast<SitOnAChairState*>(npc->StateMachine()->CurrentState());
  auto* agent = npc->_navMeshAgent.TryGet();
  ASSERT_TRUE(Until([&] { return state->Current() == SitOnAChairState::SittingState::Sitting; }, 6));
  EXPECT_TRUE(agent->IsStopped());
  EXPECT_TRUE(Sitting(npc));
  // Fifteen frames are 0.75 seconds: time for the body to reach the pose, yet still within the 1
  // second of sitting.
  World().Frames(15, kDt);
  EXPECT_NEAR(glm::length(npc->_viewTransform->Position() - pose->Tf().Position()), 0.f, 0.05f);
  ASSERT_TRUE(Until([&] { return state->Current() == SitOnAChairState::SittingState::GoingBack; }, 2));
  EXPECT_FALSE(agent->IsStopped());
  EXPECT_FALSE(Sitting(npc));
  World().Frames(20, kDt);
  // Compared in local space because the root is walking by now and the world position keeps
  // changing.
  EXPECT_NEAR(glm::length(npc->_viewTransform->LocalPosition() - npc->View().DefaultLocalPosition), 0.f, 0.01f);
  engine::Ref<ModelVisualNpc> alive(npc);
  ASSERT_TRUE(Until([&] { return !alive; }, 6));
  EXPECT_TRUE(chair->Cell().IsEmpty());
}

// A rating selects the row with the highest threshold it reaches. The timer may restart only when
// that row changes, not on every change of rating.
TEST_F(NpcTest, TheRatingSelectsTheRowAndOnlyAnotherRowRestartsTheTimer) {
  auto* rating = Node("rating", true, 4);
  auto row = [](int rating, int max, float delay) {
    SetVisualNpcSpawnSettingsByRating::Level l;
    l._rating = rating;
    l._spawnSettings._maxCount = max;
    l._spawnSettings._randomDelay = {delay, delay};
    return l;
  };
  auto* selector = &World().CreateObject("ByRating")->AddComponent<SetVisualNpcSpawnSettingsByRating>(
      [&](SetVisualNpcSpawnSettingsByRating& s) {
        s._ratingNode = rating;
        // Two rows share threshold 3 and the first one wins: rating 4 gives a maximum of 4 and a
        // delay of 20, not 9 and 40.
        s._levels = {row(0, 2, 10.f), row(3, 4, 20.f), row(5, 6, 30.f), row(3, 9, 40.f)};
      });
  World().Frame(kDt);  // the selection happens when the scene starts
  ASSERT_TRUE(service->CurrentSettings.Value());
  EXPECT_EQ(service->MaxCountForView(), 4);
  EXPECT_FLOAT_EQ(service->_randomDelay, 20.f);
  struct Case {
    int level, max;
  };
  // Rating 2 falls back to the row at 0, 5 meets its threshold exactly, and 9 lies past the last
  // threshold and keeps the row at 5.
  for (const Case c : {Case{2, 2}, Case{5, 6}, Case{9, 6}, Case{3, 4}}) EXPECT_EQ(selector->Select(c.level)->_spawnSettings._maxCount, c.max);
  // An arbitrary mark on the timer. No frame runs from here on, so only a new selection can change
  // it.
  service->_elapsedTime = 7.f;
  rating->Progress.SetValue(4);  // same level
  rating->Progress.SetValue(3);  // same row
  EXPECT_FLOAT_EQ(service->_elapsedTime, 7.f);
  // Rating 6 moves from the row at 3 to the row at 5, which clears the timer and takes the delay
  // of 30.
  rating->Progress.SetValue(6);
  EXPECT_FLOAT_EQ(service->_elapsedTime, 0.f);
  EXPECT_FLOAT_EQ(service->_randomDelay, 30.f);
}

}  // namespace
