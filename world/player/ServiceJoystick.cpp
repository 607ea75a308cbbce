/*
 * Turns pointer events into joystick commands for the listener on top of the stack. A press
 * records the origin, moves are measured from it and converted by ValueFor, and EndDrag closes the
 * drag for a pointer release, a stack change or a disable. Commands pass through Send, which also
 * keeps the last one for JoyValue(). Clicks take a separate path, a ray from the camera into the
 * world.
 */
#include "world/player/ServiceJoystick.h"

#include "core/services/locator/BrioLocator.h"
#include "engine/Camera.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "world/camera/ServiceCamera.h"

namespace World::Player {

Core::DependencyManagement::SingleContainer<ServiceJoystick>& ServiceJoystick::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ServiceJoystick>();
}

World::Camera::ServiceCamera& ServiceJoystick::Camera() { return *World::Camera::ServiceCamera::Container().Resolve(); }

void ServiceJoystick::OnCreate() {
  Container().Attach(this);
  Show(false);
}

void ServiceJoystick::OnDisable() {
  // The check spares the top listener a Release when no drag is running; Register and Release send
  // one regardless.
  if (_pressed) EndDrag();
}

void ServiceJoystick::OnDestroy() { Container().Detach(this); }

void ServiceJoystick::Show(bool visible) {
  if (engine::RectTransform* a = anchor.TryGet()) a->Owner().SetActive(visible);
  if (engine::RectTransform* s = stick.TryGet()) s->Owner().SetActive(visible);
}

void ServiceJoystick::Send(const CommandJoystick& command) {
  // Stored before the listener checks, so JoyValue() is up to date even when nobody is served.
  _joyValue = command;
  if (Listeners.Empty()) return;
  // Taken as a copy, so the call does not depend on the stack entry if the listener registers or
  // releases meanwhile.
  const JoystickListener top = Listeners.Peek();
  // A listener whose owner died without releasing is not called into.
  if (!top || !top.OwnerAlive()) return;
  try {
    top(command);
  } catch (const std::exception& e) {
    // A failing listener must not leave Register or Release half done.
    engine::Console::LogException(e, this);
  }
}

void ServiceJoystick::EndDrag() {
  // Cleared before Send, so a listener that asks Pressed() during the Release command already
  // reads false.
  _pressed = false;
  Show(false);
  Send({JoystickState::Release, {0, 0}});
}

void ServiceJoystick::Register(const JoystickListener& listener) {
  // Must come before the push: the previous top listener is the one that has to be told to stop.
  EndDrag();
  if (listener) Listeners.Push(listener);
}

void ServiceJoystick::Release(const JoystickListener& listener) {
  EndDrag();
  Listeners.Remove(listener);
}

void ServiceJoystick::ForcePointerUp() { EndDrag(); }

void ServiceJoystick::OnPointerPress(const engine::PointerEvent& e) {
  _pressed = true;
  _pressPosition = e.position;
  Show(true);
  if (engine::RectTransform* a = anchor.TryGet()) a->SetAnchoredPosition(e.position);
  if (engine::RectTransform* s = stick.TryGet()) s->SetAnchoredPosition(e.position);
  Send({JoystickState::Press, {0, 0}});
}

engine::Vector2 ServiceJoystick::ValueFor(const engine::Vector2& offset) const {
  const float length = engine::Vectors::Length(offset);
  // A zero radius counts any deflection as full, not as a division by zero.
  const float share = maxOffset > 0.f ? engine::Scalars::Clamp01(length / maxOffset) : (length > 0.f ? 1.f : 0.f);
  // With maxOffset 100, an offset of (30, 40) has length 50, so share is 0.5 and v is (0.3, 0.4).
  // An offset of (0, 200) is capped at (0, 1).
  const engine::Vector2 v = engine::Vectors::Normalize(offset) * share;

  engine::Vector3 f = Camera().GetTransform().Forward();
  // Without the camera's tilt the rotation is purely horizontal, so taking x and z below loses no
  // length.
  f.y = 0.f;
  const engine::Quaternion q = engine::Rotations::LookRotation(f, engine::Vectors::Up);
  const engine::Vector3 w = q * engine::Vector3(v.x, 0.f, v.y);
  return engine::Vectors::ClampLength(engine::Vector2(w.x, w.z), 1.f);
}

void ServiceJoystick::OnPointerMove(const engine::PointerEvent& e) {
  // After a drag was ended from code the finger may still be down; its moves are ignored until the
  // next press.
  if (!_pressed) return;
  const engine::Vector2 o = e.position - _pressPosition;
  if (engine::RectTransform* s = stick.TryGet())
    s->SetAnchoredPosition(_pressPosition + engine::Vectors::ClampLength(o, maxOffset > 0.f ? maxOffset : 0.f));
  Send({JoystickState::Move, ValueFor(o)});
}

void ServiceJoystick::OnPointerRelease(const engine::PointerEvent&) { EndDrag(); }

void ServiceJoystick::OnPointerClick(const engine::PointerEvent& e) {
  engine::Camera* cam = Camera().Camera();
  if (cam == nullptr) return;
  const auto hit = engine::Physics::Raycast(cam->ScreenPointToRay(e.position));
  if (!hit) return;
  engine::Object* o = hit->object.TryGet();
  if (o == nullptr) return;
  // Only the object the ray hit is asked for an IClickable; a hit without one does nothing.
  if (IClickable* c = o->GetComponent<IClickable>()) c->OnClick();
}

}  // namespace World::Player
