#pragma once
// ServiceLookCameraSystem: turns every billboard (LookCameraComponent) to the
// camera service's rotation with one transform job per frame over a prebuilt
// list, instead of a callback per billboard.
//  - First frame: the list is built from the billboard set, in set order.
//  - Each frame, main pass: LookCameraJob is scheduled with the rotation the
//    camera service's object has then (nothing is scheduled without a service).
//  - Each frame, after the main pass: the job is completed; then, when IsDirty
//    is set and the frame number is not a multiple of 16, IsDirty is cleared
//    and the list rebuilt.
// The list holds handles, so a billboard destroyed while in it is skipped.

#include <cstdint>

#include "core/services/locator/EntitySet.h"
#include "engine/Component.h"
#include "engine/Jobs.h"
#include "engine/Math.h"

namespace World::Camera {

class LookCameraComponent;

// The job: every item gets the world rotation `Rotation`.
struct LookCameraJob {
  engine::Quaternion Rotation{1, 0, 0, 0};
  void Execute(int index, engine::TransformAccess& transform) const;
};

class ServiceLookCameraSystem : public engine::Component {
  BRIO_COMPONENT(ServiceLookCameraSystem, engine::Component)

 public:
  static Core::DependencyManagement::EntitySet<LookCameraComponent>& LookCameraComponents();
  // Per world: the list must be rebuilt.
  static bool IsDirty();
  static void SetIsDirty(bool dirty);

  // The transforms the job works on.
  const engine::TransformList& Native() const { return _native; }
  static constexpr std::int64_t kRebuildPause = 16;

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  void Rebuild();

  engine::JobHandle _jobHandle;
  engine::TransformList _native;
};

}  // namespace World::Camera
