// World poses are cached per transform; every read here is compared, bit for
// bit, with the pose composed afresh from the local poses up the chain, after
// each kind of change that must drop the caches of a subtree.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Spline.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

// Inserting at the front while climbing puts the root first and t itself last.
std::vector<const Transform*> ChainFromRoot(const Transform& t) {
  std::vector<const Transform*> chain;
  for (const Transform* p = &t; p != nullptr; p = p->Parent()) chain.insert(chain.begin(), p);
  return chain;
}

// The same arithmetic as an uncached read, from the local poses only.
struct Fresh {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
  glm::mat4 matrix;

  // Position climbs from the transform to the root, while rotation, scale and matrix are built
  // from the root down. The results are compared with ==, so regrouping these products or changing
  // where a rotation is normalized could alter the last bit and fail the tests.
  explicit Fresh(const Transform& t) {
    position = t.LocalPosition();
    for (const Transform* p = t.Parent(); p != nullptr; p = p->Parent())
      position = p->LocalPosition() + p->LocalRotation() * (p->LocalScale() * position);
    const auto chain = ChainFromRoot(t);
    rotation = chain.front()->LocalRotation();
    scale = chain.front()->LocalScale();
    matrix = glm::mat4(1.f);
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const Transform* c = chain[i];
      if (i > 0) {
        // The root's rotation is taken as it stands; normalizing happens only after a product with
        // a further link.
        rotation = glm::normalize(rotation * c->LocalRotation());
        // A component by component product that leaves rotation out, which is why it is compared
        // with LossyScale and not with a scale taken from the matrix.
        scale = scale * c->LocalScale();
      }
      const glm::mat4 local = glm::translate(glm::mat4(1.f), c->LocalPosition()) *
                              glm::mat4_cast(c->LocalRotation()) * glm::scale(glm::mat4(1.f), c->LocalScale());
      matrix = i == 0 ? local : matrix * local;
    }
  }
};

// Besides checking, these reads fill the caches. A call before a change is what gives that change
// something stale to leave behind, and a call after it shows whether the stale value was dropped.
void ExpectFresh(const Object& o, const std::string& what) {
  const Transform& t = o.Tf();
  const Fresh f(t);
  EXPECT_EQ(t.Position(), f.position) << what << ": " << o.Name();
  EXPECT_EQ(t.Rotation(), f.rotation) << what << ": " << o.Name();
  EXPECT_EQ(t.LossyScale(), f.scale) << what << ": " << o.Name();
  EXPECT_EQ(t.LocalToWorldMatrix(), f.matrix) << what << ": " << o.Name();
  EXPECT_EQ(t.WorldToLocalMatrix(), glm::inverse(f.matrix)) << what << ": " << o.Name();
}

// For values that reach the same pose by different arithmetic, such as a world pose kept through a
// new parent, where exact equality cannot be expected.
void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The tree gives c ancestors, a child, a side branch and an unrelated root, so a test can change
// something in each relation to it. The turned and unevenly scaled a makes mistakes in the order
// of composition visible. The object pointers are only borrowed from the world.
class TransformCacheTest : public brio::testing::EngineTest {
 protected:
  // root -> a -> b -> c -> d, a sibling of b, and a second root.
  void SetUp() override {
    // The base set-up has to come first, as the next line already uses World().
    EngineTest::SetUp();
    root = World().CreateObject("root");
    a = World().CreateObject("a", root);
    b = World().CreateObject("b", a);
    c = World().CreateObject("c", b);
    d = World().CreateObject("d", c);
    sibling = World().CreateObject("sibling", a);
    other = World().CreateObject("other");
    root->Tf().SetLocalPosition({1, 2, 3});
    a->Tf().SetLocalEulerAngles({0, 30, 0});
    a->Tf().SetLocalScale({2, 1, 0.5f});
    b->Tf().SetLocalPosition({0.5f, 0, -1});
    b->Tf().SetLocalEulerAngles({10, 0, 20});
    c->Tf().SetLocalPosition({0, 1, 0});
    d->Tf().SetLocalPosition({0.25f, 0, 0.75f});
    sibling->Tf().SetLocalPosition({-3, 0, 0});
    other->Tf().SetLocalPosition({-5, 0, 7});
    other->Tf().SetLocalEulerAngles({0, -45, 0});
  }
  std::vector<Object*> All() const { return {root, a, b, c, d, sibling, other}; }
  // Checks the starting state and, more to the point, leaves a cached pose on all seven objects.
  void ReadAll() {
    for (Object* o : All()) ExpectFresh(*o, "before");
  }

