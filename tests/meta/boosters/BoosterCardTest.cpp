// The state tracker's payloads and the card's estimate and percent, frame by frame.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "meta/boosters/ModelBoosterCard.h"
#include "meta/boosters/ServiceBoosterStateTracker.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Progression::ProgressionNode;
using Modules::Boosters::BoosterStateTrackerPayload;
using Modules::Boosters::ServiceBoosterStateTracker;
using Modules::Boosters::Core::BoosterDefinition;
using Modules::Boosters::UICard::ModelBoosterCard;

// The largest float stands for a run without an end; the card shows it as infinity instead of
// counting it down.
constexpr float kForever = std::numeric_limits<float>::max();

class BoosterCardTest : public brio::testing::EngineTest {
 protected:
  ProgressionNode* Node(const char* guid, int level) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    // Sets the level even when it is 0, so that a launch count stored before a restart does not
    // carry over into the next case.
    n->SetProgress(level);
    return n;
  }
  // Copies the counter pointer as it is now, so counter has to be set first. A null infinite
  // leaves the booster without a purchase node.
  BoosterDefinition* Booster(ProgressionNode* infinite = nullptr) {
    return World().CreateAsset<BoosterDefinition>("Booster", [&](BoosterDefinition& b) {
      b.guid = "booster";
      b.title = "Speed";
      b.infinitePurchased = infinite;
      b.launchCounter = counter;
    });
  }
  void SetUp() override {
    EngineTest::SetUp();
    counter = Node("launches", 0);
  }
  ProgressionNode* counter = nullptr;
};

TEST(BoosterMinutesSeconds, TruncatesAndDropsTheHours) {
  struct Case {
    float seconds;
    const char* text;
  };
  // Fractions are cut off, so 59.9 stays at 59 and 3599.99 does not become 60:00. 3907 is 3600 + 5
  // * 60 + 7, and the hour is dropped. Negative, endless and NaN inputs give 00:00.
  const Case cases[] = {
      {0.f, "00:00"},       {59.9f, "00:59"},     {60.f, "01:00"},   {3907.f, "05:07"},  // 1 h 5 min 7 s
      {3599.99f, "59:59"},  {-3.f, "00:00"},      {kForever, "00:00"},
      {std::numeric_limits<float>::quiet_NaN(), "00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ModelBoosterCard::MinutesSeconds(c.seconds), c.text) << c.seconds;
}

TEST_F(BoosterCardTest, TheTrackerEmitsOnEnableAndOnEveryChangeWithTheLaunchCount) {
  auto* b = Booster();
  std::vector<BoosterStateTrackerPayload> heard;
  auto* obj = World().CreateObject("Tracker");
  Core::MVVM::Listener<BoosterStateTrackerPayload> record([&](const BoosterStateTrackerPayload& p) { heard.push_back(p); });
  // The listener is attached in the callback, before the component is enabled, or the first
  // payload would be missed.
  auto& tracker = obj->AddComponent<ServiceBoosterStateTracker>([&](ServiceBoosterStateTracker& t) {
    t.booster = b;
    t.BoosterStatusChanged.AddListener(record);
  });
  ASSERT_EQ(heard, (std::vector<BoosterStateTrackerPayload>{{false, 0}}));
  World().Frames(3, 0.25);
  // One second lasts four frames of 0.25, so the run is still on after the two frames below and
  // over after four more. The launch raises the count to 1, which the ending payload still
  // carries.
  b->AddSeconds(1.f);
  World().Frames(1, 0.25);
  World().Frames(1, 0.25);  // still running: no payload
  EXPECT_EQ(heard, (std::vector<BoosterStateTrackerPayload>{{false, 0}, {true, 1}}));
  World().Frames(4, 0.25);
  EXPECT_EQ(heard.back(), (BoosterStateTrackerPayload{false, 1}));
  ASSERT_EQ(heard.size(), 3u);
  // Disabled it hears nothing; enabling again reports the present state once.
  tracker.SetEnabled(false);
  b->AddSeconds(10.f);
  World().Frames(1, 0.25);
  EXPECT_EQ(heard.size(), 3u);
  tracker.SetEnabled(true);
  // Enabling adds the fourth payload at once; the next frame adds a fifth, which reports an active
  // booster and the second launch.
  EXPECT_EQ(heard.size(), 4u);
  World().Frames(1, 0.25);
  EXPECT_EQ(heard.back(), (BoosterStateTrackerPayload{true, 2}));
  EXPECT_EQ(heard.size(), 5u);
}

TEST_F(BoosterCardTest, ATimedCardCountsDownAndKeepsItsLastTextOnceOver) {
  auto* b = Booster();
  auto& card = World().CreateObject("Card")->AddComponent<ModelBoosterCard>([&](ModelBoosterCard& c) { c.booster = b; });
  EXPECT_EQ(card.Title.Value(), "Speed");
  World().Frames(1, 0.25);
  EXPECT_FALSE(card.BoosterActive.Value());
  EXPECT_EQ(card.BoosterEstimate.Value(), "");
  b->AddSeconds(30.f);
  // Four frames of 0.25 take one second off 30. The percent is the time left over the length of
  // the latest launch, 29 / 30.
  World().Frames(4, 0.25);  // 29 s left (the frame updates before the card reads the clock)
  EXPECT_TRUE(card.BoosterActive.Value());
  EXPECT_EQ(card.BoosterEstimate.Value(), "00:29");
  EXPECT_FLOAT_EQ(card.BoosterPercent.Value(), 29.f / 30.f);
  b->AddSeconds(60.f);  // 89 left over a launch of 60
  // The frame leaves 88.75 s, cut to 01:28. Over the latest launch of 60 that is about 1.48, so
  // the percent is not capped at 1.
  World().Frames(1, 0.25);
  EXPECT_EQ(card.BoosterEstimate.Value(), "01:28");
  EXPECT_GT(card.BoosterPercent.Value(), 1.f);
  // These frames cover 89 s, just over the 88.75 left. The text then stays at 00:00 instead of
  // returning to the empty string of a card that never ran.
  World().Frames(4 * 89, 0.25);
  EXPECT_FALSE(card.BoosterActive.Value());
  EXPECT_EQ(card.BoosterEstimate.Value(), "00:00");
}

TEST_F(BoosterCardTest, InfiniteAndSentinelRunsShowInfinityAndAFullBar) {
  struct Case {
    const char* name;
    bool bought;
  };
  for (const Case c : {Case{"bought", true}, Case{"sentinel launch", false}}) {
    SCOPED_TRACE(c.name);
    RestartWorld();
    // The restart leaves counter pointing at the old world's node, so it is made again before
    // Booster copies it.
    counter = Node("launches", 0);
    auto* b = Booster(Node("bought", c.bought ? 1 : 0));
    if (!c.bought) b->AddSeconds(kForever);
    auto& card = World().CreateObject("Card")->AddComponent<ModelBoosterCard>([&](ModelBoosterCard& x) { x.booster = b; });
    // Two seconds pass in each case to show that neither run counts down: the bar stays at exactly
    // 1.
    World().Frames(8, 0.25);
    EXPECT_TRUE(card.BoosterActive.Value());
    EXPECT_EQ(card.BoosterEstimate.Value(), "\xE2\x88\x9E");
    EXPECT_EQ(card.BoosterPercent.Value(), 1.f);
  }
}

}  // namespace
