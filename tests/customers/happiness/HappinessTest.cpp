/*
 * Drives the happiness models, presenters, views and service inside a test world, where time moves
 * only when a test steps frames of a chosen length. A guest's signals start its patience and apply
 * it; the patience drains from 60 s and is read as a fraction from 0 to 1, and applying it looks
 * up a band that raises or lowers the service's global value. Tests that apply through a guest or
 * rely on timed smile draws create the service before the customers. Expected numbers follow from
 * frame count times step, so changing a step or a frame count means working the expectations out
 * again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/services/startup/ModelSplashscreen.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "customers/happiness/CustomerHappinessModel.h"
#include "customers/happiness/HappinessTypes.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "customers/happiness/UiCustomersHappiness.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace happiness_test {

// Adds nothing to its bases: the StartHappiness and ApplyHappiness signals that the tests emit are
// inherited. Emitting them stands in for a customer arriving and being served.
class Guest : public Core::MVVM::AViewModel, public Customers::Happiness::IHappinessCustomer {
  BRIO_COMPONENT(Guest, Core::MVVM::AViewModel)
};

}  // namespace happiness_test

namespace {

using Customers::Happiness::ApplyHappinessType;
using Customers::Happiness::CustomerHappinessModel;
using Customers::Happiness::CustomerHappinessPresenter;
using Customers::Happiness::CustomerHappinessView;
using Customers::Happiness::HappinessRangeData;
using Customers::Happiness::ServiceCustomersHappiness;
using Customers::Happiness::ShowCustomerSmileHappiness;
using Customers::Happiness::SpriteRange;
using Customers::Happiness::UiCustomersHappinessBarModel;
using Customers::Happiness::UiCustomersHappinessBarView;
using Customers::Happiness::UiCustomersHappinessPresenter;
using engine::Vector2;
using happiness_test::Guest;

// A quarter of a second is exact in binary floating point, so sums of steps carry no rounding
// error: 4 frames are exactly 1 s and 240 frames exactly 60 s.
constexpr double kStep = 0.25;  // under the frame-time cap

class HappinessTest : public brio::testing::EngineTest {
 protected:
  engine::Sprite* Sprite(const std::string& name) { return World().CreateAsset<engine::Sprite>(name); }

  // The chance defaults to 0, so a smile comes from an explicit show or from the forced draw after
  // repeated failures, not from luck. The returned pointer belongs to the world, like the other
  // objects made here.
  ServiceCustomersHappiness* Service(std::vector<HappinessRangeData> ranges, float chance = 0.f) {
    return &World().CreateObject("Happiness")->AddComponent<ServiceCustomersHappiness>(
        [&](ServiceCustomersHappiness& s) {
          // The callback captures the by-value parameter by reference, so the move empties only
          // this function's copy. That works because the component is filled in during the
          // AddComponent call.
          s._ranges = std::move(ranges);
          s._showViewSettings._chance = chance;
        });
  }

  // Both pointers are non-owning. The world owns the objects, so neither may be used after a test
  // destroys the guest's object.
  struct Customer {
    Guest* guest;
    CustomerHappinessModel* model;
  };
  // A guest with a happiness model below it, a presenter and no view.
  Customer MakeCustomer(const std::string& name, std::vector<SpriteRange> smiles = {{{0.f, 1.f}, {}}}) {
    // The guest sits on the parent and the model on a child, so switching the guest's object off
    // also takes the model out of the active hierarchy. The pooling tests depend on this.
    auto* o = World().CreateObject(name);
    auto* guest = &o->AddComponent<Guest>();
    auto* child = World().CreateObject(name + "Happiness", o);
    auto* model = &child->AddComponent<CustomerHappinessModel>([&](CustomerHappinessModel& m) {
      m._smileRanges = std::move(smiles);
    });
    // Added after the model because its callback needs the finished model pointer. It shares the
    // child object with the model.
    child->AddComponent<CustomerHappinessPresenter>([&](CustomerHappinessPresenter& p) { p._model = model; });
    return {guest, model};
  }

  // The bands share the bound 0.5 on purpose, and the add row comes first, so row order decides
  // that value. The two amounts differ, 0.1 up and 0.2 down, so a result shows which row was used.
  static std::vector<HappinessRangeData> DefaultRows() {
    return {{{0.5f, 1.f}, 0.1f, ApplyHappinessType::Add, {}},
            {{0.f, 0.5f}, 0.2f, ApplyHappinessType::Remove, {}}};
  }
};

// Covers one full visit and the start of the next: idle, draining, empty, applied, then reset by
// switching the object off and on.
TEST_F(HappinessTest, PatienceRunsOnGameTimeFromStartAndResetsOnEveryEnable) {
  Service(DefaultRows());
  Customer c = MakeCustomer("Guest");
  int over = 0;
  c.model->HappinessOver.AddListener(Core::MVVM::Listener<>(c.model, [&] { ++over; }));

  World().Frames(20, kStep);  // not started: nothing drops
  EXPECT_FLOAT_EQ(c.model->Happiness.Value(), 1.f);

  c.guest->StartHappiness.Emit();
  EXPECT_TRUE(c.model->IsStarted.Value());
  // 180 frames of 0.25 s take 45 s off 60, leaving 15 / 60 = 0.25. The 20 frames before the start
  // must not count, or this would read 10 / 60.
  World().Frames(180, kStep);  // 45 s
  EXPECT_NEAR(c.model->Happiness.Value(), 0.25f, 1e-4f);
  // This brings the total to 65 s, so about 20 frames run with the patience already at zero. The
  // value must stay clamped there and HappinessOver must not fire again on those frames.
  World().Frames(80, kStep);  // past 60 s
  EXPECT_EQ(c.model->Happiness.Value(), 0.f);
  EXPECT_EQ(over, 1);

  c.guest->ApplyHappiness.Emit();
  EXPECT_TRUE(c.model->WasHappinessApplied.Value());
  // Back to the pool and out again: a fresh visit.
  c.guest->Owner().SetActive(false);
  // Enabling must restore the time as well as the flags; a leftover time of 0 would end the new
  // visit at once.
  c.guest->Owner().SetActive(true);
  EXPECT_FLOAT_EQ(c.model->Happiness.Value(), 1.f);
  EXPECT_FALSE(c.model->IsStarted.Value());
  EXPECT_FALSE(c.model->WasHappinessApplied.Value());
  EXPECT_FLOAT_EQ(c.model->CurrentTime(), 60.f);
}

// One service is shared by the cases, so the global value is set before each one and no case
// depends on the one before.
TEST_F(HappinessTest, ApplyingMovesTheGlobalValueByTheFirstMatchingBandAndStaysInsideZeroToOne) {
  struct Case {
    const char* name;
    float global;
    float customer;
    float expected;
  };
  // Clamping comes after the band's amount: 0.95 + 0.1 = 1.05 becomes 1, and 0.1 - 0.2 = -0.1
  // becomes 0. A customer value of 1.5 lies in neither band and falls back to row 0, which adds
  // 0.1.
  const Case cases[] = {
      {"add band", 0.5f, 0.75f, 0.6f},
      {"remove band", 0.5f, 0.25f, 0.3f},
      {"shared bound takes the first row", 0.5f, 0.5f, 0.6f},
      {"no band applies row 0", 0.5f, 1.5f, 0.6f},
      {"clamped at 1", 0.95f, 1.f, 1.f},
      {"clamped at 0", 0.1f, 0.f, 0.f},
  };
  auto* service = Service(DefaultRows());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->GlobalHappiness.SetValue(c.global);
    service->ApplyHappiness(c.customer);
    EXPECT_FLOAT_EQ(service->Value(), c.expected);
  }
}

TEST_F(HappinessTest, EmptyBandsLeaveTheGlobalValueAndShowNoSmileWithOneErrorEach) {
  auto* service = Service({});
  // With no rows there is no row 0 to fall back on, so the starting value of 0.5 has to survive
  // both calls below.
  EXPECT_FLOAT_EQ(service->Value(), 0.5f);
  service->ApplyHappiness(1.f);
  service->ApplyHappiness(0.f);
  EXPECT_FLOAT_EQ(service->Value(), 0.5f);
  Customer c = MakeCustomer("Guest", {});
  EXPECT_FALSE(c.model->HasSuitableRange());
  EXPECT_EQ(c.model->GetSmileRange(), nullptr);
  // Two applies and two smile lookups ran on empty lists, yet two errors are expected in total, so
  // the calls must not each log one.
  EXPECT_EQ(Logged(engine::LogType::Error).size(), 2u);
}

// Follows the whole path from the guest's signal to the service. Happiness of 50 / 60 falls in the
// upper band, so the global value goes from 0.5 to 0.6.
TEST_F(HappinessTest, ServedCustomerAppliesThroughItsPresenterOnce) {
  auto* service = Service(DefaultRows());
  Customer c = MakeCustomer("Guest");
  c.guest->StartHappiness.Emit();
  World().Frames(40, kStep);  // 10 s: happiness 5/6
  // Set by hand because ten seconds of draws may or may not have left a smile showing. Starting
  // from a known true makes the later false proof that applying hides it.
  c.model->Visible.SetValue(true);
  c.guest->ApplyHappiness.Emit();
  EXPECT_FLOAT_EQ(service->Value(), 0.6f);
  EXPECT_TRUE(c.model->WasHappinessApplied.Value());
  EXPECT_FALSE(c.model->Visible.Value());
}

TEST_F(HappinessTest, ShownSmileHidesAfterItsDurationAndBlocksTheCustomer) {
  Service(DefaultRows());
  Customer c = MakeCustomer("Guest");
  c.model->ShowHappiness(2.f, 3.f);
  EXPECT_TRUE(c.model->Visible.Value());
  // 7 frames are 1.75 s, just short of the 2 s duration; the two that follow reach 2.25 s and pass
  // it.
  World().Frames(7, kStep);
  EXPECT_TRUE(c.model->Visible.Value());
  World().Frames(2, kStep);
  EXPECT_FALSE(c.model->Visible.Value());
  // The block starts at 3 s when the smile hides on the eighth frame, and that frame and the ninth
  // each take off 0.25 s, leaving 2.5.
  EXPECT_GT(c.model->BlockVisibleTime.Value(), 2.f);
  c.model->ShowHappiness(2.f, 3.f);  // blocked
  EXPECT_FALSE(c.model->Visible.Value());

  // A wait whose model was destroyed does nothing.
  Customer gone = MakeCustomer("Gone");
  gone.model->ShowHappiness(1.f, 3.f);
  World().Destroy(&gone.guest->Owner());
  // 8 frames are 2 s, well past the 1 s wait, so the wait comes due while its model no longer
  // exists.
  World().Frames(8, kStep);
  ExpectNoErrors();
}

// The four cases share one world and run 10 frames together, 2.5 s. That stays short of the draw
// forced at 4 s, which could show a smile of its own and upset the checks; longer cases would need
// to allow for it.
TEST_F(HappinessTest, SmileWaitsEndOnPooledModelsAndNeverInTheFrameTheyStart) {
  Service(DefaultRows());
  struct Case {
    const char* name;
    float duration;
    bool pooled;
    int framesVisible;  // whole frames still showing after the show
  };
  // A 1 s smile shows for 3 whole frames and hides on the fourth. Zero and NaN must both end on
  // the first frame; NaN matters because comparisons with it are false, so a wait tested with a
  // plain comparison could last forever.
  for (const Case& k : {Case{"Zero", 0.f, false, 0}, Case{"NaN", std::nanf(""), false, 0},
                        Case{"Pooled", 1.f, true, 3}, Case{"Shown", 1.f, false, 3}}) {
    SCOPED_TRACE(k.name);
    Customer c = MakeCustomer(k.name);
    c.model->ShowHappiness(k.duration, 3.f);
    // The object is switched off after the show, so the wait has to finish without the model's own
    // tick. That is also why its block stays at the full 3 s.
    if (k.pooled) c.guest->Owner().SetActive(false);
    for (int f = 0; f < k.framesVisible; ++f) {
      World().Frames(1, kStep);
      EXPECT_TRUE(c.model->Visible.Value()) << "frame " << f;
    }
    World().Frames(1, kStep);
    EXPECT_FALSE(c.model->Visible.Value());
    // Hidden before the frame's updates: an enabled model has ticked its block once.
    EXPECT_FLOAT_EQ(c.model->BlockVisibleTime.Value(), k.pooled ? 3.f : 3.f - static_cast<float>(kStep));
  }
}

// Two of the three customers can't be candidates: one has already been applied, and the other has
// a smile range of 0 to 0.5 while its happiness, never started, stays at 1. Only the third may
// show a smile.
TEST_F(HappinessTest, WithNoChanceEveryFourthDrawForcesASmileOnACandidate) {
  auto* service = Service(DefaultRows(), 0.f);
  Customer applied = MakeCustomer("Applied");
  applied.model->WasHappinessApplied.SetValue(true);
  Customer outOfBand = MakeCustomer("OutOfBand", {{{0.f, 0.5f}, {}}});
  Customer c = MakeCustomer("Guest");
  auto* smiles = static_cast<ShowCustomerSmileHappiness*>(service->ShowBehaviour());

  std::vector<int> shownAt;
  for (int second = 1; second <= 12; ++second) {
    const bool before = c.model->Visible.Value();
    // Four frames make one second, so each pass spans one draw. Comparing visibility before and
    // after records only the moment a smile appears, not the seconds it stays up.
    World().Frames(4, kStep);
    if (!before && c.model->Visible.Value()) shownAt.push_back(second);
  }
  // A draw each second; forced at the 4th; the smile lasts 2-4 s and then
  // blocks for 3 s, so the draw at 8 finds no candidate; the next forced one is at 12.
  ASSERT_FALSE(shownAt.empty());
  EXPECT_EQ(shownAt.front(), 4);
  for (int s : shownAt) EXPECT_EQ(s % 4, 0);
  EXPECT_FALSE(applied.model->Visible.Value());
  EXPECT_FALSE(outOfBand.model->Visible.Value());
  // The run ends on a forced draw. The smile from second 4 is over by 8 at the latest and its
  // block by 11, so the customer is free at 12 and the success there clears the count.
  EXPECT_EQ(smiles->FailedAttemptsCount(), 0);
}

// Covers the view's ownership of its canvas: adding the view detaches the canvas from the
// customer, yet destroying the customer must still remove it.
TEST_F(HappinessTest, BubbleIsDetachedScalesInOverPointFourSecondsAndGoesWithTheView) {
  auto* customer = World().CreateObject("Customer");
  auto* canvasObject = World().CreateObject("Canvas", customer);
  auto* canvas = &canvasObject->AddComponent<engine::Canvas>();
  auto* bubble = World().CreateObject("Bubble", canvasObject);
  // Set before the view is added, because the view zeroes the scale on setup and has to grow the
  // bubble back to this size. A scale other than 1 shows that the original is remembered.
  bubble->Tf().SetLocalScale(engine::Vector3(2.f));
  auto* view = &customer->AddComponent<CustomerHappinessView>([&](CustomerHappinessView& v) {
    v._uiParent = &bubble->Tf();
    v._canvas = canvas;
  });
  EXPECT_EQ(canvasObject->Parent(), nullptr);
  EXPECT_FALSE(bubble->ActiveSelf());
  EXPECT_EQ(bubble->Tf().LocalScale(), engine::Vector3(0.f));

  view->Show();
  EXPECT_TRUE(bubble->ActiveSelf());
  // 0.3 s is inside the 0.4 s growth, so the scale must still be below 2; three more frames pass
  // the end and it must have landed on 2.
  World().Frames(3, 0.1);
  EXPECT_LT(bubble->Tf().LocalScale().x, 2.f);
  World().Frames(3, 0.1);
  EXPECT_FLOAT_EQ(bubble->Tf().LocalScale().x, 2.f);
  view->Hide();
  World().Frames(6, 0.1);
  EXPECT_FALSE(bubble->ActiveSelf());

  // A Ref is used instead of the raw pointer because it can be tested after the object is
  // destroyed.
  engine::Ref<engine::Object> canvasRef(canvasObject);
  World().Destroy(customer);
  World().Frame();
  EXPECT_FALSE(canvasRef);
}

// Checks that the first value appears at once while later changes are eased, and that the smile
// comes from the band that was applied.
TEST_F(HappinessTest, BarStartsAtTheValueThenEasesTowardsEachChangeWithItsSmile) {
  auto* happy = Sprite("Happy");
  auto* service = Service({{{0.5f, 1.f}, 0.1f, ApplyHappinessType::Add, happy},
                           {{0.f, 0.5f}, 0.2f, ApplyHappinessType::Remove, {}}});
  auto* bar = World().CreateObject("Bar");
  auto* model = &bar->AddComponent<UiCustomersHappinessBarModel>();
  auto* fill = &World().CreateObject("Fill", bar)->AddComponent<engine::Image>();
  auto* smile = &World().CreateObject("Smile", bar)->AddComponent<engine::Image>();
  auto* view = &bar->AddComponent<UiCustomersHappinessBarView>([&](UiCustomersHappinessBarView& v) {
    v._happinessFill = fill;
    v._smile = smile;
  });
  bar->AddComponent<UiCustomersHappinessPresenter>([&](UiCustomersHappinessPresenter& p) {
    p._model = model;
    p._view = view;
  });
  // A zero-length frame lets the bar set itself up without any easing time, so a fill of 0.5 can
  // only come from taking the value directly.
  World().Frame(0.0);
  EXPECT_FLOAT_EQ(fill->FillAmount(), 0.5f);

  service->ApplyHappiness(0.9f);
  EXPECT_FLOAT_EQ(view->EndHappinessValue(), 0.6f);
  EXPECT_EQ(smile->GetSprite().TryGet(), happy);
  // 0.05 s at speed 10 covers half of the gap from 0.5 to 0.6, giving 0.55. The gap keeps
  // shrinking by a share of what is left, hence the 30 further frames and the tolerance.
  World().Frame(0.05);  // half the gap at lerp speed 10
  EXPECT_NEAR(fill->FillAmount(), 0.55f, 1e-4f);
  World().Frames(30, 0.05);
  EXPECT_NEAR(fill->FillAmount(), 0.6f, 1e-4f);
}

// Loads the level twice through the scene manager, since the reset belongs to the loading sequence
// and not to creating the service.
TEST_F(HappinessTest, EveryPrewarmSetsTheGlobalValueBackToItsDefault) {
  ServiceCustomersHappiness* seen = nullptr;
  auto build = [&] {
    // Each load builds a new service, so the pointer is replaced here and the checks below read
    // the one from the latest load. The lambda holds a reference to the local, which has to
    // outlive the loads.
    seen = &engine::CreateObject("Happiness")->AddComponent<ServiceCustomersHappiness>(
        [](ServiceCustomersHappiness& s) { s._defaultHappiness = 0.3f; });
    seen->GlobalHappiness.SetValue(0.9f);  // moved before the level's prewarm
  };
  engine::SceneManager::SetBuildList({{"Start", [] {}}, {"Loader", [] {}}, {"Level", build}});
  auto* splash = World().CreateObject("~ Splash ~");
  // The splash and core objects must survive scene changes; the manager reference taken below is
  // still used after the first load.
  World().KeepAcrossLoads(splash);
  splash->AddComponent<Core::Services::ModelSplashscreen>();
  auto* core = World().CreateObject("~ Core ~");
  World().KeepAcrossLoads(core);
  auto& sm = core->AddComponent<Core::Services::ServiceSceneManager>(
      [](Core::Services::ServiceSceneManager& s) { s.loaderIndex = 1; });
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    if (load > 0) sm.LoadLevel();
    // Waits for Ready to drop before waiting for it to rise. On the second load it is still true
    // from the first, so waiting only for true would pass before anything had loaded.
    ASSERT_TRUE(World().RunUntil([&] { return !sm.Ready.Value(); }, 50, 0.05));
    ASSERT_TRUE(World().RunUntil([&] { return sm.Ready.Value(); }, 400, 0.05));
    ASSERT_NE(seen, nullptr);
    EXPECT_FLOAT_EQ(seen->Value(), 0.3f);
    seen->GlobalHappiness.SetValue(0.8f);
  }
}

// A model whose tick changes nothing leaves the frame's pass; each cause below
// must bring it back, so that its patience reads what a tick every frame gives.
float PatienceAfter(int steps, float left = 60.f) {
  // Repeats the subtraction and clamp one step at a time, as a tick would. For example, 8 steps
  // leave 58 s, which returns 58 / 60.
  for (int i = 0; i < steps; ++i) left = std::clamp(left - static_cast<float>(kStep), 0.f, 60.f);
  return left / 60.f;
}

// One way of waking a resting model, with the results expected from it. The model must already be
// at rest when run is called, which the test checks first.
struct PatienceCause {
  // Used as the suffix of the generated test name, so it must be unique and made of letters and
  // digits.
  const char* name;
  // Brings the model to rest, applies the cause, runs frames; returns the expected happiness.
  float (*run)(engine::World& world, Guest& guest, CustomerHappinessModel& model);
  float block;  // the expected BlockVisibleTime afterwards
};

class HappinessPatiencePassTest : public HappinessTest, public ::testing::WithParamInterface<PatienceCause> {};

TEST_P(HappinessPatiencePassTest, AModelAtRestComesBackOnWhatChangesItsTick) {
  Service(DefaultRows())->_showViewSettings._checkForFailures = false;  // no smile blocks it on its own
  Customer c = MakeCustomer("Guest");
  int over = 0;
  c.model->HappinessOver.AddListener(Core::MVVM::Listener<>(c.model, [&] { ++over; }));
  // An unstarted model with no block has nothing to change, so a few frames are enough for it to
  // leave the pass. Without the check that follows, a model that never rested would pass every
  // case.
  World().Frames(3, kStep);
  ASSERT_FALSE(c.model->Ticking());  // not started: at rest
  const float expected = GetParam().run(World(), *c.guest, *c.model);
  EXPECT_FLOAT_EQ(c.model->Happiness.Value(), expected);
  EXPECT_FLOAT_EQ(c.model->BlockVisibleTime.Value(), GetParam().block);
  EXPECT_LE(over, 1);  // once a visit at most
}

INSTANTIATE_TEST_SUITE_P(
    Causes, HappinessPatiencePassTest,
    ::testing::Values(
        PatienceCause{"Started",
                      [](engine::World& w, Guest& g, CustomerHappinessModel&) {
                        g.StartHappiness.Emit();
                        w.Frames(8, kStep);
                        return PatienceAfter(8);
                      },
                      0.f},
        PatienceCause{"StartedFlagWrittenFromOutside",
                      [](engine::World& w, Guest&, CustomerHappinessModel& m) {
                        // Writes the flag directly instead of emitting the guest's signal, so
                        // waking must hang on the value itself and not on the signal's handler.
                        m.IsStarted.SetValue(true);
                        w.Frames(5, kStep);
                        return PatienceAfter(5);
                      },
                      0.f},
        PatienceCause{"StoppedThenStartedAgain",
                      [](engine::World& w, Guest& g, CustomerHappinessModel& m) {
                        g.StartHappiness.Emit();
                        w.Frames(4, kStep);
                        m.IsStarted.SetValue(false);
                        w.Frames(4, kStep);  // nothing drops, nor after it rests
                        m.IsStarted.SetValue(true);
                        w.Frames(4, kStep);
                        // Only the 4 frames before the stop and the 4 after the restart count, 2 s
                        // in all; the pause costs nothing and loses nothing.
                        return PatienceAfter(8);
                      },
                      0.f},
        PatienceCause{"BlockRaised",
                      [](engine::World& w, Guest&, CustomerHappinessModel& m) {
                        // Patience isn't running here, so happiness stays at 1 and only the block
                        // needs the tick: 1 - 2 × 0.25 = 0.5.
                        m.BlockVisibleTime.SetValue(1.f);
                        w.Frames(2, kStep);
                        return 1.f;
                      },
                      0.5f},
        PatienceCause{"BlockRaisedAfterItRanOut",
                      [](engine::World& w, Guest&, CustomerHappinessModel& m) {
                        m.BlockVisibleTime.SetValue(0.5f);
                        // The 0.5 s block is gone after 2 frames, and the other 4 let the model
                        // come to rest again, so the second raise has to wake it anew.
                        w.Frames(6, kStep);
                        m.BlockVisibleTime.SetValue(1.f);
                        w.Frames(1, kStep);
                        return 1.f;
                      },
                      0.75f},
        PatienceCause{"HappinessWrittenAtZero",
                      [](engine::World& w, Guest& g, CustomerHappinessModel& m) {
                        g.StartHappiness.Emit();
                        w.Frames(250, kStep);  // past 60 s: at rest at zero
                        // Happiness follows from the remaining time, which is 0, so the next tick
                        // must replace the written 0.7 with 0. The over signal has already fired
                        // for this visit and must not fire again.
                        m.Happiness.SetValue(0.7f);
                        w.Frames(1, kStep);
                        return 0.f;
                      },
                      0.f},
        PatienceCause{"EnabledAgainAfterZero",
                      [](engine::World& w, Guest& g, CustomerHappinessModel&) {
                        g.StartHappiness.Emit();
                        w.Frames(250, kStep);
                        g.Owner().SetActive(false);
                        g.Owner().SetActive(true);
                        // Enabling refills the patience but also clears the started flag, so a
                        // second start is needed before the 6 frames count.
                        g.StartHappiness.Emit();
                        w.Frames(6, kStep);
                        return PatienceAfter(6);
                      },
                      0.f},
        PatienceCause{"CustomerGone",
                      [](engine::World& w, Guest& g, CustomerHappinessModel&) {
                        g.StartHappiness.Emit();
                        w.Frames(4, kStep);
                        // Destroys only the guest component, not its object, so the child with the
                        // model lives on and the test can still read its happiness. The value must
                        // hold at the 4 frames already spent.
                        w.Destroy(&g);
                        w.Frames(4, kStep);  // no customer: the patience stops
                        return PatienceAfter(4);
                      },
                      0.f}),
    [](const ::testing::TestParamInfo<PatienceCause>& info) { return std::string(info.param.name); });

}  // namespace