  Object* root = nullptr;
  Object* a = nullptr;
  Object* b = nullptr;
  Object* c = nullptr;
  Object* d = nullptr;
  Object* sibling = nullptr;
  Object* other = nullptr;
};

TEST_F(TransformCacheTest, EveryChangeAboveAReadTransformReachesItsCachedPose) {
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  // The cases run in order on one tree and build on each other. The reparenting back to a undoes
  // the move to other just before it, and the root can go under other because other is still a
  // root at that point.
  const Case cases[] = {
      {"the root moved", [&] { root->Tf().SetLocalPosition({4, 0, 0}); }},
      {"a middle link turned in world space", [&] { a->Tf().SetRotation(Rotations::FromEuler({0, 90, 0})); }},
      {"a middle link scaled", [&] { b->Tf().SetLocalScale({3, 3, 3}); }},
      {"a world pose set on a child", [&] { d->Tf().SetPositionAndRotation({9, 9, 9}, Quaternion(1, 0, 0, 0)); }},
      {"a world pose set on a middle link", [&] { c->Tf().SetPosition({0, -2, 0}); }},
      {"a translate of the root", [&] { root->Tf().Translate({0, 1, 0}, Space::World); }},
      {"a reparenting that keeps the local pose", [&] { b->SetParent(other, false); }},
      {"a reparenting back that keeps the world pose", [&] { b->SetParent(a, true); }},
      {"a reparenting to the scene root", [&] { c->SetParent(nullptr, false); }},
      {"a root put under another root", [&] { root->SetParent(other, false); }},
      {"a copy of settings onto a link", [&] { a->Tf().CopySettingsFrom(other->Tf(), CloneMap{}); }},
  };
  for (const Case& k : cases) {
    // Caches are filled again before each change; without this, a later case would find them
    // already dropped and prove nothing.
    ReadAll();
    k.act();
    for (Object* o : All()) ExpectFresh(*o, k.what);
  }
}

TEST_F(TransformCacheTest, ReparentingKeepsTheWorldPoseThroughTheCaches) {
  ReadAll();
  // Both values are copied out before the reparenting, because afterwards the transform can only
  // report the new state.
  const Vector3 position = c->Tf().Position();
  const Vector3 forward = c->Tf().Forward();
  c->SetParent(other, true);
  ExpectNear(c->Tf().Position(), position, "position");
  ExpectNear(c->Tf().Forward(), forward, "forward");
  ExpectFresh(*c, "kept");
  // d was not touched itself, but it hangs below c and its cached pose depends on the new chain
  // too.
  ExpectFresh(*d, "kept");
  // The old chain moving no longer carries it; the new one does.
  root->Tf().SetLocalPosition({-10, 0, 0});
  // The root is no longer above c, so this move must leave the kept world position alone.
  ExpectNear(c->Tf().Position(), position, "old parent moved");
  other->Tf().SetLocalPosition({0, 0, 0});
  for (Object* o : All()) ExpectFresh(*o, "new parent moved");
}

