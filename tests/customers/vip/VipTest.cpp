// A lounge along z: the VIPs appear at z = -6 and walk at 3 units a second to
// their arrival cell at the origin, where the player stands with its stack.
// The goods are Cake, priced 3 / 4 / 5 / 6 per bake stage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "customers/vip/VipCustomers.h"
#include "engine/Animator.h"
#include "engine/Errors.h"
#include "engine/Navigation.h"
#include "engine/Physics.h"
#include "engine/Prefs.h"
#include "tests/customers/common/CustomersFixture.h"
#include "world/player/ModelPlayer.h"
#include "world/stacking/ModelStack.h"
#include "world/triggers/TriggerArea.h"
#include "world/triggers/TriggerInvoker.h"

namespace {

using namespace Modules::VipCustomer;  // NOLINT: the VIPs are under test
using engine::Vector3;
using World::Stacking::ModelStackableUpgradeable;
using World::Stacking::StackableUpgradeType;

// A visit runs through the states FollowArrivalPoint and AwaitProducts. It then goes to
// LeaveTheCafe if everything was delivered, or through DropMoney if the time ran out first, and
// ends with the VIP destroyed at its spawn point. Build sets up the lounge and starts without a
// player; tests that need deliveries call Player afterwards, as its cakes come from the goods
// Build creates.
class VipTest : public customers_test::CustomersTest {
 protected:
  static constexpr double kDt = 0.05;

  struct Lounge {
    int asked = 2;
    float awaiting = 15.f;
    // A cake counts as baked far enough once this stage is done, so one with Bake1 alone is
    // refused.
    StackableUpgradeType stage = StackableUpgradeType::Bake2;
    int templates = 1;
    // No delay lets the first VIP appear on the first frame.
    engine::Vector2 spawnDelay{0.f, 0.f};
  };

  // A default argument of Lounge{} on the overload below would not compile: the member
  // initializers of a nested struct cannot be used there until the enclosing class is complete.
  void Build() { Build(Lounge{}); }
  void Build(const Lounge& o) {
    cake = Goods("Cake", 0, 3);
    // The cast is unchecked and holds because Goods makes an upgradeable template unless its
    // fourth argument is true, as for the plain goods further down.
    auto* item = static_cast<ModelStackableUpgradeable*>(cake->template_.Get());
    item->cost2 = 4;
    item->cost3 = 5;
    item->cost4 = 6;
    // One node gates the spawn point, the cell, the service and the product, so locking it leaves
    // the service without candidates of any of these kinds.
    open = Node("open", 1);
    open->IsUnlocked.SetValue(true);
    pile = Money("VipMoney", {2, 0, 0});
    controller = World().CreateAsset<engine::AnimatorController>("VipController", [](engine::AnimatorController& c) {
      c.parameters = {{"Movement", engine::AnimatorParameterType::Float}};
    });
    auto* spawnObject = World().CreateObject("Spawn");
    spawnObject->Tf().SetPosition({0, 0, -6});
    auto* spawn = &spawnObject->AddComponent<Customers::Npc::ProgressionSpawnPoint>(
        [&](Customers::Npc::ProgressionSpawnPoint& p) { p._node = open; });
    auto* cellObject = World().CreateObject("Cell");
    cell = &cellObject->AddComponent<VipCustomerCell>([&](VipCustomerCell& c) {
      c._node = open;
      c._lootableBatch = pile;
    });
    std::vector<engine::Ref<VipCustomerModel>> prefabs;
    for (int i = 0; i < o.templates; ++i) prefabs.push_back(Template("Vip" + std::to_string(i)));
    icon = &World().CreateObject("Icon")->AddComponent<UI::UiVipCustomerIconModel>();
    service = &World().CreateObject("Vips")->AddComponent<ServiceVipCustomers>([&](ServiceVipCustomers& s) {
      s._node = open;
      // This and the ranges below have equal bounds, so nothing in a visit is left to chance.
      s._settings._requiredProductsCount = {o.asked, o.asked};
      s._settings._awaitingDuration = {o.awaiting, o.awaiting};
      s._settings._spawnDelay = o.spawnDelay;
      s._settings._vipCustomerPrefabs = prefabs;
      s._products = {StackableNodePair{open, cake, o.stage}};
      s._customerArrivalPoints = {cell};
      s._spawnPoints = {spawn};
      s._lootableDefinition = coins_;
    });
  }

