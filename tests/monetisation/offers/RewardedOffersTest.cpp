/*
 * Runs offers through their whole life in simulated time: a spawner waits out its cooldown and
 * picks a point, the offer stands there until the player comes near, the dialog opens, and an
 * accepted offer pays and returns to its pool. StandBesideOffer() is the short way to an open
 * dialog; tests about spawning build the points and the spawner themselves, and others call
 * Spawn() on the definition directly. Live offers and spawn points sit in static sets that the
 * tests read. Zone tests send trigger signals by hand instead of moving the player.
 */
#include <functional>
#include <limits>

#include "core/pooling/PrefabPool.h"
#include "engine/Console.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "monetisation/offers/ModelRewardedOfferTrigger.h"
#include "tests/monetisation/offers/OffersFixture.h"
#include "world/triggers/TriggerInvoker.h"

namespace offers_test {
namespace {

using namespace Monetisation::Offers;
using ::World::Triggers::SignalTrigger;
using ::World::Triggers::TriggerState;

class RewardedOffersTest : public OffersTest {
 protected:
  // Builds a template whose table has one row, the amounts, used at node level 0; later entries in
  // the row belong to higher ignore steps. The rare variant gets its own node and name, so both
  // can exist in one test.
  ModelRewardedOfferMoney* MoneyTemplate(const std::vector<int>& amounts, bool rare = false, int level = 0) {
    auto* node = Node(rare ? "rare_amounts" : "amounts", level);
    auto* t = World().CreateTemplate(rare ? "RareMoneyOffer" : "MoneyOffer");
    return &t->AddComponent<ModelRewardedOfferMoney>([&](ModelRewardedOfferMoney& m) {
      m.title = "Gift";
      m.isRare = rare;
      m.definition = coins;
      m.rewardAmount.node = node;
      m.rewardAmount.levels = {RewardAmountEntry{amounts}};
    });
  }

  // Without a rare template the common one fills both places, so the chance draw makes no
  // difference to what spawns. The 5 s is the time before an offer just placed may be moved.
  RewardedOfferDefinition* Definition(ModelRewardedOfferAbstract* common, ModelRewardedOfferAbstract* rare = nullptr) {
    return World().CreateAsset<RewardedOfferDefinition>("MoneyGift", [&](RewardedOfferDefinition& d) {
      d.guid = "gift";
      d.prefabCommon = common;
      d.prefabRare = rare != nullptr ? rare : common;
      d.cooldownRecentlySpawned = 5.f;
    });
  }

  // With the default cooldown the first offer appears after about one second, which is why tests
  // run 70 frames, about 1.17 s.
  ServiceRewardedOfferSpawner* Spawner(RewardedOfferDefinition* definition, float cooldown = 1.f) {
    return &World().CreateObject("Spawner")->AddComponent<ServiceRewardedOfferSpawner>([&](auto& s) {
      s.offers = {definition};
      s.cooldown = cooldown;
    });
  }

  static ModelRewardedOfferAbstract* Live() {
    const auto& items = ModelRewardedOfferAbstract::Offers().Items();
    return items.empty() ? nullptr : items.back();
  }

