/*
 * Checks piles of one kind: where items sit, how pushes and pops behave during flights, how the
 * view values follow the amount, and how items get back to their pool. Later tests add what works
 * on piles and stacks from outside, such as interactor areas, a hide area, a spawner and a debug
 * key. A pile counts an item as soon as it is pushed, while a stack counts it when it lands, so
 * the tests step about 25 frames wherever a flight has to finish.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pooling/PrefabPool.h"
#include "engine/Errors.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "tests/world/stacking/ExchangeFixture.h"
#include "world/stacking/AreaHideStack.h"
#include "world/stacking/StackableBatchComponents.h"

namespace stacking_test {
namespace {

using engine::Vector3;
using World::Stacking::AreaHideStack;
using World::Stacking::ComponentStackableBatchAppendOnKey;
using World::Stacking::ComponentStackableSpawner;

using PileTest = StackExchangeTest;

constexpr double kFrame = 1.0 / 60.0;

// Within a layer, table.x slots run along z and table.y rows along x, both centred on the pile.
// Index 9 in a 1x4 table is layer 2, row 1: y is 2 x 0.25 = 0.5 and x is 0.6 x (1 - 1.5) = -0.3.
TEST_F(PileTest, GridSlotsFillAlongZThenXThenUpInLayers) {
  auto& pile = Pile(Kind("Bun"), 10);
  struct Case {
    engine::Vector2Int table;
    Vector3 size;
    int index;
    Vector3 offset;
  };
  // Offsets in float, with real division for the centring.
  const auto x = [](float size, int j, int ty) { return size * (static_cast<float>(j) - static_cast<float>(ty - 1) / 2.f); };
  const Case cases[] = {
      {{2, 2}, {1, 1, 1}, 0, {-0.5f, 0, -0.5f}},
      {{2, 2}, {1, 1, 1}, 1, {-0.5f, 0, 0.5f}},  // side by side along z
      {{2, 2}, {1, 1, 1}, 2, {0.5f, 0, -0.5f}},  // the next row along x
      {{2, 2}, {1, 1, 1}, 4, {-0.5f, 1, -0.5f}},  // a new layer
      {{1, 4}, {0.6f, 0.25f, 1}, 0, {x(0.6f, 0, 4), 0, 0}},
      {{1, 4}, {0.6f, 0.25f, 1}, 1, {x(0.6f, 1, 4), 0, 0}},
      {{1, 4}, {0.6f, 0.25f, 1}, 2, {x(0.6f, 2, 4), 0, 0}},
      {{1, 4}, {0.6f, 0.25f, 1}, 3, {x(0.6f, 3, 4), 0, 0}},
      {{1, 4}, {0.6f, 0.25f, 1}, 9, {x(0.6f, 1, 4), 0.5f, 0}},
      {{3, 1}, {1, 1, 2}, 4, {0, 1, 2 * (1.f - 1.f)}},
      {{0, 0}, {1, 1, 1}, 3, {0, 3, 0}},  // an empty side counts as one slot
  };
  // The offsets are compared exactly, so the expected values have to come from the same float
  // arithmetic as GridPos.
  for (const Case& c : cases) {
    pile.table = c.table;
    pile.size = c.size;
    EXPECT_EQ(pile.GridPos(c.index), c.offset) << c.table.x << "x" << c.table.y << " #" << c.index;
  }
  // Pins the helper to a known number: 0.6 x (0 - 1.5) = -0.9. Integer division would centre on 1
  // and give -0.6.
  EXPECT_NEAR(x(0.6f, 0, 4), -0.9f, 1e-6f);
}

TEST_F(PileTest, PushFliesTheItemIntoItsSlotAndCountsItAtOnce) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 10, {10, 0, 0});
  // The turned pile shows that slot offsets follow its rotation, not the world axes.
  pile.Owner().Tf().SetEulerAngles({0, 90, 0});
  int bounces = 0;
  pile.Bounce.AddListener(Core::MVVM::Listener<>(&pile, [&] { ++bounces; }));
  ModelStackable* item = Loose(bun, {0, 0, 0});
  // The scripted 4 is added to the pile's yaw of 90 degrees, which gives the 94 expected below.
  engine::ScriptedRandom::PushInt(4);
  // The second argument asks for a vibration, which comes at landing and not at the push.
  pile.Push(item, true);
  EXPECT_EQ(pile.Amount.Value(), 1);
  EXPECT_EQ(pile.Label.Value(), "1/10");
  EXPECT_EQ(pile.IsPushing(), 1);
  EXPECT_EQ(bounces, 1);
  EXPECT_EQ(pile.Content().back().TryGet(), item);

  World().Frames(25, kFrame);
  EXPECT_EQ(pile.IsPushing(), 0);
  const Vector3 slot = pile.Owner().Tf().Position() + pile.Owner().Tf().Rotation() * pile.GridPos(0);
  EXPECT_NEAR(glm::distance(item->Tf().Position(), slot), 0.f, 1e-4f);
  EXPECT_NEAR(item->Tf().EulerAngles().y, 94.f, 1e-3f);
  EXPECT_EQ(Light(), 1u);  // once the flight ends
}

TEST_F(PileTest, AWrongKindIsRefusedAndLeavesEverythingAsItWas) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 10);
  ModelStackable* cup = Loose(Kind("Cup"), {1, 2, 3});
  // Caught by hand so that the message can be checked along with the type.
  try {
    pile.Push(cup, false);
    FAIL() << "no error";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "Wrong stackable type");
  }
  EXPECT_EQ(pile.Amount.Value(), 0);
  EXPECT_EQ(pile.IsPushing(), 0);
  EXPECT_TRUE(pile.Content().empty());
  // A refused push must not have started a flight either, so the cup is still in place after the
  // time one would take.
  World().Frames(25, kFrame);
  EXPECT_EQ(cup->Tf().Position(), Vector3(1, 2, 3));
}

TEST_F(PileTest, PopGivesTheLastPushedAndWaitsForFlightsOnlyWhenDenied) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 10);
  EXPECT_EQ(pile.Pop(), nullptr);
  ModelStackable* first = Loose(bun);
  ModelStackable* second = Loose(bun);
  pile.Push(first, false);
  World().Frames(25, kFrame);
  // Set once the first item has landed, so that the second push is the only flight that can hold
  // up Pop.
  pile.denyConcurrentUse = true;
  pile.Push(second, false);
  EXPECT_EQ(pile.Pop(), nullptr);  // an older item is there, but a flight runs
  EXPECT_EQ(pile.Amount.Value(), 2);
  World().Frames(25, kFrame);
  EXPECT_EQ(pile.Pop(), second);
  EXPECT_EQ(pile.Pop(), first);
  EXPECT_EQ(pile.Pop(), nullptr);
  EXPECT_EQ(pile.Amount.Value(), 0);
  EXPECT_TRUE(pile.IsEmpty.Value());
}

// Without denyConcurrentUse an item can leave during its push flight: both
// flights move it until the push ends, then the landing flight alone.
TEST_F(PileTest, AnItemPoppedDuringItsPushFlightEndsOnTheStack) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 10, {4, 0, 0});
  auto& stack = Stack(10);
  ModelStackable* item = Loose(bun, {8, 0, 0});
  pile.Push(item, false);
  // 6 frames, 0.1 s, are well inside the push flight, so the landing flight on the stack starts
  // while the push is still moving the item.
  World().Frames(6, kFrame);
  ASSERT_EQ(pile.Pop(), item);
  stack.Append(item);
  // That makes 20 frames since the push but 14 since Append: the first flight is over, the second
  // is not, and so the stack still counts 0.
  World().Frames(14, kFrame);  // the push flight has ended, the landing flight runs on
  EXPECT_EQ(pile.IsPushing(), 0);
  EXPECT_EQ(stack.Count(), 0);
  World().Frames(10, kFrame);
  EXPECT_EQ(stack.Count(), 1);
  // A second more lets the item settle. It has to end at the stack's x of 0, not at the pile's 4,
  // where the push was heading.
  World().Frames(60, kFrame);
  EXPECT_NEAR(item->Tf().Position().y, 0.f, 1e-3f);
  EXPECT_NEAR(item->Tf().Position().x, 0.f, 1e-3f);
}

// An item popped mid-push and pooled, then reused elsewhere, is left alone by
// the push flight; the pile's flight count still comes down.
TEST_F(PileTest, APushFlightLetsGoOfAnItemBackInItsPool) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 10, {4, 0, 0});
  ModelStackable* item = Loose(bun, {8, 0, 0});
  pile.Push(item, false);
  World().Frames(4, kFrame);
  ASSERT_EQ(pile.Pop(), item);
  item->Remove();
  ModelStackable* reused = bun->Spawn();
  // The pool hands out the same object again, so its address cannot tell the push flight that the
  // item has moved on to another use.
  ASSERT_EQ(reused, item);
  reused->Init(engine::Vector3(-2, 0, 0), engine::Vector3(-2, 0, 0));
  World().Frames(40, kFrame);
  EXPECT_EQ(pile.IsPushing(), 0);
  // An exact comparison, since even one more step of the old flight would have moved the item.
  EXPECT_EQ(reused->Tf().Position(), Vector3(-2, 0, 0));
}

// Flight records are reused: one left by a pile destroyed mid-flight, or by
// an earlier landing, must carry nothing of its last flight into the next.
TEST_F(PileTest, AReusedPushFlightCarriesNothingOfItsLastFlight) {
  auto* bun = Kind("Bun");
  auto& doomed = Pile(bun, 10, {-6, 0, 0});
  auto& pile = Pile(bun, 10, {6, 0, 0});
  // Pushed with vibration, so a record that kept its flag would make one of the later silent
  // pushes buzz.
  doomed.Push(Loose(bun, {0, 0, 0}), true);
  World().Frames(3, kFrame);
  engine::Destroy(&doomed.Owner());
  World().Frames(30, kFrame);
  const std::size_t buzzes = Light();  // the dead pile's landing still buzzes, as it did before
  // Overlapping flights, then one more after they have landed.
  ModelStackable* a = Loose(bun, {0, 0, 4});
  ModelStackable* b = Loose(bun, {0, 0, -4});
  pile.Push(a, false);
  World().Frames(5, kFrame);
  pile.Push(b, false);
  // Two flights at once need two separate records, while the push of c below can reuse one that
  // has landed.
  EXPECT_EQ(pile.IsPushing(), 2);
  World().Frames(30, kFrame);
  ModelStackable* c = Loose(bun, {0, 0, 8});
  pile.Push(c, false);
  World().Frames(30, kFrame);
  EXPECT_EQ(pile.IsPushing(), 0);
  EXPECT_EQ(Light(), buzzes);  // none of these asked for it
  const engine::Transform& at = pile.Owner().Tf();
  ModelStackable* items[] = {a, b, c};
  // Slots follow push order, so a, b and c belong in slots 0, 1 and 2 wherever they started from.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(glm::distance(items[i]->Tf().Position(), at.Position() + at.Rotation() * pile.GridPos(i)), 0.f, 1e-4f)
        << "item " << i;
}

TEST_F(PileTest, TheViewStateFollowsAmountAndCapacityAndFullIsExact) {
  auto* bun = Kind("Bun", 0.5f);
  auto& pile = Pile(bun, 0);
  EXPECT_EQ(pile.Label.Value(), "0/0");
  EXPECT_TRUE(pile.IsEmpty.Value());
  // Full means that amount equals capacity, not that it has reached it: 0/0 and 2/2 are full,
  // while 3/2 and 3/1 are not.
  EXPECT_TRUE(pile.IsFull.Value());  // 0 of 0
  pile.Capacity.SetValue(2);
  EXPECT_FALSE(pile.IsFull.Value());
  pile.Spawn(pile.Owner().Tf());
  pile.Spawn(pile.Owner().Tf());
  EXPECT_TRUE(pile.IsFull.Value());
  EXPECT_EQ(pile.FreeSlots(), 0);
  EXPECT_EQ(pile.FillPercent(), 1.f);
  // Two items of weight 0.5.
  EXPECT_EQ(pile.TotalWeight(), 1.f);
  // Owners may push past the capacity: 3/2, not full any more.
  pile.Spawn(pile.Owner().Tf());
  EXPECT_EQ(pile.Label.Value(), "3/2");
  EXPECT_EQ(pile.FreeSlots(), -1);
  EXPECT_FALSE(pile.IsFull.Value());
  pile.Capacity.SetValue(1);
  EXPECT_FALSE(pile.IsFull.Value());
  // The fill is a plain ratio, 3 / 1, and is not cut off at 1.
  EXPECT_EQ(pile.FillPercent(), 3.f);
}

TEST_F(PileTest, ClearAndDestructionSendEveryItemBackToItsPool) {
  auto* bun = Kind("Bun");
  auto& pool = Core::Pooling::PrefabPool<ModelStackable>::Instance(bun->template_.Get());
  auto& pile = Pile(bun, 10);
  for (int i = 0; i < 3; ++i) pile.Spawn(pile.Owner().Tf());
  pile.Clear();
  EXPECT_EQ(pile.Amount.Value(), 0);
  // The items were cleared in mid-flight, yet they are back in the pool at once.
  EXPECT_EQ(pool.FreeCount(), 3u);
  World().Frames(25, kFrame);  // the flights let go of pooled items

  auto& other = Pile(bun, 10, {0, 0, 5}, "Other");
  for (int i = 0; i < 2; ++i) other.Spawn(other.Owner().Tf());
  // The two spawns reuse pooled items, 3 - 2 = 1, and destroying the pile brings them back to 3.
  EXPECT_EQ(pool.FreeCount(), 1u);
  engine::Destroy(&other.Owner());
  EXPECT_EQ(pool.FreeCount(), 3u);
  World().Frames(25, kFrame);
  ExpectNoErrors();
}

TEST_F(PileTest, StacksExchangeOneItemPerAreaPerPassThroughTheChannels) {
  auto* bun = Kind("Bun");
  auto& source = Pile(bun, 10, {20, 0, 0}, "Source");
  auto& target = Pile(bun, 3, {-20, 0, 0}, "Target");
  // The areas lie at 0 and 6 on the x axis while their piles stand 20 out, so the stack's position
  // alone decides which pile serves it.
  Area(source.Owner(), "ChannelStackPop", {0, 0, 0});
  Area(target.Owner(), "ChannelStackPush", {6, 0, 0});
  for (int i = 0; i < 4; ++i) source.Spawn(source.Owner().Tf());
  auto& stack = Stack(3);
  // Parked outside both areas while the spawned items land in the source.
  stack.Owner().Tf().SetPosition({0, 0, -10});
  World().Frames(30, kFrame);

  // In the give area: one item per 0.1 s until the stack is full.
  stack.Owner().Tf().SetPosition({0, 0, 0});
  // 6 frames are 0.1 s, time for one pass: 4 - 1 = 3. The next second could empty the source, but
  // the stack is full at 3 and one item stays.
  World().Frames(6, kFrame);
  EXPECT_EQ(source.Amount.Value(), 3);
  World().Frames(60, kFrame);
  EXPECT_EQ(source.Amount.Value(), 1);
  EXPECT_EQ(stack.Count(), 3);

  // In the take area: the pile takes until its own capacity.
  stack.Owner().Tf().SetPosition({6, 0, 0});
  World().Frames(60, kFrame);
  EXPECT_EQ(target.Amount.Value(), 3);
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_TRUE(stack.Empty());

  // Another kind gives nothing; an Allowed of another kind receives nothing.
  auto* cup = Kind("Cup");
  auto& cups = Stack(5, "CupCarrier");
  cups.Owner().Tf().SetPosition({0, 0, -10});
  Load(cups, cup, 2);
  // Gives the target room, so that the wrong kind is the only reason left for it to take no cups.
  target.Capacity.SetValue(10);
  cups.Owner().Tf().SetPosition({6, 0, 0});
  World().Frames(30, kFrame);
  EXPECT_EQ(cups.Count(), 2);
  EXPECT_EQ(target.Amount.Value(), 3);
  cups.Owner().Tf().SetPosition({0, 0, 0});
  // The carrier has room for three more, so its Allowed is what keeps the buns out.
  cups.Allowed = cup;
  World().Frames(30, kFrame);
  EXPECT_EQ(source.Amount.Value(), 1);
}

TEST_F(PileTest, AStackInTwoAreasIsServedByBothInOnePass) {
  auto* bun = Kind("Bun");
  auto& give = Pile(bun, 10, {20, 0, 0}, "Give");
  auto& take = Pile(bun, 10, {-20, 0, 0}, "Take");
  Area(give.Owner(), "ChannelStackPop", {0, 0, 0});
  Area(take.Owner(), "ChannelStackPush", {0, 0, 0});  // newer: served first
  for (int i = 0; i < 5; ++i) give.Spawn(give.Owner().Tf());
  auto& stack = Stack(10);
  Load(stack, bun, 2);
  World().Frames(25, kFrame);
  // Nothing is lost or doubled: 5 given plus 2 loaded make 7. Items flying into a pile are already
  // in its Amount, so just the stack's own flights have to be added.
  const int total = give.Amount.Value() + take.Amount.Value() + stack.Count() + stack.Flights();
  EXPECT_EQ(total, 7);
  EXPECT_GT(take.Amount.Value(), 0);
  EXPECT_LT(give.Amount.Value(), 5);
}

TEST_F(PileTest, AHideAreaHidesStacksInsideItAndShowsThemWhenTheyLeaveOrItGoes) {
  auto* bun = Kind("Bun");
  auto& stack = Stack(10);
  Load(stack, bun, 2);
  auto* o = World().CreateObject("Hide");
  o->Tf().SetPosition({5, 0, 0});
  // The box spans x from 4 to 6, so a stack at 0 is outside and one at 5 is inside.
  o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  auto& area = o->AddComponent<AreaHideStack>();
  World().Frame(kFrame);
  EXPECT_FALSE(stack.Hidden());

  stack.Owner().Tf().SetPosition({5, 0, 0});
  World().Frame(kFrame);
  EXPECT_TRUE(stack.Hidden());
  ASSERT_EQ(area.Hidden().size(), 1u);
  EXPECT_FALSE(stack.Stack()[0]->Visible.Value());

  stack.Owner().Tf().SetPosition({0, 0, 0});
  World().Frame(kFrame);
  EXPECT_FALSE(stack.Hidden());
  EXPECT_TRUE(stack.Stack()[0]->Visible.Value());

  stack.Owner().Tf().SetPosition({5, 0, 0});
  World().Frame(kFrame);
  ASSERT_TRUE(stack.Hidden());
  // Switching the area off has to show its stacks straight away, without a frame in between, since
  // an inactive area can no longer notice them leaving.
  o->SetActive(false);
  EXPECT_FALSE(stack.Hidden());
  EXPECT_TRUE(area.Hidden().empty());
}

TEST_F(PileTest, TheSpawnerCountsItemsEverSpawnedNotItemsInThePile) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 0);
  auto* node = Node("pile_level", 0);
  auto* o = World().CreateObject("Spawner");
  auto& spawner = o->AddComponent<ComponentStackableSpawner>([&](ComponentStackableSpawner& s) {
    // One total per node level: 3 at level 0, then 5 and 5.
    s.channelInitialAmount = {node, {3, 5, 5}};
    s.batch = &pile;
  });
  EXPECT_EQ(pile.Capacity.Value(), 3);
  EXPECT_EQ(pile.Amount.Value(), 3);
  pile.Pop();
  pile.Pop();
  // The new total is 5 and 3 were spawned before, so 2 more come, although the pile itself is down
  // to 1.
  node->Upgrade();
  EXPECT_EQ(pile.Capacity.Value(), 5);
  EXPECT_EQ(spawner.Spawned(), 5);
  EXPECT_EQ(pile.Amount.Value(), 3);  // 1 left + 2 more
  // The total stays at 5, so this upgrade spawns nothing.
  node->Upgrade();
  EXPECT_EQ(pile.Amount.Value(), 3);

  engine::Destroy(o);
  node->Upgrade();
  EXPECT_EQ(spawner.Spawned(), 5);
}

TEST_F(PileTest, TheDebugKeyAddsAnItemEachTimeItIsReleased) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 10);
  // The component is given no pile, so being a child of the pile's object is what ties the key to
  // it.
  auto* o = World().CreateObject("Key", &pile.Owner());
  o->AddComponent<ComponentStackableBatchAppendOnKey>(
      [](ComponentStackableBatchAppendOnKey& k) { k.key = engine::Key::B; });
  engine::Input::PressKey(engine::Key::B);
  World().Frame(kFrame);
  EXPECT_EQ(pile.Amount.Value(), 0);
  engine::Input::ReleaseKey(engine::Key::B);
  World().Frame(kFrame);
  // The second frame shows that one release adds one item and does not repeat.
  World().Frame(kFrame);
  EXPECT_EQ(pile.Amount.Value(), 1);
}

}  // namespace
}  // namespace stacking_test