  // Builds a VIP prefab from the inside out: the agent, animator and stack come first because the
  // model refers to them, then the view with its labels, and the presenter last, since it joins
  // model and view. The child names "Bubble", "Count" and "Timer" are the ones Text and
  // BubbleShown search for.
  VipCustomerModel* Template(const std::string& name) {
    auto* t = World().CreateTemplate(name);
    auto* agent = &t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetStoppingDistance(0.1f); });
    auto* body = World().CreateTemplateChild(t, "Body");
    auto* animator = &body->AddComponent<engine::Animator>([&](engine::Animator& a) { a.SetController(controller); });
    World().CreateTemplateChild(body, "Spine");
    auto* stackObject = World().CreateTemplateChild(t, "Stack");
    auto* stack = &stackObject->AddComponent<Customers::Common::ModelCustomerStack>(
        [&](Customers::Common::ModelCustomerStack& s) { s.anchor = &stackObject->Tf(); });
    auto* vip = &t->AddComponent<VipCustomerModel>([&](VipCustomerModel& m) {
      // Both speeds are equal, so carrying cakes does not change the timing: the 6 units take
      // about 2 seconds each way.
      m._defaultSpeed = m._speedOnHolding = 3.f;
      m._navMeshAgent = agent;
      m._animator = animator;
      m._modelCustomerStack = stack;
    });
    auto* bubble = World().CreateTemplateChild(t, "Bubble");
    auto* count = &World().CreateTemplateChild(bubble, "Count")->AddComponent<engine::TextLabel>();
    auto* timer = &World().CreateTemplateChild(bubble, "Timer")->AddComponent<engine::TextLabel>();
    auto* view = &t->AddComponent<VipCustomerView>([&](VipCustomerView& v) {
      v._uiParent = &bubble->Tf();
      v._requiredCountOutput = count;
      v._timerTextOutput = timer;
    });
    t->AddComponent<VipCustomerPresenter>([&](VipCustomerPresenter& p) {
      p._model = vip;
      p._view = view;
    });
    auto* area = World().CreateTemplateChild(t, "HandOver");
    // The box reaches one unit to each side of the VIP, so a player standing at the cell is inside
    // it when the VIP arrives.
    area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    area->AddComponent<VipCustomerTrigger>([&](VipCustomerTrigger& h) { h._vipCustomerModel = vip; });
    // The channel is named by a string, so it has to match the channel on the trigger component
    // added to the same object.
    area->AddComponent<World::Triggers::TriggerArea>([](World::Triggers::TriggerArea& a) { a.property = "ChannelTrigger"; });
    return vip;
  }

  // The player at the cell, holding `baked` cakes baked far enough, one cake
  // that is not and one item of another kind.
  void Player(int baked) {
    auto* o = World().CreateObject("Player");
    o->AddComponent<World::Player::ModelPlayer>([&](World::Player::ModelPlayer& p) { p.nodePlayerLevel = Node("level", 0); });
    stack = &o->AddComponent<World::Stacking::ModelStack>([&](World::Stacking::ModelStack& s) {
      s.anchor = &o->Tf();
      // Ten places are enough for the pie, the raw cake and the two baked ones, so capacity never
      // decides what is handed over.
      s.channelCapacity = {Node("carrier", 0), {10}};
      s.booster = Booster("StackBooster");
    });
    o->AddComponent<World::Triggers::TriggerInvoker>();
    auto* other = Goods("Pie", 0, 50);
    stack->Append(Baked(other));
    auto* raw = cake->Spawn();
    static_cast<ModelStackableUpgradeable*>(raw)->Process(StackableUpgradeType::Bake1, 1.f);  // Bake2 not done
    stack->Append(raw);
    for (int i = 0; i < baked; ++i) {
      auto* u = static_cast<ModelStackableUpgradeable*>(cake->Spawn());
      // Bake1 has to be finished as well as Bake2; an amount of 1 completes a stage.
      u->Process(StackableUpgradeType::Bake1, 1.f);
      u->Process(StackableUpgradeType::Bake2, 1.f);
      stack->Append(u);
    }
  }

  void Restart() { RestartWorld(); }

  // Null before the first spawn and again once the VIP is gone, so callers check it or go through
  // In.
  VipCustomerModel* Vip() const {
    const auto& live = service->SpawnedCustomers();
    return live.empty() ? nullptr : live.front();
  }
  bool Until(const std::function<bool()>& pred, double seconds) {
    // Rounded up by a frame as int truncates: 4 seconds are 81 frames of 0.05.
    return World().RunUntil(pred, static_cast<int>(seconds / kDt) + 1, kDt);
  }
  static std::string Text(VipCustomerModel* vip, const char* name) {
    for (engine::Object* bubble : vip->Owner().Children())
      if (bubble->Name() == "Bubble")
        for (engine::Object* c : bubble->Children())
          if (c->Name() == name) return c->GetComponent<engine::TextLabel>()->GetText();
    // A label that is missing gives a text no test expects, so the comparison fails with a
    // readable value instead of a null access.
    return "(none)";
  }
  static bool BubbleShown(VipCustomerModel* vip) {
    for (engine::Object* bubble : vip->Owner().Children())
      if (bubble->Name() == "Bubble") return bubble->ActiveSelf();
    return false;
  }

  template <class S>
  bool In() const {
    // Without a VIP or a state machine the answer is false, so a negated check is also true after
    // the VIP has vanished. Follow such a wait with a positive check of the next state.
    const VipCustomerModel* v = Vip();
    return v != nullptr && v->StateMachine() != nullptr && v->StateMachine()->IsIn<S>();
  }

  Customers::Common::GoodsDefinition* cake = nullptr;
  Core::Progression::ProgressionNode* open = nullptr;
  World::Looting::ModelLootableBatch* pile = nullptr;
  engine::AnimatorController* controller = nullptr;
  VipCustomerCell* cell = nullptr;
  UI::UiVipCustomerIconModel* icon = nullptr;
  ServiceVipCustomers* service = nullptr;
  World::Stacking::ModelStack* stack = nullptr;
};