TEST_F(TransformCacheTest, PartlyReadChainsStillSeeEveryChange) {
  // Caches held at odd depths: the leaf read, a middle link rewritten and read
  // again, the leaf left stale-free but unread, then the root moved.
  ExpectFresh(*d, "leaf");
  // Drops the poses of c and d as well; only b is read again afterwards.
  b->Tf().SetLocalPosition({0, 0, 5});
  ExpectFresh(*b, "middle");
  // At this write b holds a fresh pose while c and d below it hold none. The change must reach b
  // all the same, or the read of d would build on b's old pose.
  root->Tf().SetLocalEulerAngles({0, 0, 90});
  ExpectFresh(*d, "leaf after the root turned");
  // Only the sibling read, then its parent moved: the untouched branch is right too.
  ExpectFresh(*sibling, "sibling");
  a->Tf().SetLocalPosition({0, 3, 0});
  for (Object* o : All()) ExpectFresh(*o, "after the parent of both moved");
}

TEST_F(TransformCacheTest, ADeepChainFollowsItsRoot) {
  // The first link keeps its default pose until the test moves it; the other 399 each add a small
  // shift and a one degree turn.
  std::vector<Object*> chain{World().CreateObject("0")};
  for (int i = 1; i < 400; ++i) {
    chain.push_back(World().CreateObject(std::to_string(i), chain.back()));
    chain.back()->Tf().SetLocalPosition({0.1f, 0, 0});
    chain.back()->Tf().SetLocalEulerAngles({0, 1, 0});
  }
  ExpectFresh(*chain.back(), "leaf");
  // Reads a link halfway along a chain whose leaf was read just before, so both depths hold a pose
  // when the root moves.
  ExpectFresh(*chain[200], "middle");
  chain.front()->Tf().SetLocalPosition({0, 7, 0});
  ExpectFresh(*chain.back(), "leaf after the root moved");
  ExpectFresh(*chain[200], "middle after the root moved");
  // The links shift along x and turn about y, neither of which changes height, so the root's 7
  // arrives at the leaf unchanged.
  EXPECT_FLOAT_EQ(chain.back()->Tf().Position().y, 7.f);
}

