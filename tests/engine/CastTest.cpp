/*
 * Holds FastCast to the exact pointer dynamic_cast gives, on a first cast and on repeats that can
 * be answered from its memo. Plain class hierarchies cover hits, misses, cross casts and ambiguous
 * bases, and the same casts are then run from several threads. The last test looks up components
 * by interface and by class while they are added and destroyed, where an outdated answer would
 * show.
 */
#include "engine/Cast.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace engine {
namespace {

struct IFace {
  virtual ~IFace() = default;
  int face = 1;
};
struct IOther {
  virtual ~IOther() = default;
  double other = 2;
};
struct Root {
  virtual ~Root() = default;
};
// Interfaces at several offsets, a diamond-free deep chain and an ambiguous base.
struct A : Root, IFace {};
// Has neither interface, so casts to them must give null, and that null must also hold on repeats.
struct B : Root {};
// IOther comes before IFace here, while in A IFace follows Root directly. In common layouts the
// same cast from Root therefore needs a different pointer shift for each type.
struct C : Root, IOther, IFace {};
struct D : C {};
struct E : A, IOther {};
struct F : IFace {};
struct Twice : A, F {};  // two IFace subobjects: the cast is ambiguous, so none

template <class To>
void ExpectSameAsDynamic(const std::vector<Root*>& objects) {
  // Three rounds: the first fills the memo, the others read it back, with the
  // types interleaved so that slots are shared and replaced.
  for (int round = 0; round < 3; ++round)
    for (Root* r : objects) {
      EXPECT_EQ(FastCast<To>(r), dynamic_cast<To*>(r)) << typeid(*r).name() << " round " << round;
      const Root* cr = r;
      EXPECT_EQ(FastCast<const To>(cr), dynamic_cast<const To*>(cr));
    }
}

TEST(FastCastTest, AgreesWithDynamicCastForEveryTypeAndTarget) {
  A a;
  B b;
  C c;
  D d;
  E e;
  Twice twice;
  // A and D appear twice, so their types also recur within one round after others have been cast.
  std::vector<Root*> objects{&a, &b, &c, &d, &e, &twice, &a, &d};
  ExpectSameAsDynamic<IFace>(objects);
  ExpectSameAsDynamic<IOther>(objects);
  ExpectSameAsDynamic<A>(objects);
  ExpectSameAsDynamic<C>(objects);
  ExpectSameAsDynamic<E>(objects);
  // The null is typed as Root* because the source type is deduced from the argument.
  EXPECT_EQ(FastCast<IFace>(static_cast<Root*>(nullptr)), nullptr);
  // Cross casts between interfaces.
  for (int round = 0; round < 2; ++round) {
    IOther* fromC = &c;
    IOther* fromE = &e;
    // IOther and IFace are unrelated, so the cast has to go through the complete object. The
    // static_cast from the known type gives the expected address.
    EXPECT_EQ(FastCast<IFace>(fromC), static_cast<IFace*>(&c));
    EXPECT_EQ(FastCast<IFace>(fromE), static_cast<IFace*>(&e));
    EXPECT_EQ(FastCast<Root>(fromE), static_cast<Root*>(&e));
  }
  // From either of the two IFace subobjects: each has its own answer.
  for (int round = 0; round < 2; ++round) {
    // Twice has to be narrowed to A or F first, since a direct conversion to IFace is ambiguous.
    // Both pointers have the same static and dynamic type but different addresses, so a shift that
    // is right for one is wrong for the other.
    IFace* viaA = static_cast<A*>(&twice);
    IFace* viaF = static_cast<F*>(&twice);
    EXPECT_EQ(FastCast<Root>(viaA), static_cast<Root*>(&twice));
    EXPECT_EQ(FastCast<Root>(viaF), static_cast<Root*>(&twice));
    EXPECT_EQ(FastCast<F>(viaA), static_cast<F*>(&twice));
    EXPECT_EQ(FastCast<A>(viaF), static_cast<A*>(&twice));
  }
}

TEST(FastCastTest, ThreadsShareTheMemo) {
  C c;
  B b;
  D d;
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock. They are read after the
  // joins.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Adding t staggers the threads: at i = 0 they start on C, B, D and C, so different types
        // are cast at the same time.
        Root* r = (i + t) % 3 == 0 ? static_cast<Root*>(&c) : (i + t) % 3 == 1 ? static_cast<Root*>(&b) : &d;
        if (FastCast<IFace>(r) != dynamic_cast<IFace*>(r)) ++wrong[t];
      }
    });
  for (auto& th : threads) th.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

// Not a Component itself, so finding one by this type takes a cross cast from the component.
struct IProbe {
  virtual ~IProbe() = default;
  virtual int Kind() const = 0;
};
struct First : Component {
  BRIO_COMPONENT(First, Component)
};
struct Second : Component, IProbe {
  BRIO_COMPONENT(Second, Component)
 public:
  int Kind() const override { return 2; }
};
struct Third : Second {
  BRIO_COMPONENT(Third, Second)
 public:
  int Kind() const override { return 3; }
};

class FastCastLookupTest : public brio::testing::EngineTest {};

// Lookups repeated across adds and removals answer as a fresh scan would.
TEST_F(FastCastLookupTest, ComponentLookupsFollowAddsAndRemovals) {
  Object* o = CreateObject("probe");
  for (int round = 0; round < 2; ++round) {
    // Asking twice gives a miss the chance to be remembered. The adds below must still be seen.
    EXPECT_EQ(o->GetComponent<IProbe>(), nullptr);
    EXPECT_EQ(o->GetComponent<Second>(), nullptr);
  }
  o->AddComponent<First>();
  auto& third = o->AddComponent<Third>();
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(o->GetComponent<IProbe>(), nullptr);
    // Third inherits IProbe through Second, and Kind tells which class answered.
    EXPECT_EQ(o->GetComponent<IProbe>()->Kind(), 3);
    EXPECT_EQ(o->GetComponent<Second>(), &third);
    EXPECT_NE(o->GetComponent<First>(), nullptr);
  }
  auto& second = o->AddComponent<Second>();
  EXPECT_EQ(o->GetComponents<IProbe>().size(), 2u);
  // Takes effect at once, so third must not be used after this. Lookups that used to find it must
  // now reach second.
  DestroyNow(&third);
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(o->GetComponent<IProbe>(), nullptr);
    EXPECT_EQ(o->GetComponent<IProbe>()->Kind(), 2);
    EXPECT_EQ(o->GetComponent<Second>(), &second);
    EXPECT_EQ(o->GetComponent<Third>(), nullptr);
  }
  Ref<IProbe> probe(o->GetComponent<IProbe>());
  // The Ref holds the interface, yet it casts back to the concrete class and carries the
  // component's id. The cast to Third gives null because the object is a plain Second.
  EXPECT_EQ(RefCast<Second>(probe).TryGet(), &second);
  EXPECT_EQ(RefCast<Third>(probe).TryGet(), nullptr);
  EXPECT_EQ(probe.Id(), second.Id());
}

}  // namespace
}  // namespace engine
