/*
 * Runs fades of a ScreenFadeModel in a test world and checks their values, their event order and
 * the real time they take. Model() builds the component and hooks its four commands to the shared
 * `events` list, where the completion callback can also leave a mark, so one comparison covers the
 * whole order. TimeUntil then steps small frames until a flag set by that callback turns true. The
 * later tests use the same pieces for given and default durations, for listeners that throw and
 * for a model destroyed in mid-fade.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/services/startup/ScreenFadeModel.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace fade_test {

using Core::Services::ScreenFadeModel;

class ScreenFadeTest : public brio::testing::EngineTest {
 protected:
  // A power of two, so summed frame times stay exact in binary and add no rounding to the time
  // limits below.
  static constexpr double kStep = 1.0 / 64;

  ScreenFadeModel& Model() {
    auto& m = World().CreateObject("~ Fade ~")->AddComponent<ScreenFadeModel>();
    // Each listener owns a copy of its command's name and appends it to `events`, so the list
    // shows the order in which the commands fired.
    for (auto [name, cmd] : {std::pair{"FadeInStarted", &m.FadeInStarted}, {"FadeInCompleted", &m.FadeInCompleted},
                             {"FadeOutStated", &m.FadeOutStated}, {"FadeOutCompleted", &m.FadeOutCompleted}})
      cmd->AddListener(Core::MVVM::Listener<>([this, n = std::string(name)] { events.push_back(n); }));
    return m;
  }
  // Frames until `pred` holds; the real time it took.
  double TimeUntil(const std::function<bool()>& pred) {
    const double start = engine::Time::RealtimeSinceStartupAsDouble();
    // At most 400 frames, or 6.25 s; if `pred` still fails then, the expectation fails but the
    // elapsed time is returned all the same.
    EXPECT_TRUE(World().RunUntil(pred, 400, kStep));
    return engine::Time::RealtimeSinceStartupAsDouble() - start;
  }

  std::vector<std::string> events;
};

TEST_F(ScreenFadeTest, AFadeRunsFromThePresentValueToItsEndInFourTenthsOfASecond) {
  struct Case {
    float from;
    bool in;
    float end;
    const char* started;
    const char* completed;
  };
  // Two cases start part-way, at 0.5 and 0.3, and must still take the full 0.4 s: the duration
  // does not shrink with the distance left.
  for (const Case c : {Case{0.f, true, 1.f, "FadeInStarted", "FadeInCompleted"},
                       Case{0.5f, false, 0.f, "FadeOutStated", "FadeOutCompleted"},
                       Case{1.f, false, 0.f, "FadeOutStated", "FadeOutCompleted"},
                       Case{0.3f, true, 1.f, "FadeInStarted", "FadeInCompleted"}}) {
    SCOPED_TRACE(c.from);
    events.clear();
    auto& m = Model();
    m.Fade.SetValue(c.from);
    bool called = false;
    std::vector<float> seen;
    m.Fade.AddListener(Core::MVVM::Listener<float>([&](float v) { seen.push_back(v); }));
    auto callback = [&] {
      called = true;
      events.push_back("callback");
    };
    if (c.in) m.FadeIn(std::nullopt, callback);
    else m.FadeOut(std::nullopt, callback);
    // The started command fires inside the FadeIn or FadeOut call, before any frame has run.
    EXPECT_EQ(events, std::vector<std::string>{c.started});

    const double took = TimeUntil([&] { return called; });
    // 0.4 s is 25.6 frames, so the earliest possible end is frame 26, at 0.40625 s; the upper
    // limit of 0.43125 s leaves room for one more frame.
    EXPECT_GE(took, 0.4);
    EXPECT_LE(took, 0.4 + 2 * kStep);
    EXPECT_EQ(m.Fade.Value(), c.end);  // exactly
    EXPECT_EQ(events, (std::vector<std::string>{c.started, c.completed, "callback"}));
    // Neighbouring values may be equal but must not turn back, so a fade may not overshoot and
    // return.
    for (std::size_t i = 1; i < seen.size(); ++i)
      EXPECT_TRUE(c.in ? seen[i] >= seen[i - 1] : seen[i] <= seen[i - 1]) << i;
    // The listener and the callback hold references to locals of this pass, so the model is
    // removed before those locals go out of scope.
    World().Destroy(&m.Owner());
    World().Flush();
  }
}

TEST_F(ScreenFadeTest, AGivenDurationIsUsedAndFadesIgnoreTheTimeScale) {
  auto& m = Model();
  // On scaled time a 0.8 s fade would end after about 0.053 s and miss the lower limit.
  engine::Time::SetTimeScale(15.f);
  bool done = false;
  m.FadeIn(0.8f, [&] { done = true; });
  const double took = TimeUntil([&] { return done; });
  EXPECT_GE(took, 0.8);
  EXPECT_LE(took, 0.8 + 2 * kStep);

  // Changed on a live model: an empty duration must read the field when the fade is asked for, not
  // when the component was made.
  m._defaultDuration = 0.1f;
  done = false;
  m.FadeOut({}, [&] { done = true; });
  EXPECT_LE(TimeUntil([&] { return done; }), 0.1 + 2 * kStep);
  EXPECT_EQ(m.Fade.Value(), 0.f);
}

TEST_F(ScreenFadeTest, AThrowingListenerEndsOnlyItsEmissionAndTheCallbackStillRuns) {
  auto& m = Model();
  // Both exceptions must end up in the console log while the fade still reaches 1 and calls back.
  m.FadeInStarted.AddListener(Core::MVVM::Listener<>([] { throw std::runtime_error("start listener"); }));
  m.FadeInCompleted.AddListener(Core::MVVM::Listener<>([] { throw std::runtime_error("end listener"); }));
  bool called = false;
  m.FadeIn({}, [&] { called = true; });
  TimeUntil([&] { return called; });
  EXPECT_EQ(m.Fade.Value(), 1.f);
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Exception, "start listener"));
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Exception, "end listener"));
}

TEST_F(ScreenFadeTest, TheModelRegistersWhileItLivesAndAFadeOfADestroyedModelStopsQuietly) {
  auto& m = Model();
  EXPECT_EQ(ScreenFadeModel::Container().Resolve(), &m);
  bool called = false;
  m.FadeIn({}, [&] { called = true; });
  // Four frames are 0.0625 s, well inside the fade; the 64 frames after the destroy would be long
  // enough to finish it, so a callback still unset shows that it stopped.
  World().Frames(4, kStep);
  World().Destroy(&m.Owner());
  World().Frames(64, kStep);
  EXPECT_FALSE(called);
  EXPECT_EQ(ScreenFadeModel::Container().Resolve(true), nullptr);
  EXPECT_FALSE(engine::Console::Texts(engine::LogType::Warning).empty());  // "EZ interrupted. ..."
}

}  // namespace fade_test