// The transform's own parent link follows every change of the object tree.
TEST_F(TransformCacheTest, TheParentTransformFollowsEveryChangeOfTheTree) {
  // The changes pile up on one tree. The first does nothing, so the tree is checked as built
  // before anything moves. By the last step b hangs below sibling, which makes sibling a link with
  // children.
  const std::vector<std::pair<std::string, std::function<void()>>> changes{
      {"made", [] {}},
      {"a reparenting that keeps the local pose", [&] { b->SetParent(other, false); }},
      {"a reparenting that keeps the world pose", [&] { b->SetParent(sibling, true); }},
      {"to the scene root", [&] { c->SetParent(nullptr, false); }},
      {"a root put under another root", [&] { root->SetParent(other, true); }},
      {"a copy of a subtree", [&] { World().Instantiate(b, a); }},
      {"a copy as a root", [&] { World().Instantiate(c); }},
      {"a link with children destroyed", [&] { World().DestroyNow(sibling); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    // The list is fetched again after each change, so the copies made by Instantiate are checked
    // too.
    for (const Object* o : World().AllObjects(true)) {
      // The expected link comes from the object tree, the one the transform's own parent link has
      // to agree with; a root has to give null.
      const Transform* want = o->Parent() != nullptr ? &o->Parent()->Tf() : nullptr;
      EXPECT_EQ(o->Tf().Parent(), want) << what << ": " << o->Path();
      ExpectFresh(*o, what);
    }
  }
  // Until the end of the frame the destroyed link reads as a root.
  EXPECT_EQ(sibling->Tf().Parent(), nullptr);
  // With no parent above it, the world position is the local one.
  EXPECT_EQ(sibling->Tf().Position(), sibling->Tf().LocalPosition());
}

TEST_F(TransformCacheTest, DestroyingAMiddleLinkLeavesTheRestRight) {
  ReadAll();
  World().DestroyNow(b);
  // DestroyNow takes b out of its parent's child list at once, which leaves only the sibling.
  ASSERT_EQ(a->ChildCount(), 1u);
  // Both remaining ancestors change after the destroy, so dropping caches downwards has to work on
  // a child list that b has just left.
  root->Tf().SetLocalPosition({0, 0, 0});
  a->Tf().SetLocalEulerAngles({0, 0, 0});
  for (Object* o : {root, a, sibling, other}) ExpectFresh(*o, "after the destroy");
  // Until the end of the frame the destroyed object reads as a root.
  EXPECT_EQ(b->Tf().Position(), b->Tf().LocalPosition());
}

TEST_F(TransformCacheTest, TheWorldVersionMovesWithAnyChangeAboveAndNotWithReads) {
  struct Case {
    const char* what;
    std::function<void()> act;
    bool moves;
  };
  // The flag says whether the world version of c has to change. Order matters: other is unrelated
  // to c when it moves in the third case, but it stands above c in the last one, after b was put
  // under it. That reparenting keeps the world pose and still has to change the version.
  const Case cases[] = {
      {"reads", [&] { (void)d->Tf().Position(), (void)c->Tf().Rotation(); }, false},
      {"a sibling moved", [&] { sibling->Tf().SetLocalPosition({1, 1, 1}); }, false},
      {"another root moved", [&] { other->Tf().SetLocalPosition({1, 1, 1}); }, false},
      {"a child of it moved", [&] { d->Tf().SetLocalPosition({1, 1, 1}); }, false},
      {"its own local pose", [&] { c->Tf().SetLocalScale({2, 2, 2}); }, true},
      {"the root moved", [&] { root->Tf().SetLocalPosition({0, 1, 0}); }, true},
      {"an ancestor reparented", [&] { b->SetParent(other, true); }, true},
      {"the new parent turned", [&] { other->Tf().SetLocalEulerAngles({0, 5, 0}); }, true},
  };
  for (const Case& k : cases) {
    const auto before = c->Tf().WorldVersion();
    k.act();
    // Only a difference is asked for, so nothing here depends on how far the version advances per
    // change.
    EXPECT_EQ(c->Tf().WorldVersion() != before, k.moves) << k.what;
  }
}

// The flag watcher and any number of call watchers hear exactly the moves the
// world version shows, each armed again by a read; a removed one hears nothing.
TEST_F(TransformCacheTest, EveryMoveWatcherHearsWhatMovesTheWorldPose) {
  // A call watcher is a plain function with a pointer handed back to it. The two together identify
  // a registration, which is why the same function can serve several counters and be removed for
  // one of them alone.
  struct Heard {
    int calls = 0;
    static void Note(void* self) { ++static_cast<Heard*>(self)->calls; }
  };
  Heard first, second, removed;
  bool flag = false;
  // Watching is possible through a const reference, so code that may only read a transform can
  // still follow its moves.
  const Transform& t = c->Tf();
  t.WatchMoves(&flag);
  t.AddMoveWatch(&Heard::Note, &first);
  t.AddMoveWatch(&Heard::Note, &second);
  t.AddMoveWatch(&Heard::Note, &second);  // kept once
  t.AddMoveWatch(&Heard::Note, &removed);
  t.RemoveMoveWatch(&Heard::Note, &removed);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"reads", [&] { (void)d->Tf().Position(), (void)c->Tf().Rotation(); }},
      {"a sibling moved", [&] { sibling->Tf().SetLocalPosition({1, 1, 1}); }},
      {"a child of it moved", [&] { d->Tf().SetLocalPosition({1, 1, 1}); }},
      {"a write of the same pose", [&] { c->Tf().SetLocalPosition(c->Tf().LocalPosition()); }},
      {"its own local pose", [&] { c->Tf().SetLocalScale({2, 2, 2}); }},
      {"the root moved", [&] { root->Tf().SetLocalPosition({0, 1, 0}); }},
      {"an ancestor reparented", [&] { b->SetParent(other, true); }},
      {"the new parent turned", [&] { other->Tf().SetLocalEulerAngles({0, 5, 0}); }},
      {"two writes after one read", [&] {
         // The first write uses up the watch, and no read arms it again before the second, so each
         // watcher is called once for the pair and not twice.
         root->Tf().SetLocalPosition({0, 2, 0});
         root->Tf().SetLocalPosition({0, 3, 0});
       }},
  };
  for (const Case& k : cases) {
    // The records are cleared before the arming read, so whatever they show afterwards came from
    // this case alone.
    flag = false;
    first.calls = second.calls = 0;
    const auto before = t.WorldVersion();  // the read that arms the watch
    k.act();
    // The expectation is taken from the version and not written into the table. The rewrite of the
    // same pose thus fixes no answer of its own: whether or not it counts as a move, the watchers
    // must agree with the version.
    const int moves = t.WorldVersion() != before ? 1 : 0;
    EXPECT_EQ(flag, moves == 1) << k.what;
    EXPECT_EQ(first.calls, moves) << k.what;
    EXPECT_EQ(second.calls, moves) << k.what;
  }
  EXPECT_EQ(removed.calls, 0);
  EXPECT_EQ(t.MovesWatcher(), &flag);  // the flag watcher is its own slot
  // The flag and the counters are locals, while the transform lives on until the world is torn
  // down, so the watchers must come off before this function returns.
  t.WatchMoves(nullptr);
  t.RemoveMoveWatch(&Heard::Note, &first);
  t.RemoveMoveWatch(&Heard::Note, &second);
}