TEST_F(VipTest, TheRewardSumsTheStagesUpToTheRequiredBake) {
  Build();
  struct Case {
    StackableUpgradeType stage;
    int count, expected;
  };
  // Prices add up over the stages and are then multiplied by the count: Bake2 is (3 + 4) x 2 = 14,
  // Bake3 is 3 + 4 + 5 = 12 and Bake4 is (3 + 4 + 5 + 6) x 3 = 54.
  for (const Case c : {Case{StackableUpgradeType::Bake1, 2, 6}, Case{StackableUpgradeType::Bake2, 2, 14},
                       Case{StackableUpgradeType::Bake3, 1, 12}, Case{StackableUpgradeType::Bake4, 3, 54}}) {
    SCOPED_TRACE(static_cast<int>(c.stage));
    EXPECT_EQ(ServiceVipCustomers::CalculateMoneyReward(*cake, c.stage, c.count), c.expected);
  }
  // A value beyond the four stages is rejected and not treated as the highest one.
  EXPECT_THROW(ServiceVipCustomers::CalculateMoneyReward(*cake, static_cast<StackableUpgradeType>(4), 1),
               engine::ArgumentOutOfRangeError);
  auto* plain = Goods("Plain", 0, 5, true);
  try {
    // Written as try and catch because the message is checked too; the failure after this call
    // reports the case where nothing is thrown.
    ServiceVipCustomers::CalculateMoneyReward(*plain, StackableUpgradeType::Bake1, 1);
    ADD_FAILURE() << "a plain kind has no bake stages";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "'Plain' is not <ModelStackableUpgradeable>!");
  }
}

TEST_F(VipTest, APlainProductFailsTheWholeSpawn) {
  Build();
  service->_products = {StackableNodePair{open, Goods("Plain", 0, 5, true), StackableUpgradeType::Bake1}};
  // The error must leave no trace: no VIP in the world or in the list, no template marked as used
  // and the cell still free. Otherwise a later spawn would find its place taken by a VIP that does
  // not exist.
  EXPECT_THROW(service->Spawn(), engine::InvalidOperationError);
  EXPECT_TRUE(service->SpawnedCustomers().empty());
  EXPECT_TRUE(service->UsedPrefabs().empty());
  EXPECT_TRUE(cell->Cell().IsEmpty());
  EXPECT_TRUE(engine::FindObjectsOfType<VipCustomerModel>(false).empty());
}

