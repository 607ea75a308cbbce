/*
 * Plays haptic patterns on the recording device and checks the log it keeps: pattern, real time
 * and frame of each pulse, and what the supported flag and a world restart do to it.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "platform/Haptics.h"
#include "tests/support/EngineTest.h"

namespace {

using platform::HapticDevice;
using platform::HapticPattern;

class HapticsTest : public brio::testing::EngineTest {};

TEST_F(HapticsTest, RecordsEveryPatternWithRealTimeAndFrame) {
  const HapticPattern all[] = {HapticPattern::LightImpact, HapticPattern::MediumImpact, HapticPattern::HeavyImpact,
                               HapticPattern::Selection,   HapticPattern::Success,      HapticPattern::Warning,
                               HapticPattern::Failure};
  // One frame of 0.5 s, so the first pulse is at 0.5 and in frame 1.
  World().Frame(0.5);
  for (HapticPattern p : all) {
    HapticDevice::Play(p);
    // Moves real time without a frame: the seventh pulse lands at 0.56, still in frame 1.
    World().AdvanceReal(0.01);
  }
  const auto pulses = HapticDevice::Pulses();
  ASSERT_EQ(pulses.size(), std::size(all));
  for (std::size_t i = 0; i < pulses.size(); ++i) {
    EXPECT_EQ(pulses[i].pattern, all[i]);
    EXPECT_NEAR(pulses[i].realTime, 0.5 + 0.01 * static_cast<double>(i), 1e-9);
    EXPECT_EQ(pulses[i].frame, 1);
  }
  EXPECT_EQ(HapticDevice::Count(HapticPattern::Success), 1u);
  EXPECT_EQ(platform::ToString(HapticPattern::HeavyImpact), "HeavyImpact");
}

TEST_F(HapticsTest, UnsupportedDeviceDropsPulsesAndANewWorldStartsEmpty) {
  HapticDevice::MediumImpact();
  HapticDevice::SetSupported(false);
  HapticDevice::LightImpact();
  // Only the pulse played before support was switched off is kept.
  EXPECT_EQ(HapticDevice::Pulses().size(), 1u);

  // A restart clears the log and turns support back on.
  RestartWorld();
  EXPECT_TRUE(HapticDevice::Pulses().empty());
  EXPECT_TRUE(HapticDevice::IsSupported());
}

}  // namespace
