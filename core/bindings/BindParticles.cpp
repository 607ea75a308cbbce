/*
 * Turns heard values into play and stop requests on the object's own particle system, or into
 * one-shot copies taken from a pool. The int and float bindings share one template, which acts
 * only when the system's state disagrees with the condition; the one-shots go through a common
 * function and never touch the object's own system.
 */
#include "core/bindings/BindParticles.h"

#include <string>

#include "core/bindings/BindActive.h"
#include "core/pooling/PoolingExt.h"
#include "engine/Console.h"
#include "engine/Task.h"
#include "engine/Transform.h"

namespace Core::MVVM::ViewModels::Particles {

namespace {

// The comparison runs first: an unknown mode throws before anything changes
// (or is added).
template <class T>
void RunWhile(Core::MVVM::BrioBehaviour& binding, T value, T condition, Core::Utils::ComparsionMode mode) {
  const bool meets = MeetsCondition(value, condition, mode);
  auto system = binding.ResolveComponent<engine::ParticleSystem>(true);
  // Asking the system itself, not a stored flag, means one that ended on its own is started again
  // by the next value that meets the condition.
  if (meets && !system->IsPlaying()) system->Play();
  else if (!meets && system->IsPlaying()) system->Stop();
}

}  // namespace

void PlayOneShotAt(const engine::Component& binding, const engine::Ref<engine::ParticleSystem>& fx) {
  const engine::ParticleSystem* prototype = fx.TryGet();
  if (prototype == nullptr) {
    engine::Console::LogWarning(std::string(binding.TypeName()) + " on " + binding.Owner().Path() +
                                    " has no effect to play.",
                                &binding);
    return;
  }
  const engine::Transform& tf = binding.GetTransform();
  // The pose is read now, so the copy starts where the binding is at this moment. Spawn takes the
  // task over and this call returns without waiting for the effect to end.
  engine::Spawn(Core::Pooling::PoolingExt::PlayOneShot(prototype, tf.Position(), tf.Rotation(), tf.LossyScale()));
}

void BindParticleActive::OnValue(const bool& value) {
  auto system = ResolveComponent<engine::ParticleSystem>(true);
  // With invert off, true plays and false stops; with it on, the two swap.
  if (value == invert) system->Stop();
  else system->Play();
}

void BindParticleActiveInt::OnValue(const int& value) {
  RunWhile(*this, value, condition, mode);
}

void BindParticleActiveFloat::OnValue(const float& value) {
  RunWhile(*this, value, condition, mode);
}

void BindParticleIntOneShot::OnValue(const int& value) {
  // No earlier result is kept, so two different values in a row that both pass play the effect
  // twice.
  if (MeetsCondition(value, condition, mode)) PlayOneShotAt(*this, fx);
}

}  // namespace Core::MVVM::ViewModels::Particles
