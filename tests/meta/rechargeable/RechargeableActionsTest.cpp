// Daily actions: the cooldown across restarts and wall-clock changes, the
// countdown and its text, the money grant, the reminder and the looping timer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Prefs.h"
#include "engine/Time.h"
#include "meta/notifications/ServiceNotificationScheduler.h"
#include "meta/rechargeable/RechargeableActions.h"
#include "tests/meta/levelsmap/MapFixture.h"
#include "world/looting/ServiceInventory.h"

namespace {

using namespace map_test;
using namespace Modules::RechargeableActions;

// Midnight UTC on 1 January 2026 in Unix seconds, as the stored-use check in the first test
// confirms. Expected remaining times and timestamps are worked out from this instant.
constexpr double kUtc = 1767225600.0;

// Pins the wall clock and builds one action with its button, texts and handler. The pointers are
// plain and refer to the current world, so after a restart Scene must run again before they are
// used.
class RechargeableTest : public MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    Clock(kUtc, 0);
  }
  // Sets the instant and the local offset separately, so a test can move the local reading without
  // moving the instant, as a time zone or daylight saving change does.
  static void Clock(double utc, std::int64_t offset) {
    engine::WallClock::SetUtcNow(utc);
    engine::WallClock::SetLocalOffsetSeconds(offset);
  }
  // A scene with the action: the handler first, then model, presenter and reactions.
  void Scene() {
    // The guid becomes part of the preference key: "daily" is stored under "action_time_daily".
    // Keeping it the same in each Scene lets a restarted world find the earlier use.
    node = World().CreateAsset<ProgressionNode>("DailyNode", [](ProgressionNode& p) { p.guid = "daily"; });
    definition = World().CreateAsset<RechargeableActionDefinition>("Daily", [&](RechargeableActionDefinition& d) { d._node = node; });
    auto* o = World().CreateObject("Daily");
    handler = &o->AddComponent<RechargeableActionHandler>([&](RechargeableActionHandler& h) { h._definition = definition; });
    model = &o->AddComponent<RechargeableActionModel>([&](RechargeableActionModel& m) { m._definition = definition; });
    button = &World().CreateObject("Button", o)->AddComponent<engine::Button>();
    buttonText = &World().CreateObject("ButtonText", o)->AddComponent<engine::TextLabel>();
    remaining = &World().CreateObject("Remaining", o)->AddComponent<engine::TextLabel>();
    auto& view = o->AddComponent<RechargeableActionView>([&](RechargeableActionView& v) {
      v._button = button;
      v._buttonText = buttonText;
      v._remainingText = remaining;
    });
    o->AddComponent<RechargeableActionPresenter>([&](RechargeableActionPresenter& p) {
      p._model = model;
      p._view = &view;
    });
    // One frame with no game time lets the new components start without taking anything off the
    // countdown.
    World().Frames(1, 0.0);
  }
  ProgressionNode* node = nullptr;
  RechargeableActionDefinition* definition = nullptr;
  RechargeableActionHandler* handler = nullptr;
  RechargeableActionModel* model = nullptr;
  engine::Button* button = nullptr;
  engine::TextLabel* buttonText = nullptr;
  engine::TextLabel* remaining = nullptr;
};