  // Spawns an offer at a point out of sight with the player beside it; returns it.
  ModelRewardedOfferAbstract* StandBesideOffer(const std::vector<int>& amounts) {
    // Order matters: the player waits 10 units away, far enough for the point to be usable, until
    // the spawner has placed the offer. The step to one unit away and one more frame let the
    // activator open the dialog. With an empty amounts list the offer still spawns, but its dialog
    // stays shut.
    auto* def = Definition(MoneyTemplate(amounts));
    Point({0, 0, -20}, def);
    MovePlayer({0, 0, -30});
    Spawner(def);
    Frames(70);
    auto* offer = Live();
    EXPECT_NE(offer, nullptr);
    MovePlayer({1, 0, -20});
    Frames(1);
    return offer;
  }
};

TEST_F(RewardedOffersTest, MoneyOfferPaysAfterTheVideoAndGoesBackToItsPool) {
  auto* offer = StandBesideOffer({120});
  ASSERT_TRUE(dialog->Visible.Value());
  EXPECT_EQ(dialog->Description.Value(), "120 <sprite name=coin>");
  EXPECT_FALSE(dialog->Free.Value());
  // The dialog prefixes the money offer's own "Offer_MoneyBundle" once more.
  ASSERT_EQ(recorder->suggested, std::vector<std::string>{"Offer_Offer_MoneyBundle"});
  dialog->Accept.Emit();
  ASSERT_EQ(videos->placements, std::vector<std::string>{"Offer_Offer_MoneyBundle"});
  EXPECT_TRUE(dialog->Visible.Value()) << "the dialog stays open while the video plays";

  // Fires the callback kept by the show. The dialog closes and the cooldown starts at once; the
  // money follows after the wait.
  videos->Reward("imp-7");
  EXPECT_FALSE(dialog->Visible.Value());
  auto* def = offer->Definition();
  EXPECT_GE(def->ReadyTime, engine::Time::GameTime() + 59.f) << "cooldown starts with the reward";
  EXPECT_EQ(inventory->GetAmount(coins), 0) << "the payout waits 0.2 s";
  // 15 frames are 0.25 s, just past the 0.2 s wait.
  Frames(15);
  EXPECT_EQ(inventory->GetAmount(coins), 120);
  ASSERT_EQ(recorder->money.size(), 1u);
  EXPECT_EQ(recorder->money[0].RewardLevel(), 0);
  EXPECT_EQ(recorder->money[0].IgnoreStep(), 0);
  EXPECT_FALSE(recorder->money[0].IsRare());
  EXPECT_EQ(recorder->references.back(), "imp-7");
  EXPECT_EQ(Live(), nullptr);
  // The pool keeps the object and just switches it off, so the pointer can still be read after the
  // payout.
  EXPECT_FALSE(offer->Owner().ActiveSelf()) << "back in its pool";
  for (auto* p : RewardedOfferSpawnPoint::Set().Items()) EXPECT_TRUE(p->IsFree());
  // A second reward event of the same show pays nobody again.
  videos->callbacks.back()("imp-7");
  Frames(15);
  EXPECT_EQ(inventory->GetAmount(coins), 120);
}

TEST_F(RewardedOffersTest, PayoutCompletesWhenTheOfferIsDestroyedDuringItsWait) {
  auto* offer = StandBesideOffer({300});
  dialog->Accept.Emit();
  videos->Reward();
  // The payout must not depend on the offer staying alive: destroyed here, in the 0.2 s between
  // reward and money, it still has to pay 300 and free its point.
  engine::Destroy(&offer->Owner());
  Frames(15);
  EXPECT_EQ(inventory->GetAmount(coins), 300);
  EXPECT_EQ(recorder->money.size(), 1u);
  for (auto* p : RewardedOfferSpawnPoint::Set().Items()) EXPECT_TRUE(p->IsFree());
}

TEST_F(RewardedOffersTest, OfferGoneBeforeTheVideoEndsPaysWhatItsDialogOffered) {
  auto* offer = StandBesideOffer({80});
  dialog->Accept.Emit();
  // Destroyed one stage earlier, while the video plays, so the amount must have been fixed by the
  // time the dialog was accepted.
  engine::Destroy(&offer->Owner());
  Frames(2);
  videos->Reward();
  Frames(15);
  EXPECT_EQ(inventory->GetAmount(coins), 80);
  EXPECT_EQ(recorder->money.size(), 1u);
  EXPECT_TRUE(ModelRewardedOfferAbstract::Offers().Items().empty());
}

TEST_F(RewardedOffersTest, FreeAcceptPassesFreeAsTheGrantsReference) {
  StandBesideOffer({40});
  dialog->AcceptFree.Emit();
  Frames(15);
  EXPECT_TRUE(videos->placements.empty());
  EXPECT_EQ(inventory->GetAmount(coins), 40);
  EXPECT_EQ(recorder->references.back(), "free");
}

TEST_F(RewardedOffersTest, AmountFollowsTheIgnoreStepUpToTheLastEntry) {
  struct Case {
    std::vector<int> levels;
    int ignored;
    int expected;
  };
  // The ignore step is the index into the amounts, capped at the last one: step 3 takes 40 from
  // four entries, but from {10, 20} it stops at index 1 and takes 20.
  for (const Case& c : {Case{{10, 20, 30, 40}, 3, 40}, Case{{10, 20}, 3, 20}, Case{{10, 20, 30}, 0, 10},
                        Case{{10, 20, 30}, 1, 20}}) {
    auto* tmpl = MoneyTemplate(c.levels);
    auto* offer = static_cast<ModelRewardedOfferMoney*>(
        ::Core::Pooling::PrefabPool<ModelRewardedOfferAbstract>::Instance(tmpl).Spawn());
    auto* def = Definition(tmpl);
    def->IgnoreStep = c.ignored;
    offer->Init(def, tmpl, Point({0, 0, -50}, def));
    EXPECT_EQ(offer->Amount(), c.expected) << c.ignored;
    offer->Remove();
  }
}

TEST_F(RewardedOffersTest, IgnoredOfferMovesOutOfSightAndGrows) {
  auto* def = Definition(MoneyTemplate({10, 20, 30}));
  auto* near = Point({0, 0, -10}, def);
  auto* far = Point({0, 0, -30}, def);
  MovePlayer({0, 0, 0});
  auto* spawner = Spawner(def, 1.f);
  Frames(70);
  auto* offer = Live();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->Point(), near) << "nearest point first";
  // Not ready again before cooldownRecentlySpawned (5 s) has passed.
  Frames(60 * 5);
  // About 6.2 s have passed in all. The offer has jumped to the free far point, its step went from
  // 0 to 1, and with {10, 20, 30} the amount grew to 20.
  EXPECT_EQ(offer->Point(), far);
  EXPECT_EQ(def->IgnoreStep, 1);
  EXPECT_TRUE(near->IsFree());
  EXPECT_EQ(static_cast<ModelRewardedOfferMoney*>(offer)->Amount(), 20);
  EXPECT_EQ(static_cast<ModelRewardedOfferMoney*>(offer)->HintLabel.Value(), "20 <sprite name=coin>");
  (void)spawner;
}

TEST_F(RewardedOffersTest, OfferInViewIsNeverMovedAndTheSpawnerKeepsTrying) {
  auto* def = Definition(MoneyTemplate({10}));
  // Both points are in front of the camera. The first placement is allowed in plain view; moving
  // the offer later is not.
  auto* seen = Point({0, 0, 20}, def);
  Point({0, 0, 40}, def);
  MovePlayer({0, 0, 10});
  auto* spawner = Spawner(def, 1.f);
  Frames(70);
  auto* offer = Live();
  ASSERT_NE(offer, nullptr);
  ASSERT_EQ(offer->Point(), seen);
  Frames(60 * 20);
  EXPECT_EQ(offer->Point(), seen);
  EXPECT_EQ(def->IgnoreStep, 0);
  // An attempt that could not move the offer must not reset the timer, or the next try would wait
  // a full cooldown.
  EXPECT_GE(spawner->Timer(), spawner->cooldown) << "the timer stays due";
}

TEST_F(RewardedOffersTest, PointTooCloseToThePlayerIsNeverUsed) {
  auto* def = Definition(MoneyTemplate({10}));
  // 4.9 units from the player at the origin, and 9.9 units once the player has moved to z = 5.
  Point({0, 0, -4.9f}, def);
  MovePlayer({0, 0, 0});
  Spawner(def, 1.f);
  Frames(120);
  EXPECT_EQ(Live(), nullptr);
  MovePlayer({0, 0, 5.f});  // exactly tooClose away on the XZ plane: usable
  // Two frames are enough because the spawner's timer ran past its cooldown in the 120 frames
  // before and is still due.
  Frames(2);
  EXPECT_NE(Live(), nullptr);
}

TEST_F(RewardedOffersTest, RareTemplateByChanceReportsItselfRare) {
  auto* common = MoneyTemplate({10});
  auto* rare = MoneyTemplate({500}, true);
  struct Case {
    float draw;
    bool rare;
  };
  // A draw below 0.1 picks the rare template; 0.1 itself already gives the common one.
  for (const Case& c : {Case{0.05f, true}, Case{0.1f, false}, Case{0.5f, false}}) {
    auto* def = Definition(common, rare);
    auto* point = Point({0, 0, -60}, def);
    engine::ScriptedRandom::PushValue(c.draw);
    auto* offer = def->Spawn(point);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->Prefab(), c.rare ? static_cast<ModelRewardedOfferAbstract*>(rare) : common) << c.draw;
    offer->Remove();
  }
  auto* def = Definition(common, rare);
  engine::ScriptedRandom::PushValue(0.f);
  auto* offer = def->Spawn(Point({0, 0, -70}, def));
  MovePlayer(offer->GetTransform().Position());
  Frames(1);
  dialog->AcceptFree.Emit();
  Frames(15);
  ASSERT_EQ(recorder->money.size(), 1u);
  EXPECT_TRUE(recorder->money[0].IsRare());
}

