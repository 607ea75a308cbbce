/*
 * Turns billboards to the camera's rotation with a transform job. OnUpdate schedules the job over
 * _native and OnLateUpdate completes it before the list may be refilled. Enabling a component
 * raises a dirty flag in world-local storage, which the late update clears when it rebuilds the
 * list from the set.
 */
#include "world/camera/ServiceLookCameraSystem.h"

#include "core/services/locator/BrioLocator.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/WorldLocal.h"
#include "world/camera/LookCameraComponent.h"
#include "world/camera/ServiceCamera.h"

namespace World::Camera {

namespace {
struct LookCameraDirty {
  bool value = false;
};
}  // namespace

void LookCameraJob::Execute(int, engine::TransformAccess& transform) const { transform.SetRotation(Rotation); }

Core::DependencyManagement::EntitySet<LookCameraComponent>& LookCameraComponent::Set() {
  return Core::DependencyManagement::BrioLocator::Set<LookCameraComponent>();
}

void LookCameraComponent::OnEnable() {
  ServiceLookCameraSystem::SetIsDirty(true);
  Set().Add(this);
}

void LookCameraComponent::OnDisable() { Set().Remove(this); }

Core::DependencyManagement::EntitySet<LookCameraComponent>& ServiceLookCameraSystem::LookCameraComponents() {
  return LookCameraComponent::Set();
}

bool ServiceLookCameraSystem::IsDirty() {
  const auto* d = engine::WorldLocal<LookCameraDirty>::Find();
  // No record yet means nothing has been marked, which counts as not dirty.
  return d != nullptr && d->value;
}

void ServiceLookCameraSystem::SetIsDirty(bool dirty) { engine::WorldLocal<LookCameraDirty>::Get().value = dirty; }

void ServiceLookCameraSystem::Rebuild() {
  _native.Clear();
  for (LookCameraComponent* b : LookCameraComponents().Items()) _native.Add(b->GetTransform());
}

void ServiceLookCameraSystem::OnStart() { Rebuild(); }

void ServiceLookCameraSystem::OnUpdate() {
  ServiceCamera* cam = ServiceCamera::Container().Resolve(true);
  if (cam == nullptr || _native.Count() == 0) return;
  // The job holds the rotation by value and the lambda copies the job, so neither needs this
  // function's locals while it runs.
  const LookCameraJob job{cam->GetTransform().Rotation()};
  _jobHandle = engine::Jobs::ScheduleOverTransforms(
      _native, [job](int index, engine::TransformAccess& t) { job.Execute(index, t); });
}

void ServiceLookCameraSystem::OnLateUpdate() {
  // Must come before Rebuild(), which clears the list the job works on.
  _jobHandle.Complete();
  _jobHandle = {};
  if (IsDirty() && engine::Time::FrameCount() % kRebuildPause != 0) {
    SetIsDirty(false);
    Rebuild();
  }
}

void ServiceLookCameraSystem::OnDestroy() {
  // A job scheduled in OnUpdate may still be pending here; it has to finish before its list is
  // cleared.
  _jobHandle.Complete();
  _jobHandle = {};
  _native.Clear();
}

}  // namespace World::Camera
