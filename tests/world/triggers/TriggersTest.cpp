/*
 * Checks how walkers standing in box areas drive view models. A TriggerInvoker is compared with
 * the areas frame by frame and sends Enter, Stay or Exit to a command that the area names on its
 * owner's view model; the base fixture turns those reports into a text log. BindToggleOnHitbox
 * instead switches a boolean on the walker's own model, and ModelLockedTrigger joins a zone to a
 * progression node. Walkers are moved through their transforms, and the effect shows after the
 * next frame.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"
#include "world/triggers/BindToggleOnHitbox.h"
#include "world/triggers/ModelLockedTrigger.h"
#include "world/triggers/ToggleArea.h"
#include "world/triggers/TriggerArea.h"
#include "world/triggers/TriggerInvoker.h"

namespace triggers_test {

// A zone owner with a report channel, and a walker's model with switched booleans.
class ZoneModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ZoneModel, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableCommand<World::Triggers::SignalTrigger> Channel;
  Core::MVVM::ObservableData<bool> IsWorking{false};
  Core::MVVM::ObservableData<bool> IsWorking1{false};
  // Makes the members reachable by name, which the areas rely on: the strings "Channel" and
  // "IsWorking" used below must match these identifiers.
  ZoneModel() { BRIO_EXPOSE(Channel, IsWorking, IsWorking1); }
};

}  // namespace triggers_test

namespace {

using engine::Object;
using engine::Vector3;
using triggers_test::ZoneModel;
using ::World::Triggers::BindToggleOnHitbox;
using ::World::Triggers::ModelLockedTrigger;
using ::World::Triggers::SignalTrigger;
using ::World::Triggers::ToggleArea;
using ::World::Triggers::TriggerArea;
using ::World::Triggers::TriggerInvoker;
using ::World::Triggers::TriggerState;

class TriggersTest : public brio::testing::EngineTest {
 protected:
  // A zone owner whose reports are written to `log` as "area:State:invoker".
  ZoneModel* Owner(const std::string& name) {
    auto* o = World().CreateObject(name);
    auto* vm = &o->AddComponent<ZoneModel>();
    vm->Channel.AddListener(Core::MVVM::Listener<SignalTrigger>(vm, [this](const SignalTrigger& s) {
      // Either reference may be dead by the time of an Exit, for instance after the area was
      // destroyed, so both are resolved here and logged as "none" when gone.
      const TriggerArea* a = s.Trigger.TryGet();
      const TriggerInvoker* i = s.Invoker.TryGet();
      log.push_back((a ? a->Owner().Name() : std::string("none")) + ":" + ToString(s.State) + ":" +
                    (i ? i->Owner().Name() : std::string("none")));
    }));
    return vm;
  }

  // A unit-box area (size 2) centred at x under an owner, bound to its channel.
  TriggerArea* Area(ZoneModel* owner, const std::string& name, float x, const char* property = "Channel") {
    // The area object has no view model of its own; the command is found on the owner above it, so
    // the parent link matters.
    auto* o = World().CreateObject(name, &owner->Owner());
    o->Tf().SetPosition({x, 0, 0});
    o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    return &o->AddComponent<TriggerArea>([&](TriggerArea& a) { a.property = property; });
  }

  TriggerInvoker* Walker(const std::string& name, float x) {
    auto* o = World().CreateObject(name);
    // The walker gets no collider, so its position alone decides whether it is inside.
    o->Tf().SetPosition({x, 0, 0});
    return &o->AddComponent<TriggerInvoker>();
  }

  // Empties the log as it returns it, so a comparison covers just the frames since the previous
  // call.
  std::vector<std::string> TakeLog() {
    auto out = log;
    log.clear();
    return out;
  }

  using Log = std::vector<std::string>;
  Log log;
};

TEST_F(TriggersTest, EnterOnceThenStayEveryFrameAndExitWhenOutside) {
  auto* owner = Owner("Cashbox");
  Area(owner, "Serve", 0);
  auto* walker = Walker("Player", 5);

  World().Frame();
  EXPECT_EQ(TakeLog(), Log{});
  walker->Tf().SetPosition({0.5f, 0, 0});
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"Serve:Enter:Player"});
  World().Frames(3);  // standing still
  EXPECT_EQ(TakeLog(), (Log{"Serve:Stay:Player", "Serve:Stay:Player", "Serve:Stay:Player"}));
  walker->Tf().SetPosition({1.f, 0, 0});  // on the face: inside
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"Serve:Stay:Player"});
  walker->Tf().SetPosition({1.5f, 0, 0});
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"Serve:Exit:Player"});
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{});

  // LastPos is the position seen on the latest frame and DeltaPos the move since the frame before.
  // The walker has just stood still, so the delta is zero; going from 1.5 to 3.5 then gives 2.
  EXPECT_EQ(walker->LastPos(), Vector3(1.5f, 0, 0));
  EXPECT_EQ(walker->DeltaPos(), Vector3(0, 0, 0));
  walker->Tf().SetPosition({3.5f, 0, 2});
  World().Frame();
  EXPECT_EQ(walker->DeltaPos(), Vector3(2, 0, 2));
  EXPECT_EQ(walker->LastPos(), Vector3(3.5f, 0, 2));
  // The report carries the area and who set it off; zone owners read the invoker's view model.
  EXPECT_FALSE(walker->VM());
}

// Old spans -1 to 1 and New -0.5 to 1.5, so A at 0.2 is in both and B at 1.4 in New alone. Reports
// come walker by walker, and within one walker the area created later comes first.
TEST_F(TriggersTest, AreasAreTestedNewestFirstAndTwoInvokersKeepTheirOwnSeries) {
  auto* owner = Owner("Zone");
  Area(owner, "Old", 0);
  Area(owner, "New", 0.5f);
  auto* a = Walker("A", 0.2f);
  auto* b = Walker("B", 9);

  World().Frame();
  EXPECT_EQ(TakeLog(), (Log{"New:Enter:A", "Old:Enter:A"}));
  b->Tf().SetPosition({1.4f, 0, 0});  // in New only
  World().Frame();
  EXPECT_EQ(TakeLog(), (Log{"New:Stay:A", "Old:Stay:A", "New:Enter:B"}));
  a->Tf().SetPosition({-5, 0, 0});
  World().Frame();
  EXPECT_EQ(TakeLog(), (Log{"New:Exit:A", "Old:Exit:A", "New:Stay:B"}));
  EXPECT_TRUE(a->PendingBoxes().empty());
  ASSERT_EQ(b->PendingBoxes().size(), 1u);
}

// The areas are entered in the order First, Second, the reverse of newest first. That lets the
// exits tell the two orders apart.
TEST_F(TriggersTest, AreasThatVanishGiveTheirExitsOnePerFrameInTheOrderEntered) {
  auto* owner = Owner("Zone");
  auto* first = Area(owner, "First", 0);
  auto* second = Area(owner, "Second", 0);
  auto* walker = Walker("Player", 5);
  World().Frame();
  // Enter First while Second is off, then Second.
  second->SetEnabled(false);
  walker->Tf().SetPosition({0, 0, 0});
  World().Frame();
  second->SetEnabled(true);
  World().Frame();
  EXPECT_EQ(TakeLog(), (Log{"First:Enter:Player", "Second:Enter:Player", "First:Stay:Player"}));
  EXPECT_EQ(walker->LastPos(), Vector3(0, 0, 0));

  // Both go away in one frame while the walker moves: one Exit per frame, and a
  // frame that gives one records no movement.
  second->SetEnabled(false);
  first->Owner().SetActive(false);
  walker->Tf().SetPosition({0.5f, 0, 0});
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"First:Exit:Player"});
  EXPECT_EQ(walker->LastPos(), Vector3(0, 0, 0));
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"Second:Exit:Player"});
  EXPECT_EQ(walker->LastPos(), Vector3(0, 0, 0));
  // With no exits left to give, this frame records the move. It is measured from the last recorded
  // position, so the full 0.5 shows up.
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_EQ(walker->LastPos(), Vector3(0.5f, 0, 0));
  EXPECT_EQ(walker->DeltaPos(), Vector3(0.5f, 0, 0));

  // Back on: a new Enter.
  second->SetEnabled(true);
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"Second:Enter:Player"});
}

TEST_F(TriggersTest, ADestroyedAreaExitsOnItsCommandWhileTheViewModelLivesAndIsNeverTouched) {
  auto* owner = Owner("Zone");
  auto* area = Area(owner, "Serve", 0);
  auto* walker = Walker("Player", 0);
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"Serve:Enter:Player"});

  // The invoker can still reach the command it reported to, so the Exit arrives although the area
  // itself no longer resolves. The second frame shows that the Exit is not repeated.
  World().Destroy(&area->Owner());
  World().Frame();  // the Exit; the area's memory is freed at the end of this frame
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"none:Exit:Player"});
  EXPECT_TRUE(walker->PendingBoxes().empty());

  // Long after the area's memory is gone (the walker was off meanwhile).
  auto* late = Area(owner, "Late", 0);
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"Late:Enter:Player"});
  // While the walker is off it sends nothing, so the area is freed with an Exit still owed. That
  // Exit is given on the first frame after the walker is switched on.
  walker->SetEnabled(false);
  World().Destroy(&late->Owner());
  World().Frames(3);
  walker->SetEnabled(true);
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"none:Exit:Player"});

  // Area and view model gone together: the Exit has nowhere to go, and nothing breaks.
  auto* other = Owner("Other");
  Area(other, "Gone", 0);
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"Gone:Enter:Player"});
  // Destroying the owner takes its child area with it, so no command remains to receive the Exit.
  // The invoker still has to drop the entry, or PendingBoxes would go on holding it.
  World().Destroy(&other->Owner());
  World().Frames(3);
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_TRUE(walker->PendingBoxes().empty());
  ExpectNoErrors();
}

// Switching off does not clear what the walker has entered. It moves out unseen, two frames stay
// silent, and the remembered entry yields the Exit once it runs again.
TEST_F(TriggersTest, ADisabledInvokerReportsNothingAndCatchesUpWhenItRunsAgain) {
  auto* owner = Owner("Zone");
  Area(owner, "Serve", 0);
  auto* walker = Walker("Player", 0);
  World().Frame();
  walker->SetEnabled(false);
  walker->Tf().SetPosition({5, 0, 0});
  World().Frames(2);
  EXPECT_EQ(TakeLog(), Log{"Serve:Enter:Player"});
  walker->SetEnabled(true);
  World().Frame();
  EXPECT_EQ(TakeLog(), Log{"Serve:Exit:Player"});
}

// Bad is created last and so tested first. Its listener disables Older before the pass gets there,
// and the exception must not keep Newer from its report.
TEST_F(TriggersTest, AThrowingListenerIsContainedAndListenersMayChangeAreasMidPass) {
  auto* owner = Owner("Zone");
  auto* older = Area(owner, "Older", 0);
  auto* newer = Area(owner, "Newer", 0);
  auto* walker = Walker("Player", 0);
  // The newer area's first report throws and switches the older one off.
  auto* thrower = Owner("Thrower");
  auto* bad = Area(thrower, "Bad", 0);
  (void)newer;
  // Added after the logging listener from Owner, which is why Bad:Enter is in the log although
  // this one throws.
  thrower->Channel.AddListener(Core::MVVM::Listener<SignalTrigger>(thrower, [older](const SignalTrigger&) {
    older->SetEnabled(false);
    throw std::runtime_error("listener failed");
  }));
  World().Frame();
  // Bad is newest, then Newer; Older left during the pass and was never entered.
  EXPECT_EQ(TakeLog(), (Log{"Bad:Enter:Player", "Newer:Enter:Player"}));
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Exception, "listener failed"));
  EXPECT_FALSE(walker->IsInside(*older));
  // The entry into Bad is recorded although its listener threw, so later frames can follow it up.
  EXPECT_TRUE(walker->IsInside(*bad));
}

TEST_F(TriggersTest, ZonesSitOnTheLayerThatTapRaysSkipAndAnAreaWithoutColliderWarnsOnce) {
  auto* owner = Owner("Zone");
  auto* area = Area(owner, "Serve", 0);
  auto* toggleObject = World().CreateObject("Toggle");
  toggleObject->AddComponent<ToggleArea>([](ToggleArea& t) { t.propertyName = "IsWorking"; });
  EXPECT_EQ(toggleObject->Layer(), 2);  // when created
  EXPECT_EQ(area->Owner().Layer(), 0);
  World().Frame();
  EXPECT_EQ(area->Owner().Layer(), 2);  // on its first frame
  // The ray falls straight through the zone's box at the origin and must hit nothing, since a zone
  // would otherwise take taps meant for what lies behind it.
  EXPECT_FALSE(engine::Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0)).has_value());

  auto* bare = World().CreateObject("Bare", &owner->Owner());
  bare->AddComponent<TriggerArea>([](TriggerArea& a) { a.property = "Channel"; });
  Walker("Player", 0);
  World().Frames(3);
  EXPECT_EQ(TakeLog(), (Log{"Serve:Enter:Player", "Serve:Stay:Player", "Serve:Stay:Player"}));
  int warnings = 0;
  for (const auto& t : Logged(engine::LogType::Warning)) warnings += t == "TriggerArea /Zone/Bare has no collider.";
  EXPECT_EQ(warnings, 1);
}

// Covers the walker-side switch: an area carries a property name, and the component on the walker
// finds that name on its own model, writing true inside and false outside.
class ToggleTest : public TriggersTest {
 protected:
  ToggleArea* Toggle(const std::string& name, float x, const std::string& property) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition({x, 0, 0});
    o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    return &o->AddComponent<ToggleArea>([&](ToggleArea& t) { t.propertyName = property; });
  }
  // A walker whose model counts the writes of IsWorking.
  BindToggleOnHitbox* Togglable(float x) {
    model = Owner("Player");
    model->Tf().SetPosition({x, 0, 0});
    model->IsWorking.AddListener(Core::MVVM::Listener<bool>(model, [this](const bool& v) {
      writes.push_back(v);
    }));
    writes.clear();  // the call made when the listener is added
    // Added last and on the model's own object, because it writes to the view model there and the
    // write log must be in place first.
    return &model->Owner().AddComponent<BindToggleOnHitbox>();
  }
  ZoneModel* model = nullptr;
  std::vector<bool> writes;
};

TEST_F(ToggleTest, SwitchesOnInsideWritesOnlyChangesAndDropsWhenTheAreaGoesAway) {
  auto* toggle = Toggle("Oven", 0, "IsWorking");
  auto* t = Togglable(5);
  World().Frames(2);
  EXPECT_TRUE(writes.empty());  // starts false, nothing written while it stays false
  model->Tf().SetPosition({0.5f, 0, 0});
  World().Frames(3);
  EXPECT_EQ(writes, std::vector<bool>{true});
  EXPECT_TRUE(model->IsWorking.Value());
  EXPECT_TRUE(t->Status("IsWorking"));
  model->Tf().SetPosition({4, 0, 0});
  World().Frame();
  EXPECT_EQ(writes, (std::vector<bool>{true, false}));

  model->Tf().SetPosition({0, 0, 0});
  World().Frame();
  // Disabling the area switches the flag off within this call, with no frame in between. The frame
  // after that adds no further write.
  toggle->SetEnabled(false);
  EXPECT_FALSE(model->IsWorking.Value());
  EXPECT_EQ(writes, (std::vector<bool>{true, false, true, false}));
  World().Frame();
  EXPECT_EQ(writes.size(), 4u);
}

// Areas that share a property name do not combine: each writes its own result in creation order,
// so the last one decides. Near spans -1 to 1 and Far 9 to 11.
TEST_F(ToggleTest, TwoAreasWithOneNameLeaveTheValueAsTheLastProcessedLeftIt) {
  Toggle("Near", 0, "IsWorking");
  Toggle("Far", 10, "IsWorking");  // created later: processed later each frame
  Togglable(0);
  World().Frame();
  // Near switches it on, Far (outside) off again, in the same frame.
  EXPECT_EQ(writes, (std::vector<bool>{true, false}));
  EXPECT_FALSE(model->IsWorking.Value());
  model->Tf().SetPosition({10, 0, 0});
  World().Frame();
  EXPECT_TRUE(model->IsWorking.Value());  // Near writes false (no change), Far true
  EXPECT_EQ(writes, (std::vector<bool>{true, false, true}));
}

TEST_F(ToggleTest, ANameTheViewModelLacksIsWarnedAboutOnceAndSetsNothing) {
  Toggle("Oven", 0, "IsBaking");
  Toggle("Desk", 0, "IsWorking1");
  auto* t = Togglable(0);
  World().Frame();
  // Leaving and coming back gives the unknown name a second chance to be reported, which must not
  // add a warning.
  model->Tf().SetPosition({5, 0, 0});
  World().Frame();
  model->Tf().SetPosition({0, 0, 0});
  World().Frame();
  EXPECT_TRUE(model->IsWorking1.Value());
  EXPECT_TRUE(t->Status("IsBaking"));
  int warnings = 0;
  for (const auto& text : Logged(engine::LogType::Warning))
    warnings += text.find("IsBaking") != std::string::npos && text.ends_with("not found (Property required)");
  EXPECT_EQ(warnings, 1);
}

class LockedTriggerTest : public TriggersTest {
 protected:
  // A node without a parent starts at its initial step. One with a parent waits at -1 until the
  // parent is upgraded, then takes its own initial step.
  Core::Progression::ProgressionNode* Node(const std::string& guid, Core::Progression::ProgressionNode* parent,
                                           int initialStep) {
    return World().CreateAsset<Core::Progression::ProgressionNode>(guid, [&](auto& n) {
      n.guid = guid;
      n.parent = parent;
      n.initialStep = initialStep;
    });
  }
  ModelLockedTrigger* Locked(Core::Progression::ProgressionNode* node) {
    auto* o = World().CreateObject("Locked");
    auto* m = &o->AddComponent<ModelLockedTrigger>([&](ModelLockedTrigger& l) { l.node = node; });
    // Added once the component is live, so an unlock announced during creation would not be
    // counted here.
    m->Unlocked.AddListener(Core::MVVM::Listener<>(m, [this] { ++unlocks; }));
    auto* zone = World().CreateObject("Zone", o);
    zone->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    zone->AddComponent<TriggerArea>([](TriggerArea& a) { a.property = "ChannelTrigger"; });
    return m;
  }
  int unlocks = 0;
};

// The announcement is tied to arriving exactly at the initial step: going from -1 to 2 counts,
// while 3 and 4 do not.
TEST_F(LockedTriggerTest, AnnouncesTheUnlockWhenTheLevelReachesTheInitialStepAndNotLater) {
  auto* parent = Node("parent", nullptr, 0);
  auto* node = Node("child", parent, 2);
  EXPECT_EQ(node->Progress.Value(), -1);

  Locked(node);
  EXPECT_EQ(unlocks, 0);
  parent->Upgrade();  // unlocks the child at its initial step 2
  EXPECT_EQ(node->Progress.Value(), 2);
  EXPECT_EQ(unlocks, 1);
  node->Upgrade();
  node->Upgrade();
  EXPECT_EQ(unlocks, 1);
}

TEST_F(LockedTriggerTest, AZoneAlreadyAtItsInitialStepAnnouncesOnceAtCreation) {
  auto* node = Node("root", nullptr, 0);
  ASSERT_EQ(node->Progress.Value(), 0);
  int atCreation = 0;
  auto* o = World().CreateObject("Locked");
  // An inactive object delays the component's creation step, so the listener can be in place
  // before the announcement is made.
  o->SetActive(false);
  auto* m = &o->AddComponent<ModelLockedTrigger>([&](ModelLockedTrigger& l) { l.node = node; });
  m->Unlocked.AddListener(Core::MVVM::Listener<>(m, [&] { ++atCreation; }));
  o->SetActive(true);  // created now
  EXPECT_EQ(atCreation, 1);

  // A node stored above its initial step announces nothing.
  auto* higher = Node("higher", nullptr, 0);
  // Progress is now 1 against an initial step of 0, so creation does not take this as an unlock.
  higher->Upgrade();
  int never = 0;
  auto* p = World().CreateObject("Other");
  p->SetActive(false);
  auto* n = &p->AddComponent<ModelLockedTrigger>([&](ModelLockedTrigger& l) { l.node = higher; });
  n->Unlocked.AddListener(Core::MVVM::Listener<>(n, [&] { ++never; }));
  p->SetActive(true);
  EXPECT_EQ(never, 0);
}

TEST_F(LockedTriggerTest, ShowsTheBubbleWhileSomeoneStandsInTheZone) {
  auto* node = Node("root", nullptr, 0);
  auto* locked = Locked(node);
  auto* walker = Walker("Player", 5);
  World().Frame();
  EXPECT_FALSE(locked->BubbleVisible.Value());
  walker->Tf().SetPosition({0, 0, 0});
  World().Frame();
  EXPECT_TRUE(locked->BubbleVisible.Value());
  World().Frame();  // Stay changes nothing
  EXPECT_TRUE(locked->BubbleVisible.Value());
  walker->Tf().SetPosition({5, 0, 0});
  World().Frame();
  EXPECT_FALSE(locked->BubbleVisible.Value());
}

TEST_F(LockedTriggerTest, ADestroyedTriggerLeavesNoListenerOnItsNode) {
  auto* parent = Node("parent", nullptr, 0);
  auto* node = Node("child", parent, 0);
  const std::size_t before = node->Progress.ListenerCount();
  auto* locked = Locked(node);
  EXPECT_EQ(node->Progress.ListenerCount(), before + 1);
  // The listener must go within this call, as the count is read with no frame between.
  World().Destroy(&locked->Owner());
  EXPECT_EQ(node->Progress.ListenerCount(), before);
  // Brings the child to its initial step, which would raise unlocks if the listener had stayed.
  parent->Upgrade();
  EXPECT_EQ(node->Progress.Value(), 0);
  EXPECT_EQ(unlocks, 0);
}

}  // namespace