TEST_F(RewardedOffersTest, LargeAmountShowsShortAndPaysInFull) {
  auto* offer = StandBesideOffer({1234567});
  EXPECT_EQ(offer->HintLabel.Value(), "1.2M <sprite name=coin>");
  const auto pooledBefore = coins->template_->Owner().Name();
  dialog->AcceptFree.Emit();
  Frames(15);
  EXPECT_EQ(inventory->GetAmount(coins), 1234567);
  (void)pooledBefore;
}

TEST_F(RewardedOffersTest, OfferWithoutAmountsIsLoggedAndNeverOffered) {
  auto* offer = StandBesideOffer({});
  EXPECT_FALSE(dialog->Visible.Value());
  EXPECT_TRUE(recorder->suggested.empty());
  EXPECT_EQ(offer->HintLabel.Value(), "");
  // Exactly one message is expected although the offer stood there for several frames: the error
  // is logged once, not per frame.
  const auto errors = Logged(engine::LogType::Error);
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& e) { return e.find("no reward amounts") != std::string::npos; }),
            1);
}

TEST_F(RewardedOffersTest, DialogOpensOncePerApproach) {
  auto* offer = StandBesideOffer({10});
  ASSERT_TRUE(dialog->Visible.Value());
  dialog->Dismiss.Emit();
  Frames(30);
  EXPECT_FALSE(dialog->Visible.Value()) << "still in the radius: not reopened";
  EXPECT_EQ(Live(), offer) << "a dismissed offer stays";
  // Set before leaving, so that the return counts as walking and the reopening has to wait until
  // the speed is 0 again.
  walker->MoveSpeed.SetValue(1.f);
  MovePlayer({0, 0, -30});
  Frames(2);
  // Out of reach, the offer is no longer pending and no longer counts as opened, which lets the
  // next approach open the dialog again.
  EXPECT_TRUE(activator->Pending().empty());
  MovePlayer({1, 0, -20});
  Frames(1);
  EXPECT_FALSE(dialog->Visible.Value()) << "walking: nothing opens";
  walker->MoveSpeed.SetValue(0.f);
  Frames(1);
  EXPECT_TRUE(dialog->Visible.Value());
  EXPECT_EQ(recorder->suggested.size(), 2u);
}

