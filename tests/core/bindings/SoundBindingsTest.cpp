/*
 * Checks how the sound bindings combine a view model value or command with a stored on/off switch.
 * The music binding mutes its source unless both are on, and playback goes on underneath. The
 * one-shot bindings play a clip per command while the switch is on; the accumulative one also
 * raises the pitch with each play and resets it one second after the last. The audio journal and
 * play counts tell what was played, and frames are run by hand where the reset matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/bindings/BindSoundActive.h"
#include "core/bindings/BindSoundOneShot.h"
#include "core/bindings/BindSoundOneShotAccumulative.h"
#include "core/bindings/ModelBoolSettingToggle.h"
#include "core/bindings/ScriptableBool.h"
#include "core/mvvm/AViewModel.h"
#include "engine/Audio.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace sound_test {

using namespace Core::MVVM::Bindings::Sounds;

class JukeboxModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(JukeboxModel, Core::MVVM::AViewModel)
 public:
  Core::MVVM::ObservableData<bool> Playing{true};
  Core::MVVM::ObservableCommand<> Coin;
  // The names exposed here are the ones the bindings refer to in their property strings, "Playing"
  // and "Coin".
  JukeboxModel() { BRIO_EXPOSE(Playing, Coin); }
};

class SoundBindingsTest : public brio::testing::EngineTest {
 protected:
  // A power of two is exact in floating point, so 64 frames add up to precisely 1 s and the frame
  // counts around the reset can be tight.
  static constexpr double kStep = 1.0 / 64;

  void SetUp() override {
    EngineTest::SetUp();
    // Different guids keep the stored values of the two switches apart.
    music = Switch("Music", "music");
    sound = Switch("Sound", "sound");
    clip = World().CreateAsset<engine::AudioClip>("coin");
    view = World().CreateObject("Jukebox");
    model = &view->AddComponent<JukeboxModel>();
  }
  ScriptableBool* Switch(const char* name, const char* guid) {
    return World().CreateAsset<ScriptableBool>(name, [&](ScriptableBool& s) {
      s.guid = guid;
      s.initialValue = true;
    });
  }
  BindSoundActive& Music(const char* name = "Music") {
    return World().CreateObject(name, view)->AddComponent<BindSoundActive>([&](BindSoundActive& b) {
      b.property = "Playing";
      b.musicActive = music;
    });
  }
  BindSoundOneShotAccumulative& Accumulative() {
    return World().CreateObject("Chime", view)->AddComponent<BindSoundOneShotAccumulative>(
        [&](BindSoundOneShotAccumulative& b) {
          b.property = "Coin";
          b.soundActive = sound;
          b.clip = clip;
        });
  }
  static std::vector<float> OneShotPitches() {
    std::vector<float> out;
    // Keeps the order of the journal, as the pitch checks pick plays by index.
    for (auto& r : engine::Audio::Journal())
      if (r.kind == engine::AudioPlayKind::OneShot) out.push_back(r.pitch);
    return out;
  }

  ScriptableBool* music = nullptr;
  ScriptableBool* sound = nullptr;
  engine::AudioClip* clip = nullptr;
  engine::Object* view = nullptr;
  JukeboxModel* model = nullptr;
};

TEST_F(SoundBindingsTest, MusicIsMutedUnlessBothTheValueAndTheSwitchAreOn) {
  auto& binding = Music();
  auto source = binding.Source();
  ASSERT_TRUE(source);  // added when missing
  source->SetClip(clip);
  source->SetLoop(true);
  source->Play();
  struct Step {
    bool playing, musicOn, muted;
  };
  // The last step shows that a source muted by either side comes back once both are on.
  for (const Step s : {Step{true, true, false}, Step{false, true, true}, Step{false, false, true},
                       Step{true, false, true}, Step{true, true, false}}) {
    model->Playing.SetValue(s.playing);
    music->Observable.SetValue(s.musicOn);
    EXPECT_EQ(source->Mute(), s.muted) << s.playing << s.musicOn;
    EXPECT_TRUE(source->IsPlaying());  // muted, not stopped
  }
}

TEST_F(SoundBindingsTest, SwitchingMusicOffThroughTheToggleMutesEverySourceAndSurvivesARestart) {
  // Both bindings share the music asset, so one write through the toggle reaches both, with no
  // frame in between.
  auto& a = Music("A");
  auto& b = Music("B");
  auto& toggle = World().CreateObject("Settings")->AddComponent<ModelBoolSettingToggle>(
      [&](ModelBoolSettingToggle& t) { t.setting = music; });
  EXPECT_FALSE(a.Source()->Mute());
  toggle.GetData<bool>("Value")->SetValue(false);
  EXPECT_TRUE(a.Source()->Mute());
  EXPECT_TRUE(b.Source()->Mute());

  RestartWorld();
  auto* again = Switch("Music", "music");
  EXPECT_FALSE(again->Observable.Value());
}

TEST_F(SoundBindingsTest, ADisabledMusicBindingNoLongerHearsTheSwitch) {
  auto& binding = Music();
  // While disabled, the source keeps its last mute state, so the change below has no effect until
  // the binding is enabled.
  binding.SetEnabled(false);
  music->Observable.SetValue(false);
  EXPECT_FALSE(binding.Source()->Mute());
  binding.SetEnabled(true);  // hears the switch again, at once
  EXPECT_TRUE(binding.Source()->Mute());
}

TEST_F(SoundBindingsTest, AOneShotPlaysOnlyWhileSoundEffectsAreOn) {
  auto& binding = World().CreateObject("Coin", view)->AddComponent<BindSoundOneShot>([&](BindSoundOneShot& b) {
    b.property = "Coin";
    b.soundActive = sound;
    b.clip = clip;
  });
  model->Coin.Emit();
  sound->Observable.SetValue(false);
  model->Coin.Emit();
  sound->Observable.SetValue(true);
  model->Coin.Emit();
  // Three events, of which the middle one falls while the switch is off.
  EXPECT_EQ(engine::Audio::CountPlays("coin"), 2u);
  EXPECT_FALSE(binding.Source()->IsPlaying());  // one-shots ride on top
}

TEST_F(SoundBindingsTest, FastEventsRaiseThePitchFivePercentEachUpToTwiceAndOneSecondLaterItIsBack) {
  auto& binding = Accumulative();
  auto source = binding.Source();
  std::vector<float> after;
  for (int i = 0; i < 20; ++i) {
    model->Coin.Emit();
    after.push_back(source->Pitch());
    // Twenty events spaced like this span more than 1 s, so the pitch can only keep rising if each
    // event puts the reset off again.
    World().Frames(6, kStep);  // about 0.1 s
  }
  EXPECT_FLOAT_EQ(after[0], 1.05f);
  EXPECT_FLOAT_EQ(after[1], 1.1025f);
  // after[i] is 1.05 to the power i + 1: after[13] is about 1.98, and the next step would give
  // 2.08, which is cut to 2.
  EXPECT_LT(after[13], 2.f);  // 1.05^14
  for (int i = 14; i < 20; ++i) EXPECT_EQ(after[i], 2.f) << i;  // 1.05^15 > 2
  // Each play used the pitch before its own step.
  auto pitches = OneShotPitches();
  ASSERT_EQ(pitches.size(), 20u);
  EXPECT_EQ(pitches[0], 1.f);
  EXPECT_FLOAT_EQ(pitches[1], 1.05f);

  // With the 6 frames of the last loop turn this makes 62 frames of the 64 in a second; 4 more
  // make 66 and pass it.
  World().Frames(56, kStep);  // just short of 1 s after the last event
  EXPECT_EQ(source->Pitch(), 2.f);
  World().Frames(4, kStep);
  EXPECT_EQ(source->Pitch(), 1.f);
}

TEST_F(SoundBindingsTest, AnAccumulativeEventWithSoundOffChangesNothing) {
  auto& binding = Accumulative();
  auto source = binding.Source();
  model->Coin.Emit();
  World().Frames(32, kStep);  // half a second into the pending reset
  sound->Observable.SetValue(false);
  model->Coin.Emit();
  EXPECT_FLOAT_EQ(source->Pitch(), 1.05f);
  EXPECT_EQ(engine::Audio::CountPlays("coin"), 1u);
  // 32 + 34 frames make 66, just past 1 s after the first event. Had the silent event put the
  // reset off, the pitch would still be raised here.
  World().Frames(34, kStep);  // the first event's reset still comes on time
  EXPECT_EQ(source->Pitch(), 1.f);
}

TEST_F(SoundBindingsTest, ADestroyedAccumulativeBindingLeavesNoResetBehind) {
  auto& binding = Accumulative();
  model->Coin.Emit();
  World().Destroy(&binding.Owner());
  // 100 frames are about 1.6 s, so a reset left pending would come due in this time and meet a
  // destroyed object.
  World().Frames(100, kStep);
  EXPECT_TRUE(Logged(engine::LogType::Warning).empty());
}

}  // namespace sound_test
