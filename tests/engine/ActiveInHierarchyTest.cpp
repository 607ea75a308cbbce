// ActiveInHierarchy is held per object and kept up to date; after each change
// that can move it, every object's flag is compared with a fresh walk up its
// parent chain.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

// Works out the expected answer from ActiveSelf and Parent alone and leaves the held flag unread,
// so a stale flag shows up as a mismatch. With root on and b off, c gives false at the second
// object visited, although its own switch is on.
bool Walked(const Object& o) {
  // A template counts as inactive whatever its own switch says. This has to come before the walk,
  // which would give true for tmpl while it is switched on.
  if (o.IsTemplate()) return false;
  for (const Object* p = &o; p != nullptr; p = p->Parent())
    if (!p->ActiveSelf()) return false;
  return true;
}

// Counts OnEnable / OnDisable: the world decides from the same flag.
class EnableProbe : public Component {
  BRIO_COMPONENT(EnableProbe, Component)
 public:
  int enables = 0;
  int disables = 0;

 protected:
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};

class ActiveInHierarchyTest : public brio::testing::EngineTest {
 protected:
  // root -> a -> b -> c, a -> sibling; other (a second root); tmpl -> tchild.
  void SetUp() override {
    // The base fixture goes first because World() is used straight after it. Parents are made
    // before their children, since each call takes the parent's pointer.
    EngineTest::SetUp();
    root = World().CreateObject("root");
    a = World().CreateObject("a", root);
    b = World().CreateObject("b", a);
    c = World().CreateObject("c", b);
    sibling = World().CreateObject("sibling", a);
    other = World().CreateObject("other");
    tmpl = World().CreateTemplate("tmpl");
    tchild = World().CreateTemplateChild(tmpl, "tchild");
  }
  void ExpectAllFresh(const std::string& what) {
    for (Object* o : all) {
      // Destroyed objects stay in the list, so this is asked before the flag or the parent chain
      // is read.
      if (!o->IsAlive()) continue;
      EXPECT_EQ(o->ActiveInHierarchy(), Walked(*o)) << what << ": " << o->Name();
    }
  }

  Object* root = nullptr;
  Object* a = nullptr;
  Object* b = nullptr;
  Object* c = nullptr;
  Object* sibling = nullptr;
  Object* other = nullptr;
  Object* tmpl = nullptr;
  Object* tchild = nullptr;
  std::vector<Object*> all;
};

TEST_F(ActiveInHierarchyTest, EveryActivationAndReparentingReachesTheWholeSubtree) {
  all = {root, a, b, c, sibling, other, tmpl, tchild};
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  // The cases share one tree and run in order, each starting from what the last one left. b goes
  // off in the second case and on in the ninth, yet stays inactive then, because its parent c
  // hangs under other, which is off until the tenth.
  const Case cases[] = {
      {"the root switched off", [&] { root->SetActive(false); }},
      {"a middle link switched off under an inactive root", [&] { b->SetActive(false); }},
      {"the root switched on, the middle link still off", [&] { root->SetActive(true); }},
      {"a leaf under the inactive link moved to an active root", [&] { c->SetParent(other, true); }},
      {"the inactive link moved under the leaf", [&] { b->SetParent(c, false); }},
      {"the second root switched off", [&] { other->SetActive(false); }},
      {"an active subtree moved under the inactive root", [&] { a->SetParent(other, true); }},
      {"the subtree moved to the scene's roots", [&] { a->SetParent(nullptr, true); }},
      {"the inactive link switched on again", [&] { b->SetActive(true); }},
      {"the second root switched on", [&] { other->SetActive(true); }},
      {"a template switched off and on", [&] {
         tmpl->SetActive(false);
         tmpl->SetActive(true);
       }},
      {"a child made under an inactive parent", [&] {
         // late is made below other, which is off, so its flag must be false from creation and not
         // just after a later change.
         other->SetActive(false);
         all.push_back(World().CreateObject("late", c));
       }},
      {"a copy of an inactive tree", [&] { all.push_back(World().Instantiate(other)); }},
      {"a copy of a template, inactive at the top", [&] {
         tmpl->SetActive(false);
         all.push_back(World().Instantiate(tmpl));
       }},
      {"a middle link destroyed at once", [&] {
         // Switching other on first makes c active, so the destroy takes out a live middle link
         // with objects below it.
         other->SetActive(true);
         World().DestroyNow(c);
       }},
      {"a root with an inactive copy below switched off and on", [&] {
         // sibling's own switch goes off before a's, so when a comes back on, a must turn active
         // and sibling must not.
         sibling->SetActive(false);
         a->SetActive(false);
         a->SetActive(true);
       }},
  };
  ExpectAllFresh("at first");
  for (const Case& k : cases) {
    k.act();
    // Children of the objects added (a copy's subtree) are checked too.
    std::vector<Object*> more;
    // New children go into a second vector, because growing the list while looping over it could
    // invalidate the iterators. One level is added per case, so a copy's grandchildren join at a
    // later case.
    for (Object* o : all)
      if (o->IsAlive())
        for (Object* ch : o->Children())
          if (std::find(all.begin(), all.end(), ch) == all.end()) more.push_back(ch);
    all.insert(all.end(), more.begin(), more.end());
    ExpectAllFresh(k.what);
  }
}

TEST_F(ActiveInHierarchyTest, ComponentsFollowTheFlagAsTheTreeChanges) {
  auto& probe = c->AddComponent<EnableProbe>();
  // c is active here, so OnEnable has run by the time AddComponent returns. The later counts build
  // on this 1.
  ASSERT_EQ(probe.enables, 1);
  b->SetActive(false);
  EXPECT_EQ(probe.disables, 1);
  // Moved out from under the inactive link: enabled again.
  c->SetParent(other, true);
  EXPECT_EQ(probe.enables, 2);
  EXPECT_TRUE(probe.IsActiveAndEnabled());
  // Moved under an inactive parent: disabled.
  other->SetActive(false);
  EXPECT_EQ(probe.disables, 2);
  c->SetParent(b, true);
  // c went from one inactive parent to another, so its flag did not change and no hook may run.
  EXPECT_EQ(probe.enables, 2);
  b->SetActive(true);
  // root and a stayed on throughout, so b's switch alone makes c active again.
  EXPECT_EQ(probe.enables, 3);
  EXPECT_TRUE(c->ActiveInHierarchy());
}

}  // namespace
