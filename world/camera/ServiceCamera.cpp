/*
 * Holds a list of focused states and moves the camera by its front entry. Creation attaches the
 * service to the container through which states reach it; destruction detaches it. Focus and
 * Forget only change the list; the camera itself moves in the late update, or at once through
 * CameraState::Warp.
 */
#include "world/camera/ServiceCamera.h"

#include <algorithm>

#include "core/services/locator/BrioLocator.h"
#include "engine/Transform.h"
#include "world/camera/CameraState.h"

namespace World::Camera {

Core::DependencyManagement::SingleContainer<ServiceCamera>& ServiceCamera::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ServiceCamera>();
}

CameraState* ServiceCamera::CurrentState() const { return _states.empty() ? nullptr : _states.front().TryGet(); }

void ServiceCamera::Focus(CameraState& state) {
  const engine::Ref<CameraState> ref(&state);
  // Removing first keeps a state from being listed twice: focusing A, B, then A again gives A, B.
  _states.remove(ref);
  _states.push_front(ref);
}

void ServiceCamera::Forget(CameraState& state) { _states.remove(engine::Ref<CameraState>(&state)); }

bool ServiceCamera::Contains(const CameraState& state) const {
  const engine::Ref<CameraState> ref(const_cast<CameraState*>(&state));
  return std::find(_states.begin(), _states.end(), ref) != _states.end();
}

engine::Camera* ServiceCamera::Camera() { return ResolveComponent<engine::Camera>(false).TryGet(); }

bool ServiceCamera::CantSee(const engine::Vector3& point) {
  engine::Camera* cam = Camera();
  // Without an engine camera every point counts as unseen.
  if (cam == nullptr) return true;
  const engine::Vector3 vp = cam->WorldToViewportPoint(point);
  // Written so that a NaN coordinate counts as not visible.
  const bool inside = vp.z > 0.f && vp.y >= 0.f && vp.y <= 0.95f && vp.x >= 0.05f && vp.x <= 0.95f;
  return !inside;
}

void ServiceCamera::OnCreate() { Container().Attach(this); }

void ServiceCamera::OnDestroy() { Container().Detach(this); }

// Only dead entries at the front are dropped; one behind a live state stays until it gets there.
void ServiceCamera::OnLateUpdate() {
  while (!_states.empty() && !_states.front()) _states.pop_front();
  if (CameraState* s = CurrentState()) s->Track(*this);
}

}  // namespace World::Camera
