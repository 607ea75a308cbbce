/*
 * Checks the haptic service, which turns pattern requests into device pulses, and the binding that
 * sends a request when a view model's command fires. Requests pass a player setting and a shared
 * throttle of 30 ms of real time, and what comes through is read back from the device's pulse
 * list. Tests advance real time by hand, so each gap between two requests is exact. Inside the
 * editor a request writes a log line instead of a pulse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/bindings/ScriptableBool.h"
#include "core/mvvm/AViewModel.h"
#include "core/services/startup/BindHaptic.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "platform/Haptics.h"
#include "tests/support/EngineTest.h"

namespace haptic_test {

using Core::Haptic::BindHaptic;
using Core::Haptic::HapticPattern;
using Felt = platform::HapticPattern;
using Core::Haptic::ServiceBrioHaptic;
using Core::MVVM::Bindings::Sounds::ScriptableBool;

// Exposes the command under the name Landed, which is the string the bindings below use to find
// it.
class HapticModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(HapticModel, Core::MVVM::AViewModel)
 public:
  Core::MVVM::ObservableCommand<> Landed;
  HapticModel() { BRIO_EXPOSE(Landed); }
};

// States the expected mapping separately from the service, so a mistake there cannot hide itself.
// The last return is reached only by a value that matches none of the seven cases.
Felt Feel(HapticPattern p) {
  switch (p) {
    case HapticPattern::Light: return Felt::LightImpact;
    case HapticPattern::Medium: return Felt::MediumImpact;
    case HapticPattern::Heavy: return Felt::HeavyImpact;
    case HapticPattern::Selection: return Felt::Selection;
    case HapticPattern::Success: return Felt::Success;
    case HapticPattern::Warning: return Felt::Warning;
    case HapticPattern::Failure: return Felt::Failure;
  }
  return Felt::LightImpact;
}

class HapticTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setting = World().CreateAsset<ScriptableBool>("Haptics", [](ScriptableBool& s) {
      s.guid = "haptics";
      s.initialValue = true;
    });
  }
  // Needs the setting made in SetUp, which starts switched on. Each call creates a new object with
  // its own service.
  ServiceBrioHaptic& Service() {
    return World().CreateObject("Haptic")->AddComponent<ServiceBrioHaptic>(
        [&](ServiceBrioHaptic& h) { h.hapticEnabled = setting; });
  }
  // What the player felt, in order.
  static std::vector<Felt> Played() {
    std::vector<Felt> out;
    for (auto& p : platform::HapticDevice::Pulses()) out.push_back(p.pattern);
    return out;
  }

  ScriptableBool* setting = nullptr;
};

TEST_F(HapticTest, OnePulsePerThirtyMillisecondsOfRealTimeWhateverThePattern) {
  auto& haptic = Service();
  struct Case {
    HapticPattern first, second;
    // The limit is inclusive: 0.029 s drops the second request, 0.03 s lets it through.
    double apart;  // real seconds between the two requests
    bool secondPlays;
  };
  const Case cases[] = {
      {HapticPattern::Light, HapticPattern::Light, 0.01, false},
      {HapticPattern::Light, HapticPattern::Heavy, 0.01, false},  // one throttle for every pattern
      {HapticPattern::Success, HapticPattern::Failure, 0.029, false},
      {HapticPattern::Light, HapticPattern::Medium, 0.03, true},
      {HapticPattern::Selection, HapticPattern::Warning, 0.5, true},
  };
  for (const Case& c : cases) {
    // All cases use one service, so the pause lets the throttle of the previous case run out.
    // Clearing the device then removes that case's pulses.
    World().AdvanceReal(1.0);
    platform::HapticDevice::Clear();
    haptic.Pattern(c.first);
    World().AdvanceReal(c.apart);
    haptic.Pattern(c.second);
    // The first request always plays; the second is expected only where the gap is long enough.
    std::vector<Felt> expected{Feel(c.first)};
    if (c.secondPlays) expected.push_back(Feel(c.second));
    EXPECT_EQ(Played(), expected) << c.apart;
  }
}

TEST_F(HapticTest, ADroppedPulseIsNotQueued) {
  auto& haptic = Service();
  haptic.Light();
  World().AdvanceReal(0.01);
  haptic.Heavy();
  // Gives a queued pulse time to come out late. The heavy one was dropped for good, so the list
  // stays at one entry.
  World().Frames(10);
  EXPECT_EQ(Played(), std::vector<Felt>{Felt::LightImpact});
}

TEST_F(HapticTest, TheSwitchGatesEveryPulseWithoutTouchingTheThrottle) {
  auto& haptic = Service();
  setting->Observable.SetValue(false);
  haptic.Light();
  haptic.Heavy();
  EXPECT_TRUE(platform::HapticDevice::Pulses().empty());
  // Had a blocked request claimed the throttle, this would no longer be zero, and the heavy pulse
  // below would be lost because no time passes in between.
  EXPECT_EQ(haptic.ReadyAt(), 0.0);

  setting->Observable.SetValue(true);
  haptic.Heavy();
  EXPECT_EQ(Played(), std::vector<Felt>{Felt::HeavyImpact});
}

TEST_F(HapticTest, TheThrottleCountsRealTimeDuringAPrewarm) {
  auto& haptic = Service();
  // Real time runs 0.01, 0.03 and 0.041 s at the three requests. The first plays, the second is
  // 0.02 s later and dropped, the third is 0.031 s later and plays, which makes two.
  engine::Time::SetTimeScale(15.f);
  World().Frame(0.01);
  haptic.Light();
  // 0.02 s of real time is 0.3 s of game time at 15x: still within the throttle.
  World().Frame(0.02);
  haptic.Light();
  World().Frame(0.011);
  haptic.Light();
  EXPECT_EQ(platform::HapticDevice::Pulses().size(), 2u);
}

TEST_F(HapticTest, InsideTheEditorNothingVibratesAndEachRequestLogs) {
  engine::Application::MutableFacts().isEditor = true;
  auto& haptic = Service();
  haptic.Success();
  // Keeps the requests far enough apart that the throttle has no say in the result.
  World().AdvanceReal(1.0);
  haptic.Success();
  EXPECT_TRUE(platform::HapticDevice::Pulses().empty());
  EXPECT_EQ(Logged(engine::LogType::Log), (std::vector<std::string>{"Vibration", "Vibration"}));
}

TEST_F(HapticTest, APatternOutsideTheEnumerationIsRefused) {
  auto& haptic = Service();
  try {
    haptic.Pattern(static_cast<HapticPattern>(7));
    // FAIL leaves the test at once, so the checks below run only after the expected error was
    // caught.
    FAIL() << "no error";
  } catch (const engine::ArgumentOutOfRangeError& e) {
    EXPECT_EQ(e.ParamName(), "pattern");
  }
  EXPECT_TRUE(platform::HapticDevice::Pulses().empty());
  EXPECT_EQ(haptic.ReadyAt(), 0.0);  // refused before the throttle was asked
}

TEST_F(HapticTest, TheBindingPlaysItsPatternOnEveryEmission) {
  Service();
  auto* view = World().CreateObject("Pile");
  auto& model = view->AddComponent<HapticModel>();
  // The binding sits on a child object and still finds the model on its parent.
  auto* child = World().CreateObject("Feedback", view);
  child->AddComponent<BindHaptic>([](BindHaptic& b) {
    b.property = "Landed";
    b.pattern = HapticPattern::Medium;
  });
  model.Landed.Emit();
  // Longer than the 30 ms throttle, so both emissions can be felt.
  World().AdvanceReal(0.05);
  model.Landed.Emit();
  EXPECT_EQ(Played(), (std::vector<Felt>{Felt::MediumImpact, Felt::MediumImpact}));
}

TEST_F(HapticTest, TheBindingWithoutAServiceLogsTheLocatorError) {
  auto* view = World().CreateObject("Pile");
  auto& model = view->AddComponent<HapticModel>();
  view->AddComponent<BindHaptic>([](BindHaptic& b) { b.property = "Landed"; });
  // No service was created here. The error ends up in the log and does not escape from Emit into
  // the test.
  model.Landed.Emit();
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Exception, "Service ServiceBrioHaptic not registered"));
}

TEST_F(HapticTest, EachPatternPlaysItsOwnPulse) {
  auto& haptic = Service();
  // Each pattern is asked for twice, through its own method and through Pattern, and both must
  // give the same pulse.
  struct Case {
    void (ServiceBrioHaptic::*call)();
    HapticPattern pattern;
    Felt felt;
  };
  const Case cases[] = {
      {&ServiceBrioHaptic::Light, HapticPattern::Light, Felt::LightImpact},
      {&ServiceBrioHaptic::Medium, HapticPattern::Medium, Felt::MediumImpact},
      {&ServiceBrioHaptic::Heavy, HapticPattern::Heavy, Felt::HeavyImpact},
      {&ServiceBrioHaptic::Selection, HapticPattern::Selection, Felt::Selection},
      {&ServiceBrioHaptic::Success, HapticPattern::Success, Felt::Success},
      {&ServiceBrioHaptic::Warning, HapticPattern::Warning, Felt::Warning},
      {&ServiceBrioHaptic::Failure, HapticPattern::Failure, Felt::Failure},
  };
  for (const Case& c : cases) {
    World().AdvanceReal(1.0);
    platform::HapticDevice::Clear();
    (haptic.*c.call)();
    // Without this pause the second request would fall into the throttle and only one pulse would
    // be recorded.
    World().AdvanceReal(1.0);
    haptic.Pattern(c.pattern);
    EXPECT_EQ(Played(), (std::vector<Felt>{c.felt, c.felt})) << static_cast<int>(c.pattern);
  }
}

}  // namespace haptic_test