TEST_F(VipTest, ThePaymentIsTheDeliveredShareRoundedHalfToEven) {
  struct Case {
    int spent, asked, reward, expected;
  };
  // The amount is reward x spent / asked, with the share capped at the whole: 3 of 2 still pays
  // 14. Halves go to the even neighbour, so 2.5 becomes 2, 3.5 becomes 4 and 7.5 becomes 8, while
  // 10 / 3 rounds to 3 as usual.
  for (const Case c : {Case{2, 2, 14, 14}, Case{3, 2, 14, 14}, Case{1, 2, 14, 7}, Case{1, 3, 10, 3},
                       Case{2, 3, 10, 7}, Case{0, 2, 14, 0}, Case{1, 2, 5, 2}, Case{1, 2, 7, 4}, Case{1, 4, 10, 2},
                       Case{3, 4, 10, 8}}) {
    SCOPED_TRACE(std::to_string(c.spent) + " of " + std::to_string(c.asked));
    // The product may be null here because the amount depends on the counts and the reward alone.
    RequiredStackable r(nullptr, StackableUpgradeType::Bake1, c.asked, c.reward);
    r.SpentCount.SetValue(c.spent);
    EXPECT_EQ(States::DropMoneyState::Amount(r), c.expected);
  }
}

TEST_F(VipTest, AVisitPaysForWhatWasHandedOverAndEndsAtTheSpawnPoint) {
  struct Case {
    int baked;
    int paid;
  };
  for (const Case c : {Case{2, 14}, Case{1, 7}, Case{0, 0}}) {
    SCOPED_TRACE(c.baked);
    Restart();
    Build({.asked = 2, .awaiting = 3.f});
    Player(c.baked);
    World().Frames(1, kDt);
    VipCustomerModel* vip = Vip();
    ASSERT_NE(vip, nullptr);
    // Turns false when the VIP is destroyed, which the raw pointer cannot tell; the end of the
    // visit is detected through it.
    const engine::Ref<VipCustomerModel> ref(vip);
    // The cell is taken at the spawn and not on arrival, so a second VIP cannot be sent to it
    // during the walk.
    EXPECT_EQ(cell->Cell().Unit.TryGet(), &vip->GetTransform());
    EXPECT_TRUE(In<States::FollowArrivalPointState>());
    ASSERT_TRUE(Until([&] { return In<States::AwaitProductsState>(); }, 4.0));
    EXPECT_TRUE(vip->IsAwaiting.Value());
    EXPECT_EQ(icon->Customer.Value().TryGet(), vip);
    EXPECT_TRUE(icon->Visible.Value());
    // This belongs to the VIP, so it must not be read once the VIP is destroyed at the end of the
    // visit.
    RequiredStackable& asked = *vip->RequiredStackable();
    EXPECT_EQ(asked.MoneyReward, 14);
    // Lets the bubble and its texts catch up with the new state. About 2.9 of the 3 seconds are
    // left by then, which the timer rounds to 0:03.
    World().Frames(2, kDt);
    EXPECT_TRUE(BubbleShown(vip));
    EXPECT_EQ(Text(vip, "Timer"), "0:03");
    EXPECT_EQ(Text(vip, "Count"), "x" + std::to_string(2 - asked.SpentCount.Value()));

    EXPECT_EQ(asked.SpentCount.Value(), 0);  // nothing is taken before the VIP awaits
    if (c.baked == 2) {
      // One cake per 0.2 s of standing in the area; the last switches the VIP to leaving at once.
      ASSERT_TRUE(Until([&] { return asked.SpentCount.Value() == 1; }, 1.0));
      // 0.2 seconds are 4 frames of 0.05, and a fifth is allowed for float rounding in the summed
      // time. The limit of 20 ends the loop if the second cake is never taken.
      int frames = 0;
      while (asked.SpentCount.Value() == 1 && frames < 20) {
        World().Frames(1, kDt);
        ++frames;
      }
      EXPECT_GE(frames, 4);
      EXPECT_LE(frames, 5);
      ASSERT_EQ(asked.SpentCount.Value(), 2);
      EXPECT_TRUE(In<States::LeaveTheCafeState>());
      EXPECT_FALSE(vip->IsAwaiting.Value());
    } else {
      // With fewer cakes than asked for, the wait lasts until the 3 seconds run out, and the VIP
      // pays its share before it leaves.
      ASSERT_TRUE(Until([&] { return !In<States::AwaitProductsState>(); }, 4.0));
      EXPECT_TRUE(In<States::DropMoneyState>());
      EXPECT_EQ(asked.SpentCount.Value(), c.baked);
    }
    EXPECT_EQ(icon->Customer.Value().TryGet(), nullptr);
    EXPECT_FALSE(icon->Visible.Value());
    EXPECT_EQ(Text(vip, "Count"), "x" + std::to_string(2 - c.baked));
    // Kept to tell whether the VIP has already been sent back when the payment falls due.
    const Vector3 atCell = vip->Destination.Value();
    World().Frames(9, kDt);  // 0.45 s: nothing paid yet
    EXPECT_EQ(pile->Amount.Value(), 0);
    // Passes the half second after which the money drops. A fully served VIP is already in the
    // leaving state by then and pays from there; the others enter it with the payment.
    World().Frames(2, kDt);
    EXPECT_EQ(pile->Amount.Value(), c.paid);
    EXPECT_TRUE(In<States::LeaveTheCafeState>());
    // With everything delivered the walk back starts with the payment, else 0.5 s after it.
    EXPECT_EQ(vip->Destination.Value() == atCell, c.baked != 2);
    // Another half second covers the later start of a VIP that did not get everything, so both
    // kinds are now on their way back.
    World().Frames(10, kDt);
    EXPECT_EQ(vip->Destination.Value(), vip->SpawnPosition());
    EXPECT_FALSE(BubbleShown(vip));  // scaled away by now
    // Matching cakes went onto the VIP; the unbaked cake and the pie stay with the player.
    EXPECT_EQ(stack->Count(), 2);
    for (const auto& held : stack->Stack())
      EXPECT_FALSE(held->Definition.TryGet() == cake && static_cast<ModelStackableUpgradeable*>(held.Get())->UpgradeDone(StackableUpgradeType::Bake2));

    // The walk back takes about 2 seconds and the VIP is destroyed at its end. From here on vip
    // and asked must not be used.
    ASSERT_TRUE(Until([&] { return !ref; }, 6.0));
    EXPECT_TRUE(service->SpawnedCustomers().empty());
    EXPECT_TRUE(cell->Cell().IsEmpty());
    EXPECT_EQ(pile->Amount.Value(), c.paid);  // paid once
  }
}