TEST_F(TransformCacheTest, SplinesAndCollidersFollowAMovedParent) {
  auto& spline = World().CreateObject("route", a)->AddComponent<Spline>([](Spline& s) {
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {0, 0, 4}});
    s.SetShape(SplineShape::Linear);
  });
  auto& box = World().CreateObject("box", a)->AddComponent<BoxCollider>();
  box.SetSize({1, 1, 1});
  // This length and the bounds read below it are taken before the parent moves, so that both
  // components have something cached to go stale.
  const float length = spline.Length();
  (void)box.Bounds();
  root->Tf().SetLocalPosition({0, 10, 0});
  // The first knot is at the local origin, so the start of the route must be exactly where its own
  // transform now is.
  ExpectNear(spline.EvaluatePosition(0), spline.GetTransform().Position(), "spline start");
  EXPECT_NEAR(spline.Length(), length, 1e-4f);
  a->Tf().SetLocalScale({2, 1, 2});  // the knots' axis stretched four times
  // The knots lie along z, and the z scale of a goes from 0.5 to 2. The 4 units between them were
  // 2 long in the world and are now 8.
  EXPECT_NEAR(spline.Length(), 4 * length, 1e-4f);
  ExpectNear(box.Bounds().center, box.GetTransform().Position(), "box centre");
  EXPECT_TRUE(box.ContainsPoint(box.GetTransform().Position()));
  // The box sits at height 10 with its parent, so the ray starts at 15 and points down. A raycast
  // that still used the bounds from before the move would miss it.
  const auto hit = Physics::Raycast(box.GetTransform().Position() + Vector3(0, 5, 0), {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &box);
}

