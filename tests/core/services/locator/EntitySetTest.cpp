/*
 * Tests EntitySet, an insertion-ordered set of entity pointers that tells its listeners about
 * changes and can be altered while it is being looped over. Listeners get the members oldest
 * first, once on subscribing and again after changes; loops run newest first. A loop uses a cursor
 * that belongs to the set, which lets removals correct it, but it also means that two loops over
 * one set disturb each other. The final test compares membership with a plain table of flags
 * through thousands of joins and leaves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/services/locator/EntitySet.h"
#include "core/services/locator/LocatorErrors.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::DependencyManagement::EntitySet;
using Core::DependencyManagement::NotImplementedError;
using Core::MVVM::Listener;

struct Entity {
  std::string name;
};
using Members = std::vector<Entity*>;
using Names = std::vector<std::string>;

class EntitySetTest : public brio::testing::EngineTest {
 public:  // the change table below reaches in
  void SetUp() override {
    EngineTest::SetUp();
    // Pointers into the pool may be taken only after this loop, because push_back can move the
    // entities while the vector grows.
    for (const char* n : {"A", "B", "C", "D", "E"}) pool.push_back(Entity{n});
  }
  // Maps a letter to its place in the pool: 'C' - 'A' is 2, the third entity. Only A to E are
  // valid.
  Entity* E(char n) { return &pool[static_cast<std::size_t>(n - 'A')]; }
  void Fill(const std::string& names) {
    for (char n : names) set.Add(E(n));
  }
  static Names NamesOf(const Members& m) {
    Names out;
    for (auto* e : m) out.push_back(e->name);
    return out;
  }
  Names Contents() const { return NamesOf(set.Items()); }
  // Stores names and not pointers, so each record stays as it was at the time of the call. The
  // listener keeps a reference to the vector, which must outlive any further notification.
  Listener<Members> Recorder(std::vector<Names>& into) {
    return Listener<Members>([&into](const Members& m) { into.push_back(NamesOf(m)); });
  }

  std::vector<Entity> pool;
  EntitySet<Entity> set;
};

TEST_F(EntitySetTest, ChangesNotifyWithSnapshotOldestFirst) {
  Fill("ABC");
  std::vector<Names> heard;
  set.AddListener(Recorder(heard));
  EXPECT_EQ(heard, (std::vector<Names>{{"A", "B", "C"}}));
  set.Add(E('A'));            // already a member: nobody hears
  EXPECT_FALSE(set.Remove(E('E')));  // not a member: nobody hears
  EXPECT_TRUE(set.Remove(E('B')));
  set.Add(E('D'));
  set.Clear();
  set.Clear();  // notifies even when empty
  // Five calls: one on subscribing, one each for removing B and adding D, and two for the Clear
  // calls. The repeated Add and the failed Remove leave no trace.
  EXPECT_EQ(heard, (std::vector<Names>{{"A", "B", "C"}, {"A", "C"}, {"A", "C", "D"}, {}, {}}));
  EXPECT_EQ(set.Count(), 0);
  EXPECT_FALSE(set.Contains(E('A')));
}

TEST_F(EntitySetTest, ListenersFollowTheSharedDiscipline) {
  std::vector<Names> a, b;
  auto la = Recorder(a);
  auto lb = Recorder(b);
  std::vector<std::string> order;
  set.AddListener(Listener<Members>([&](const Members&) { order.push_back("x"); }));
  set.AddListener(la);
  set.AddListener(lb);
  set.AddListener(la);  // moves to the end, called again at once
  // Called once for each AddListener, although it is registered only once.
  EXPECT_EQ(a.size(), 2u);
  set.AddListener(nullptr);
  // Adding la twice counts once and the null listener is ignored, which leaves the first listener,
  // la and lb.
  EXPECT_EQ(set.ListenerCount(), 3u);
  set.Add(E('A'));
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(b.size(), 2u);
  set.RemoveListener(la);
  set.Add(E('B'));
  EXPECT_EQ(a.size(), 3u);
}

TEST_F(EntitySetTest, ThrowingListenerReachesCallerAfterMembershipChanged) {
  std::vector<Names> later;
  // Must be false while subscribing, since AddListener calls the listener at once and would throw
  // too early.
  bool fail = false;
  set.AddListener(Listener<Members>([&](const Members&) {
    if (fail) throw std::runtime_error("listener failed");
  }));
  set.AddListener(Recorder(later));
  fail = true;
  EXPECT_THROW(set.Add(E('A')), std::runtime_error);
  // The set changes before it notifies, so the exception does not undo the Add. A caller that
  // catches it must not assume that the entity was left out.
  EXPECT_TRUE(set.Contains(E('A')));
  EXPECT_EQ(later, (std::vector<Names>{{}})) << "listeners after the thrower are not called";
  EXPECT_THROW(set.AddListener(Listener<Members>([](const Members&) { throw std::logic_error("at once"); })),
               std::logic_error);
  // A listener that throws during its first call is registered all the same, so it counts as the
  // third.
  EXPECT_EQ(set.ListenerCount(), 3u);
}

TEST_F(EntitySetTest, EnumerationRunsNewestFirst) {
  Fill("ABC");
  Names seen;
  for (Entity* e : set) seen.push_back(e->name);
  EXPECT_EQ(seen, (Names{"C", "B", "A"}));

  // The same through the enumerator operations.
  seen.clear();
  // Taken by reference, as the enumerator is the set's own. It starts before the first member, so
  // MoveNext has to come before Current.
  auto& en = set.GetEnumerator();
  EXPECT_THROW(en.Current(), std::out_of_range) << "before the first advance";
  while (en.MoveNext()) seen.push_back(en.Current()->name);
  EXPECT_THROW(en.Current(), std::out_of_range) << "after the last advance";
  en.Dispose();
  EXPECT_EQ(seen, (Names{"C", "B", "A"}));

  EntitySet<Entity> empty;
  for (Entity* e : empty) ADD_FAILURE() << e->name;
}

// What a loop over A..E visits when its body changes the set at one member.
struct LoopCase {
  // The change runs inside the loop body, right after the member named by at was recorded. The
  // visited names are in loop order, newest first, and the names left afterwards are oldest first.
  const char* label;
  char at;  // the member whose visit makes the change
  std::function<void(EntitySetTest&)> change;
  Names visited;
  Names after;
};

TEST_F(EntitySetTest, ChangesDuringLoopNeverRepeatOrSkipRemainingMembers) {
  const LoopCase cases[] = {
      {"remove the visited member", 'D', [](EntitySetTest& t) { t.set.Remove(t.E('D')); },
       {"E", "D", "C", "B", "A"}, {"A", "B", "C", "E"}},
      {"remove an older member", 'D', [](EntitySetTest& t) { t.set.Remove(t.E('B')); },
       {"E", "D", "C", "A"}, {"A", "C", "D", "E"}},
      {"remove two older members", 'D',
       [](EntitySetTest& t) {
         t.set.Remove(t.E('A'));
         t.set.Remove(t.E('B'));
       },
       {"E", "D", "C"}, {"C", "D", "E"}},
      {"remove the visited and an older member", 'C',
       [](EntitySetTest& t) {
         t.set.Remove(t.E('C'));
         t.set.Remove(t.E('A'));
       },
       {"E", "D", "C", "B"}, {"B", "D", "E"}},
      {"remove a newer member", 'C', [](EntitySetTest& t) { t.set.Remove(t.E('E')); },
       {"E", "D", "C", "B", "A"}, {"A", "B", "C", "D"}},
      {"remove every older member", 'E',
       [](EntitySetTest& t) {
         for (char n : std::string("ABCD")) t.set.Remove(t.E(n));
       },
       {"E"}, {"E"}},
      {"clear", 'C', [](EntitySetTest& t) { t.set.Clear(); }, {"E", "D", "C"}, {}},
      {"add a member", 'D', [](EntitySetTest& t) {
         t.set.Remove(t.E('A'));
         t.set.Add(t.E('A'));
       },
       {"E", "D", "C", "B"}, {"B", "C", "D", "E", "A"}},
  };
  for (const auto& c : cases) {
    // The set is shared by the cases, so each starts again from A to E.
    set.Clear();
    Fill("ABCDE");
    Names visited;
    for (Entity* e : set) {
      visited.push_back(e->name);
      if (e->name[0] == c.at) c.change(*this);
    }
    EXPECT_EQ(visited, c.visited) << c.label;
    EXPECT_EQ(Contents(), c.after) << c.label;
  }
}

TEST_F(EntitySetTest, MemberAddedDuringLoopIsVisitedByTheNextLoop) {
  Fill("AB");
  Names first, second;
  for (Entity* e : set) {
    first.push_back(e->name);
    if (e->name == "B") set.Add(E('C'));
  }
  for (Entity* e : set) second.push_back(e->name);
  EXPECT_EQ(first, (Names{"B", "A"}));
  EXPECT_EQ(second, (Names{"C", "B", "A"}));
}

// The inner loop runs the shared cursor to its end, so the outer loop finds nothing left after C.
// Code that needs nested passes can't loop over the same set twice at once.
TEST_F(EntitySetTest, CompleteInnerLoopEndsTheOuterLoop) {
  Fill("ABC");
  Names outer, inner;
  for (Entity* e : set) {
    outer.push_back(e->name);
    for (Entity* i : set) inner.push_back(i->name);
  }
  EXPECT_EQ(outer, (Names{"C"}));
  EXPECT_EQ(inner, (Names{"C", "B", "A"}));
}

TEST_F(EntitySetTest, CopyToIsNotSupported) {
  Fill("A");
  Entity* out[1] = {};
  // The array has room for the one member, so the error comes from the operation itself and not
  // from a lack of space.
  EXPECT_THROW(set.CopyTo(out, 0), NotImplementedError);
  EXPECT_FALSE(set.IsReadOnly());
}

// Membership through many joins and leaves in a scrambled order (pooled
// entities come and go every frame): a member removed from the middle of a
// run of collisions must leave every other member findable, and sizes past
// the table's growth must keep their members.
TEST(EntitySetMembership, ManyJoinsAndLeavesKeepContainsExact) {
  // Sized once and never grown, so the addresses used as members stay valid throughout.
  std::vector<Entity> many(300);
  EntitySet<Entity> set;
  // The reference model: in[i] says whether entity i should be a member right now.
  std::vector<bool> in(many.size(), false);
  std::uint32_t seed = 12345;
  auto next = [&] {
    // A fixed seed and wrapping unsigned arithmetic give the same sequence on each run, so a
    // failure at some step can be repeated. The shift drops the low bits, which vary least in a
    // generator of this kind.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int step = 0; step < 20000; ++step) {
    const std::size_t k = next() % many.size();
    // Each step flips one entity: a member leaves, a non-member joins. The Remove result is
    // checked as well, because the model says it must succeed.
    if (in[k]) {
      EXPECT_TRUE(set.Remove(&many[k]));
    } else {
      set.Add(&many[k]);
    }
    in[k] = !in[k];
    // A full comparison looks up 300 entities, so it runs only every 997 steps and on each of the
    // last 99, steps 19901 to 19999.
    if (step % 997 == 0 || step > 19900) {
      int count = 0;
      for (std::size_t i = 0; i < many.size(); ++i) {
        ASSERT_EQ(set.Contains(&many[i]), static_cast<bool>(in[i])) << "entity " << i << " at step " << step;
        count += in[i] ? 1 : 0;
      }
      ASSERT_EQ(set.Count(), count);
    }
  }
  EXPECT_FALSE(set.Remove(&many[0]) && set.Remove(&many[0]));  // a second removal finds nothing
  set.Clear();
  for (auto& e : many) EXPECT_FALSE(set.Contains(&e));
  // Clear must leave the set usable: a single Add afterwards is found and counted as one.
  set.Add(&many[7]);
  EXPECT_TRUE(set.Contains(&many[7]));
  EXPECT_EQ(set.Count(), 1);
}

}  // namespace
