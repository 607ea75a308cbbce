/*
 * Checks how navigation agents walk, come to rest and follow their object, by building small
 * scenes and stepping the world a known amount of time. A test puts an agent on an object, asks
 * for a destination, runs frames, then reads back the transform, velocity, floor position or
 * remaining distance. The walkable area, the floor height and the time scale are reached through
 * static calls and so are shared by the agents in a scene, which makes the order of such changes
 * matter. Expected places come from speed times frame time, and many are compared exactly because
 * game code relies on exact rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

class NavigationTest : public brio::testing::EngineTest {
 protected:
  // The position is written before the component is added, so the agent first meets its object at
  // the wanted place: a start of {1, 5, 1} over a floor at 1 leaves it standing at height 1. The
  // agent belongs to the object, so the returned reference ends with it.
  NavAgent& Agent(const Vector3& pos, float speed = 3.5f, float stoppingDistance = 0.f) {
    Object* o = CreateObject("Agent");
    o->Tf().SetPosition(pos);
    return o->AddComponent<NavAgent>([&](NavAgent& a) {
      a.SetSpeed(speed);
      a.SetStoppingDistance(stoppingDistance);
    });
  }
  // Both points are flattened first, so a difference in height alone counts as no distance.
  static float H(const Vector3& a, const Vector3& b) { return Vectors::Distance(Vectors::Flat(a), Vectors::Flat(b)); }
};

TEST_F(NavigationTest, AgentsComeToRestInsideTheirStoppingDistanceAtFloorHeight) {
  struct Case {
    float speed, stoppingDistance, dt;
    Vector3 target;  // on the floor, as the game's seats and exits are
  };
  const Vector3 odd(7.3f, 0, -4.1f);
  // The rows mix steps shorter and longer than the way left. At speed 10 and 0.25 s a step is 2.5,
  // more than the stopping distance of 2. At speed 50 and 0.1 s a step is 5 on a way of about 8.4,
  // so the second step has to be cut short to land on the target.
  const Case cases[] = {{3.5f, 0.f, 1 / 60.f, odd}, {3.5f, 0.5f, 1 / 60.f, odd}, {2.f, 1.f, 1 / 30.f, odd},
                        {10.f, 2.f, 0.25f, odd},    {1.f, 0.3f, 1 / 60.f, odd},  {50.f, 0.f, 0.1f, odd},
                        // Whole steps that end exactly on the stopping distance must walk on.
                        {4.f, 2.f, 0.25f, {10, 0, 0}}, {4.f, 1.f, 0.25f, {0, 0, -10}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " sd " << c.stoppingDistance << " dt " << c.dt);
    NavAgent& a = Agent({0, 0, 0}, c.speed, c.stoppingDistance);
    const Vector3 target = c.target;
    ASSERT_TRUE(a.SetDestination(target + Vector3(0, 2, 0)));  // projected to the floor
    // The velocity is also zero before the first step. Without this flag the run could count a
    // standing agent as one that has arrived.
    bool sawMotion = false;
    const bool arrived = World().RunUntil(
        [&] {
          if (Vectors::Length(a.Velocity()) > 0.00001f) {
            sawMotion = true;
            // Full speed, except on the step that lands.
            EXPECT_LE(Vectors::Length(a.Velocity()), c.speed * 1.001f);
          }
          return sawMotion && a.Velocity() == Vectors::Zero;
        },
        2000, c.dt);
    ASSERT_TRUE(arrived);
    const Vector3 p = a.GetTransform().Position();
    EXPECT_EQ(p.y, 0.f);
    // With speed 4 and 0.25 s a step covers 1. From 10 away with a stopping distance of 2, the
    // eighth step ends exactly 2 short, which a strict less-than rejects, so the agent has to go
    // further in before it rests.
    const float sd = c.stoppingDistance;
    if (sd == 0.f) {
      EXPECT_EQ(H(p, target), 0.f);
    } else {
      // The game's strict horizontal test and its inclusive 3D test both pass.
      EXPECT_LT(Vectors::SqrLength(Vectors::Flat(p - target)), sd * sd);
      EXPECT_LE(Vectors::Distance(p, target), sd);
    }
    EXPECT_EQ(a.Velocity(), Vectors::Zero);  // exactly zero at rest
    // One more frame at rest must bring no late correction: the velocity has to stay exactly zero,
    // since game code may compare it with zero.
    World().Frame(c.dt);
    EXPECT_EQ(a.Velocity(), Vectors::Zero);
    Destroy(&a.Owner());
  }
}

// The destination is 100 away at speed 2, so the agent cannot arrive within these few frames and a
// zero velocity must come from the state under test.
TEST_F(NavigationTest, VelocityIsExactlyZeroWhenStoppedDisabledOrWithoutTime) {
  NavAgent& a = Agent({0, 0, 0}, 2.f);
  a.SetDestination({100, 0, 0});
  World().Frame();
  EXPECT_GT(a.Velocity().x, 0.f);

  // Stopping is a pause: the agent holds its place for three frames but keeps its path, so
  // clearing the flag is enough to set it walking without another SetDestination.
  a.SetIsStopped(true);
  const Vector3 held = a.GetTransform().Position();
  World().Frames(3);
  EXPECT_EQ(a.Velocity(), Vectors::Zero);
  EXPECT_EQ(a.GetTransform().Position(), held);
  a.SetIsStopped(false);
  World().Frame();
  EXPECT_GT(a.Velocity().x, 0.f);  // the path was kept

  // A frame at time scale zero has no length in game time. The velocity must then read as plain
  // zero, not as the last walking speed or a division by no time.
  Time::SetTimeScale(0);
  World().Frame();
  EXPECT_EQ(a.Velocity(), Vectors::Zero);
  // Time has to run again before the next part, or the agent would stay in place below whether
  // disabling it worked or not.
  Time::SetTimeScale(1);

  a.SetEnabled(false);
  // No frame runs between disabling and these reads, so the velocity and the place on the area
  // must be given up at once.
  EXPECT_EQ(a.Velocity(), Vectors::Zero);
  EXPECT_FALSE(a.IsOnArea());
  const Vector3 where = a.GetTransform().Position();
  World().Frames(3);
  EXPECT_EQ(a.GetTransform().Position(), where);
}

TEST_F(NavigationTest, DestinationNeedsAnActiveEnabledAgentOnTheArea) {
  NavAgent& a = Agent({0, 0, 0});
  a.SetEnabled(false);
  // A refused request returns false, logs a single error and leaves no path behind.
  EXPECT_FALSE(a.SetDestination({5, 0, 0}));
  EXPECT_EQ(Console::Count(LogType::Error), 1u);
  EXPECT_FALSE(a.HasPath());

  // Re-enabled while its object stands above the floor: it is put on the floor there, without a path.
  a.GetTransform().SetPosition({2, 3, 1});
  a.SetEnabled(true);
  EXPECT_TRUE(a.IsOnArea());
  EXPECT_EQ(a.GetTransform().Position(), Vector3(2, 0, 1));
  EXPECT_FALSE(a.HasPath());
  EXPECT_TRUE(a.SetDestination({5, 0, 1}));
}

// Speed 1 and frames of 0.25 s make a step of 0.25, so the places can be read off: 0 becomes 0.25,
// then 8 becomes 8.25, which leaves 1.75 of the way to 10.
TEST_F(NavigationTest, WritingTheTransformMovesTheAgentAndItNeverTurns) {
  NavAgent& a = Agent({0, 0, 0}, 1.f);
  // The object is turned 33 degrees away from its walking direction along z, so an agent that
  // turned to face its way would fail the exact comparison with this rotation.
  a.GetTransform().SetEulerAngles({0, 33, 0});
  const Quaternion turn = a.GetTransform().Rotation();
  a.SetDestination({0, 0, 10});
  World().Frame(0.25);
  EXPECT_NEAR(a.GetTransform().Position().z, 0.25f, 1e-5f);

  // The game sets the position (a seat, say): the agent walks on from there.
  a.GetTransform().SetPosition({0, 0.6f, 8});
  EXPECT_EQ(a.GetTransform().Position().y, 0.6f);  // not snapped until it walks
  World().Frame(0.25);
  EXPECT_NEAR(a.GetTransform().Position().z, 8.25f, 1e-5f);
  EXPECT_EQ(a.GetTransform().Position().y, 0.f);
  EXPECT_NEAR(a.RemainingDistance(), 1.75f, 1e-5f);
  EXPECT_EQ(a.GetTransform().Rotation(), turn);

  // At rest, a position written every frame stays as written.
  a.ResetPath();
  a.GetTransform().SetPosition({1, 0.6f, 1});
  // Without a path there is no step to take, so the frame must not pull the height of 0.6 down to
  // the floor.
  World().Frame();
  EXPECT_EQ(a.GetTransform().Position(), Vector3(1, 0.6f, 1));
}

// Four frames of 0.25 s at speed 1 bring the agent to z 1. The first Move then adds 2 on x, and
// the second asks for x 12, which the edge of the area cuts back to 5.
TEST_F(NavigationTest, MoveIsClampedToTheAreaAndAddsToWalking) {
  // The corners are pairs of x and z, which gives a square of ten by ten around the origin.
  Navigation::AddWalkableRect({-5, -5}, {5, 5});
  NavAgent& a = Agent({0, 0, 0}, 1.f);
  a.SetDestination({0, 0, 4});
  World().Frames(4, 0.25);
  a.Move({2, 0, 0});
  EXPECT_EQ(a.GetTransform().Position(), Vector3(2, 0, 1));
  EXPECT_NEAR(a.Velocity().z, 1.f, 1e-5f);  // Move does not show in the velocity
  a.Move({10, 0, 0});
  EXPECT_EQ(a.GetTransform().Position(), Vector3(5, 0, 1));
  // Another second of walking covers a length of 1 along a slanted line. The checks take its
  // length and that it leads nearer to the destination, so no end point has to be worked out.
  World().Frames(4, 0.25);
  // Walking continues from the moved place towards the destination.
  const Vector3 p = a.GetTransform().Position();
  EXPECT_NEAR(Vectors::Distance(p, {5, 0, 1}), 1.f, 1e-5f);
  EXPECT_LT(Vectors::Distance(p, {0, 0, 4}), Vectors::Distance({5, 0, 1}, {0, 0, 4}));
}

// The two rectangles form an L: a strip along x, and a second one going up z between x 8 and 10.
// The point {5, 0, 5} lies in neither.
TEST_F(NavigationTest, WarpAndDestinationsRespectTheWalkableArea) {
  Navigation::SetFloorHeight(1);
  Navigation::AddWalkableRect({0, 0}, {10, 2});
  Navigation::AddWalkableRect({8, 2}, {10, 10});
  NavAgent& a = Agent({1, 5, 1});
  EXPECT_TRUE(a.IsOnArea());
  EXPECT_EQ(a.GetTransform().Position().y, 1.f);

  // Warp refuses a point off the area, while SetDestination below takes one and clamps it.
  EXPECT_FALSE(a.Warp({5, 0, 5}));  // between the two rectangles
  EXPECT_TRUE(a.Warp({9, 0, 9}));
  EXPECT_EQ(a.GetTransform().Position(), Vector3(9, 1, 9));
  ASSERT_TRUE(a.SetDestination({20, 0, 20}));
  // The nearest point to {20, 0, 20} is the corner (10, 10) of the second rectangle, about 14.1
  // away. The best the first one offers is (10, 2), about 20.6 away. The height comes from the
  // floor.
  EXPECT_EQ(a.Destination(), Vector3(10, 1, 10));

  // An agent that starts off the area stays off it and refuses even a destination inside, yet it
  // still counts as an agent.
  NavAgent& off = Agent({5, 0, 5});
  EXPECT_FALSE(off.IsOnArea());
  EXPECT_FALSE(off.SetDestination({1, 0, 1}));
  EXPECT_EQ(Navigation::AgentCount(), 2u);
}

// An agent reads its object's pose only after the transform says it may have
// moved; every way of moving it must still reach the agent, which then stands
// where a fresh read of the pose puts it.
TEST_F(NavigationTest, EveryWayOfMovingTheObjectReachesTheAgent) {
  // The agent's object sits two levels below the holder, so moves of a parent and of a grandparent
  // can be told apart. The object called Elsewhere stands outside this chain as a second place to
  // hang it.
  Object* holder = CreateObject("Holder");
  Object* mid = CreateObject("Mid", holder);
  Object* elsewhere = CreateObject("Elsewhere");
  elsewhere->Tf().SetPosition({-4, 0, 3});
  Object* o = CreateObject("Agent", mid);
  // At speed zero the agents take no steps of their own, so a changed place can only come from the
  // transform.
  auto& a = o->AddComponent<NavAgent>([](NavAgent& n) { n.SetSpeed(0.f); });
  // A second agent on the same object follows the same pose.
  auto& b = o->AddComponent<NavAgent>([](NavAgent& n) { n.SetSpeed(0.f); });
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  // The cases run in this order on one scene and build on each other: the holder's turn and scale
  // still apply when the object comes back under the chain.
  const Case cases[] = {
      {"its own position written", [&] { o->Tf().SetPosition({1, 0, 2}); }},
      {"its local position written", [&] { o->Tf().SetLocalPosition({3, 0, -1}); }},
      {"the parent moved", [&] { mid->Tf().SetLocalPosition({0.5f, 0, 0.5f}); }},
      {"the grandparent turned", [&] { holder->Tf().SetEulerAngles({0, 90, 0}); }},
      {"the grandparent scaled", [&] { holder->Tf().SetLocalScale({2, 1, 2}); }},
      {"moved under another parent, keeping the local pose", [&] { o->SetParent(elsewhere, false); }},
      {"moved to the scene's roots", [&] { o->SetParent(nullptr, false); }},
      {"moved back under the chain", [&] { o->SetParent(mid, false); }},
      {"the root moved after the reparenting", [&] { holder->Tf().SetPosition({7, 0, 7}); }},
      {"the same pose written again", [&] { o->Tf().SetLocalPosition(o->Tf().LocalPosition()); }},
  };
  for (const Case& k : cases) {
    // The frame before the change lets the agents take in whatever the previous case left over.
    // The one after it gives them their chance to notice the new pose.
    World().Frame();
    k.act();
    World().Frame();
    const Vector3 p = o->Tf().Position();
    for (NavAgent* n : {&a, &b}) {
      EXPECT_EQ(n->FloorPosition(), Vector3(p.x, 0, p.z)) << k.what;
      // Asked to walk from there: it starts from the fresh pose.
      ASSERT_TRUE(n->SetDestination({p.x + 1, 0, p.z})) << k.what;
      EXPECT_FLOAT_EQ(n->RemainingDistance(), 1.f) << k.what;
      // The path is dropped so the next case starts with an agent at rest.
      n->ResetPath();
    }
  }
  // Switched off and on: it watches again.
  a.SetEnabled(false);
  a.SetEnabled(true);
  World().Frame();
  // Agent b stayed on throughout. This move of the parent has to reach both agents, so switching
  // one off and on must not cut the other off from the shared transform.
  mid->Tf().SetLocalPosition({-2, 0, -2});
  World().Frame();
  const Vector3 p = o->Tf().Position();
  EXPECT_EQ(a.FloorPosition(), Vector3(p.x, 0, p.z));
  EXPECT_EQ(b.FloorPosition(), Vector3(p.x, 0, p.z));
}

// An agent that has arrived is passed over until something it walks by
// changes: each change here must set it walking again (or not) as it would
// have the first time.
TEST_F(NavigationTest, AnArrivedAgentWalksAgainOnEveryChangeThatMovesIt) {
  const Vector3 dest(2, 0, 0), elsewhere(-3, 0, 1);
  // The change is made to an agent at rest or to its parent, and the flag tells whether the single
  // frame after it must move the object.
  struct Case {
    const char* what;
    std::function<void(NavAgent&, Object& parent)> act;
    bool walks;
  };
  const Case cases[] = {
      {"the same destination asked again", [&](NavAgent& a, Object&) { a.SetDestination(dest); }, false},
      {"a new destination", [&](NavAgent& a, Object&) { a.SetDestination(elsewhere); }, true},
      {"its object moved by the game", [](NavAgent& a, Object&) { a.GetTransform().SetPosition({5, 0, 5}); }, true},
      {"its object moved, then the same destination asked (as the game does each frame)",
       [&](NavAgent& a, Object&) {
         a.GetTransform().SetPosition({5, 0, 5});
         a.SetDestination(dest);
       },
       true},
      {"its parent moved", [](NavAgent&, Object& parent) { parent.Tf().SetPosition({0, 0, 4}); }, true},
      {"moved by an offset", [](NavAgent& a, Object&) { a.Move({1, 0, 0}); }, true},
      {"stopped with a new destination",
       [&](NavAgent& a, Object&) {
         a.SetIsStopped(true);
         a.SetDestination(elsewhere);
       },
       false},
      {"resumed after a stop",
       [&](NavAgent& a, Object&) {
         a.SetIsStopped(true);
         a.SetDestination(elsewhere);
         // These frames let the agent be passed over while it is stopped, so resuming it must be
         // enough to wake it. The speed and stopping distance cases below wait for the same
         // reason.
         World().Frames(3);
         a.SetIsStopped(false);
       },
       true},
      {"given its speed back",
       [&](NavAgent& a, Object&) {
         a.SetSpeed(0.f);
         a.SetDestination(elsewhere);
         World().Frames(3);
         a.SetSpeed(4.f);
       },
       true},
      {"its stopping distance narrowed",
       [&](NavAgent& a, Object&) {
         // The new destination is about 5.1 away, well within 20, so the agent counts as arrived
         // until the distance drops to 0.
         a.SetStoppingDistance(20.f);
         a.SetDestination(elsewhere);
         World().Frames(3);
         a.SetStoppingDistance(0.f);
       },
       true},
      {"the area shrunk under the destination",
       [&](NavAgent& a, Object&) {
         // The rectangle ends at x 1.5 while the destination lies at x 2, so the same request now
         // means a nearer point and the agent has to walk back.
         Navigation::AddWalkableRect({-1, -1}, {1.5f, 1});
         a.SetDestination(dest);
       },
       true},
      {"warped, then the destination asked again",
       [&](NavAgent& a, Object&) {
         a.Warp({4, 0, 4});
         World().Frames(3);
         a.SetDestination(dest);
       },
       true},
      {"disabled and enabled again away from it",
       [&](NavAgent& a, Object&) {
         a.SetEnabled(false);
         // An agent enabled again stands wherever its object is by then and has no path, so the
         // destination must be asked for again.
         a.GetTransform().SetPosition({0, 0, 3});
         a.SetEnabled(true);
         World().Frames(3);
         a.SetDestination(dest);
       },
       true},
  };
  for (const Case& c : cases) {
    // One case adds a rectangle, which would otherwise clip the destinations of the cases after
    // it.
    Navigation::ClearWalkableArea();
    Object* parent = CreateObject("Parent");
    Object* o = CreateObject("Agent", parent);
    auto& agent = o->AddComponent<NavAgent>([](NavAgent& a) { a.SetSpeed(4.f); });
    agent.SetDestination(dest);
    // Two units at speed 4 take half a second, and these frames have to cover it, or the assertion
    // below ends the test.
    World().Frames(60);
    ASSERT_EQ(agent.FloorPosition(), dest) << c.what;
    c.act(agent, *parent);
    // Read after the change, because the change itself may move the object. Only what the next
    // frame adds counts as walking.
    const Vector3 before = o->Tf().Position();
    World().Frame();
    EXPECT_EQ(o->Tf().Position() != before, c.walks) << c.what;
    EXPECT_EQ(agent.Velocity() != Vectors::Zero, c.walks) << c.what;
    // Destroying the parent takes the agent's object along, and the frame after it lets the
    // removal finish before the next case.
    Destroy(parent);
    World().Frame();
  }
}

// One target is asked for again and again while the area changes under it. The expected value is
// clamped afresh each time, so a result remembered from the former area would show.
TEST_F(NavigationTest, ADestinationAskedAgainFollowsAChangedArea) {
  NavAgent& a = Agent({0, 0, 0});
  const Vector3 target{20, 0, 20};
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  // The changes pile up: after the first rectangle the target clamps to (5, 5), after the second
  // to (8, 12).
  const Case cases[] = {
      {"nothing changed", [] {}},
      {"a rectangle added", [] { Navigation::AddWalkableRect({-5, -5}, {5, 5}); }},
      {"another rectangle added", [] { Navigation::AddWalkableRect({5, 5}, {8, 12}); }},
      {"the floor raised", [] { Navigation::SetFloorHeight(0.5f); }},
      {"the area cleared", [] { Navigation::ClearWalkableArea(); }},
  };
  for (const Case& k : cases) {
    k.act();
    ASSERT_TRUE(a.SetDestination(target)) << k.what;
    EXPECT_EQ(a.Destination(), Navigation::ClampToArea(target)) << k.what;
    // Asked again with nothing changed in between, the answer must stay the same.
    ASSERT_TRUE(a.SetDestination(target)) << k.what;
    EXPECT_EQ(a.Destination(), Navigation::ClampToArea(target)) << k.what;
  }
  // A new target after the same one: clamped afresh.
  ASSERT_TRUE(a.SetDestination({-0.f, 0, 3}));
  EXPECT_EQ(a.Destination(), Navigation::ClampToArea({-0.f, 0, 3}));
}

}  // namespace