TEST_F(TransformCacheTest, SplineReadsAreRecomputedAfterEveryChangeThatMovesThem) {
  auto& spline = World().CreateObject("route", a)->AddComponent<Spline>([](Spline& s) {
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {0, 0, 4}, {3, 0, 6}});
  });
  // A second spline of the same shape, read only once per state: the reference.
  auto fresh = [&](float t) {
    // The copy gets the same parent and the same local pose, so its world pose comes from the same
    // numbers and can be compared exactly. The parent is asked for on each call because some cases
    // change it, and null makes the copy a root as well.
    Object* copy = World().CreateObject("copy", spline.Owner().Parent());
    copy->Tf().SetLocalPosition(spline.GetTransform().LocalPosition());
    copy->Tf().SetLocalRotation(spline.GetTransform().LocalRotation());
    copy->Tf().SetLocalScale(spline.GetTransform().LocalScale());
    auto& s = copy->AddComponent<Spline>([&](Spline& c) {
      c.SetKnots(spline.Knots());
      c.SetShape(spline.Shape());
      c.SetClosed(spline.Closed());
    });
    const SplineSample out = s.Evaluate(t);
    // The sample was copied out first, as the component goes with its object. Destroying the copy
    // here keeps 66 of them, one for each case and parameter, from gathering in the scene.
    World().DestroyNow(copy);
    return out;
  };
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  // The cases add up, so a later one starts from the pose, parent and knots left by those before
  // it. The set with an unchanged number of knots is there because a check on the count alone
  // would miss it.
  const Case cases[] = {
      {"nothing", [] {}},
      {"the parent moved", [&] { a->Tf().SetLocalPosition({0, 4, 0}); }},
      {"the parent turned", [&] { root->Tf().SetLocalEulerAngles({0, 70, 0}); }},
      {"its own pose", [&] { spline.GetTransform().SetLocalPosition({1, 0, 1}); }},
      {"its own scale", [&] { spline.GetTransform().SetLocalScale({2, 2, 2}); }},
      {"a new parent", [&] { spline.Owner().SetParent(other, false); }},
      {"no parent", [&] { spline.Owner().SetParent(nullptr, false); }},
      {"knots of the same count", [&] { spline.SetKnots(std::vector<Vector3>{{0, 0, 0}, {0, 0, 5}, {4, 0, 8}}); }},
      {"the knots", [&] { spline.AddKnot({5, 1, 6}); }},
      {"the shape", [&] { spline.SetShape(SplineShape::Linear); }},
      {"closed", [&] { spline.SetClosed(true); }},
  };
  // -0 equals 0 when compared but differs in its sign bit, and 1.2 lies past the end. No
  // particular value is demanded there, only the one the reference gives.
  const float ts[] = {0.f, 0.25f, 0.5f, 1.f, -0.f, 1.2f};
  for (const Case& k : cases) {
    // Both kinds of read are made at all six parameters before the change, so an answer kept from
    // any of them would show up below.
    for (float t : ts) (void)spline.EvaluatePosition(t), (void)spline.Evaluate(t);
    k.act();
    for (float t : ts) {
      const SplineSample want = fresh(t);
      // A position read first, then the whole sample, and the other way round.
      EXPECT_EQ(spline.EvaluatePosition(t), want.position) << k.what << " at " << t;
      // The position at t was just read, and a result that holds only a position must not be
      // passed off as a whole sample, with a stale tangent or up.
      const SplineSample got = spline.Evaluate(t);
      EXPECT_EQ(got.position, want.position) << k.what << " at " << t;
      EXPECT_EQ(got.tangent, want.tangent) << k.what << " at " << t;
      EXPECT_EQ(got.up, want.up) << k.what << " at " << t;
      EXPECT_EQ(spline.EvaluatePosition(t), want.position) << k.what << " at " << t;
    }
  }
}

TEST_F(TransformCacheTest, ColliderBoundsFollowTheBoxThePoseAndTheLiveness) {
  auto& box = World().CreateObject("box", b)->AddComponent<BoxCollider>();
  auto fresh = [&] {
    // Fresh composes the matrix from local poses alone, so the expected bounds do not lean on the
    // transform's own cache.
    const glm::mat4 m = Fresh(box.GetTransform()).matrix;
    // The absolute value keeps the half extents from turning negative, whatever sign the size has.
    const Vector3 h = glm::abs(box.Size()) * 0.5f;
    Bounds out = Bounds::Empty();
    // The three low bits of i choose the sign on each axis: i = 5 is binary 101 and gives +x, -y,
    // +z. Counting to 8 visits all the corners.
    for (int i = 0; i < 8; ++i)
      out.Encapsulate(Vector3(m * glm::vec4(box.Center() + Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y,
                                                                    (i & 4) ? h.z : -h.z),
                                            1)));
    return out;
  };
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"the size", [&] { box.SetSize({2, 1, 3}); }},
      {"the centre", [&] { box.SetCenter({0, 1, 0}); }},
      {"an ancestor moved", [&] { root->Tf().SetLocalPosition({0, 0, -4}); }},
      {"an ancestor scaled", [&] { a->Tf().SetLocalScale({1, 3, 1}); }},
      {"reparented", [&] { box.Owner().SetParent(other, false); }},
      {"enabled again", [&] { box.SetEnabled(true); }},
  };
  for (const Case& k : cases) {
    (void)box.Bounds();
    k.act();
    const Bounds got = box.Bounds(), want = fresh();
    // Exact equality holds only while the collider and the lambda above put the corners through
    // the same arithmetic.
    EXPECT_EQ(got.center, want.center) << k.what;
    EXPECT_EQ(got.extents, want.extents) << k.what;
  }
  // The bounds were read just before, so an empty answer shows that a cached box is not handed out
  // once the collider is disabled.
  box.SetEnabled(false);
  EXPECT_TRUE(box.Bounds().empty);
}

