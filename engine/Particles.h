#pragma once
// Particle systems as timers: nothing is emitted, but playing, emitting and
// "alive" follow the authored duration and lifetime on scaled frame time.
//
//  - Play starts an emission cycle of `duration` seconds (a looping system
//    emits until Stop); Play on a playing system changes nothing.
//  - IsPlaying: emitting. IsAlive: emitting, or particles from the last
//    emission still alive (up to `startLifetime` after it ends), or forced by a
//    test.
//  - Stop ends the emission; what was emitted lives out its lifetime.
//  - Play on enable when `playOnEnable`; disabling clears everything.

#include <cstdint>
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class ParticleSystem : public Component {
  BRIO_COMPONENT(ParticleSystem, Component)

 public:
  // One emission cycle, in seconds (the main duration).
  float Duration() const { return duration_; }
  void SetDuration(float s) { duration_ = s < 0.f ? 0.f : s; }
  float StartLifetime() const { return startLifetime_; }
  void SetStartLifetime(float s) { startLifetime_ = s < 0.f ? 0.f : s; }
  bool Loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }
  bool PlayOnEnable() const { return playOnEnable_; }
  void SetPlayOnEnable(bool p) { playOnEnable_ = p; }
  // One constant start colour.
  Color StartColor() const { return startColor_; }
  void SetStartColor(const Color& c) { startColor_ = c; }

  void Play();
  void Stop();
  void Clear();
  bool IsPlaying() const { return emitting_; }
  bool IsAlive() const;
  // Tests: pin IsAlive (nullopt goes back to the timers).
  void ForceAlive(std::optional<bool> alive) { forcedAlive_ = alive; }
  // Seconds of the current emission (0 when none).
  float EmissionTime() const { return time_; }

  std::int64_t PlayCount() const { return plays_; }
  std::int64_t StopCount() const { return stops_; }

  // Used by the motion system.
  void Advance(float dt);

  BRIO_FIELDS(duration_, startLifetime_, loop_, playOnEnable_, startColor_)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float duration_ = 5.f;
  float startLifetime_ = 5.f;
  bool loop_ = false;
  bool playOnEnable_ = true;
  Color startColor_ = Color::White();

  bool emitting_ = false;
  float time_ = 0.f;
  float afterglow_ = 0.f;  // lifetime left of particles after the emission ended
  std::optional<bool> forcedAlive_;
  std::int64_t plays_ = 0;
  std::int64_t stops_ = 0;
};

}  // namespace engine
