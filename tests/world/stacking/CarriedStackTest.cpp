/*
 * Exercises a carried stack from the moment an item is appended until it is extracted again. An
 * appended item first flies, when it has weight but cannot be counted or taken, then lands in a
 * slot that springs after the carrier. Beside this, a pass timed in real seconds announces the
 * stack to the areas around it. The tests advance frames between steps because flights, layout and
 * several observable flags change only as time runs. About 25 frames are enough for a flight to
 * land, and five are not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/EngineMath.h"
#include "tests/world/stacking/ExchangeFixture.h"

namespace stacking_test {
namespace {

using engine::Vector3;

using CarriedStackTest = StackExchangeTest;

constexpr double kFrame = 1.0 / 60.0;

TEST_F(CarriedStackTest, AcceptsByWeightAgainstTheCapacityOnceItHoldsOneUnit) {
  struct Case {
    int capacity;
    std::vector<float> landed;  // weights of the landed items
    float candidate;
    bool accepts;
  };
  // Weights are summed and compared with the capacity once the sum reaches one. At capacity 0, a
  // load of 0.5 still takes a candidate of 5, but 0.5 + 0.5 refuses even 0.1. In the seventh case
  // 0.1 + 0.2 + 0.7 comes to about 1, and 2 more just meets the capacity of 3.
  const Case cases[] = {
      {0, {}, 5.f, true},               // below one unit anything allowed goes
      {0, {0.5f}, 5.f, true},
      {0, {0.5f, 0.5f}, 0.1f, false},   // from one unit on, measured
      {5, {1, 1, 1, 1}, 1.f, true},     // 4 + 1 <= 5
      {5, {1, 1, 1, 1, 1}, 0.5f, false},
      {5, {2, 2}, 1.5f, false},         // 4 + 1.5 > 5
      {3, {0.1f, 0.2f, 0.7f}, 2.f, true},
      {2, {0, 0, 0, 0, 0, 0}, 1.f, true},  // weightless items never fill a stack
  };
  int n = 0;
  for (const Case& c : cases) {
    auto& stack = Stack(c.capacity, "Carrier" + std::to_string(n++));
    // n was already raised when the stack was named, so the kinds of the first case are K1_0, K1_1
    // and so on. The names stay unique over all cases.
    for (std::size_t i = 0; i < c.landed.size(); ++i) stack.Append(Loose(Kind("K" + std::to_string(n) + "_" + std::to_string(i), c.landed[i])));
    World().Frames(25, kFrame);
    ASSERT_EQ(stack.Count(), static_cast<int>(c.landed.size()));
    // Asks about a kind without appending it, so the answer cannot alter the stack being measured.
    EXPECT_EQ(stack.CanAccept(Kind("C" + std::to_string(n), c.candidate)), c.accepts)
        << "capacity " << c.capacity << ", candidate " << c.candidate;
  }
}

TEST_F(CarriedStackTest, ItemsInFlightWeighButCannotBeCountedOrTaken) {
  auto* bun = Kind("Bun", 1.f);
  auto& stack = Stack(2);
  StackableDefinition* kinds[] = {bun};
  EXPECT_TRUE(stack.Empty());
  stack.Append(Loose(bun));
  stack.Append(Loose(bun));
  // After five frames both items are still in the air. Their weight of 1 + 1 already fills the
  // capacity of 2, which keeps a giver from sending more than the stack can hold.
  World().Frames(5, kFrame);  // still flying
  EXPECT_EQ(stack.TotalWeight(), 2.f);
  EXPECT_TRUE(stack.Full());
  EXPECT_FALSE(stack.Empty());
  EXPECT_FALSE(stack.CanAccept(bun));
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(stack.CountAny(kinds), 0);
  EXPECT_FALSE(stack.ContainsAny(kinds));
  EXPECT_EQ(stack.ExtractAny(kinds), nullptr);
  EXPECT_EQ(stack.Peek(), nullptr);

  World().Frames(20, kFrame);
  EXPECT_EQ(stack.Count(), 2);
  EXPECT_EQ(stack.Flights(), 0);
  EXPECT_EQ(stack.CountAny(kinds), 2);
  EXPECT_TRUE(stack.IsFull.Value());
  World().Frame(kFrame);  // IsHolding follows in the next per-frame step
  EXPECT_TRUE(stack.IsHolding.Value());
}

// Flight records are reused: one left by a stack destroyed mid-flight, or by
// an earlier landing, must land nothing of its last flight on the next stack.
TEST_F(CarriedStackTest, AReusedFlightCarriesNothingOfItsLastFlight) {
  auto* bun = Kind("Bun", 1.f);
  auto& doomed = Stack(10, "Doomed");
  auto& stack = Stack(10);
  ModelStackable* lost = Loose(bun);
  doomed.Append(lost);
  World().Frames(3, kFrame);
  // Destroyed three frames into the flight, so its record is given up with an item and a landing
  // still attached.
  engine::Destroy(&doomed.Owner());
  // Runs past the time at which the lost item would have landed, so a late landing has its chance
  // before the next stack starts using records.
  World().Frames(30, kFrame);
  ModelStackable* a = Loose(bun);
  ModelStackable* b = Loose(bun);
  // Two flights overlap, so they need two records at the same time. The later append of c then
  // starts after both have landed and can reuse one of them.
  stack.Append(a);
  World().Frames(5, kFrame);
  stack.Append(b);
  EXPECT_EQ(stack.Flights(), 2);
  World().Frames(30, kFrame);
  ModelStackable* c = Loose(bun);
  stack.Append(c);
  World().Frames(30, kFrame);
  EXPECT_EQ(stack.Flights(), 0);
  // Three appends of weight 1. A fourth unit here would be the weight of the item lost with the
  // first stack.
  EXPECT_EQ(stack.TotalWeight(), 3.f);
  ASSERT_EQ(stack.Count(), 3);
  EXPECT_EQ(stack.Peek(), c);
  EXPECT_EQ(stack.ExtractAny(std::span<StackableDefinition* const>(&bun, 1)), a);  // the lowest
}

// Float residue of overlapping flights must not leave an emptied stack
// reporting weight: workers wait for Empty.
TEST_F(CarriedStackTest, WithNoFlightLeftThePendingWeightIsExactlyZero) {
  for (float weight : {0.1f, 1.1f, 0.3f}) {
    // Adds and subtracts the weight three times in plain float to show the residue such
    // bookkeeping could leave. The result is used in the failure message, not in the check.
    float naive = 0.f;
    for (int i = 0; i < 3; ++i) naive += weight;
    for (int i = 0; i < 3; ++i) naive -= weight;
    auto* kind = Kind("K" + std::to_string(weight), weight);
    auto& stack = Stack(10, "Carrier" + std::to_string(weight));
    for (int i = 0; i < 3; ++i) {
      stack.Append(Loose(kind));
      // One frame between the appends staggers the flights, so weights are added while others are
      // pending and then leave one by one.
      World().Frame(kFrame);  // overlapping, staggered flights
    }
    World().Frames(25, kFrame);
    StackableDefinition* kinds[] = {kind};
    // The call itself does the work: each turn removes one item, and a null result ends the loop
    // once none is left.
    while (stack.ExtractAny(kinds) != nullptr) {
    }
    EXPECT_EQ(stack.PendingWeight(), 0.f) << weight << " (naive residue " << naive << ")";
    EXPECT_TRUE(stack.Empty()) << weight;
  }
}

TEST_F(CarriedStackTest, TheBoosterDoublesTheCapacityWhileItRuns) {
  auto* bun = Kind("Bun", 1.f);
  auto& stack = Stack(5);
  EXPECT_EQ(stack.Capacity(), 5);
  booster->AddSeconds(1.f);
  // The capacity doubles as soon as time is added, without a frame. BoosterActive is an observable
  // flag and follows in the next frame.
  EXPECT_EQ(stack.Capacity(), 10);
  World().Frame(kFrame);
  EXPECT_TRUE(stack.BoosterActive.Value());
  // Eight landed items are more than the plain capacity of 5 but fit the doubled 10, since 8 + 1
  // <= 10. This prepares the overload once the booster ends.
  Load(stack, bun, 8);
  EXPECT_TRUE(stack.CanAccept(bun));
  EXPECT_FALSE(stack.IsFull.Value());

  World().Frames(60, kFrame);  // the booster ends
  EXPECT_FALSE(stack.BoosterActive.Value());
  EXPECT_EQ(stack.Capacity(), 5);
  // Overloaded: it keeps its items, takes nothing, and IsFull waits for a landing or an extraction.
  EXPECT_EQ(stack.Count(), 8);
  // 8 + 1 exceeds the restored capacity of 5.
  EXPECT_FALSE(stack.CanAccept(bun));
  EXPECT_FALSE(stack.IsFull.Value());
  StackableDefinition* kinds[] = {bun};
  ASSERT_NE(stack.ExtractAny(kinds), nullptr);
  EXPECT_FALSE(stack.IsFull.Value());

  // A fractional multiplier rounds the capacity up.
  stack.boosterMultiplier = 1.5f;
  booster->AddSeconds(10.f);
  // 1.5 * 5 = 7.5, so the stack reports 8.
  EXPECT_EQ(stack.Capacity(), static_cast<int>(std::ceil(1.5f * 5.f)));
}

TEST_F(CarriedStackTest, AllowedRefusesEveryOtherKindEvenWhenEmpty) {
  auto* bun = Kind("Bun");
  auto* cup = Kind("Cup");
  auto& stack = Stack(10);
  // The restriction is on the kind and comes before any weight rule: an empty stack would
  // otherwise take a first item of whatever weight.
  stack.Allowed = bun;
  EXPECT_FALSE(stack.CanAccept(cup));
  EXPECT_TRUE(stack.CanAccept(bun));
  EXPECT_FALSE(stack.CanAccept(nullptr));
}

TEST_F(CarriedStackTest, ExtractionTakesTheLowestMatchAndTellsOnlyWhenItTakes) {
  auto* bun = Kind("Bun");
  auto* cup = Kind("Cup");
  auto& stack = Stack(10);
  int extracted = 0, updates = 0, appended = 0;
  std::size_t lastSize = 0;
  stack.OnExtract.AddListener(Core::MVVM::Listener<>(&stack, [&] { ++extracted; }));
  stack.OnAppend.AddListener(Core::MVVM::Listener<>(&stack, [&] { ++appended; }));
  // The view is read inside the callback and just its size is kept, so nothing here holds on to
  // the items after the notification.
  stack.OnStackUpdate.AddListener(Core::MVVM::Listener<ModelStack::ItemsView>(&stack, [&](ModelStack::ItemsView v) {
    ++updates;
    lastSize = v.size();
  }));
  std::vector<ModelStackable*> order;
  for (auto* kind : {bun, cup, bun, cup}) {
    order.push_back(Loose(kind));
    stack.Append(order.back());
    // Two frames apart, the items land in the order they were appended: bun, cup, bun, cup from
    // the bottom up. The indexes into `order` below rely on it.
    World().Frames(2, kFrame);  // lands in this order
  }
  World().Frames(25, kFrame);
  ASSERT_EQ(stack.Count(), 4);
  EXPECT_EQ(appended, 4);
  EXPECT_EQ(stack.Peek(), order[3]);

  StackableDefinition* cups[] = {cup};
  StackableDefinition* both[] = {bun, cup};
  EXPECT_EQ(stack.CountAny(cups), 2);
  // The lowest cup is the second item, with a bun beneath it, so the match is taken from the
  // middle of the stack. Both buns and the upper cup remain.
  EXPECT_EQ(stack.ExtractAny(cups), order[1]);
  EXPECT_EQ(extracted, 1);
  EXPECT_EQ(lastSize, 3u);
  ModelStackable* got = nullptr;
  EXPECT_TRUE(stack.TryExtract(bun, got));
  EXPECT_EQ(got, order[0]);
  // With the first bun and the first cup gone, the lowest item of either kind is the second bun.
  EXPECT_TRUE(stack.TryExtractAny(both, got));
  EXPECT_EQ(got, order[2]);

  // Nothing to take: none, and nobody hears of it.
  const int before = updates;
  EXPECT_EQ(stack.ExtractAny({}), nullptr);
  // `got` still holds the item of the previous extraction. A call that finds nothing must reset it
  // to null, or a caller could use an old item again.
  EXPECT_FALSE(stack.TryExtractQuery(nullptr, got));
  EXPECT_EQ(got, nullptr);
  EXPECT_FALSE(stack.TryExtractQuery([](ModelStackable*) { return false; }, got));
  EXPECT_FALSE(stack.TryExtract(bun, got));
  EXPECT_EQ(updates, before);
  EXPECT_EQ(extracted, 3);
  EXPECT_TRUE(stack.TryExtractQuery([&](ModelStackable* s) { return s == order[3]; }, got));
  EXPECT_EQ(got, order[3]);
  EXPECT_EQ(stack.Count(), 0);
  // Extraction leaves the item where it stands, outside every list.
  EXPECT_TRUE(got->Owner().ActiveSelf());
}

TEST_F(CarriedStackTest, TheLayoutSpringsEachSlotTowardsItsPlaceOnScaledFrameTime) {
  auto* bun = Kind("Bun", 1.f, 0.5f);
  auto& stack = Stack(10);
  auto& anchor = stack.Owner().Tf();
  anchor.SetPosition({1, 0, 2});
  Load(stack, bun, 3);
  // Two seconds of frames let the springs come to rest, so the heights can be compared with a
  // small tolerance.
  World().Frames(120, kFrame);
  // Settled: slot i at the anchor plus i heights, with the anchor's rotation.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(stack.Stack()[i]->Tf().Position().y, 0.5f * static_cast<float>(i), 1e-4f);
    EXPECT_EQ(stack.Stack()[i]->Tf().Rotation(), anchor.Rotation());
  }
  // The margin plus three heights of 0.5 above the anchor: 0.25 + 1.5 = 1.75, giving (1, 1.75, 2).
  EXPECT_EQ(stack.TopPoint(0.25f), Vector3(1, 0, 2) + Vector3(0, 1, 0) * (0.25f + 1.5f));

  // The carrier steps sideways; each slot follows by dt * lerpForce / sqrt(H + h), in float.
  std::vector<Vector3> before;
  for (int i = 0; i < 3; ++i) before.push_back(stack.SlotPosition(i));
  anchor.SetPosition({2, 0, 2});
  engine::Time::SetTimeScale(0.5f);
  World().Frame(kFrame);  // the new scale is used from this frame
  const float dt = engine::Time::DeltaTime();
  // Guards the numbers below: at half speed a frame lasts 1/120 s, so dt * 30 is 0.25.
  ASSERT_EQ(dt, static_cast<float>(kFrame) * 0.5f);
  float h = 0.f;
  for (int i = 0; i < 3; ++i) {
    const Vector3 target = Vector3(2, 0, 2) + Vector3(0, 1, 0) * h;
    // Slot 0 moves by 0.25 / sqrt(0.5), about 0.354 of its distance, and slot 2 by 0.25 /
    // sqrt(1.5), about 0.204. From x = 1 towards 2 they reach about 1.354 and 1.204. The
    // comparison is exact, so the stack's float arithmetic must give these very results.
    const float t = std::clamp(dt * 30.f / std::sqrt(h + 0.5f), 0.f, 1.f);
    const Vector3 expected = before[i] + (target - before[i]) * t;
    EXPECT_EQ(stack.SlotPosition(i), expected) << i;
    EXPECT_EQ(stack.Stack()[i]->Tf().Position(), expected) << i;
    // Raised after use: h is the height below the current slot, and the item's own 0.5 is added
    // inside the root.
    h += 0.5f;
  }
  EXPECT_GT(stack.SlotPosition(0).x, stack.SlotPosition(2).x);  // higher items lag more

  // Taking the bottom item: each item above drops into the next lower slot at once.
  World().Frames(200, kFrame);
  for (int i = 0; i < 3; ++i) before[i] = stack.SlotPosition(i);
  StackableDefinition* kinds[] = {bun};
  // Remembered before the extraction, because afterwards the same item sits at index 1.
  ModelStackable* third = stack.Stack()[2].Get();
  stack.ExtractAny(kinds);
  World().Frame(kFrame);
  EXPECT_NEAR(third->Tf().Position().y, before[1].y, 1e-5f);
}

TEST_F(CarriedStackTest, TheExchangePassKeepsTenPassesPerRealSecondWhateverTheTimeScale) {
  auto& stack = Stack(10);
  auto& inside = ProbeArea({0, 0, 0}, "Inside");
  auto& edge = ProbeArea({1, 0, 0}, "Edge");  // the stack sits on its face: inclusive
  auto& outside = ProbeArea({5, 0, 0}, "Outside");
  struct Case {
    float scale;
    int framesPerSecond;
  };
  // Each case must give 3 * 10 = 30 passes. At 20 fps that is every second frame and at 60 fps
  // every sixth. A scale of 15 must not add passes, and a scale of 0 must not stop them.
  for (const Case c : {Case{1.f, 20}, Case{15.f, 20}, Case{1.f, 60}, Case{15.f, 60}, Case{0.f, 60}}) {
    const double dt = 1.0 / c.framesPerSecond;
    engine::Time::SetTimeScale(c.scale);
    // One frame under the new scale and frame length runs before the lists are cleared, so what
    // changes over from the previous case is not counted.
    World().Frame(dt);
    inside.heard.clear();
    edge.heard.clear();
    World().Frames(c.framesPerSecond * 3, dt);  // three real seconds
    EXPECT_EQ(inside.heard.size(), 30u) << c.scale << " x, " << c.framesPerSecond << " fps";
    EXPECT_EQ(edge.heard.size(), 30u) << c.scale << " x, " << c.framesPerSecond << " fps";
    EXPECT_TRUE(outside.heard.empty());
  }
  ASSERT_FALSE(inside.heard.empty());
  EXPECT_EQ(inside.heard.front(), &stack);

  // Newest registered area first.
  std::vector<std::string> order;
  auto& a = ProbeArea({0, 0, 0}, "A");
  auto& b = ProbeArea({0, 0, 0}, "B");
  a.Channel.AddListener(Core::MVVM::Listener<ModelStack*>(&a, [&](ModelStack*) { order.push_back("A"); }));
  b.Channel.AddListener(Core::MVVM::Listener<ModelStack*>(&b, [&](ModelStack*) { order.push_back("B"); }));
  // 0.15 s of real time holds at least one full pass. The time scale is still 0 from the last
  // case, which the pass must ignore.
  World().Frames(3, 0.05);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "B");
  EXPECT_EQ(order[1], "A");
}

TEST_F(CarriedStackTest, AHiddenStackNeitherExchangesNorLaysOutAndHidesWhatLandsOnIt) {
  auto* bun = Kind("Bun");
  auto& stack = Stack(10);
  auto& probe = ProbeArea({0, 0, 0});
  Load(stack, bun, 2);
  World().Frame(kFrame);
  EXPECT_TRUE(stack.IsHolding.Value());

  stack.SetHidden(true);
  EXPECT_TRUE(stack.Hidden());
  EXPECT_FALSE(stack.IsHolding.Value());
  for (const auto& item : stack.Stack()) EXPECT_FALSE(item->Visible.Value());
  // Appended while the stack is hidden and from three units away. It must still land and count,
  // but become invisible when it does.
  ModelStackable* late = Loose(bun, {3, 0, 0});
  stack.Append(late);
  const Vector3 bottom = stack.Stack()[0]->Tf().Position();
  // The anchor moves while the stack is hidden. A layout that kept running would pull the bottom
  // item after it during the next half second.
  stack.Owner().Tf().SetPosition({0, 0, 1});
  probe.heard.clear();
  World().Frames(30, kFrame);
  EXPECT_TRUE(probe.heard.empty());
  EXPECT_FALSE(stack.IsHolding.Value());
  EXPECT_EQ(stack.Stack()[0]->Tf().Position(), bottom);  // items keep their places
  ASSERT_EQ(stack.Count(), 3);
  EXPECT_FALSE(late->Visible.Value());

  stack.SetHidden(false);
  for (const auto& item : stack.Stack()) EXPECT_TRUE(item->Visible.Value());
  // Once shown again, the stack resumes both jobs: an area hears it, and the bottom item starts
  // towards the anchor's new place.
  World().Frames(3, kFrame);
  EXPECT_FALSE(probe.heard.empty());
  EXPECT_NE(stack.Stack()[0]->Tf().Position(), bottom);
}

TEST_F(CarriedStackTest, AStackNeverLandsMoreThanItsSlotsAndLosesNothingPastThem) {
  auto* crumb = Kind("Crumb", 0.f, 0.01f);  // weightless: the capacity never refuses it
  auto& stack = Stack(1);
  int launched = 0;
  // No frame runs inside the loop, so every item is still in flight when the next is offered. The
  // stack must count flights against its slots to stop in time. The limit of 1000 ends the loop if
  // it does not.
  while (stack.CanAccept(crumb) && launched < 1000) {
    stack.Append(Loose(crumb));
    ++launched;
  }
  EXPECT_EQ(launched, ModelStack::kSlots);
  World().Frames(25, kFrame);
  EXPECT_EQ(stack.Count(), ModelStack::kSlots);
  EXPECT_FALSE(stack.CanAccept(crumb));

  // An append that skipped CanAccept still lands; it gets no slot.
  ModelStackable* extra = Loose(crumb);
  stack.Append(extra);
  World().Frames(25, kFrame);
  ASSERT_EQ(stack.Count(), ModelStack::kSlots + 1);
  EXPECT_EQ(stack.Peek(), extra);
  // With all slots taken, the extra item is placed directly on top of the pile: kSlots heights of
  // 0.01 above the anchor.
  EXPECT_NEAR(extra->Tf().Position().y, 0.01f * ModelStack::kSlots, 1e-3f);
  StackableDefinition* kinds[] = {crumb};
  // One extraction takes the count from kSlots + 1 to kSlots, which is still full. The second one
  // frees a slot.
  stack.ExtractAny(kinds);
  EXPECT_FALSE(stack.CanAccept(crumb));  // 300 landed still
  stack.ExtractAny(kinds);
  EXPECT_TRUE(stack.CanAccept(crumb));
  EXPECT_TRUE(Logged(engine::LogType::Warning).empty());
}

TEST_F(CarriedStackTest, LandingsPulseOnlyOnAVibratingStack) {
  auto* bun = Kind("Bun");
  auto& quiet = Stack(10, "Quiet");
  Load(quiet, bun, 1);
  EXPECT_EQ(Light(), 0u);
  auto& buzzing = Stack(10, "Buzzing");
  // Set before the item is loaded, since the landing is what reads it. The count then rises from 0
  // to 1.
  buzzing.vibrate = true;
  Load(buzzing, bun, 1);
  EXPECT_EQ(Light(), 1u);
}

// A landing whose item was pooled and reused meanwhile does not land it.
TEST_F(CarriedStackTest, AnItemPooledDuringItsLandingFlightIsNotLanded) {
  auto* bun = Kind("Bun");
  auto& stack = Stack(10);
  ModelStackable* item = Loose(bun);
  stack.Append(item);
  World().Frames(3, kFrame);
  item->Remove();
  ModelStackable* reused = bun->Spawn();
  // The pool returns the same object, so the pointer alone cannot tell the landing that its item
  // has since been given out anew.
  ASSERT_EQ(reused, item);
  World().Frames(25, kFrame);
  EXPECT_EQ(stack.Count(), 0);
  // The flight ends and releases its pending weight even though nothing lands, otherwise the stack
  // would stay non-empty for good.
  EXPECT_EQ(stack.Flights(), 0);
  EXPECT_TRUE(stack.Empty());
}

}  // namespace
}  // namespace stacking_test

namespace stacking_test {
namespace {

// Areas keep their box between passes; moving, resizing or switching one off
// must still be seen by the next pass.
TEST_F(CarriedStackTest, AnAreaThatMovesResizesOrGoesOffIsSeenByTheNextPass) {
  Stack(10);  // at the origin
  auto* holder = World().CreateObject("Holder");
  auto& probe = holder->AddComponent<Probe>();
  auto& area = Area(*holder, "Channel", {0, 0, 0});
  auto* box = area.Owner().GetComponent<engine::BoxCollider>();
  auto* far = World().CreateObject("Far");
  far->Tf().SetPosition({50, 0, 0});
  // The steps build on each other, so their order matters: each change is applied on top of all
  // the ones before it.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool heard;
  };
  // Along x, with the holder at 5 and a box 12 wide, the area spans -1 to 11 and reaches the stack
  // at 0. A centre of -20 shifts it to -21..-9, and -5 brings it to -6..6. Under the far parent at
  // 50 the same local pose gives 39..51, and moving that parent to 5 restores -6..6.
  const Step steps[] = {
      {"inside", [] {}, true},
      {"its parent moves away", [&] { holder->Tf().SetPosition({5, 0, 0}); }, false},
      {"the box grows to reach the stack", [&] { box->SetSize({12, 2, 2}); }, true},
      {"the box centre moves off", [&] { box->SetCenter({-20, 0, 0}); }, false},
      {"back in place", [&] { box->SetCenter({-5, 0, 0}); }, true},
      {"the collider is disabled", [&] { box->SetEnabled(false); }, false},
      {"enabled again", [&] { box->SetEnabled(true); }, true},
      {"the area's object goes inactive", [&] { area.Owner().SetActive(false); }, false},
      {"and active again", [&] { area.Owner().SetActive(true); }, true},
      {"the area moves under a far parent, keeping its local pose", [&] { area.Owner().SetParent(far, false); }, false},
      {"which comes to where the holder stands", [&] { far->Tf().SetPosition({5, 0, 0}); }, true},
      {"the collider is destroyed", [&] { engine::Destroy(box); }, false},
  };
  for (const Step& s : steps) {
    s.change();
    // Cleared after the change and before the frames, so whatever is heard comes from a pass that
    // already saw the new state.
    probe.heard.clear();
    // Six frames are 0.1 s, the length of one exchange interval, so the change must be noticed by
    // the very next pass.
    World().Frames(6, 1.0 / 60.0);
    EXPECT_EQ(!probe.heard.empty(), s.heard) << s.what;
  }
}

}  // namespace
}  // namespace stacking_test

namespace stacking_test {
namespace {

TEST_F(CarriedStackTest, AStackWithoutItsSettingsSaysSoOnceAndStaysQuiet) {
  auto* o = World().CreateObject("Bare");
  // Added without an initialiser, so the booster, the anchor and the capacity node all stay unset.
  auto& stack = o->AddComponent<ModelStack>();
  // Half a second of frames would repeat a per-frame complaint many times over. The comparison
  // below is with the whole error list, so each message may appear once.
  World().Frames(30, 1.0 / 60.0);
  const auto errors = Logged(engine::LogType::Error);
  EXPECT_EQ(errors, (std::vector<std::string>{"ModelStack requires its booster", "ModelStack requires its anchor",
                                              "ModelStack requires its capacity node"}));
  EXPECT_TRUE(Logged(engine::LogType::Exception).empty());
  // Without a capacity node the capacity reads as 0 and does not throw.
  EXPECT_EQ(stack.Capacity(), 0);
  EXPECT_FALSE(stack.BoosterActive.Value());
}

TEST_F(CarriedStackTest, EnabledStacksAreInTheSetThatHideAreasRead) {
  auto& a = Stack(1, "A");
  auto& b = Stack(1, "B");
  // The set lists enabled stacks in the order they came in. After the second enable just the count
  // is compared, which leaves the order after a return open.
  EXPECT_EQ(ModelStack::Set().Items(), (std::vector<ModelStack*>{&a, &b}));
  b.SetEnabled(false);
  EXPECT_EQ(ModelStack::Set().Items(), (std::vector<ModelStack*>{&a}));
  b.SetEnabled(true);
  EXPECT_EQ(ModelStack::Set().Count(), 2);
}

}  // namespace
}  // namespace stacking_test
