// The two arrow systems: instances per target, geometry, destroyed targets.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Time.h"
#include "tests/meta/quests/QuestsFixture.h"
#include "world/camera/ServiceCamera.h"

namespace quests_test {
namespace {

using engine::Vector3;

// Adds targets, a camera and a mesh arrow system to the world that QuestsTest sets up. The line
// system in `lines` and the anchor on the player are already there. The mesh system is made on
// demand, because the arrow system created last becomes the registered one.
class ArrowsTest : public QuestsTest {
 protected:
  // The world owns the object behind the returned reference, so the reference must not be used
  // once a test has destroyed its owner.
  engine::Transform& Target(const Vector3& at, const std::string& name = "Target") {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    return o->Tf();
  }
  // A camera at the origin looking down +z: points at positive z are in view.
  void Camera() {
    auto* o = World().CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->AddComponent<engine::Camera>();
    o->AddComponent<::World::Camera::ServiceCamera>();
  }
  // From this call on the mesh system is the one that resolves as IQuestArrowSystem. The line
  // system stays alive and can still be driven directly through `lines`.
  ServiceQuestArrowMesh* Mesh() {
    auto* arrow = &World().CreateTemplate("Arrow")->Tf();
    return &World().CreateObject("Mesh")->AddComponent<ServiceQuestArrowMesh>(
        [&](ServiceQuestArrowMesh& m) { m.arrowPrefab = arrow; });
  }
  // Distance in the x-z plane. Height is left out because arrows bob or sit at a set height, which
  // the tests check on its own.
  static float Horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(ArrowsTest, TheLastSystemCreatedIsTheOneRegisteredAndLeavesWhenDestroyed) {
  auto* registered = dynamic_cast<ServiceQuestArrowLine*>(
      Core::DependencyManagement::BrioLocator::Resolve<IQuestArrowSystem>());
  EXPECT_EQ(registered, lines);
  auto* mesh = Mesh();
  EXPECT_EQ(Core::DependencyManagement::BrioLocator::Resolve<IQuestArrowSystem>(), mesh);
  auto& target = Target({0, 0, 10});
  mesh->Add(std::vector<engine::Ref<engine::Transform>>{&target});
  // The Ref becomes false if its object is destroyed, so it can show that the arrow outlives the
  // system that made it.
  const engine::Ref<engine::Transform> arrow(mesh->InstanceFor(&target));
  ASSERT_TRUE(arrow);
  engine::Destroy(&mesh->Owner());
  Frames(1);
  // Passing true makes a failed lookup return null. The older line system still exists here but
  // does not move back into the registration.
  EXPECT_EQ(Core::DependencyManagement::BrioLocator::Resolve<IQuestArrowSystem>(true), nullptr);
  ASSERT_TRUE(arrow);
  EXPECT_FALSE(arrow->Owner().ActiveSelf());  // back in its pool, not left hovering
}

TEST_F(ArrowsTest, AddingTheSameTargetsAgainMakesNoNewLineAndUnknownRemovalsDoNothing) {
  const std::vector<engine::Ref<engine::Transform>> targets{&Target({0, 0, 10}, "A"), &Target({5, 0, 0}, "B")};
  // Five adds of two targets must leave two lines, not ten. The frame between adds lets the system
  // update with the lines already shown.
  for (int i = 0; i < 5; ++i) {
    lines->Add(targets);
    Frames(1);
  }
  ASSERT_EQ(lines->Shown().size(), 2u);
  const auto* first = lines->InstanceFor(targets[0]);
  lines->Remove(std::vector<engine::Ref<engine::Transform>>{&Target({1, 0, 1}, "Other")});
  EXPECT_EQ(lines->Shown().size(), 2u);
  lines->Remove(targets);
  EXPECT_TRUE(lines->Shown().empty());
  EXPECT_FALSE(first->Owner().ActiveSelf());  // back in its pool
  lines->Add(targets);
  // Either target may receive the pooled instance, so the check accepts `first` for one or the
  // other rather than fixing the order of reuse.
  EXPECT_EQ(lines->InstanceFor(targets[1]) == first || lines->InstanceFor(targets[0]) == first, true);  // reused
}

// In the far case the target is raised from y -3 to 0, so the 10 unit line is cut to z 1 and z 9.
// In the second case the ends are 0.5 apart, less than the one unit inset, so each end stops at
// the opposite point and the two swap. In the third the raised target is 3 straight above the
// anchor, so x and z stay 0.
TEST_F(ArrowsTest, TheLineRunsBetweenPointsOneUnitInsideAnchorAndRaisedTarget) {
  struct Case {
    const char* name;
    Vector3 anchor, target;
    Vector3 start, end;
  };
  // Raised target 3 up; vOffset 1 replaces the height of both ends.
  const Case cases[] = {
      {"far", {0, 0, 0}, {0, -3, 10}, {0, 1, 1}, {0, 1, 9}},
      {"within one unit", {0, 0, 0}, {0.5f, -3, 0}, {0.5f, 1, 0}, {0, 1, 0}},
      {"measured in 3D", {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [start, end] = ServiceQuestArrowLine::LinePoints(c.anchor, c.target, 1.f);
    EXPECT_NEAR(engine::Vectors::Distance(start, c.start), 0.f, 1e-5f);
    EXPECT_NEAR(engine::Vectors::Distance(end, c.end), 0.f, 1e-5f);
  }
  // Drawn every frame from the anchor's current place.
  auto& target = Target({0, -3, 10});
  lines->Add(std::vector<engine::Ref<engine::Transform>>{&target});
  player->Tf().SetPosition({0, 0, 2});
  Frames(1);
  const auto* line = lines->InstanceFor(&target);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->PositionCount(), 2);
  // The anchor moved to z 2 after Add, so the line starts at 2 + 1 = 3. A start kept from the time
  // of Add would give 1.
  EXPECT_NEAR(line->GetPosition(0).z, 3.f, 1e-5f);
  EXPECT_NEAR(line->GetPosition(1).z, 9.f, 1e-5f);
}

TEST_F(ArrowsTest, ADestroyedTargetLosesItsLineOnTheNextFrame) {
  auto& a = Target({0, 0, 10}, "A");
  auto& b = Target({4, 0, 0}, "B");
  lines->Add(std::vector<engine::Ref<engine::Transform>>{&a, &b});
  Frames(1);
  // Fetched while the target still exists, since the target is the key for the lookup. The line
  // can be read later because it is switched off and not destroyed.
  const auto* line = lines->InstanceFor(&a);
  engine::Destroy(&a.Owner());
  Frames(2);
  ASSERT_EQ(lines->Shown().size(), 1u);
  EXPECT_EQ(lines->Shown()[0].target.TryGet(), &b);
  EXPECT_FALSE(line->Owner().ActiveSelf());
}

TEST_F(ArrowsTest, AnArrowForAHiddenTargetHoversNearTheAnchorPointingAtIt) {
  Camera();
  auto* mesh = Mesh();
  const ServiceQuestArrowMesh& m = *mesh;
  // Behind the camera: hidden. 10 units away: between 2 and 4 units out (3 +- 1), at height 1.
  for (float t : {0.f, 1.f, 2.f, 4.7f}) {
    // The time is an argument, so the bobbing can be checked at chosen moments without running
    // frames.
    const auto goal = m.HiddenGoal({0, 0, 0}, {0, 0, -10}, t);
    const float r = Horizontal(goal.position, {0, 0, 0});
    EXPECT_GE(r, 2.f - 1e-5f);
    EXPECT_LE(r, 4.f + 1e-5f);
    // The distance swings with the sine of time: t = 0 gives 3, and t = 4.7 gives almost exactly
    // 2, the inner limit.
    EXPECT_NEAR(r, 3.f + std::sin(t), 1e-4f);
    EXPECT_FLOAT_EQ(goal.position.y, 1.f);
    const Vector3 forward = goal.rotation * Vector3(0, 0, 1);
    EXPECT_NEAR(forward.z, -1.f, 1e-4f);
  }
  // One unit away: at the target's own horizontal place.
  const auto near = m.HiddenGoal({0, 0, 0}, {0, 0, -1}, 0.f);
  EXPECT_NEAR(Horizontal(near.position, {0, 0, -1}), 0.f, 1e-5f);

  // Live: the arrow settles towards that goal after each frame.
  auto& target = Target({0, 0, -10});
  mesh->Add(std::vector<engine::Ref<engine::Transform>>{&target});
  Frames(120);
  const auto* arrow = mesh->InstanceFor(&target);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NEAR(arrow->Position().y, 1.f, 0.05f);
  const float r = Horizontal(arrow->Position(), {0, 0, 0});
  // The limits are 0.1 wider than the goal's own 2 to 4, because the arrow follows a moving goal
  // and need not sit exactly on it.
  EXPECT_GE(r, 1.9f);
  EXPECT_LE(r, 4.1f);
}

TEST_F(ArrowsTest, AnArrowOverAVisibleTargetBobsAndSpins) {
  Camera();
  auto* mesh = Mesh();
  const Vector3 at{1, 0, 10};
  for (float t : {0.f, 1.5707964f, 3.f, 4.712389f}) {
    const auto goal = mesh->VisibleGoal(at, t);
    EXPECT_NEAR(Horizontal(goal.position, at), 0.f, 1e-5f);
    // The height runs from 2 to 4: t = 1.5707964 gives 4 and t = 4.712389 gives 2.
    EXPECT_NEAR(goal.position.y, 3.f + std::sin(t), 1e-4f);
    const Vector3 forward = goal.rotation * Vector3(0, 0, 1);
    const Vector3 up = goal.rotation * Vector3(0, 1, 0);
    EXPECT_NEAR(forward.y, -1.f, 1e-4f);  // looking straight down
    // With forward pointing straight down, the spin can be read from the up vector. A quarter
    // turn, at t = 1.5707964, brings it to +x.
    EXPECT_NEAR(up.x, std::sin(t), 1e-3f);  // one turn per 2 pi seconds
    EXPECT_NEAR(up.z, std::cos(t), 1e-3f);
  }
  auto& target = Target(at);
  mesh->Add(std::vector<engine::Ref<engine::Transform>>{&target});
  Frames(120);
  const auto* arrow = mesh->InstanceFor(&target);
  ASSERT_NE(arrow, nullptr);
  EXPECT_GE(arrow->Position().y, 1.9f);
  EXPECT_LE(arrow->Position().y, 4.1f);
  EXPECT_NEAR(Horizontal(arrow->Position(), at), 0.f, 0.05f);
}

TEST_F(ArrowsTest, WithoutAnAnchorTheMeshSkipsAndTheLineReportsIt) {
  auto* mesh = Mesh();
  auto& target = Target({0, 0, 10});
  mesh->Add(std::vector<engine::Ref<engine::Transform>>{&target});
  lines->Add(std::vector<engine::Ref<engine::Transform>>{&target});
  // The anchor is a component on the player, so it goes with it.
  engine::Destroy(player);
  Frames(1);
  const auto* arrow = mesh->InstanceFor(&target);
  ASSERT_NE(arrow, nullptr);
  // Taken after a frame without the anchor, so the comparison below covers just the frames in
  // which the mesh system has nothing to hover around.
  const Vector3 before = arrow->Position();
  Frames(5);
  EXPECT_EQ(arrow->Position(), before);
  bool reported = false;
  // The exception does not reach the test through Frames. It ends up in the log, where a part of
  // its text is enough to find it.
  for (const auto& e : Logged(engine::LogType::Exception)) reported |= e.find("not registered") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace quests_test
