/*
 * Runs particle systems as timers: enabled ones sit in a per-world list, and a Motion stage hook
 * advances each by the frame's delta time. Play and Stop only switch state. Advance moves the
 * clock, ends a one-shot emission, then drains the afterglow that keeps IsAlive true.
 */
#include "engine/Particles.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/WorldLocal.h"

namespace engine {
namespace {

struct ParticleSystems {
  explicit ParticleSystems(World& w) {
    w.AddStageHook(Stage::Motion, [this] {
      const float dt = Time::DeltaTime();
      for (ParticleSystem* p : systems) p->Advance(dt);
    });
  }
  std::vector<ParticleSystem*> systems;
};

}  // namespace

void ParticleSystem::OnEnable() {
  WorldLocal<ParticleSystems>::Get().systems.push_back(this);
  if (playOnEnable_) Play();
}

void ParticleSystem::OnDisable() {
  if (auto* sys = WorldLocal<ParticleSystems>::Find()) std::erase(sys->systems, this);
  Clear();
}

void ParticleSystem::Play() {
  // Counts every call, even on a system already emitting.
  ++plays_;
  if (emitting_) return;
  emitting_ = true;
  time_ = 0.f;
}

void ParticleSystem::Stop() {
  ++stops_;
  if (!emitting_) return;
  emitting_ = false;
  time_ = 0.f;
  afterglow_ = startLifetime_;
}

void ParticleSystem::Clear() {
  emitting_ = false;
  time_ = 0.f;
  afterglow_ = 0.f;
}

bool ParticleSystem::IsAlive() const {
  if (forcedAlive_) return *forcedAlive_;
  return emitting_ || afterglow_ > 0.f;
}

void ParticleSystem::Advance(float dt) {
  // Negated so that a NaN step is dropped along with zero and negative ones.
  if (!(dt > 0.f)) return;
  if (emitting_) {
    time_ += dt;
    if (loop_) {
      // With a zero duration the subtraction would never end.
      if (duration_ > 0.f)
        while (time_ >= duration_) time_ -= duration_;
    } else if (time_ >= duration_) {
      // With duration 5, lifetime 5 and time_ at 5.2, the 0.2 overshoot leaves an afterglow of
      // 4.8.
      emitting_ = false;
      // The last particles were born at the end and live their full lifetime.
      afterglow_ = startLifetime_ - (time_ - duration_);
      time_ = 0.f;
    }
    return;
  }
  if (afterglow_ > 0.f) afterglow_ = std::max(0.f, afterglow_ - dt);
}

}  // namespace engine
