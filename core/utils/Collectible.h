#pragma once
// Collectible: a pickup that a collider with one of `CollideWithTags` (any
// collider when the list is empty) collects by entering its trigger. It hides
// its mesh and shadow, plays its pickup effect and one random pickup sound,
// raises OnCollected, and once effect and sound have finished tidies itself
// away (Dispose): destroyed with DestroyOnCollected, else deactivated with the
// effect and the sounds. Restore makes a collected pickup visible and
// collectable again; after Dispose its own object stays inactive until
// something activates it.

#include <string>
#include <vector>

#include "core/utils/CallbackFunction.h"
#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Ref.h"

namespace Core::Utils {

// Optional, on the pickup effect's object: fits the effect to its object
// before it plays.
class IParticleScaler {
 public:
  virtual ~IParticleScaler() = default;
  virtual void ApplyScale() = 0;
};

class Collectible : public engine::Component, public engine::ITriggerEnterHandler {
  BRIO_COMPONENT(Collectible, engine::Component)

 public:
  engine::Ref<engine::Object> MeshObject;
  engine::Ref<engine::Object> ShadowObject;
  bool PlaySounds = true;
  bool PlayParticles = true;
  engine::Ref<engine::ParticleSystem> PickupEffect;
  std::vector<engine::Ref<engine::AudioSource>> PickupSounds;
  std::vector<std::string> CollideWithTags;
  bool IgnoreCollisions = false;
  bool DestroyOnCollected = false;
  CallbackFunction OnCollected;
  CallbackFunction OnRestored;
  CallbackFunction OnDestroyed;
  BRIO_FIELDS(MeshObject, ShadowObject, PlaySounds, PlayParticles, PickupEffect, PickupSounds, CollideWithTags,
              IgnoreCollisions, DestroyOnCollected, OnCollected, OnRestored, OnDestroyed)

  // Nothing while already collected.
  void Collect();
  void Restore();
  void Dispose();

  bool IsCollected() const { return bCollected; }
  bool WasDestroyed() const { return bWasDestroyed; }
  bool ShadowWasActive() const { return bShadowWasActive; }

  void OnTriggerEnter(engine::Collider& other) override;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  bool bWasDestroyed = false;
  bool bCollected = false;
  bool bShadowWasActive = false;
};

}  // namespace Core::Utils
