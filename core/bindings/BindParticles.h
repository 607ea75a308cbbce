#pragma once
// Bindings that drive the particle system on their own object (added when
// missing): running while a condition holds, or its start colour. The
// one-shots instead play a pooled copy of their `fx` template at the
// binding's world pose (lossy scale as the copy's scale) and forget it; the
// pool takes it back after one emission cycle.
//
// Data bindings hear the value once at creation, so a one-shot on a value
// plays at creation when the current value passes; a value written again
// unchanged is not heard, while a Touch is (and plays again).

#include "core/mvvm/ABindingCommand.h"
#include "core/mvvm/ABindingData.h"
#include "core/utils/ComparsionMode.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Particles.h"
#include "engine/Ref.h"

namespace Core::MVVM::ViewModels::Particles {

// Plays `fx` once at the binding's world pose; an unset `fx` is warned about.
void PlayOneShotAt(const engine::Component& binding, const engine::Ref<engine::ParticleSystem>& fx);

// Stops the system when the value equals `invert`, else plays it (both asked
// for even when it already is so; playing never restarts a running emission).
class BindParticleActive : public ABindingData<bool> {
  BRIO_COMPONENT(BindParticleActive, ABindingData<bool>)

 public:
  bool invert = false;
  BRIO_FIELDS(invert)

 protected:
  void OnValue(const bool& value) override;
};

// Starts the system when the value meets `condition` under `mode` and it is
// not playing; stops it when the value does not and it is playing. An
// unknown mode throws engine::ArgumentOutOfRangeError and changes nothing.
class BindParticleActiveInt : public ABindingData<int> {
  BRIO_COMPONENT(BindParticleActiveInt, ABindingData<int>)

 public:
  Core::Utils::ComparsionMode mode = Core::Utils::ComparsionMode::Exact;
  int condition = 0;
  BRIO_FIELDS(mode, condition)

 protected:
  void OnValue(const int& value) override;
};

class BindParticleActiveFloat : public ABindingData<float> {
  BRIO_COMPONENT(BindParticleActiveFloat, ABindingData<float>)

 public:
  Core::Utils::ComparsionMode mode = Core::Utils::ComparsionMode::Exact;
  float condition = 0.f;
  BRIO_FIELDS(mode, condition)

 protected:
  void OnValue(const float& value) override;
};

class BindParticleOneShot : public ABindingCommand<> {
  BRIO_COMPONENT(BindParticleOneShot, ABindingCommand<>)

 public:
  engine::Ref<engine::ParticleSystem> fx;
  BRIO_FIELDS(fx)

 protected:
  void OnCommand() override { PlayOneShotAt(*this, fx); }
};

// Plays `fx` once for each value heard that equals `condition`.
class BindParticleBoolOneShot : public ABindingData<bool> {
  BRIO_COMPONENT(BindParticleBoolOneShot, ABindingData<bool>)

 public:
  engine::Ref<engine::ParticleSystem> fx;
  bool condition = false;
  BRIO_FIELDS(fx, condition)

 protected:
  void OnValue(const bool& value) override {
    if (value == condition) PlayOneShotAt(*this, fx);
  }
};

// Plays `fx` once for each value heard that meets `condition` under `mode`.
class BindParticleIntOneShot : public ABindingData<int> {
  BRIO_COMPONENT(BindParticleIntOneShot, ABindingData<int>)

 public:
  engine::Ref<engine::ParticleSystem> fx;
  Core::Utils::ComparsionMode mode = Core::Utils::ComparsionMode::Exact;
  int condition = 0;
  BRIO_FIELDS(fx, mode, condition)

 protected:
  void OnValue(const int& value) override;
};

class BindParticleColor : public ABindingData<engine::Color> {
  BRIO_COMPONENT(BindParticleColor, ABindingData<engine::Color>)

 protected:
  void OnValue(const engine::Color& value) override {
    ResolveComponent<engine::ParticleSystem>(true)->SetStartColor(value);
  }
};

// The start colour is `colorRange` at the value (clamped to [0, 1]).
class BindParticleGradient : public ABindingData<float> {
  BRIO_COMPONENT(BindParticleGradient, ABindingData<float>)

 public:
  engine::Gradient colorRange;
  BRIO_FIELDS(colorRange)

 protected:
  void OnValue(const float& value) override {
    ResolveComponent<engine::ParticleSystem>(true)->SetStartColor(colorRange.Evaluate(value));
  }
};

}  // namespace Core::MVVM::ViewModels::Particles
