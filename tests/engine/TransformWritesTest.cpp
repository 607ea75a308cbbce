#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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
    EXPECT_EQ(Transform::PoseWrites() != before, c.moves) << c.what;
  }
  // Compared bit for bit: a zero over a negative zero is a change.
  child->Tf().SetLocalPosition({-0.f, 0, 0});
  const auto before = Transform::PoseWrites();
  child->Tf().SetLocalPosition({0, 0, 0});
  EXPECT_NE(Transform::PoseWrites(), before);
  EXPECT_FALSE(std::signbit(child->Tf().LocalPosition().x));
}

}  // namespace