TEST_F(VipTest, TheCountdownTextRoundsHalfToEvenAndNeverGoesBelowZero) {
  // Minutes are written without padding and seconds with two digits.
  EXPECT_EQ(UI::UiVipCustomerIconModel::TimeText(15), "0:15");
  EXPECT_EQ(UI::UiVipCustomerIconModel::TimeText(75), "1:15");
  EXPECT_EQ(UI::UiVipCustomerIconModel::TimeText(600), "10:00");
  Build({.asked = 2, .awaiting = 15.f});
  World().Frames(1, kDt);
  ASSERT_TRUE(Until([&] { return In<States::AwaitProductsState>(); }, 4.0));
  World().Frames(2, kDt);
  EXPECT_EQ(icon->AwaitingTimeText.Value(), "0:15");  // 14.9 s left
  VipCustomerModel* vip = Vip();
  struct Step {
    float left;
    const char* text;
  };
  // The halves show the rounding: 1.5 and 2.5 both read 0:02, 3.5 reads 0:04 and 0.5 reads 0:00. A
  // time below zero is shown as 0:00 as well.
  for (const Step s : {Step{75.f, "1:15"}, Step{1.6f, "0:02"}, Step{1.5f, "0:02"}, Step{0.6f, "0:01"},
                       Step{0.5f, "0:00"}, Step{-2.f, "0:00"}, Step{2.5f, "0:02"}, Step{3.5f, "0:04"}}) {
    SCOPED_TRACE(s.left);
    vip->AwaitingLastTime.SetValue(s.left);
    // Ticks the icon alone. A whole frame would also run the countdown and take the time off its
    // exact half before it is rounded.
    icon->Tick();
    EXPECT_EQ(icon->AwaitingTimeText.Value(), s.text);
  }
}

TEST_F(VipTest, OnlyTheFirstVipEverIsFilmedAlsoAfterARestart) {
  // The second run starts in a new world but finds the stored preference of the first, so it must
  // spawn its VIP without a shot.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    if (run > 0) Restart();
    Build({.awaiting = 30.f});
    int shots = 0;
    service->CameraOneShot.AddListener(Core::MVVM::Listener<>([&] { ++shots; }));
    EXPECT_EQ(service->_isFirstSpawn.Value(), run == 0);
    World().Frames(1, kDt);
    ASSERT_NE(Vip(), nullptr);
    EXPECT_FALSE(service->_isFirstSpawn.Value());
    // The fallback of 7 tells a stored 0 from a missing key, which would also read as 0 with the
    // usual fallback.
    EXPECT_EQ(engine::Prefs::GetInt(ServiceVipCustomers::Key, 7), 0);
    World().Frames(15, kDt);  // 0.75 s
    EXPECT_EQ(shots, 0);
    // 21 frames make 1.05 seconds since the spawn, so the shot has to fall between 0.75 and 1.05.
    World().Frames(6, kDt);
    EXPECT_EQ(shots, run == 0 ? 1 : 0);
  }
}