// The ray test first skips colliders whose world bounds it surely misses; the
// answer must be the one of trying every collider.
TEST_F(TransformCacheTest, RaycastsAnswerAsIfEveryColliderWereTried) {
  // The seed is fixed, so a second run of the same build meets the same boxes and rays, and the
  // ray number in a failure message can be found again.
  SystemRandom gen(7);
  struct {
    SystemRandom& g;
    float Range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(g.NextDouble()); }
  } rng{gen};
  std::vector<BoxCollider*> boxes;
  for (int i = 0; i < 40; ++i) {
    // Every third box, 14 of the 40, hangs under a and takes on its turn and uneven scale; the
    // others are roots.
    Object* o = World().CreateObject("box", i % 3 == 0 ? a : nullptr);
    // The position is set in world space, so boxes under a are spread over the same region as the
    // rest.
    o->Tf().SetPosition({rng.Range(-8.f, 8.f), rng.Range(-2.f, 2.f), rng.Range(-8.f, 8.f)});
    o->Tf().SetEulerAngles({rng.Range(0.f, 360.f), rng.Range(0.f, 360.f), 0});
    auto& box = o->AddComponent<BoxCollider>();
    // Two sides may come out almost zero, which gives very thin boxes whose bounds are nearly
    // flat.
    box.SetSize({rng.Range(0.f, 2.f), rng.Range(0.f, 2.f), rng.Range(0.01f, 2.f)});
    boxes.push_back(&box);
  }
  for (int k = 0; k < 400; ++k) {
    const Vector3 origin(rng.Range(-10.f, 10.f), rng.Range(-3.f, 3.f), rng.Range(-10.f, 10.f));
    // Every fourth ray has no vertical part. A zero component is the awkward case for box tests
    // that divide by the direction.
    Vector3 dir(rng.Range(-1.f, 1.f), k % 4 == 0 ? 0.f : rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f));
    // Every seventh ray runs straight along x, with two components zero at once.
    if (k % 7 == 0) dir = {1, 0, 0};
    // Every fifth ray has no limit; the others reach at most 12, so some stop short of a box that
    // lies on their line.
    const float maxDistance = k % 5 == 0 ? Physics::kInfinity : rng.Range(0.f, 12.f);
    // The direct test gets a unit direction while Raycast below gets the raw one, so the distances
    // can agree only if Raycast measures in world units and not in lengths of dir.
    const Ray ray{origin, Vectors::Normalize(dir)};
    const BoxCollider* want = nullptr;
    float wantDistance = 0.f;
    for (BoxCollider* box : boxes) {
      auto t = box->IntersectRay(ray, maxDistance);
      // The strict comparison keeps the earlier box when two distances are equal.
      if (t && (want == nullptr || *t < wantDistance)) want = box, wantDistance = *t;
    }
    const auto hit = Physics::Raycast(origin, dir, maxDistance);
    // Stops the test on a disagreement, because the lines below read through both results.
    ASSERT_EQ(hit.has_value(), want != nullptr) << "ray " << k;
    if (!hit) continue;
    EXPECT_EQ(hit->collider.TryGet(), want) << "ray " << k;
    // Skipping colliders may change which boxes are tried but not how a hit is computed, so the
    // distance has to be the same to the last bit.
    EXPECT_EQ(hit->distance, wantDistance) << "ray " << k;
  }
}

}  // namespace
