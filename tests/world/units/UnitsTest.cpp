/*
 * Tests walkways, the walker queue, unit cells, unlockable containers and spline sampling by
 * building small scenes in a simulated world and reading back positions, places and logged errors.
 * The fixture's helpers create the objects; a test then steps frames or calls the component
 * directly and compares the outcome with numbers worked out from the layout. Walkway tests either
 * add a runner that pushes as frames pass or call its static Push themselves. Where an object is
 * destroyed in mid-test, a frame is run before the effect is checked.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Console.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"
#include "world/units/IQueueable.h"
#include "world/units/SplinePoints.h"
#include "world/units/UnitCell.h"
#include "world/units/WalkerQueue.h"
#include "world/units/Walkways.h"

namespace units_test {

// The smallest component a WalkerQueue accepts: it answers the queue's interface from its own
// object's transform and agent.
class Walker : public Core::MVVM::BrioBehaviour, public World::Units::IQueueable {
  BRIO_COMPONENT(Walker, Core::MVVM::BrioBehaviour)

 public:
  // The qualified name reaches the base class; a bare Tf() would call this override again without
  // end.
  engine::Transform& Tf() const override { return BrioBehaviour::Tf(); }
  // The result is dereferenced unchecked, so a NavAgent must be there to find; MakeWalker adds one
  // before the Walker.
  engine::NavAgent& Agent() override { return *ResolveComponent<engine::NavAgent>(true); }
};

// Stands in for a container with a condition of its own, and counts how often that condition is
// asked so a test can tell whether the node was checked first.
class GatedContainer : public World::Units::UnitCellContainer {
  BRIO_COMPONENT(GatedContainer, World::Units::UnitCellContainer)

 public:
  bool gate = true;
  int asked = 0;
  bool IsUnlockedAdditive() override {
    ++asked;
    return gate;
  }
};

}  // namespace units_test

namespace {

using engine::Vector3;
using units_test::GatedContainer;
using units_test::Walker;
using World::Units::ConveyorNMAgentComponent;
using World::Units::NMAgentConveyor;
using World::Units::ServiceNMAgentConveyorRunner;
using World::Units::SplinePoints;
using World::Units::UnitCell;
using World::Units::UnitSplineContainer;
using World::Units::WalkerQueue;

// Builders shared by the tests below. Each returns the component under test, which the world's
// object owns, so pointers go stale once that object is destroyed.
class UnitsTest : public brio::testing::EngineTest {
 protected:
  NMAgentConveyor* Walkway(const std::string& name, Vector3 centre, Vector3 direction, bool withCollider = true) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(centre);
    o->Tf().SetEulerAngles({0, 90, 0});  // the push ignores the walkway's rotation
    // The box reaches 2 units from the centre on x and z. Being square in plan, it covers the same
    // ground after the 90 degree turn, so only the push direction could show the rotation.
    if (withCollider) o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({4, 2, 4}); });
    return &o->AddComponent<NMAgentConveyor>([&](NMAgentConveyor& w) { w.direction = direction; });
  }
  ConveyorNMAgentComponent* Rider(const std::string& name, Vector3 at) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    return &o->AddComponent<ConveyorNMAgentComponent>();
  }
  // The stopping distance matters to checkout, which adds its slack to it; the default of 0.5 is
  // what the checkout table is worked out for.
  Walker* MakeWalker(const std::string& name, Vector3 at, float stopping = 0.5f) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    o->AddComponent<engine::NavAgent>([&](engine::NavAgent& a) { a.SetStoppingDistance(stopping); });
    return &o->AddComponent<Walker>();
  }
  // A straight spline from (0,0,0) to (10,0,0).
  engine::Spline& Line(engine::Object* o) {
    // Being 10 long and straight along x, the spline has fraction t at x = 10t, which the expected
    // positions in the tests rely on.
    auto& s = o->AddComponent<engine::Spline>([](engine::Spline& sp) {
      sp.SetShape(engine::SplineShape::Linear);
      sp.SetKnots(std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}});
    });
    return s;
  }
};

TEST_F(UnitsTest, WalkwaysPushRidersInsideTheirBoundsAlongWorldAxesAfterEachFrame) {
  World().CreateObject("Runner")->AddComponent<ServiceNMAgentConveyorRunner>();
  Walkway("Belt", {0, 0, 0}, {1, 0, 0});
  // Covers x from 1 to 5, while the belt covers -2 to 2, so the two share the strip from 1 to 2.
  Walkway("Overlap", {3, 0, 0}, {0, 0, 2});
  auto* still = Rider("Still", {-1, 0, 0});
  // Starts in the shared strip: about half a second at 1 unit per second takes it to x = 2, while
  // z gains 2 units over the whole second. The tolerance on x allows for the last step of 1/60
  // crossing the edge.
  auto* both = Rider("Both", {1.5f, 0, 0});
  auto* outside = Rider("Outside", {20, 0, 20});

  World().Frames(60);  // one second of game time

  EXPECT_NEAR(still->Position().x, 0.f, 1e-3f);  // 1 unit along world x, not the walkway's rotated axis
  EXPECT_NEAR(still->Position().z, 0.f, 1e-3f);
  // Inside both at first (x pushes it out of "Belt" at 2), then only z.
  EXPECT_NEAR(both->Position().x, 2.f, 0.02f);
  EXPECT_NEAR(both->Position().z, 2.f, 0.02f);
  EXPECT_EQ(outside->Position(), Vector3(20, 0, 20));
}

TEST_F(UnitsTest, RiderInsideTwoWalkwaysIsPushedByEachInOnePass) {
  Walkway("A", {0, 0, 0}, {1, 0, 0});
  Walkway("B", {0, 0, 0}, {0, 0, 1});
  auto* rider = Rider("Rider", {0, 0, 0});
  World().Frame();
  // With no runner in this scene, this call is the only push. Half a second at 1 unit per second
  // gives 0.5 on each axis; a pass that stopped at the first walkway found would leave one axis at
  // 0.
  ServiceNMAgentConveyorRunner::Push(0.5f);
  World().Frame(0.0);
  EXPECT_NEAR(rider->Position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(rider->Position().z, 0.5f, 1e-4f);
}

TEST_F(UnitsTest, WalkwayWithoutColliderIsAContentErrorAndPushesNothing) {
  Walkway("Bare", {0, 0, 0}, {1, 0, 0}, false);
  // Stands at the walkway's very centre, so being out of reach cannot be why it stays put.
  auto* rider = Rider("Rider", {0, 0, 0});
  ServiceNMAgentConveyorRunner::Push(1.f);
  ServiceNMAgentConveyorRunner::Push(1.f);
  EXPECT_EQ(rider->Position(), Vector3(0, 0, 0));
  const auto errors = Logged(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);  // once, not once per pass
  EXPECT_NE(errors[0].find("has no collider"), std::string::npos);
}

TEST_F(UnitsTest, WalkerQueuePlacesWalkersInArrivalOrderAndForgetsDestroyedOnes) {
  auto* o = World().CreateObject("Queue");
  Line(o);
  auto* queue = &o->AddComponent<WalkerQueue>();
  std::vector<Walker*> walkers;
  // All start at x = 20, beyond the spline's end, so a wait position cannot be mistaken for where
  // a walker stands.
  for (int i = 0; i < 6; ++i) walkers.push_back(MakeWalker("W" + std::to_string(i), {20, 0, 0}));
  for (Walker* w : walkers) queue->Enqueue(*w);
  queue->Enqueue(*walkers[0]);  // already queued: no second place
  EXPECT_EQ(queue->Length(), 6);
  EXPECT_EQ(queue->IndexOf(*walkers[5]), 5);
  EXPECT_NEAR(queue->WaitPosition(*walkers[5]).x, 10.f, 1e-3f);  // 5 x 0.2 = the spline's end
  EXPECT_NEAR(queue->WaitPosition(*walkers[2]).x, 4.f, 1e-3f);

  queue->Dequeue(*walkers[2]);  // from the middle
  EXPECT_EQ(queue->IndexOf(*walkers[2]), -1);
  EXPECT_EQ(queue->IndexOf(*walkers[3]), 2);

  // No Dequeue is called for this walker. Of six, one was dequeued and one destroyed, which leaves
  // four, and the second arrival moves up to place 0.
  World().Destroy(&walkers[0]->Owner());
  World().Frame();
  EXPECT_EQ(queue->Length(), 4);
  EXPECT_EQ(queue->IndexOf(*walkers[1]), 0);
}

TEST_F(UnitsTest, CheckoutNeedsTheHeadPlaceAndAHorizontalDistanceBelowStoppingPlusSlack) {
  struct Case {
    const char* name;
    bool queued;
    bool behindSomeone;
    Vector3 at;
    bool canCheckout;
  };
  const Case cases[] = {
      {"head on the start", true, false, {0.3f, 5.f, 0.f}, true},  // height ignored
      {"head just inside", true, false, {0.59f, 0.f, 0.f}, true},
      {"head on the radius", true, false, {0.6f, 0.f, 0.f}, false},  // strict
      {"second on the start", true, true, {0.f, 0.f, 0.f}, false},
      {"not queued on the start", false, false, {0.f, 0.f, 0.f}, true},
      {"not queued far", false, false, {3.f, 0.f, 0.f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* o = World().CreateObject("Queue");
    Line(o);
    auto* queue = &o->AddComponent<WalkerQueue>();
    // The one ahead stands 9 units from the start, so neither it nor the walker behind it can make
    // the queue ready.
    if (c.behindSomeone) queue->Enqueue(*MakeWalker("Ahead", {9, 0, 0}));
    auto* w = MakeWalker("Walker", {50, 0, 0});
    w->Tf().SetPosition(c.at);
    if (c.queued) queue->Enqueue(*w);
    EXPECT_EQ(queue->CanCheckout(*w), c.canCheckout);
    // CheckoutReady speaks for the queue's head, so an empty queue is not ready even when an
    // unqueued walker on the start could check out.
    EXPECT_EQ(queue->CheckoutReady(), c.queued && c.canCheckout);
    World().DestroyNow(o);
  }
}

TEST_F(UnitsTest, CellKeepsItsFirstUnitUntilDetachedOrDestroyed) {
  auto* cell = &World().CreateObject("Cell")->AddComponent<UnitCell>();
  auto* first = World().CreateObject("First");
  auto* second = World().CreateObject("Second");
  EXPECT_TRUE(cell->IsEmpty());
  cell->Attach(first->Tf());
  // The cell is taken, so this changes nothing: the first unit is neither replaced nor followed by
  // a waiting one.
  cell->Attach(second->Tf());
  EXPECT_EQ(cell->Unit.TryGet(), &first->Tf());
  // The cell must notice the loss by itself, as Detach is not called; otherwise the next Attach
  // would be refused.
  World().Destroy(first);
  World().Frame();
  EXPECT_FALSE(cell->HasUnit());
  cell->Attach(second->Tf());
  EXPECT_EQ(cell->Unit.TryGet(), &second->Tf());
  cell->Detach();
  EXPECT_TRUE(cell->IsEmpty());
}

TEST_F(UnitsTest, ContainerIsUnlockedOnlyWhenItsNodeIsAndItsOwnConditionHolds) {
  struct Case {
    const char* name;
    bool withNode;
    bool nodeUnlocked;
    bool gate;
    bool unlocked;
    // Expected number of calls to the container's own condition: 0 while the node is absent or
    // locked, since the node is checked first.
    int asked;
  };
  const Case cases[] = {
      {"no node", false, false, true, false, 0},
      {"locked node", true, false, true, false, 0},
      {"unlocked, gate shut", true, true, false, false, 1},
      {"unlocked, gate open", true, true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Core::Progression::ProgressionNode* node = nullptr;
    if (c.withNode) {
      node = World().CreateAsset<Core::Progression::ProgressionNode>(std::string("node_") + c.name,
                                                                     [&](auto& n) { n.guid = c.name; });
      node->IsUnlocked.SetValue(c.nodeUnlocked);
    }
    auto* container = &World().CreateObject("Point")->AddComponent<GatedContainer>([&](GatedContainer& g) {
      g._node = node;
      g.gate = c.gate;
    });
    // Must be called exactly once before the count is read, as a second call would ask the gate
    // again.
    EXPECT_EQ(container->IsUnlocked(), c.unlocked);
    EXPECT_EQ(container->asked, c.asked);
    // The test adds no UnitCell of its own, yet the container yields one that sits on its own
    // object.
    UnitCell* cell = &container->Cell();
    EXPECT_EQ(cell, container->Owner().GetComponent<UnitCell>());
  }
}

TEST_F(UnitsTest, SplineContainerFindsTheSplineOnItsObject) {
  auto* o = World().CreateObject("Path");
  auto& spline = Line(o);
  auto* container = &o->AddComponent<UnitSplineContainer>();
  EXPECT_EQ(&container->Spline(), &spline);
  auto* bare = &World().CreateObject("Bare")->AddComponent<UnitSplineContainer>();
  // A missing spline has to throw, because the method returns a reference and has no null to give
  // back.
  EXPECT_THROW(bare->Spline(), engine::DeadObjectError);
}

TEST_F(UnitsTest, SplinePointsSampleEvenlyWithoutTheEndAndClampTheCursor) {
  auto& spline = Line(World().CreateObject("Path"));
  SplinePoints points(spline, 16);
  points.Init();
  ASSERT_EQ(points.Count(), 16);
  // Sample i lies at i/16 of the length, so the last one is at x = 9.375 and the end at 10 is left
  // out.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(points.GetPoint(i).x, 10.f * static_cast<float>(i) / 16.f, 1e-3f);
  EXPECT_EQ(points.SetPreviousPoint(), points.GetPoint(0));
  points.SetPoint(15);
  EXPECT_TRUE(points.IsLastPoint());
  EXPECT_EQ(points.SetNextPoint(), points.GetPoint(15));
  EXPECT_EQ(points.CurrentStep, 15);
  // Moving the cursor clamps, so 99 becomes 15, whereas reading by index with GetPoint throws
  // outside 0 to 15.
  points.SetPoint(99);
  EXPECT_EQ(points.CurrentStep, 15);
  EXPECT_THROW(points.GetPoint(16), std::out_of_range);
  EXPECT_THROW(points.GetPoint(-1), std::out_of_range);
}

// With no samples there is no valid index to clamp to, so even the cursor methods throw. Init
// itself accepts zero and negative counts and leaves the set empty.
TEST_F(UnitsTest, SplinePointsWithoutSamplesRaiseOutOfRange) {
  auto& spline = Line(World().CreateObject("Path"));
  for (int parts : {0, -3}) {
    SCOPED_TRACE(parts);
    SplinePoints points(spline, parts);
    points.Init();
    EXPECT_EQ(points.Count(), 0);
    EXPECT_THROW(points.GetCurrentPoint(), std::out_of_range);
    EXPECT_THROW(points.SetPoint(0), std::out_of_range);
    EXPECT_THROW(points.SetNextPoint(), std::out_of_range);
    EXPECT_THROW(points.SetPreviousPoint(), std::out_of_range);
    EXPECT_THROW(points.IsLastPoint(), std::out_of_range);
  }
}

}  // namespace
