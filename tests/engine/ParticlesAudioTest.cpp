/*
 * Steps particle systems and audio sources through frames of known length and checks when they
 * count as playing or alive. Particles run on scaled time and sounds on unscaled time, so the time
 * scale is set to show the difference. Plays are read back from the audio journal, and refused
 * ones from the console's warnings. The last test covers the bounded append on its own, without a
 * world.
 */
#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/Console.h"
#include "engine/Journal.h"
#include "engine/Object.h"
#include "engine/Particles.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

class ParticlesTest : public brio::testing::EngineTest {
 protected:
  ParticleSystem& Make(float duration, float lifetime, bool loop = false) {
    // Playing on enable is switched off so that a test chooses the moment the effect starts.
    return CreateObject("Fx")->AddComponent<ParticleSystem>([&](ParticleSystem& p) {
      p.SetDuration(duration);
      p.SetStartLifetime(lifetime);
      p.SetLoop(loop);
      p.SetPlayOnEnable(false);
    });
  }
};

TEST_F(ParticlesTest, PlayingAndAliveFollowDurationAndLifetimeOnScaledTime) {
  ParticleSystem& p = Make(1.f, 0.5f);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_FALSE(p.IsAlive());
  p.Play();
  World().Frames(3, 0.25);
  EXPECT_TRUE(p.IsPlaying());
  p.Play();  // already playing: no restart
  // This fourth frame completes the cycle of 1 s. The last particles have 0.5 s to live, so two
  // more frames end them.
  World().Frame(0.25);
  EXPECT_FALSE(p.IsPlaying());  // one cycle of 1 s
  EXPECT_TRUE(p.IsAlive());     // its last particles live on
  World().Frames(2, 0.25);
  EXPECT_FALSE(p.IsAlive());
  // The second Play did not restart the effect but is still counted.
  EXPECT_EQ(p.PlayCount(), 2);

  // Fifteen times faster: a 1 s effect is over after a fifteenth of a second.
  Time::SetTimeScale(15);
  // With no lifetime nothing outlasts the cycle: four frames of 1/60 s at scale 15 make exactly 1
  // s.
  p.SetStartLifetime(0);
  p.Play();
  World().Frames(4, 1.0 / 60.0);
  EXPECT_FALSE(p.IsAlive());
}

TEST_F(ParticlesTest, StopLoopForceAndDisable) {
  ParticleSystem& p = Make(1.f, 1.f, true);
  p.Play();
  World().Frames(20, 0.25);
  EXPECT_TRUE(p.IsPlaying());  // looping
  p.Stop();
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_TRUE(p.IsAlive());
  // Stopping ends the emission only. Particles already out live up to 1 s, which is four frames.
  World().Frames(4, 0.25);
  EXPECT_FALSE(p.IsAlive());

  p.ForceAlive(true);
  EXPECT_TRUE(p.IsAlive());
  // An empty value lifts the override, so the real state answers again.
  p.ForceAlive(std::nullopt);
  p.Play();
  p.Owner().SetActive(false);
  EXPECT_FALSE(p.IsAlive());

  ParticleSystem& auto_ = CreateObject("Auto")->AddComponent<ParticleSystem>();
  EXPECT_TRUE(auto_.IsPlaying());  // plays on enable by default
  auto_.SetStartColor(Color::Red());
  EXPECT_EQ(auto_.StartColor(), Color::Red());
}

class AudioTest : public brio::testing::EngineTest {
 protected:
  AudioSource& Make(float clipLength) {
    AudioClip* clip = World().CreateAsset<AudioClip>("Coin", [&](AudioClip& c) { c.length = clipLength; });
    return CreateObject("Speaker")->AddComponent<AudioSource>([&](AudioSource& s) { s.SetClip(clip); });
  }
};

TEST_F(AudioTest, PlaysForTheClipLengthOnUnscaledTime) {
  AudioSource& s = Make(1.f);
  Time::SetTimeScale(0);  // paused game, sound goes on
  s.Play();
  EXPECT_TRUE(s.IsPlaying());
  World().Frames(3, 0.25);
  EXPECT_TRUE(s.IsPlaying());
  s.SetMute(true);  // muted sources keep playing
  World().Frame(0.25);
  EXPECT_FALSE(s.IsPlaying());

  // Two frames of 0.25 s at pitch 2 play 1 s of the clip.
  s.SetPitch(2);
  s.Play();
  World().Frames(2, 0.25);
  EXPECT_FALSE(s.IsPlaying());  // half the time at twice the pitch
}

TEST_F(AudioTest, OneShotsAreJournalledWithPitchVolumeAndMute) {
  AudioSource& s = Make(1.f);
  AudioClip* pop = World().CreateAsset<AudioClip>("Pop");
  s.SetPitch(1.05f);
  s.SetVolume(0.5f);
  s.PlayOneShot(pop, 0.5f);
  s.SetMute(true);
  s.PlayOneShot(pop);
  // A missing clip leaves no entry, so three calls give two.
  s.PlayOneShot(nullptr);
  EXPECT_FALSE(s.IsPlaying());
  const auto j = Audio::Journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].kind, AudioPlayKind::OneShot);
  EXPECT_EQ(j[0].clip, "Pop");
  EXPECT_EQ(j[0].source, "/Speaker");
  EXPECT_FLOAT_EQ(j[0].pitch, 1.05f);
  // The source's volume and the shot's own scale multiply: 0.5 times 0.5.
  EXPECT_FLOAT_EQ(j[0].volume, 0.25f);
  EXPECT_FALSE(j[0].mute);
  EXPECT_TRUE(j[1].mute);
  EXPECT_EQ(Audio::CountPlays("Pop"), 2u);

  s.SetEnabled(false);
  s.PlayOneShot(pop);
  s.Play();
  // A disabled source adds nothing to the journal, and each of the two refused calls logs one
  // warning.
  EXPECT_EQ(Audio::Journal().size(), 2u);
  EXPECT_EQ(Console::Count(LogType::Warning), 2u);
}

}  // namespace

namespace {

TEST(JournalTest, KeepsTheLatestEntriesAtAFlatCost) {
  std::vector<int> j;
  for (int i = 0; i < 100; ++i) engine::AppendBounded(j, i, 10);
  // The size may grow to twice the bound, so old entries can be dropped in batches instead of
  // shifting the vector at each append. What remains must be an unbroken run ending in the newest
  // value.
  EXPECT_LE(j.size(), 20u);
  EXPECT_GE(j.size(), 10u);
  EXPECT_EQ(j.back(), 99);
  for (std::size_t k = 1; k < j.size(); ++k) EXPECT_EQ(j[k], j[k - 1] + 1);
}

}  // namespace
