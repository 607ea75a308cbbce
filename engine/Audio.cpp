/*
 * Simulates audio sources as timers and a journal, without producing sound. Enabled sources
 * register with a per-world system that advances them in the motion stage. Starting and stopping
 * write journal records, which the Audio functions read, count and clear.
 */
#include "engine/Audio.h"

#include <algorithm>
#include <cmath>

#include "engine/Console.h"
#include "engine/Journal.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/WorldLocal.h"

namespace engine {
namespace {

struct AudioSystem {
  explicit AudioSystem(World& w) {
    w.AddStageHook(Stage::Motion, [this] {
      const float dt = Time::UnscaledDeltaTime();
      // Advance runs no callbacks, so the list cannot change during this loop.
      for (AudioSource* s : sources) s->Advance(dt);
    });
  }
  std::vector<AudioSource*> sources;
  std::vector<AudioPlayRecord> journal;
};

}  // namespace

void AudioSource::OnEnable() {
  WorldLocal<AudioSystem>::Get().sources.push_back(this);
  if (playOnEnable_) Play();
}

// Playback ends here without a Stop record, and a later Play starts from 0.
void AudioSource::OnDisable() {
  if (auto* sys = WorldLocal<AudioSystem>::Find()) std::erase(sys->sources, this);
  playing_ = false;
  time_ = 0.f;
}

// v == v is false only for NaN, which clamp would let through; it becomes 0. 1.5 becomes 1.
void AudioSource::SetVolume(float v) { volume_ = v == v ? std::clamp(v, 0.f, 1.f) : 0.f; }

void AudioSource::Journal(AudioPlayKind kind, const AudioClip* clip, float volumeScale) {
  AudioPlayRecord r;
  r.kind = kind;
  r.source = Owner().Path();
  r.clip = clip != nullptr ? clip->Name() : std::string();
  r.pitch = pitch_;
  // A volume of 0.5 with scale 0.5 records 0.25. Mute is recorded separately and does not zero it.
  r.volume = volume_ * volumeScale;
  r.mute = mute_;
  r.realTime = Time::RealtimeSinceStartupAsDouble();
  r.frame = Time::FrameCountSafe();
  AppendBounded(WorldLocal<AudioSystem>::Get().journal, std::move(r));
}

void AudioSource::Play() {
  if (!IsActiveAndEnabled()) {
    Console::LogWarning("An audio source that is disabled or inactive cannot play: " + Owner().Path(), this);
    return;
  }
  // Recorded even without a clip, under an empty name, though the source then does not count as
  // playing.
  Journal(AudioPlayKind::Play, clip_.TryGet(), 1.f);
  playing_ = clip_.TryGet() != nullptr;
  time_ = 0.f;
}

void AudioSource::Stop() {
  if (playing_) Journal(AudioPlayKind::Stop, clip_.TryGet(), 1.f);
  playing_ = false;
  time_ = 0.f;
}

// Leaves playing_ and time_ alone, so a one-shot never interrupts the main clip. A null clip
// returns before the warning.
void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale) {
  const AudioClip* c = clip.TryGet();
  if (c == nullptr) return;
  if (!IsActiveAndEnabled()) {
    Console::LogWarning("An audio source that is disabled or inactive cannot play: " + Owner().Path(), this);
    return;
  }
  Journal(AudioPlayKind::OneShot, c, volumeScale);
}

void AudioSource::Advance(float dt) {
  // Written as !(dt > 0) so that NaN is rejected too.
  if (!playing_ || !(dt > 0.f)) return;
  const AudioClip* c = clip_.TryGet();
  if (c == nullptr) {
    playing_ = false;
    return;
  }
  // A negative pitch also moves time forward; pitch 0 holds it still.
  time_ += dt * std::fabs(pitch_);
  if (time_ < c->length) return;
  if (loop_ && c->length > 0.f) {
    // Keeps the overshoot: length 2 and time 2.2 continue at 0.2. Zero length is excluded above
    // because fmod would give NaN.
    time_ = std::fmod(time_, c->length);
  } else {
    playing_ = false;
    time_ = 0.f;
  }
}

std::vector<AudioPlayRecord> Audio::Journal() {
  auto* sys = WorldLocal<AudioSystem>::Find();
  return sys != nullptr ? sys->journal : std::vector<AudioPlayRecord>{};
}

void Audio::ClearJournal() {
  if (auto* sys = WorldLocal<AudioSystem>::Find()) sys->journal.clear();
}

// Counts Play and OneShot records still in the journal.
std::size_t Audio::CountPlays(const std::string& clipName) {
  auto* sys = WorldLocal<AudioSystem>::Find();
  if (sys == nullptr) return 0;
  return static_cast<std::size_t>(std::count_if(sys->journal.begin(), sys->journal.end(), [&](const auto& r) {
    return r.clip == clipName && r.kind != AudioPlayKind::Stop;
  }));
}

}  // namespace engine