TEST_F(RechargeableTest, AUseStartsTheCountdownWhichTicksAndRecharges) {
  Scene();
  EXPECT_FALSE(definition->InCooldown.Value()) << "never used: available";
  EXPECT_EQ(definition->RemainingTime.Value(), 0.f);
  EXPECT_TRUE(button->Owner().ActiveSelf());
  std::vector<float> ticks;
  // Attached before the press, because the first tick is raised inside the press itself, before
  // another frame runs.
  definition->CooldownTick.AddListener([&](float r) { ticks.push_back(r); });
  button->OnClick.Invoke();
  EXPECT_TRUE(definition->InCooldown.Value());
  EXPECT_FALSE(button->Owner().ActiveSelf());
  // 86399 seconds is 23 x 3600 + 59 x 60 + 59, so a full cooldown is one second short of a day and
  // fits the two-digit hours.
  EXPECT_EQ(remaining->GetText(), "23:59:59");
  EXPECT_EQ(ticks, std::vector<float>{86399.f}) << "a tick at the use";
  EXPECT_TRUE(engine::Prefs::GetString("action_time_daily").starts_with("\"2026-01-01T00:00:00"));
  World().Frames(1, 0.25);
  EXPECT_EQ(ticks.size(), 2u) << "the next frame ticks at once";
  // Three frames of 0.25 add up to 0.75 seconds since the last tick, which is not enough. The
  // fourth frame below completes the second and brings the third tick.
  World().Frames(3, 0.25);
  EXPECT_EQ(ticks.size(), 2u);
  World().Frames(1, 0.25);
  EXPECT_EQ(ticks.size(), 3u) << "then once per second of game time";
  int recharged = 0;
  definition->Recharged.AddListener([&] { ++recharged; });
  // More than the whole cooldown passes in one step, yet Recharged waits for the next call. The
  // zero-length Tick shows that the call itself raises it, not extra time. The wall clock stays
  // put, so within a run the countdown follows game time.
  handler->Tick(86400.f);
  EXPECT_EQ(recharged, 0) << "noticed on the frame after";
  handler->Tick(0.f);
  EXPECT_EQ(recharged, 1);
  EXPECT_FALSE(definition->InCooldown.Value());
  EXPECT_TRUE(button->Owner().ActiveSelf());
  // 90061.9 is one day, one hour, one minute and 1.9 seconds. The day is dropped and the fraction
  // cut, which leaves 01:01:01.
  EXPECT_EQ(CountdownText(90061.9f), "01:01:01") << "days dropped, truncated";
}

// Each row makes a use at kUtc, rebuilds the world at another instant and offset, and reads what
// is left. The result is the cooldown minus the elapsed seconds, held between zero and one full
// cooldown.
TEST_F(RechargeableTest, TheCooldownAcrossARestartFollowsElapsedTimeBetweenInstants) {
  struct Case {
    const char* name;
    double utcAfter;       // seconds from the use to the restart
    std::int64_t offset;   // local offset at the restart (the use was at +01:00)
    bool inCooldown;
    float remaining;
    const char* text;
  };
  // Ten seconds later leaves 86399 - 10 = 86389, or 23:59:49. A minute back would give 86459 and
  // is capped at 86399. When the offset drops from 3600 to 0 the local reading falls by almost an
  // hour, but 10 seconds have still elapsed. The last row lands on 2147483648, one more than a
  // signed 32-bit count can hold.
  const std::vector<Case> cases{
      {"ten seconds later", 10, 3600, true, 86389.f, "23:59:49"},
      {"a minute forward", 60, 3600, true, 86339.f, "23:58:59"},
      {"a day forward", 86400, 3600, false, 0.f, ""},
      {"a year forward", 365 * 86400.0, 3600, false, 0.f, ""},
      {"exactly the cooldown", 86399, 3600, false, 0.f, ""},
      {"a minute back", -60, 3600, true, 86399.f, "23:59:59"},   // never more than one cooldown
      {"a year back", -365 * 86400.0, 3600, true, 86399.f, "23:59:59"},
      {"daylight saving ends", 10, 0, true, 86389.f, "23:59:49"},  // the instant decides, not the wall reading
      {"daylight saving starts", 10, 7200, true, 86389.f, "23:59:49"},
      {"a zone change", 10, -5 * 3600, true, 86389.f, "23:59:49"},
      {"past the 32-bit seconds", 2147483648.0 - kUtc, 3600, false, 0.f, ""},
  };
  for (const auto& c : cases) {
    RestartWorld();
    Clock(kUtc, 3600);
    Scene();
    // Emitted on the definition rather than through the button, so the row does not depend on the
    // button being shown. Preferences outlive RestartWorld, and that is how the next world learns
    // of this use.
    definition->Performed.Emit();
    // Killed after the use: the use was saved at once.
    RestartWorld();
    Clock(kUtc + c.utcAfter, c.offset);
    Scene();
    EXPECT_EQ(definition->InCooldown.Value(), c.inCooldown) << c.name;
    // The comparison allows four float steps, about 0.03 seconds at this size, so an error of a
    // whole second still fails.
    EXPECT_FLOAT_EQ(definition->RemainingTime.Value(), c.remaining) << c.name;
    // Rows whose cooldown has run out carry an empty text as a filler, and it is not compared.
    if (c.inCooldown) {
      EXPECT_EQ(remaining->GetText(), c.text) << c.name;
    }
  }
}