TEST_F(RewardedOffersTest, DialogWithoutCallbackOnlyHides) {
  RewardedOfferDialogData data;
  data.placementId = "X";
  int calls = 0;
  dialog->Show(data, [&](const std::string&) { ++calls; });
  dialog->Dismiss.Emit();
  // A reward that comes after the dismissal finds no callback and pays nobody.
  dialog->ApplyReward("late");
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(dialog->Visible.Value());
  // A reopened dialog replaces the callback.
  int second = 0;
  dialog->Show(data, [&](const std::string&) { ++calls; });
  dialog->Show(data, [&](const std::string&) { ++second; });
  dialog->AcceptFree.Emit();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(second, 1);
}

// Two offers in reach on one frame: the first's dialog is not replaced by the
// second's (its callback would be lost and, marked as opened, it would never
// come back); the second waits and opens once the first has closed.
TEST_F(RewardedOffersTest, TwoOffersInReachOpenTheDialogOneAfterTheOther) {
  auto* def = Definition(MoneyTemplate({10}));
  // Both share a template and definition, and Spawn() places them without a spawner, so both stand
  // in reach on the same frame, 1 and 0.5 units from the player.
  ASSERT_NE(def->Spawn(Point({0, 0, -20}, def)), nullptr);
  ASSERT_NE(def->Spawn(Point({0.5f, 0, -20}, def)), nullptr);
  MovePlayer({1, 0, -20});
  Frames(1);
  ASSERT_TRUE(dialog->Visible.Value());
  EXPECT_EQ(recorder->suggested.size(), 1u);
  EXPECT_EQ(activator->Pending().size(), 1u);
  Frames(5);
  EXPECT_EQ(recorder->suggested.size(), 1u) << "the second waits while the dialog is open";

  dialog->Accept.Emit();
  videos->Reward();
  Frames(30);
  EXPECT_EQ(inventory->GetAmount(coins), 10);
  ASSERT_TRUE(dialog->Visible.Value()) << "the waiting offer opened once the first had closed";
  EXPECT_EQ(recorder->suggested.size(), 2u);
  dialog->Accept.Emit();
  videos->Reward();
  Frames(30);
  EXPECT_EQ(inventory->GetAmount(coins), 20) << "each offer paid once";
  EXPECT_TRUE(ModelRewardedOfferAbstract::Offers().Items().empty());
  EXPECT_FALSE(dialog->Visible.Value());
}

