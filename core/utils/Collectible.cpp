/*
 * Takes a pickup through a cycle kept in bCollected: a matching trigger or a direct call collects
 * it, the updates then poll effect and sounds until none is running, and Dispose puts it away.
 * Restore clears the flag so that the cycle can start again. Object references are resolved at
 * each use, and one that yields null is skipped.
 */
#include "core/utils/Collectible.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace Core::Utils {

namespace {

void SetActive(engine::Object* o, bool active) {
  if (o != nullptr) o->SetActive(active);
}

engine::Object* ObjectOf(const engine::Component* c) { return c != nullptr ? &c->Owner() : nullptr; }

}  // namespace

void Collectible::OnCreate() {
  SetActive(ObjectOf(PickupEffect.TryGet()), false);
  engine::Object* shadow = ShadowObject.TryGet();
  // Remembered so that Restore does not switch on a shadow that was hidden from the start.
  bShadowWasActive = shadow != nullptr && shadow->ActiveSelf();
  bWasDestroyed = false;
  bCollected = false;
}

void Collectible::OnEnable() {
  for (const auto& sound : PickupSounds) SetActive(ObjectOf(sound.TryGet()), false);
}

void Collectible::OnStart() { engine::Application::SetTargetFrameRate(60); }

void Collectible::OnTriggerEnter(engine::Collider& other) {
  // This blocks triggers only; a direct call to Collect still works.
  if (IgnoreCollisions) return;
  if (CollideWithTags.empty() ||
      std::any_of(CollideWithTags.begin(), CollideWithTags.end(),
                  [&](const std::string& tag) { return other.Owner().CompareTag(tag); }))
    Collect();
}

void Collectible::Collect() {
  if (bCollected) return;
  if (engine::ParticleSystem* effect = PickupEffect.TryGet(); PlayParticles && effect != nullptr) {
    // OnCreate and Dispose leave the effect's object inactive, so it is activated before it is
    // scaled and played.
    effect->Owner().SetActive(true);
    if (auto* scaler = effect->Owner().GetComponent<IParticleScaler>()) scaler->ApplyScale();
    effect->Play();
  }
  if (PlaySounds && !PickupSounds.empty()) {
    const int count = static_cast<int>(PickupSounds.size());
    const int pick = count == 1 ? 0 : engine::Random::Range(0, count);
    if (engine::AudioSource* sound = PickupSounds[static_cast<std::size_t>(pick)].TryGet()) {
      sound->Owner().SetActive(true);
      sound->Play();
    }
  }
  SetActive(MeshObject.TryGet(), false);
  SetActive(ShadowObject.TryGet(), false);
  // Set before the listeners run: one that calls Collect again returns at once, and one that calls
  // Restore does not have its result overwritten.
  bCollected = true;
  OnCollected.Invoke(Owner());
}

void Collectible::OnUpdate() {
  if (!bCollected) return;
  const engine::ParticleSystem* effect = PickupEffect.TryGet();
  if (effect != nullptr && effect->IsAlive()) return;
  for (const auto& sound : PickupSounds)
    if (const engine::AudioSource* s = sound.TryGet(); s != nullptr && s->IsPlaying()) return;
  // With no effect and no sound running, this is reached on the first update after Collect.
  Dispose();
}

void Collectible::Dispose() {
  if (DestroyOnCollected) {
    engine::Destroy(&Owner());
    return;
  }
  SetActive(ObjectOf(PickupEffect.TryGet()), false);
  // bCollected stays true, so activating the object again is not enough to make it collectable;
  // Restore must clear the flag.
  Owner().SetActive(false);
  for (const auto& sound : PickupSounds) SetActive(ObjectOf(sound.TryGet()), false);
}

void Collectible::Restore() {
  if (bWasDestroyed) {
    engine::Console::LogError("Collectible " + Owner().Path() +
                                  " cannot be restored: its object was already destroyed.",
                              this);
    return;
  }
  bCollected = false;
  SetActive(MeshObject.TryGet(), true);
  if (bShadowWasActive) SetActive(ShadowObject.TryGet(), true);
  OnRestored.Invoke(Owner());
}

void Collectible::OnDestroy() {
  bWasDestroyed = true;
  OnDestroyed.Invoke(Owner());
}

}  // namespace Core::Utils