TEST_F(RechargeableTest, ADamagedStoredUseIsLoggedAndReadAsNoUse) {
  // Written before Scene, because the stored use is read while the scene starts. The inner quotes
  // match the form a real use is stored in, so it is the date inside that cannot be read.
  engine::Prefs::SetString("action_time_daily", "\"yesterday\"");
  Scene();
  EXPECT_FALSE(definition->InCooldown.Value());
  EXPECT_FALSE(Logged(engine::LogType::Error).empty());
}

TEST_F(RechargeableTest, TheDailyMoneyPaysTheCurrentVenueAndTheReminderFollowsTheCooldown) {
  // Set before BuildMap so that the map comes up with venue 1 as the current one. Index 1 of the
  // rewards {10, 25} is why the ordinary money rows expect 25.
  engine::Prefs::SetInt("Current", 1);
  BuildMap({1, 1, -1});
  auto* services = World().CreateObject("Services");
  auto* inventory = &services->AddComponent<World::Looting::ServiceInventory>();
  auto* scheduler = &services->AddComponent<Modules::Notifications::ServiceNotificationScheduler>();
  World().Frames(1, 0.0);
  Scene();
  auto* rewards = World().CreateAsset<Modules::InAppPurchases::LootReward>("Rewards", [](auto& r) { r._rewards = {10, 25}; });
  auto* gems = World().CreateAsset<World::Looting::LootableDefinition>("Gems", [](auto& d) { d.guid = "gems"; });
  struct Case {
    bool hard;
    World::Looting::LootableDefinition* hardCurrency;
    World::Looting::LootableDefinition* paid;
    int amount;
  };
  // Ordinary money pays the venue's 25, and hard currency pays the entry's own 7. The third row
  // asks for hard currency but names none, so the grant falls back to the venue's money.
  for (const auto& c : std::vector<Case>{{false, nullptr, money, 25}, {true, gems, gems, 7}, {true, nullptr, money, 25}}) {
    auto& grant = World().CreateObject("Grant")->AddComponent<GetMoneyOnRechargeableActionPerformed>([&](auto& g) {
      g._lootReward = rewards;
      g._isHardCurrency = c.hard;
      g._hardLootEntry = World::Looting::LootEntry(c.hardCurrency, 7);
      g._rechargeableActionModel = model;
    });
    World::Looting::LootableDefinition* announced = nullptr;
    grant.MoneyReceived().AddListener([&](World::Looting::LootableDefinition* d) { announced = d; });
    // The balance carries over from row to row, and two rows pay the same money, so the gain is
    // measured instead of the total.
    const int before = inventory->GetAmount(c.paid);
    // The clock does not move between rows, so the later ones emit inside the cooldown the first
    // one began. The grant answers Performed itself and does not look at the cooldown.
    definition->Performed.Emit();
    EXPECT_EQ(inventory->GetAmount(c.paid) - before, c.amount);
    EXPECT_EQ(announced, c.paid);
    // A grant left alive would answer the next row's use as well, and the third row would gain 50
    // instead of 25. The frame lets the removal finish.
    World().Destroy(&grant.Owner());
    World().Frames(1, 0.0);
  }
  World().CreateObject("Reminder")->AddComponent<ScheduleNotificationOnActionRecharged>([&](auto& s) { s._action = model; });
  definition->Performed.Emit();
  // The reminder is due when the cooldown ends: 1767225600 + 86399 = 1767311999, which still fits
  // an int.
  EXPECT_EQ(scheduler->DailyOfferReadyTimestamp.Value(), static_cast<int>(kUtc) + 86399);
  // An index outside the list is held to its nearest end, so 9 reads the last reward and -3 the
  // first.
  EXPECT_EQ(rewards->GetReward(9), 25);
  EXPECT_EQ(rewards->GetReward(-3), 10);
}

// Nobody presses the button here: the view model makes the use itself at the start and again at
// each recharge, so the offer's countdown keeps running.
TEST_F(RechargeableTest, TheFakeTimerRestartsTheCountdownWheneverItEnds) {
  Scene();
  auto* text = &World().CreateObject("OfferTimer")->AddComponent<engine::TextLabel>();
  World().CreateObject("Offer")->AddComponent<FakeTimerOfferButtonViewModel>([&](auto& f) {
    f._rechargeableActionHandler = handler;
    f._remainingTimeOutput = text;
  });
  World().Frames(1, 0.0);
  EXPECT_TRUE(definition->InCooldown.Value()) << "a cycle starts at once";
  EXPECT_EQ(text->GetText(), "23:59:59") << "the frame after the use ticks";
  World().Frames(4, 0.25);
  EXPECT_EQ(text->GetText(), "23:59:58") << "a second of game time later";
  // 90000 seconds outlast the cooldown, and the following Tick raises the recharge. The timer
  // answers within that same call, so the action is already cooling down again when it returns.
  handler->Tick(90000.f);
  handler->Tick(0.f);
  EXPECT_TRUE(definition->InCooldown.Value()) << "the recharge starts the next cycle";
}