// Counts how often its hint is composed.
class CountingMoneyOffer : public ModelRewardedOfferMoney {
  BRIO_COMPONENT(CountingMoneyOffer, ModelRewardedOfferMoney)

 public:
  int composed = 0;
  std::string ComposeHintLabel() override {
    ++composed;
    return ModelRewardedOfferMoney::ComposeHintLabel();
  }
};

// The hint is composed again only when what it shows may have changed: the
// amount's level or ignore step, the currency's icon, the mask.
TEST_F(RewardedOffersTest, TheHintIsComposedOnlyWhenWhatItShowsChanges) {
  // The table has two rows of two amounts: the node's level picks the row, the ignore step the
  // entry in it. Level 0 with step 0 gives 10, level 1 gives 30, and step 1 then gives 40.
  auto* node = Node("hint_amounts", 0);
  auto* t = World().CreateTemplate("CountingOffer");
  auto* prefab = &t->AddComponent<CountingMoneyOffer>([&](CountingMoneyOffer& m) {
    m.definition = coins;
    m.rewardAmount.node = node;
    m.rewardAmount.levels = {RewardAmountEntry{{10, 20}}, RewardAmountEntry{{30, 40}}};
  });
  auto* def = Definition(prefab);
  auto* offer = static_cast<CountingMoneyOffer*>(def->Spawn(Point({0, 0, -20}, def)));
  ASSERT_NE(offer, nullptr);
  Frames(30);
  EXPECT_EQ(offer->HintLabel.Value(), "10 <sprite name=coin>");
  const int once = offer->composed;
  EXPECT_GE(once, 1);
  Frames(30);
  EXPECT_EQ(offer->composed, once) << "nothing changed: not composed again";

  struct Change {
    const char* what;
    std::function<void()> apply;
    const char* label;
  };
  // The changes add up, so their order matters: each label carries the ones before it. In the mask
  // {0} is the amount and {1} the icon, and leaving out the space between them removes it from the
  // label.
  const std::vector<Change> changes = {
      {"the table's level", [&] { node->SetProgress(1); }, "30 <sprite name=coin>"},
      {"the ignore step", [&] { def->TriggerIgnored(); }, "40 <sprite name=coin>"},
      {"the currency's icon", [&] { coins->iconLabel = "gem"; }, "40 <sprite name=gem>"},
      {"the mask", [&] { offer->hintLabelMask = "+{0}{1}"; }, "+40<sprite name=gem>"},
  };
  for (const Change& c : changes) {
    const int before = offer->composed;
    c.apply();
    Frames(10);
    EXPECT_EQ(offer->HintLabel.Value(), c.label) << c.what;
    // Ten frames pass but just one composition is allowed, so a change must not count as new again
    // on later frames.
    EXPECT_EQ(offer->composed, before + 1) << c.what;
  }
}

class BoosterZoneTest : public OffersTest {
 protected:
  ModelBoosterOfferTrigger* Zone(BoosterDefinition* booster) {
    return &World().CreateObject("Zone")->AddComponent<ModelBoosterOfferTrigger>([&](ModelBoosterOfferTrigger& z) {
      z.booster = booster;
      z.seconds = 30.f;
      z.windowData.title = "Bot";
      z.windowData.placementId = "Bot";
    });
  }
  // Emits the zone's trigger directly. Standing still is judged by the invoker's position between
  // signals, so tests move the invoker, not the player.
  void Signal(ModelBoosterOfferTrigger* zone, TriggerState state) {
    zone->Trigger.Emit(SignalTrigger({}, engine::Ref<::World::Triggers::TriggerInvoker>(invoker), state));
  }
  void SetUp() override {
    OffersTest::SetUp();
    invoker = &World().CreateObject("Invoker")->AddComponent<::World::Triggers::TriggerInvoker>();
  }
  ::World::Triggers::TriggerInvoker* invoker = nullptr;
};

