/*
 * Covers box colliders, raycasts and contact events. Bounds and rays are tried on hand-worked
 * boxes and on random scenes, where a slow, plain calculation in the test gives the answer that
 * the engine must match exactly. Transforms, agents and colliders meet here: a ray must see a box
 * where its object stands now, whatever moved it. Contacts are put in by hand, wait in a queue and
 * reach the handlers when the next frame runs. The random parts use fixed seeds, so the order of
 * the draws decides the scene and a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

class PhysicsTest : public brio::testing::EngineTest {
 protected:
  // The object is placed before the collider is added, and the size is in the object's own units,
  // so a later scale multiplies it.
  BoxCollider& Box(const std::string& name, const Vector3& pos, const Vector3& size = {1, 1, 1}) {
    Object* o = CreateObject(name);
    o->Tf().SetPosition(pos);
    auto& box = o->AddComponent<BoxCollider>();
    box.SetSize(size);
    return box;
  }
};

// The y scale doubles the height, giving half sizes of 1, 1 and 0.5. The turn by 90 degrees then
// swaps x and z to 0.5, 1 and 1. The centre offset of 1 becomes 2.
TEST_F(PhysicsTest, BoundsEncloseTheTransformedBox) {
  BoxCollider& box = Box("Box", {5, 0, 0}, {2, 1, 1});
  box.SetCenter({0, 1, 0});
  box.GetTransform().SetEulerAngles({0, 90, 0});
  box.GetTransform().SetLocalScale({1, 2, 1});
  const Bounds b = box.Bounds();
  EXPECT_NEAR(b.center.x, 5, 1e-5f);
  EXPECT_NEAR(b.center.y, 2, 1e-5f);  // the centre offset is scaled too
  EXPECT_NEAR(b.extents.x, 0.5f, 1e-5f);
  EXPECT_NEAR(b.extents.y, 1.f, 1e-5f);
  EXPECT_NEAR(b.extents.z, 1.f, 1e-5f);

  // 45 degrees: the enclosing box grows.
  box.GetTransform().SetEulerAngles({0, 45, 0});
  // Both horizontal half sizes add to the reach along x: (1 + 0.5) times the cosine of 45 degrees,
  // about 1.06.
  EXPECT_NEAR(box.Bounds().extents.x, 1.5f * std::sqrt(0.5f), 1e-5f);
}

// The bounds are exactly those of the eight transformed corners, whatever the
// pose: game code compares them and rays rely on them.
TEST_F(PhysicsTest, BoundsAreThoseOfTheTransformedCornersBitForBit) {
  SystemRandom gen(3);
  auto range = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(gen.NextDouble()); };
  Object* parent = CreateObject("Parent");
  parent->Tf().SetPosition({range(-50.f, 50.f), range(-5.f, 5.f), range(-50.f, 50.f)});
  parent->Tf().SetEulerAngles({range(0.f, 360.f), range(0.f, 360.f), range(0.f, 360.f)});
  parent->Tf().SetLocalScale({range(0.5f, 2.f), range(0.5f, 2.f), range(0.5f, 2.f)});
  for (int k = 0; k < 200; ++k) {
    // Every second box hangs under a turned and unevenly scaled parent, so its matrix can hold
    // skew as well as rotation and scale.
    Object* o = CreateObject("Box", k % 2 == 0 ? parent : nullptr);
    o->Tf().SetPosition({range(-100.f, 100.f), range(-10.f, 10.f), range(-100.f, 100.f)});
    o->Tf().SetEulerAngles({range(0.f, 360.f), range(0.f, 360.f), range(0.f, 360.f)});
    // Every third box also gets a scale that may mirror it through a negative x or nearly flatten
    // it through a small y.
    if (k % 3 == 0) o->Tf().SetLocalScale({range(-3.f, 3.f), range(0.f, 3.f), range(0.1f, 3.f)});
    auto& box = o->AddComponent<BoxCollider>();
    box.SetCenter({range(-2.f, 2.f), range(-2.f, 2.f), range(-2.f, 2.f)});
    box.SetSize({range(-4.f, 4.f), range(0.f, 4.f), range(0.1f, 4.f)});
    const glm::mat4 m = o->Tf().LocalToWorldMatrix();
    // Sizes may be drawn negative, so the half size takes the absolute value, or the corners would
    // swap sides.
    const Vector3 c = box.Center(), h = glm::abs(box.Size()) * 0.5f;
    Bounds want = Bounds::Empty();
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose the side on each axis: i = 5 gives plus x, minus y, plus z.
      // Counting to 8 visits every corner once.
      const Vector3 corner = c + Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
      want.Encapsulate(Vector3(m * glm::vec4(corner, 1)));
    }
    const Bounds got = box.Bounds();
    // Comparing bytes allows no rounding and even tells minus zero from zero. A change in the
    // order of the arithmetic inside Bounds can break this while the numbers still look equal.
    EXPECT_EQ(0, std::memcmp(&got.center, &want.center, sizeof want.center)) << k;
    EXPECT_EQ(0, std::memcmp(&got.extents, &want.extents, sizeof want.extents)) << k;
  }
}

// The box reaches from -1 to 1 on each axis. Points on a face, an edge or a corner count as
// inside, and 1.0001 is already outside.
TEST_F(PhysicsTest, ContainsIsInclusiveOnEveryFace) {
  BoxCollider& box = Box("Box", {0, 0, 0}, {2, 2, 2});
  const Bounds b = box.Bounds();
  struct Case {
    Vector3 p;
    bool inside;
  };
  const Case cases[] = {{{0, 0, 0}, true},   {{1, 0, 0}, true},     {{-1, 1, -1}, true},
                        {{1, 1, 1}, true},   {{1.0001f, 0, 0}, false}, {{0, -1.0001f, 0}, false},
                        {{0, 0, 2}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(b.Contains(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
    // The box is not turned, so its own test and that of its world bounds must agree.
    EXPECT_EQ(box.ContainsPoint(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
  }
}

TEST_F(PhysicsTest, DisabledOrInactiveColliderHasEmptyBoundsThatContainNothing) {
  BoxCollider& box = Box("Box", {0, 0, 0});
  box.SetEnabled(false);
  EXPECT_TRUE(box.Bounds().empty);
  EXPECT_FALSE(box.Bounds().Contains({0, 0, 0}));  // not a zero box at the origin
  box.SetEnabled(true);
  EXPECT_TRUE(box.Bounds().Contains({0, 0, 0}));
  // The component itself stays enabled here; an inactive object alone must empty the bounds.
  box.Owner().SetActive(false);
  EXPECT_FALSE(box.Bounds().Contains({0, 0, 0}));
  EXPECT_FALSE(box.ContainsPoint({0, 0, 0}));
}

TEST_F(PhysicsTest, ClosestPointOnATurnedBox) {
  BoxCollider& box = Box("Box", {0, 0, 0}, {2, 2, 2});
  box.GetTransform().SetEulerAngles({0, 45, 0});
  const Vector3 inside(0.5f, 0, 0.5f);
  // The point lies about 0.71 from the centre along one of the box's turned axes, where the face
  // is 1 away, so it is inside and must come back unchanged.
  EXPECT_EQ(box.ClosestPoint(inside), inside);
  // Along the box's own x axis, the face is 1 away.
  const Vector3 axis = box.GetTransform().Right();
  // The axis has length 1, the same as the half size, so the point on the face is the axis vector
  // itself.
  const Vector3 p = box.ClosestPoint(axis * 5.f);
  EXPECT_NEAR(Vectors::Distance(p, axis), 0.f, 1e-5f);
}

TEST_F(PhysicsTest, RaycastHitsTheNearestAndSkipsLayerTwoByDefault) {
  BoxCollider& far = Box("Far", {0, 0, 10});
  BoxCollider& near = Box("Near", {0, 0, 5});
  near.Owner().SetLayer(LayerMask::kIgnoreRaycastLayer);

  // The direction has length 2, yet the distance is still in world units: the box at 10 has its
  // near face at 9.5. The closer box is passed over because of its layer.
  auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 2});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, Ref<Collider>(&far));
  EXPECT_EQ(hit->object, Ref<Object>(&far.Owner()));
  EXPECT_NEAR(hit->distance, 9.5f, 1e-5f);
  EXPECT_NEAR(hit->point.z, 9.5f, 1e-5f);
  EXPECT_NEAR(hit->normal.z, -1.f, 1e-5f);

  // The mask now includes the layer that the default leaves out, so the closer box is hit.
  hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, Physics::kInfinity, LayerMask::Everything());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, Ref<Collider>(&near));

  // Limits and things that hit nothing.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 9.f));
  // The far face lies at 9.5, so a limit of 9 falls short. A direction without length hits
  // nothing, nor does a ray pointing away from the boxes.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}));
  far.SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

// Two boxes the ray meets at the same distance: the one enabled first wins,
// also once moves have left them listed the other way round near the ray.
TEST_F(PhysicsTest, RaysTiedBetweenBoxesGoToTheFirstEnabled) {
  // These two boxes far apart widen the scene, and the pair tested below sits between them.
  Box("CornerA", {-50, 0, -50});
  Box("CornerB", {50, 0, 50});
  // The pair and the ray lie well inside one cell of the rays' grid.
  const Vector3 at{3, 0, 4};
  BoxCollider& first = Box("First", at);
  BoxCollider& second = Box("Second", at);
  struct Case {
    const char* what;
    Vector3 secondAt;
    const BoxCollider* want;
  };
  // Side by side, the near faces are 2.5 from the ray's start at z 1, and the box enabled first
  // must win. Moved 0.25 closer, the second is met at 2.25 and wins by distance.
  const Case cases[] = {
      {"side by side", at, &first},
      {"the second nearer", at - Vector3(0, 0, 0.25f), &second},
      {"side by side again", at, &first},
  };
  for (const Case& c : cases) {
    auto placeOf = [&](const BoxCollider* b) { return b == &second ? c.secondAt : at; };
    second.GetTransform().SetPosition(c.secondAt);
    for (BoxCollider* moved : {&first, &second}) {
      // Away and back: the moved box is listed again, after the other one.
      moved->GetTransform().SetPosition({20, 0, 20});
      // While one box is away the ray must hit the other one. This shows that the move was noticed
      // before the box is put back.
      const auto other = Physics::Raycast({3, 0, 1}, {0, 0, 1}, 5.f);
      ASSERT_TRUE(other) << c.what;
      EXPECT_NE(other->collider.TryGet(), moved) << c.what;
      moved->GetTransform().SetPosition(placeOf(moved));
      const auto hit = Physics::Raycast({3, 0, 1}, {0, 0, 1}, 5.f);
      ASSERT_TRUE(hit) << c.what;
      EXPECT_EQ(hit->collider.TryGet(), c.want) << c.what << ", " << moved->Name() << " moved";
    }
  }
}

TEST_F(PhysicsTest, RayStartingInsideOrOnAColliderDoesNotHitIt) {
  BoxCollider& self = Box("Vehicle", {0, 0, 0}, {2, 2, 2});
  BoxCollider& ahead = Box("Ahead", {0, 0, 4}, {2, 2, 2});
  ahead.SetIsTrigger(true);  // triggers are hit
  // The vehicle's box reaches from -1 to 1, so the rays start at its centre, on its front face and
  // on its back face. The last one passes through the whole box and still must not report it. The
  // box ahead begins at 3, at most 4 away and so within the limit of 5.
  for (const Vector3 origin : {Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1)}) {
    auto hit = Physics::Raycast(origin, {0, 0, 1}, 5.f);
    ASSERT_TRUE(hit) << origin.z;
    EXPECT_EQ(hit->collider, Ref<Collider>(&ahead)) << origin.z;
  }
  // Colliders follow their transforms.
  self.GetTransform().SetPosition({0, 0, 10});
  // The vehicle's box now begins at 9, and the ray starts behind the other box, which ends at 5.
  auto hit = Physics::Raycast({0, 0, 5.5f}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, Ref<Collider>(&self));
}

// Rays keep their own copy of every collider's world bounds to skip the ones
// they surely miss. After each kind of change to the scene, every ray must
// still answer as the plain pass that asks each live collider in enable order.
TEST_F(PhysicsTest, RaysAnswerAsThePlainPassWhileTheSceneChanges) {
  SystemRandom gen(11);
  auto range = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(gen.NextDouble()); };
  // Heights take a quarter of the range, so boxes and rays share a flat slab and meet often.
  auto point = [&](float r) { return Vector3(range(-r, r), range(-r / 4, r / 4), range(-r, r)); };
  Object* parents[2] = {CreateObject("ParentA"), CreateObject("ParentB")};
  // Held by Ref because several cases destroy boxes: TryGet then gives null instead of a dangling
  // pointer.
  std::vector<Ref<BoxCollider>> boxes;
  auto add = [&] {
    const int n = static_cast<int>(boxes.size());
    // Every third box gets a parent, in turn: box 0 the first one, box 3 the second, box 6 the
    // first again.
    Object* o = CreateObject("Box", n % 3 == 0 ? parents[n % 2] : nullptr);
    o->Tf().SetPosition(point(8.f));
    o->Tf().SetEulerAngles({range(0.f, 360.f), range(0.f, 360.f), 0});
    auto& box = o->AddComponent<BoxCollider>();
    box.SetSize({range(0.2f, 2.f), range(0.2f, 2.f), range(0.2f, 2.f)});
    box.SetIsTrigger(n % 5 == 0);
    boxes.emplace_back(&box);
  };
  for (int i = 0; i < 30; ++i) add();
  // A box still in the world, picked at random.
  auto pick = [&]() -> BoxCollider& {
    // Dead entries are removed before the draw. At least one box must be left, since the index is
    // drawn below the size of the list.
    std::erase_if(boxes, [](const Ref<BoxCollider>& b) { return b.TryGet() == nullptr; });
    return *boxes[static_cast<std::size_t>(gen.Next(static_cast<std::int32_t>(boxes.size())))].TryGet();
  };
  BoxCollider* changed = nullptr;  // the last box touched; some rays aim at it

  SystemRandom faceGen(23);
  // Works out the expected hit the slow way, asking each live collider whose layer the mask
  // includes and keeping the nearest, then demands the same collider and the very same distance
  // from Raycast.
  auto expectPlain = [&](const char* what, int k, const Vector3& origin, const Vector3& dir, float maxDistance,
                         LayerMask mask) {
    const Ray ray{origin, Vectors::Normalize(dir)};
    const Collider* want = nullptr;
    float wantDistance = 0.f;
    for (Collider* c : Physics::LiveColliders()) {
      if (!mask.Includes(c->Owner().Layer())) continue;
      auto t = c->IntersectRay(ray, maxDistance);
      // A strict less-than keeps the earlier collider on a tie, so the one enabled first wins, as
      // it must in Raycast.
      if (t && (want == nullptr || *t < wantDistance)) want = c, wantDistance = *t;
    }
    const auto hit = Physics::Raycast(origin, dir, maxDistance, mask);
    // A failed ASSERT leaves just this lambda, so the remaining rays are still cast and reported.
    ASSERT_EQ(hit.has_value(), want != nullptr) << what << ", ray " << k;
    if (!hit) return;
    EXPECT_EQ(hit->collider.TryGet(), want) << what << ", ray " << k;
    EXPECT_EQ(hit->distance, wantDistance) << what << ", ray " << k;
  };
  auto castRays = [&](const char* what) {
    // The first sixty rays are random, with every third aimed at the box changed last and every
    // eleventh running straight along z. From 60 on, the rays are replaced by the special ones
    // below.
    for (int k = 0; k < 90; ++k) {
      Vector3 origin = point(10.f);
      Vector3 dir = point(1.f);
      if (k % 3 == 0 && changed != nullptr && changed->IsLive()) dir = changed->Bounds().center - origin;
      if (k % 11 == 0) dir = {0, 0, 1};
      float maxDistance = k % 4 == 0 ? Physics::kInfinity : range(0.f, 14.f);
      if (k >= 60) {
        // Rays that skim a box's faces and edges along an axis (cell borders
        // fall anywhere), from far outside the boxes, of no length or very long.
        const Bounds b = changed != nullptr && changed->IsLive() ? changed->Bounds() : Bounds{point(8.f), {1, 1, 1}};
        // When no changed box is live, a made-up box stands in, so the rays below still have faces
        // to start from.
        const Vector3 lo = b.Min(), hi = b.Max();
        // In turn: along a low x face, along an upper edge, from up to 400 away towards the
        // origin, with no length, and from up to 500 away with a very long reach.
        switch (k % 5) {
          case 0:
            origin = {lo.x, range(lo.y, hi.y), lo.z - 6.f}, dir = {0, 0, 1};
            break;
          case 1:
            origin = {hi.x + 6.f, hi.y, hi.z}, dir = {-1, 0, 0};
            break;
          case 2:
            origin = point(400.f), dir = -origin;
            break;
          case 3:
            origin = point(10.f), dir = point(1.f), maxDistance = 0.f;
            break;
          default:
            origin = point(10.f) * 50.f, dir = point(1.f), maxDistance = 1e5f;
            break;
        }
      }
      // Alternating the masks makes a box on the ignored layer count for the odd rays and not for
      // the even ones.
      const LayerMask mask = k % 2 == 0 ? LayerMask::DefaultRaycast() : LayerMask::Everything();
      expectPlain(what, k, origin, dir, maxDistance, mask);
    }
    // Rays from just off a face of the last box touched, heading away from it
    // or along the face, at gaps either side of what rounding could hide: in
    // the box's own frame (a vehicle's ray ahead of its own box) and off its
    // world bounds. Drawn from their own numbers, so the rays above stay put.
    if (changed == nullptr || !changed->IsLive()) return;
    auto face = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(faceGen.NextDouble()); };
    const Transform& tf = changed->GetTransform();
    const Vector3 c = changed->Center(), h = glm::abs(changed->Size()) * 0.5f;
    const Bounds b = changed->Bounds();
    // Rounding in world coordinates grows with their size, so the gap off the world bounds is
    // scaled by the largest centre coordinate or extent, and by at least 1.
    float reach = 1.f;
    for (int i = 0; i < 3; ++i) reach = std::max({reach, std::fabs(b.center[i]), b.extents[i]});
    // The steps run from touching the face through gaps near the size of rounding errors up to one
    // that is clearly apart.
    const float gaps[] = {0.f, 1e-6f, 5e-5f, 1e-4f, 2e-4f, 1e-3f, 0.1f};
    for (int k = 0; k < 56; ++k) {
      // One gap is held for six rays, which cover the three axes on both sides. After 42 rays all
      // seven gaps have been used, and the last 14 go through the first ones again.
      const int axis = k % 3;
      const float side = (k / 3) % 2 == 0 ? 1.f : -1.f;
      const float gap = gaps[(k / 6) % 7];
      Vector3 origin, dir;
      if (k % 2 == 0) {
        Vector3 local(c.x + face(-h.x, h.x), c.y + face(-h.y, h.y), c.z + face(-h.z, h.z));
        // The start is pushed outwards from the face by the gap times one plus the half size. With
        // a half size of 1 and a gap of 0.1 it lies 1.2 from the centre.
        local[axis] = c[axis] + side * (h[axis] + gap * (1.f + h[axis]));
        Vector3 away(face(-1.f, 1.f), face(-1.f, 1.f), face(-1.f, 1.f));
        // A zero on this axis slides the ray along the face. Otherwise the sign matches the side,
        // so the ray does not head back into the box.
        away[axis] = (k / 4) % 3 == 0 ? 0.f : side * face(0.f, 1.f);  // along the face, or away
        // The ray was built in the box's own frame, so start and direction go through the
        // transform before the cast.
        origin = tf.TransformPoint(local);
        dir = tf.TransformDirection(away);
      } else {
        origin = b.center + Vector3(face(-1.f, 1.f), face(-1.f, 1.f), face(-1.f, 1.f)) * b.extents;
        // The same idea off the world bounds, which for a turned box stand away from its real
        // faces.
        origin[axis] = b.center[axis] + side * (b.extents[axis] + gap * reach);
        dir = {face(-1.f, 1.f), face(-1.f, 1.f), face(-1.f, 1.f)};
        dir[axis] = (k / 4) % 3 == 0 ? 0.f : side * face(0.f, 1.f);
      }
      const float maxDistance = k % 5 == 0 ? Physics::kInfinity : face(0.f, 6.f);
      // Adding 1000 keeps these rays apart from the first ninety in a failure message.
      expectPlain(what, 1000 + k, origin, dir, maxDistance, LayerMask::Everything());
    }
  };

  struct Case {
    const char* what;
    std::function<void()> act;
  };
  // The cases run in order on one scene and nothing is put back between them, so later ones meet
  // boxes that are already moved, disabled or reparented.
  const Case cases[] = {
      {"moved", [&] { (changed = &pick())->GetTransform().SetPosition(point(8.f)); }},
      {"moved far away", [&] { (changed = &pick())->GetTransform().SetPosition(point(300.f)); }},
      {"moved back", [&] { (changed = &pick())->GetTransform().SetPosition(point(2.f)); }},
      {"moved very far apart",
       [&] {
         // Two boxes at opposite extremes stretch the scene enormously. Squaring such a coordinate
         // overflows a float, and the boxes may stay out there during the later cases.
         pick().GetTransform().SetPosition({1e30f, 0, range(-5.f, 5.f)});
         (changed = &pick())->GetTransform().SetPosition({-1e30f, range(-5.f, 5.f), -1e30f});
       }},
      {"made very wide", [&] { (changed = &pick())->SetSize({range(20.f, 60.f), 1, range(20.f, 60.f)}); }},
      {"nudged within its place", [&] {
         changed = &pick();
         // So small a move may leave the box filed in the same place near the rays, but its bounds
         // have changed and the kept copy must follow.
         changed->GetTransform().SetPosition(changed->GetTransform().Position() + Vector3(0.01f, 0, -0.01f));
       }},
      {"turned", [&] { (changed = &pick())->GetTransform().SetEulerAngles({0, range(0.f, 360.f), range(0.f, 90.f)}); }},
      {"scaled", [&] { (changed = &pick())->GetTransform().SetLocalScale({range(0.5f, 3.f), 1, range(0.5f, 3.f)}); }},
      {"flattened", [&] { (changed = &pick())->GetTransform().SetLocalScale({1, 0, 1}); }},
      {"resized", [&] { (changed = &pick())->SetSize({range(0.5f, 4.f), range(0.5f, 4.f), range(0.5f, 4.f)}); }},
      {"recentred", [&] { (changed = &pick())->SetCenter(point(2.f)); }},
      {"a parent moved", [&] { parents[gen.Next(2)]->Tf().SetPosition(point(3.f)); }},
      {"a parent turned", [&] { parents[gen.Next(2)]->Tf().SetEulerAngles({0, range(0.f, 360.f), 0}); }},
      {"reparented",
       [&] {
         changed = &pick();
         // The second draw decides whether the world pose or the local pose is kept, so the box
         // may jump or stay put.
         changed->Owner().SetParent(parents[gen.Next(2)], gen.Next(2) == 0);
       }},
      {"unparented", [&] { (changed = &pick())->Owner().SetParent(nullptr, false); }},
      {"deactivated", [&] { (changed = &pick())->Owner().SetActive(false); }},
      {"activated again",
       [&] {
         // Looks for an object that is itself switched off, not one under an inactive parent. When
         // there is none, the scene stays as it is and the rays are cast all the same.
         for (const Ref<BoxCollider>& b : boxes)
           if (BoxCollider* box = b.TryGet(); box != nullptr && !box->Owner().ActiveSelf()) {
             box->Owner().SetActive(true);
             box->GetTransform().SetPosition(point(8.f));
             changed = box;
             break;
           }
       }},
      {"a parent deactivated", [&] { parents[1]->SetActive(false); }},
      {"a parent activated", [&] { parents[1]->SetActive(true); }},
      {"disabled", [&] { (changed = &pick())->SetEnabled(false); }},
      {"enabled again",
       [&] {
         for (const Ref<BoxCollider>& b : boxes)
           if (BoxCollider* box = b.TryGet(); box != nullptr && !box->Enabled()) {
             box->SetEnabled(true);
             changed = box;
             break;
           }
       }},
      {"on the ignored layer", [&] { (changed = &pick())->Owner().SetLayer(LayerMask::kIgnoreRaycastLayer); }},
      {"added",
       [&] {
         add();
         changed = boxes.back().TryGet();
       }},
      {"cloned",
       [&] {
         // The copy brings its own collider, which rays must find without it being added by hand.
         Object* copy = Instantiate(&pick().Owner());
         copy->Tf().SetPosition(point(8.f));
         changed = copy->GetComponent<BoxCollider>();
         boxes.emplace_back(changed);
       }},
      {"destroyed (pending)",
       [&] {
         // Cleared first, since the box drawn may be the one remembered. The rays then run while
         // the destruction is still waiting for the end of a frame.
         changed = nullptr;
         Destroy(&pick().Owner());
       }},
      {"destroyed (gone)",
       [&] {
         changed = nullptr;
         Destroy(&pick().Owner());
         // The frame carries out the destruction, so the rays now meet a scene without the box.
         World().Frame();
       }},
      // A transform has one follower watching it for moves: the boxes that
      // share one, or whose agent holds it, must still see it move.
      {"a second box on one object",
       [&] {
         Object& o = pick().Owner();
         auto& box = o.AddComponent<BoxCollider>();
         box.SetSize({range(0.5f, 2.f), 0.5f, range(0.5f, 2.f)});
         boxes.emplace_back(&box);
         // Moved only after the second box was added, so the two must both notice a change of the
         // transform they share.
         o.Tf().SetPosition(point(8.f));
         changed = &box;
       }},
      {"the first box of a shared object destroyed",
       [&] {
         changed = nullptr;
         for (const Ref<BoxCollider>& b : boxes)
           if (BoxCollider* box = b.TryGet(); box != nullptr && box->Owner().GetComponents<BoxCollider>().size() > 1) {
             Object& o = box->Owner();
             // The first box goes at once, without a frame. The move after it shows whether the
             // box left on the object still learns of changes.
             DestroyNow(o.GetComponents<BoxCollider>().front());
             o.Tf().SetPosition(point(8.f));
             changed = o.GetComponent<BoxCollider>();
             break;
           }
       }},
      {"a box behind an agent",
       [&] {
         Object* o = CreateObject("Walker");
         o->Tf().SetPosition(point(8.f));
         // The agent is added before the box here and after it in the next case, so each kind of
         // component gets to the transform first once. Speed 40 makes the step of a single frame
         // large enough to matter.
         auto& agent = o->AddComponent<NavAgent>([](NavAgent& a) { a.SetSpeed(40.f); });
         auto& box = o->AddComponent<BoxCollider>();
         boxes.emplace_back(&box);
         agent.SetDestination(point(8.f));
         World().Frame();
         changed = &box;
       }},
      {"an agent behind a box",
       [&] {
         BoxCollider& box = pick();
         auto& agent = box.Owner().AddComponent<NavAgent>([](NavAgent& a) { a.SetSpeed(40.f); });
         agent.SetDestination(point(8.f));
         World().Frame();
         changed = &box;
       }},
      {"agents walked on", [&] { World().Frame(); }},
      {"a frame passed", [&] { World().Frame(); }},
  };
  // A first pass before any change, so a failure here points at the starting scene.
  castRays("at the start");
  // Later rounds repeat the changes on a scene that carries the marks of the earlier ones, which
  // brings up combinations a single round would miss.
  for (int round = 0; round < 3; ++round)
    for (const Case& k : cases) {
      k.act();
      castRays(k.what);
    }
}

// Records contacts; one instance can be disabled to show it hears nothing.
class ContactProbe : public Component, public ITriggerEnterHandler, public ICollisionEnterHandler {
  BRIO_COMPONENT(ContactProbe, Component)
 public:
  // Kept in the order of arrival, so a test can compare the sequence as well as the content.
  std::vector<std::string> heard;
  // Holds the value of the latest collision only; each new one overwrites it.
  Vector3 velocity{0, 0, 0};
  bool throwOnTrigger = false;

  void OnTriggerEnter(Collider& other) override {
    // Noted before the throw, so a failing handler still leaves proof that it was called.
    heard.push_back("trigger:" + other.Name());
    if (throwOnTrigger) throw std::runtime_error("probe failed");
  }
  void OnCollisionEnter(const Collision& c) override {
    heard.push_back("collision:" + c.object->Name());
    velocity = c.bodyVelocity;
  }
};

TEST_F(PhysicsTest, InjectedContactsReachEnabledHandlersInTheContactStage) {
  BoxCollider& zone = Box("Zone", {0, 0, 0});
  BoxCollider& player = Box("Player", {0, 0, 0});
  BoxCollider& ball = Box("Ball", {0, 0, 0});
  auto& body = ball.Owner().AddComponent<Rigidbody>();
  body.SetMass(2);
  // An impulse of 4 on a mass of 2 gives a velocity of 2 along x.
  body.AddForce({4, 0, 0}, ForceMode::Impulse);
  auto& probe = zone.Owner().AddComponent<ContactProbe>();
  // A second probe on the same object, disabled below, shows that the events go to single handlers
  // and not to the object as a whole.
  auto& silent = zone.Owner().AddComponent<ContactProbe>();
  silent.SetEnabled(false);

  Physics::InjectTriggerEnter(zone, player);
  Physics::InjectCollisionEnter(zone, ball);
  Physics::InjectCollisionEnter(zone, player);
  EXPECT_TRUE(probe.heard.empty());  // queued for the next frame
  World().Frame();
  // The contacts arrive in the order they were put in, with triggers and collisions sharing one
  // sequence.
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"trigger:Player", "collision:Ball", "collision:Player"}));
  EXPECT_EQ(probe.velocity, Vector3(0, 0, 0));  // the last one had no body
  EXPECT_TRUE(silent.heard.empty());

  probe.heard.clear();
  // Sent again without the player, so the velocity of the ball is not overwritten this time.
  Physics::InjectCollisionEnter(zone, ball);
  World().Frame();
  EXPECT_EQ(probe.velocity, Vector3(2, 0, 0));
}

TEST_F(PhysicsTest, ContactsWithADestroyedSideAreDroppedAndHandlerErrorsContained) {
  BoxCollider& zone = Box("Zone", {0, 0, 0});
  BoxCollider& gone = Box("Gone", {0, 0, 0});
  BoxCollider& other = Box("Other", {0, 0, 0});
  auto& probe = zone.Owner().AddComponent<ContactProbe>();
  probe.throwOnTrigger = true;
  Physics::InjectTriggerEnter(zone, gone);
  Physics::InjectTriggerEnter(zone, other);
  Physics::InjectTriggerEnter(zone, other);
  // Destroyed after its contact was queued, so the check for a missing side has to happen at
  // delivery.
  Destroy(&gone.Owner());
  World().Frame();
  // The handler throws on both remaining contacts. The second one arrives all the same, and each
  // error is logged as an exception instead of ending the frame.
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"trigger:Other", "trigger:Other"}));
  EXPECT_EQ(Console::Count(LogType::Exception), 2u);
}

}  // namespace
