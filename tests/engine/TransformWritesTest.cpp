/*
 * These tests pin down two promises of the transform code: a shared write counter moves only when
 * a stored pose or a parent really changes, and a world pose requested twice never leaves a stale
 * local pose behind. Each test builds a small hierarchy and runs a table of actions against it.
 * The actions are cumulative, so a case starts from whatever the ones before it left, and
 * reordering a table can change its expected results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Transform;

using TransformWritesTest = brio::testing::EngineTest;

TEST_F(TransformWritesTest, EveryPoseChangeAndReparentingMovesTheCountAndReadsAndRewritesDoNot) {
  auto* parent = World().CreateObject("Parent");
  auto* child = World().CreateObject("Child", parent);
  auto* other = World().CreateObject("Other");
  struct Case {
    const char* what;
    std::function<void()> act;
    bool moves;
  };
  // The same-parent case expects no movement only because the case before it already put the child
  // under `other`. The rewrites likewise read back the values that earlier cases stored.
  const Case cases[] = {
      {"a world position read", [&] { (void)child->Tf().Position(); }, false},
      {"a rotation and Euler read", [&] { (void)child->Tf().EulerAngles(); }, false},
      {"a local position", [&] { child->Tf().SetLocalPosition({1, 0, 0}); }, true},
      {"a world position", [&] { child->Tf().SetPosition({2, 0, 0}); }, true},
      {"a parent's rotation", [&] { parent->Tf().SetEulerAngles({0, 90, 0}); }, true},
      {"a scale", [&] { parent->Tf().SetLocalScale({2, 2, 2}); }, true},
      {"a reparenting that keeps the local pose", [&] { child->SetParent(other, false); }, true},
      {"a reparenting to the same parent", [&] { child->SetParent(other, false); }, false},
      {"a root's world pose written again", [&] { other->Tf().SetPositionAndRotation(other->Tf().Position(),
                                                                                     other->Tf().Rotation()); },
       false},
      {"a local pose written again", [&] {
         child->Tf().SetLocalPosition(child->Tf().LocalPosition());
         child->Tf().SetLocalScale(child->Tf().LocalScale());
       }, false},
  };
  for (const Case& c : cases) {
    const auto before = Transform::PoseWrites();
    c.act();
    // Only inequality is checked, so one act may move the counter by any amount, as a setter that
    // writes position and rotation together might.
    EXPECT_EQ(Transform::PoseWrites() != before, c.moves) << c.what;
  }
  // Compared bit for bit: a zero over a negative zero is a change.
  child->Tf().SetLocalPosition({-0.f, 0, 0});
  const auto before = Transform::PoseWrites();
  child->Tf().SetLocalPosition({0, 0, 0});
  EXPECT_NE(Transform::PoseWrites(), before);
  // Negative zero and zero compare equal as floats, so a value check would pass even if the write
  // had been skipped. The cleared sign bit proves that it was stored.
  EXPECT_FALSE(std::signbit(child->Tf().LocalPosition().x));
}

// A child asked twice for the same world pose skips the second computation
// while nothing above or at it moved; after every kind of change in between,
// the same ask must land where a fresh computation from the parent puts it.
TEST_F(TransformWritesTest, AWorldPoseAskedAgainLandsWhereAFreshComputationPutsIt) {
  auto* root = World().CreateObject("Root");
  auto* parent = World().CreateObject("Parent", root);
  auto* child = World().CreateObject("Child", parent);
  auto* other = World().CreateObject("Other");
  root->Tf().SetLocalPosition({1, 0, 2});
  parent->Tf().SetLocalEulerAngles({0, 30, 0});
  parent->Tf().SetLocalScale({2, 1, 2});
  other->Tf().SetPosition({-3, 1, 0});
  const engine::Vector3 pos{4, 1, -2};
  // Deliberately not of unit length: 0.81 + 0.01 + 0.09 + 0.04 = 0.95. The stored rotation
  // therefore matches only if it is normalized, as the expected value below is.
  const engine::Quaternion rot = engine::Quaternion(0.9f, 0.1f, 0.3f, 0.2f);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"the parent moved", [&] { parent->Tf().SetLocalPosition({0, 0, 1}); }},
      {"the root turned", [&] { root->Tf().SetLocalEulerAngles({0, 0, 45}); }},
      {"the parent scaled", [&] { parent->Tf().SetLocalScale({1, 3, 1}); }},
      {"its own local pose written", [&] {
         child->Tf().SetLocalPosition({0, 0, 0});
         child->Tf().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
       }},
      {"moved under another parent, keeping the local pose", [&] { child->SetParent(other, false); }},
      {"moved to the scene's roots", [&] { child->SetParent(nullptr, false); }},
      {"moved back", [&] { child->SetParent(parent, false); }},
      {"another world pose asked", [&] { child->Tf().SetPositionAndRotation({0, 0, 0}, engine::Quaternion(1, 0, 0, 0)); }},
      {"the parent's local pose copied from another", [&] { parent->Tf().CopySettingsFrom(other->Tf(), engine::CloneMap{}); }},
  };
  for (const Case& c : cases) {
    // This first request gives the child something to remember. The act then disturbs the
    // hierarchy, and the same pose is requested again through the separate position and rotation
    // setters.
    child->Tf().SetPositionAndRotation(pos, rot);
    c.act();
    child->Tf().SetPosition(pos);
    child->Tf().SetRotation(rot);
    const Transform* p = child->Tf().Parent();
    // The expected local pose is derived from the parent's present state. Without a parent, as
    // after the move to the scene's roots, local and world pose are the same.
    const engine::Vector3 local = p != nullptr ? p->InverseTransformPoint(pos) : pos;
    const engine::Quaternion localRot =
        p != nullptr ? glm::normalize(glm::inverse(p->Rotation()) * rot) : glm::normalize(rot);
    // Compared exactly, without a tolerance, so a skipped computation must leave the very numbers
    // that a fresh one gives.
    EXPECT_EQ(child->Tf().LocalPosition(), local) << c.what;
    EXPECT_EQ(child->Tf().LocalRotation(), localRot) << c.what;
  }
}

}  // namespace