TEST_F(BoosterZoneTest, StandingStillOpensOncePerStayAndPaysTheBooster) {
  auto* bot = Booster("Bot", 1);
  auto* zone = Zone(bot);
  Frames(1);
  // Copied first, because the dialog's Free flag depends on the booster's free uses and must go
  // into a copy of the window data, not into the authored one.
  const RewardedOfferDialogData authored = zone->windowData;
  Signal(zone, TriggerState::Enter);
  Signal(zone, TriggerState::Stay);
  ASSERT_TRUE(dialog->Visible.Value());
  EXPECT_TRUE(dialog->Free.Value()) << "a free use left";
  EXPECT_EQ(zone->windowData, authored) << "the authored data is not written";
  EXPECT_EQ(recorder->suggested, std::vector<std::string>{"Offer_Bot"});
  dialog->Dismiss.Emit();
  // The first Stay after this jump sees a moved invoker and the second a still one, so movement is
  // not what keeps the dialog shut; the earlier opening is. Exit and Enter begin a new stay.
  invoker->Owner().Tf().SetPosition({0.5f, 0, 0});
  Signal(zone, TriggerState::Stay);
  Signal(zone, TriggerState::Stay);
  EXPECT_FALSE(dialog->Visible.Value()) << "used during this stay";
  Signal(zone, TriggerState::Exit);
  Signal(zone, TriggerState::Enter);
  Signal(zone, TriggerState::Stay);
  ASSERT_TRUE(dialog->Visible.Value());
  dialog->AcceptFree.Emit();
  EXPECT_TRUE(bot->Active());
  EXPECT_EQ(recorder->bots, 1);
  Frames(1);
  EXPECT_TRUE(zone->BoosterActive.Value());
  // Walking inside the zone never opens it.
  Signal(zone, TriggerState::Exit);
  invoker->Owner().Tf().SetPosition({0, 0, 0});
  Signal(zone, TriggerState::Enter);
  for (float x : {0.1f, 0.2f, 0.3f}) {
    invoker->Owner().Tf().SetPosition({x, 0, 0});
    Signal(zone, TriggerState::Stay);
  }
  EXPECT_FALSE(dialog->Visible.Value());
}

// A zone does not replace a dialog open for another offer: it opens on a
// later stay once that one has closed.
TEST_F(BoosterZoneTest, AZoneWaitsWhileTheDialogIsOpenForAnotherOffer) {
  auto* bot = Booster("Bot", 1);
  auto* zone = Zone(bot);
  Frames(1);
  RewardedOfferDialogData other;
  other.placementId = "Other";
  int otherPaid = 0;
  dialog->Show(other, [&](const std::string&) { ++otherPaid; });
  Signal(zone, TriggerState::Enter);
  Signal(zone, TriggerState::Stay);
  Signal(zone, TriggerState::Stay);
  EXPECT_EQ(dialog->PlacementId(), "Other");
  dialog->AcceptFree.Emit();
  EXPECT_EQ(otherPaid, 1) << "the open offer kept its callback";
  EXPECT_FALSE(bot->Active());
  // No new Enter is needed: the two tries made while the dialog was busy did not use up this stay.
  Signal(zone, TriggerState::Stay);
  ASSERT_TRUE(dialog->Visible.Value());
  EXPECT_EQ(dialog->PlacementId(), "Bot");
  dialog->AcceptFree.Emit();
  EXPECT_TRUE(bot->Active());
  EXPECT_EQ(otherPaid, 1);
}

TEST_F(OffersTest, BoosterOfferPaysItsBoosterAndNamesIt) {
  auto* booster = Booster("Magnet", 1);
  auto* t = World().CreateTemplate("BoosterOffer");
  auto* tmpl = &t->AddComponent<ModelRewardedOfferBooster>([&](ModelRewardedOfferBooster& b) {
    b.booster = booster;
    b.seconds = 20;
    b.hintText = "Magnet!";
    b.windowData.placementId = "Magnet";
  });
  auto* def = World().CreateAsset<RewardedOfferDefinition>("MagnetGift", [&](RewardedOfferDefinition& d) {
    d.prefabCommon = tmpl;
    d.prefabRare = tmpl;
    d.booster = booster;
  });
  auto* offer = def->Spawn(Point({0, 0, -20}, def));
  ASSERT_NE(offer, nullptr);
  MovePlayer({0, 0, -20});
  Frames(1);
  EXPECT_EQ(offer->HintLabel.Value(), "Magnet!");
  ASSERT_TRUE(dialog->Visible.Value());
  EXPECT_TRUE(dialog->Free.Value());
  // The free state is worked out for the dialog and not written back to the shared template.
  EXPECT_FALSE(tmpl->windowData.Free);
  dialog->Accept.Emit();
  videos->Reward();
  Frames(15);
  EXPECT_TRUE(booster->Active());
  EXPECT_EQ(recorder->boosters, std::vector<std::string>{"Magnet"});
  EXPECT_FALSE(def->IsReady()) << "never ready while its booster runs";
}

}  // namespace
}  // namespace offers_test
