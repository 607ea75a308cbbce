#pragma once
// Audio sources as timers over clips of a given length, on unscaled frame time
// (sound does not speed up with the time scale). Every play is journalled with
// the source's pitch, volume and mute at that moment, so tests read what was
// heard.
//
//  - Play starts the source's clip from the beginning; it plays for
//    length / |pitch| seconds (forever when looping). A muted source keeps
//    playing, silently.
//  - PlayOneShot plays a clip on top of whatever the source plays; it is
//    journalled but does not change IsPlaying.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace engine {

class AudioClip : public Asset {
  BRIO_ASSET(AudioClip)
 public:
  float length = 1.f;  // seconds
};

enum class AudioPlayKind { Play, OneShot, Stop };

struct AudioPlayRecord {
  AudioPlayKind kind = AudioPlayKind::Play;
  std::string source;  // the source object's path
  std::string clip;    // the clip's name; empty when none
  float pitch = 1.f;
  float volume = 1.f;  // the source's volume x the one-shot's scale
  bool mute = false;
  double realTime = 0;
  std::int64_t frame = 0;
};

class AudioSource : public Component {
  BRIO_COMPONENT(AudioSource, Component)

 public:
  Ref<AudioClip> Clip() const { return clip_; }
  void SetClip(Ref<AudioClip> c) { clip_ = c; }
  bool Mute() const { return mute_; }
  void SetMute(bool m) { mute_ = m; }
  float Pitch() const { return pitch_; }
  void SetPitch(float p) { pitch_ = p; }
  float Volume() const { return volume_; }
  void SetVolume(float v);  // clamped to [0, 1]
  bool Loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }
  bool PlayOnEnable() const { return playOnEnable_; }
  void SetPlayOnEnable(bool p) { playOnEnable_ = p; }

  void Play();
  void Stop();
  bool IsPlaying() const { return playing_; }
  // Seconds into the clip.
  float PlaybackTime() const { return time_; }
  // A clip of none is ignored. Playing a disabled or inactive source logs a
  // warning and journals nothing.
  void PlayOneShot(Ref<AudioClip> clip, float volumeScale = 1.f);

  // Used by the audio system.
  void Advance(float unscaledDt);

  BRIO_FIELDS(clip_, mute_, pitch_, volume_, loop_, playOnEnable_)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Journal(AudioPlayKind kind, const AudioClip* clip, float volumeScale);

  Ref<AudioClip> clip_;
  bool mute_ = false;
  float pitch_ = 1.f;
  float volume_ = 1.f;
  bool loop_ = false;
  bool playOnEnable_ = false;

  bool playing_ = false;
  float time_ = 0.f;
};

class Audio {
 public:
  // Every play, one-shot and stop of this world, in order.
  static std::vector<AudioPlayRecord> Journal();
  static void ClearJournal();
  // Journal entries for one clip name.
  static std::size_t CountPlays(const std::string& clipName);
};

}  // namespace engine