// A kill at each step of a daily use: before it, right after the press (no
// frame has run since), and a frame later. The use, its money and its reminder
// are kept together or not at all, and each use pays once.
TEST_F(RechargeableTest, AKillAtEachStepOfAUseKeepsTheUseItsMoneyAndItsReminderTogether) {
  enum class Step { BeforeTheUse, RightAfterThePress, AFrameLater };
  struct Case {
    Step step;
    bool kept;  // the use survives the kill
  };
  for (const auto& c : std::vector<Case>{{Step::BeforeTheUse, false}, {Step::RightAfterThePress, false},
                                         {Step::AFrameLater, true}}) {
    const int name = static_cast<int>(c.step);
    World::Looting::ServiceInventory* inventory = nullptr;
    Modules::Notifications::ServiceNotificationScheduler* scheduler = nullptr;
    World::Looting::LootableDefinition* gems = nullptr;
    // Both runs are built by this one function with the same guids, so the second run finds
    // whatever the first one stored. It reassigns the captured pointers, which would otherwise
    // still refer to the world that was killed.
    const auto start = [&] {
      auto* services = World().CreateObject("Services");
      inventory = &services->AddComponent<World::Looting::ServiceInventory>();
      scheduler = &services->AddComponent<Modules::Notifications::ServiceNotificationScheduler>();
      gems = World().CreateAsset<World::Looting::LootableDefinition>("Gems", [](auto& d) { d.guid = "gems"; });
      Scene();
      auto* reactions = World().CreateObject("Reactions");
      reactions->AddComponent<GetMoneyOnRechargeableActionPerformed>([&](auto& g) {
        g._isHardCurrency = true;
        g._hardLootEntry = World::Looting::LootEntry(gems, 7);
        g._rechargeableActionModel = model;
      });
      reactions->AddComponent<ScheduleNotificationOnActionRecharged>([&](auto& r) { r._action = model; });
      World().Frames(1, 0.0);
    };
    RestartWorld();
    engine::Prefs::DeleteAll();
    // Saving the emptied preferences matters because a kill goes back to the last save. Without
    // it, a row could come back with data from the row before.
    engine::Prefs::Save();
    Clock(kUtc, 3600);
    start();
    if (c.step != Step::BeforeTheUse) button->OnClick.Invoke();
    // In memory the payment is made during the press, so both use steps show 7 here. What is
    // missing after the restart was therefore lost by the kill.
    ASSERT_EQ(inventory->GetAmount(gems), c.step == Step::BeforeTheUse ? 0 : 7) << name;
    // This frame is the sole difference between the lost use and the kept one: what the press
    // changed is saved by the time it ends.
    if (c.step == Step::AFrameLater) World().Frames(1, 0.0);
    KillAndRestartWorld();
    // One minute is far less than the cooldown, so a use that was kept must still be cooling down.
    Clock(kUtc + 60, 3600);
    start();
    EXPECT_EQ(definition->InCooldown.Value(), c.kept) << name;
    EXPECT_EQ(inventory->GetAmount(gems), c.kept ? 7 : 0) << name;
    // The timestamp counts local time, so the one-hour offset is added to the UTC instant and the
    // cooldown. Zero means that no reminder was stored.
    EXPECT_EQ(scheduler->DailyOfferReadyTimestamp.Value(), c.kept ? static_cast<int>(kUtc) + 3600 + 86399 : 0) << name;
    EXPECT_EQ(button->Owner().ActiveSelf(), !c.kept) << name;
    // A lost use left the button available, so the player can press again. The balance then ends
    // at 7 for each step, not 14 for a use paid twice or 0 for one paid nowhere.
    if (!c.kept) button->OnClick.Invoke();
    EXPECT_EQ(inventory->GetAmount(gems), 7) << "one use, one payment, step " << name;
    EXPECT_TRUE(definition->InCooldown.Value()) << name;
  }
}

}  // namespace