TEST_F(VipTest, TheCameraShotNeedsItsServiceAlive) {
  Build();
  World().Frames(1, kDt);
  ASSERT_NE(Vip(), nullptr);
  // Destroyed while the shot is still pending; the 40 frames are 2 seconds, well past the moment
  // it would have been taken.
  World().Destroy(&service->Owner());
  World().Frames(40, kDt);  // no emission into a destroyed service
  // The preference is written at the spawn and not with the shot, so losing the service in between
  // does not bring the filming back.
  EXPECT_TRUE(engine::Prefs::HasKey(ServiceVipCustomers::Key));
  EXPECT_EQ(engine::Prefs::GetInt(ServiceVipCustomers::Key, 7), 0);
}

TEST_F(VipTest, TemplatesCycleAndEmptyCandidateListsSpawnNothing) {
  // The long delay keeps the timer from spawning, so the VIPs here come from the direct calls to
  // Spawn.
  Build({.templates = 2, .spawnDelay = {100.f, 100.f}});
  service->_settings._maxCustomersCount = 5;
  std::vector<const VipCustomerModel*> used;
  for (int i = 0; i < 2; ++i) {
    cell->Cell().Detach();  // a free cell for each
    ASSERT_NE(service->Spawn(), nullptr);
    // The template used last is at the back of the list; two different entries show that the
    // second spawn did not repeat the first.
    used.push_back(service->UsedPrefabs().back());
  }
  EXPECT_NE(used[0], used[1]);
  EXPECT_EQ(service->UsedPrefabs().size(), 2u);
  // The cell is taken: nothing spawns, and the used templates stay as they are.
  EXPECT_EQ(service->Spawn(), nullptr);
  EXPECT_EQ(service->SpawnedCustomers().size(), 2u);
  // Frees the cell again, so the next null comes from the locked node and not from the occupied
  // cell.
  cell->Cell().Detach();
  open->IsUnlocked.SetValue(false);  // spawn point, cell and product locked
  EXPECT_EQ(service->Spawn(), nullptr);
  // Unlocked once more, which leaves the empty product list as the reason for the last null.
  open->IsUnlocked.SetValue(true);
  service->_products.clear();
  EXPECT_EQ(service->Spawn(), nullptr);
  EXPECT_EQ(service->SpawnedCustomers().size(), 2u);
}

TEST_F(VipTest, TheTimerStandsWhileTheLoungeIsFull) {
  Build({.spawnDelay = {10.f, 10.f}});
  World().Frames(1, kDt);
  EXPECT_FLOAT_EQ(service->_timer, 10.f - static_cast<float>(kDt));
  // Skips the rest of the delay: the next frame spawns a VIP and sets the timer back to the full
  // 10 seconds.
  service->_timer = 0.f;
  World().Frames(1, kDt);
  ASSERT_NE(Vip(), nullptr);
  EXPECT_FLOAT_EQ(service->_timer, 10.f);
  ASSERT_TRUE(Until([&] { return In<States::AwaitProductsState>(); }, 4.0));  // one VIP lives: the timer stands
  EXPECT_FLOAT_EQ(service->_timer, 10.f);
  EXPECT_TRUE(icon->Visible.Value());
  World().Destroy(&Vip()->Owner());  // gone while awaiting, as with its scene
  // The service and the icon have to notice the loss themselves, as the VIP did not pass through
  // its leaving state.
  World().Frames(2, kDt);
  EXPECT_FALSE(icon->Visible.Value());
  EXPECT_EQ(icon->Customer.Value().TryGet(), nullptr);
  EXPECT_TRUE(service->SpawnedCustomers().empty());
  EXPECT_TRUE(cell->Cell().IsEmpty());
  // With the lounge empty again the timer runs on from 10, so it has dropped below it.
  EXPECT_LT(service->_timer, 10.f);
}

}  // namespace
