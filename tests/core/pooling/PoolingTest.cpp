/*
 * Checks the life of pooled instances: spawned under a holder, deactivated on return, and handed
 * out again by the next spawn. A pool belongs to one template, and an instance may go back only to
 * the pool whose holder is its parent. The other tests cover what can go wrong between spawn and
 * return: null, destroyed, moved or doubly returned instances, and a scene change that removes the
 * holder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pooling/PoolingExt.h"
#include "engine/Console.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Pooling::PoolingExt;
using Core::Pooling::PrefabPool;
using engine::LogType;
using engine::Object;

// Counts its lifecycle calls so that a test can tell reuse from a new instance: reuse raises
// enables but leaves creates at 1.
class Coin : public engine::Component {
  BRIO_COMPONENT(Coin, engine::Component)
 public:
  int value = 1;
  BRIO_FIELDS(value)
  int creates = 0, enables = 0, disables = 0;

 protected:
  void OnCreate() override { ++creates; }
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};

class PoolingTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    coin = &World().CreateTemplate("Coin")->AddComponent<Coin>();
    // Shares name and component type with coin, so that only the identity of the template can tell
    // their pools apart.
    twin = &World().CreateTemplate("Coin")->AddComponent<Coin>();
  }
  Coin* coin = nullptr;
  Coin* twin = nullptr;
};

TEST_F(PoolingTest, ReturnedInstancesComeBackActiveUnderTheirTemplatesHolder) {
  Coin* a = PoolingExt::SpawnPoolable(coin);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, coin);
  Object* holder = a->Owner().Parent();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->Name(), "PrefabPool<Coin>");
  EXPECT_EQ(holder->Parent(), nullptr);
  EXPECT_TRUE(a->Owner().ActiveSelf());

  // Moved before the return to show that pooling does not reset the transform: x is still 3 after
  // the next spawn.
  a->Owner().Tf().SetLocalPosition({3, 0, 0});
  PoolingExt::RemovePoolable(coin, a);
  EXPECT_FALSE(a->Owner().ActiveSelf());
  EXPECT_EQ(a->disables, 1);
  Coin* again = PoolingExt::SpawnPoolable(coin);
  EXPECT_EQ(again, a);
  EXPECT_TRUE(a->Owner().ActiveSelf());
  EXPECT_EQ(a->Owner().Tf().LocalPosition().x, 3.f) << "the caller sets what it needs";
  EXPECT_EQ(a->creates, 1);
  // One enable for the first spawn and one for the reuse.
  EXPECT_EQ(a->enables, 2);

  // A template that looks the same has a pool and a holder of its own.
  Coin* t = PoolingExt::SpawnPoolable(twin);
  EXPECT_NE(t, a);
  EXPECT_NE(t->Owner().Parent(), holder);
  EXPECT_EQ(t->Owner().Parent()->Name(), "PrefabPool<Coin>");
}

TEST_F(PoolingTest, MissingAndReparentedInstances) {
  Coin* a = PoolingExt::SpawnPoolable(coin);
  Coin* b = PoolingExt::SpawnPoolable(coin);
  // The cast gives the null a Coin type, which a bare nullptr lacks.
  PoolingExt::RemovePoolable(coin, static_cast<Coin*>(nullptr));
  EXPECT_EQ(Logged(LogType::Warning), std::vector<std::string>{"Trying to pool null object. Ignoring."});

  Object* elsewhere = engine::CreateObject("elsewhere");
  a->Owner().SetParent(elsewhere);
  // Both instances have the wrong parent for the pool they are given to: a was moved out of coin's
  // holder, while b still sits in it but is offered to twin's pool. Both are refused with the same
  // error before anything changes, so they stay active.
  struct Case {
    const char* name;
    Coin* prototype;
    Coin* instance;
  } cases[] = {{"reparented", coin, a}, {"another template's pool", twin, b}};
  PoolingExt::SpawnPoolable(twin);  // the twin's pool exists and has a holder
  for (auto& c : cases) {
    try {
      PoolingExt::RemovePoolable(c.prototype, c.instance);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_STREQ(e.what(), "Couldn't remove reparented objects") << c.name;
    }
    EXPECT_TRUE(c.instance->Owner().ActiveSelf()) << c.name << ": left unchanged";
  }

  // The reference is taken while b is alive. After DestroyNow the raw pointer must not be used,
  // but the reference can still tell that its target is gone.
  engine::Ref<Coin> dead(b);
  engine::DestroyNow(&b->Owner());
  // Drops the warning from the null return above, so that the comparison below sees the new one
  // alone.
  engine::Console::Clear();
  PoolingExt::RemovePoolable(coin, dead);
  EXPECT_EQ(Logged(LogType::Warning), std::vector<std::string>{"Trying to pool null object. Ignoring."});
}

TEST_F(PoolingTest, AnInstanceReturnedTwiceIsHandedToOneOwnerOnly) {
  Coin* a = PoolingExt::SpawnPoolable(coin);
  PoolingExt::RemovePoolable(coin, a);
  // The second return must not add another free entry. With two entries for a, the next two spawns
  // would give the same coin to two owners.
  PoolingExt::RemovePoolable(coin, a);
  EXPECT_EQ(Logged(LogType::Warning).size(), 1u);
  EXPECT_EQ(PrefabPool<Coin>::Instance(coin).FreeCount(), 1u);
  Coin* first = PoolingExt::SpawnPoolable(coin);
  Coin* second = PoolingExt::SpawnPoolable(coin);
  EXPECT_EQ(first, a);
  EXPECT_NE(second, a);

  // A free instance destroyed by someone else is never handed out.
  PoolingExt::RemovePoolable(coin, second);
  // The pool still lists second as free when it is destroyed. The next spawn has to notice the
  // dead entry and deliver a living, active instance instead.
  engine::DestroyNow(&second->Owner());
  Coin* third = PoolingExt::SpawnPoolable(coin);
  EXPECT_NE(third, nullptr);
  EXPECT_TRUE(third->IsAlive());
  EXPECT_TRUE(third->Owner().ActiveSelf());
}

TEST_F(PoolingTest, ASceneReplacementStartsEveryPoolAfresh) {
  engine::SceneManager::SetBuildList({{"one", [] {}}, {"two", [] {}}});
  engine::SceneManager::LoadSceneNow(0);
  Coin* a = PoolingExt::SpawnPoolable(coin);
  // References to the coin and its holder outlive the scene change, so their destruction can be
  // checked without dangling pointers.
  engine::Ref<Coin> kept(a);
  PoolingExt::RemovePoolable(coin, a);
  engine::Ref<Object> oldHolder(a->Owner().Parent());

  auto load = engine::SceneManager::LoadSceneAsync(1);
  World().Frame();
  ASSERT_TRUE(load.IsCompletedSuccessfully());
  EXPECT_FALSE(oldHolder);
  // Returning a coin of the old scene is handled like any dead instance, with a warning and no
  // entry in the new pool.
  PoolingExt::RemovePoolable(coin, kept);
  EXPECT_EQ(Logged(LogType::Warning), std::vector<std::string>{"Trying to pool null object. Ignoring."});

  Coin* fresh = PoolingExt::SpawnPoolable(coin);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->IsAlive());
  EXPECT_EQ(fresh->Owner().GetScene(), engine::SceneManager::ActiveScene());
  // The fresh coin is in use and the old one, free before the change, was not carried over, so
  // nothing is free.
  EXPECT_EQ(PrefabPool<Coin>::Instance(coin).FreeCount(), 0u);
}

}  // namespace
