// The prestige window: the percent in single precision with ties to even, and
// the window opening on the current venue when a prestige node rises.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Prefs.h"
#include "engine/Time.h"
#include "meta/prestige/Prestige.h"
#include "tests/meta/levelsmap/MapFixture.h"

namespace {

using namespace map_test;
using namespace Modules::Prestige;

TEST(PrestigePercentTest, SinglePrecisionRoundedHalfToEven) {
  struct Case {
    int previous, current, percent;
  };
  // The growth is taken relative to the previous capacity: 100 to 150 is 50 / 100, or 50%. The
  // rows pin the rounding together: 12.5 to 12 rules out rounding halves away from zero, and 3.5
  // to 4 rules out cutting off the fraction. In the last row the growth is near 10,000,000,000%,
  // far above INT_MAX, so the result stops at 2,000,000,000.
  for (const auto& c : std::vector<Case>{{40, 45, 12},    // 12.5 to the even 12
                                         {200, 207, 4},   // float 3.5 to 4 (3 in double or fused)
                                         {100, 150, 50},
                                         {100, 100, 0},
                                         {8, 9, 12},      // 12.5 again
                                         {8, 7, -12},     // -12.5 to the even -12
                                         {0, 50, 0},      // no previous capacity: +0% instead of dividing by zero
                                         {1, 100000000, 2000000000}})  // beyond the int range: saturates
    EXPECT_EQ(CapacityGrowthPercent(c.previous, c.current), c.percent) << c.previous << " -> " << c.current;
  EXPECT_EQ(UiPrestigeWindowView::GetPassiveIncomeText(12), "+12%");
}

class PrestigeWindowTest : public MapFixture {};

TEST_F(PrestigeWindowTest, ARiseOpensTheWindowOnTheCurrentVenueAndCountsUp) {
  auto* prestige = World().CreateAsset<ProgressionNode>("Prestige1", [](ProgressionNode& p) { p.guid = "prestige1"; });
  prestige->SetProgress(1);
  World().Frames(1);  // its OnProgress passes before anyone watches
  // Stored before the map is built, so that the map comes up with cafes[1] as the current venue,
  // the one given the prestige node below.
  engine::Prefs::SetInt("Current", 1);
  BuildMap({1, 1, -1});
  cafes[1]->_prestigeNode = prestige;
  // One entry per prestige level, the first for level 1. Going from 1 to 2 lifts the capacity from
  // 100 to 150, hence +50%. The rate doubles, so a percent taken from it would read +100% and
  // fail.
  cafes[1]->_passiveIncomeLevels = {{money, 1.f, 100, 1}, {money, 2.f, 150, 1}};
  auto* o = World().CreateObject("PrestigeWindow");
  auto& model = o->AddComponent<UiPrestigeWindowModel>();
  auto* level = &World().CreateObject("Level", o)->AddComponent<engine::TextLabel>();
  auto* percent = &World().CreateObject("Percent", o)->AddComponent<engine::TextLabel>();
  auto* incomeGroup = &World().CreateObject("Income", o)->AddComponent<engine::CanvasGroup>();
  auto* buttonGroup = &World().CreateObject("ButtonGroup", o)->AddComponent<engine::CanvasGroup>();
  auto* button = &World().CreateObject("Button", o)->AddComponent<engine::Image>();
  auto& view = o->AddComponent<UiPrestigeWindowView>([&](UiPrestigeWindowView& v) {
    v._prestigeLevelOutput = level;
    v._passiveIncomePercent = percent;
    v._passiveIncomeGroup = incomeGroup;
    v._buttonGroup = buttonGroup;
    v._button = button;
  });
  o->AddComponent<UiPrestigeWindowPresenter>([&](UiPrestigeWindowPresenter& p) {
    p._model = &model;
    p._view = &view;
  });
  World().CreateObject("Watcher")->AddComponent<ShowPrestigeWindowOnNodeUpgraded>();
  // The watcher gets a frame to start. The node already stands at level 1, and that alone must not
  // open the window.
  World().Frames(1);
  EXPECT_FALSE(model.Visible.Value());

  prestige->Upgrade();
  World().Frames(1);
  ASSERT_TRUE(model.Visible.Value());
  ASSERT_TRUE(model.Data.Value().has_value());
  EXPECT_EQ(model.Data.Value()->PreviousPrestigeLevel, 1);
  EXPECT_EQ(model.Data.Value()->CurrentPrestigeLevel, 2);
  EXPECT_EQ(level->GetText(), "2");
  EXPECT_EQ(percent->GetText(), "+0%");
  // The button takes no presses until the count has finished, and the loop below uses that as its
  // end signal.
  EXPECT_FALSE(button->RaycastTarget());
  const double opened = engine::Time::RealtimeSinceStartupAsDouble();
  std::vector<std::string> shown;
  bool sawQuarter = false;
  // Runs at most 400 frames of 0.01 s, 4 s in all. The text is sampled along the way because +25%
  // is on screen only briefly.
  ASSERT_TRUE(World().RunUntil(
      [&] {
        sawQuarter = sawQuarter || percent->GetText() == "+25%";
        return button->RaycastTarget();
      },
      400, 1.0 / 100));
  // The tolerance of 0.03 s is three of these frames, since the end can only be noticed on a frame
  // boundary.
  EXPECT_NEAR(engine::Time::RealtimeSinceStartupAsDouble() - opened, 2.55, 0.03);
  EXPECT_TRUE(sawQuarter) << "the count passes the whole percents";
  EXPECT_EQ(percent->GetText(), "+50%");
  EXPECT_FLOAT_EQ(buttonGroup->Alpha(), 1.f);
  model.Close.Emit();
  EXPECT_FALSE(model.Visible.Value());
}

}  // namespace
