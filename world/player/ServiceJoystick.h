#pragma once
// ServiceJoystick: the floating stick on a full-screen surface. A press shows
// the base (`anchor`) and the knob (`stick`) under the finger; moves keep the
// knob within `maxOffset` pixels of the base and send the deflection, turned
// into the camera's horizontal frame, to the top listener only. A tap (a press
// and release that never went past the drag threshold) casts a ray into the
// world and clicks the IClickable it hits.
//
// Every change of the listener stack, and ForcePointerUp, ends the drag first:
// the listener on top before the change receives Release, and nothing more is
// sent until the finger is lifted and pressed again. Disabled, the component
// gets no pointer events; disabling it mid-drag ends the drag, so nobody keeps
// walking on a stick that no longer answers.
//
// Anchored positions of `anchor` and `stick` are screen pixels (content places
// them on an overlay canvas anchored at the bottom left).

#include "core/services/locator/SingleContainer.h"
#include "core/utils/ExtractableStack.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Input.h"
#include "engine/Ref.h"
#include "engine/UI.h"
#include "world/player/CommandJoystick.h"

namespace World::Camera {
class ServiceCamera;
}

namespace World::Player {

class ServiceJoystick : public engine::Component,
                        public engine::IPointerPressHandler,
                        public engine::IPointerReleaseHandler,
                        public engine::IPointerMoveHandler,
                        public engine::IPointerClickHandler {
  BRIO_COMPONENT(ServiceJoystick, engine::Component)

 public:
  float maxOffset = 100.f;
  engine::Ref<engine::RectTransform> anchor;
  engine::Ref<engine::RectTransform> stick;
  BRIO_FIELDS(maxOffset, anchor, stick)

  static Core::DependencyManagement::SingleContainer<ServiceJoystick>& Container();

  // Only the top listener (the most recently registered still present) is served.
  Core::Utils::ExtractableStack<JoystickListener> Listeners;

  bool Pressed() const { return _pressed; }
  // The last command sent.
  const CommandJoystick& JoyValue() const { return _joyValue; }
  // The camera service (required: throws when none is registered).
  static World::Camera::ServiceCamera& Camera();

  // Ends the drag, then pushes the listener (twice pushed is twice present).
  void Register(const JoystickListener& listener);
  // Ends the drag, then removes the listener's first occurrence, wherever it is.
  void Release(const JoystickListener& listener);
  // Ends the drag at once, as a pointer release would.
  void ForcePointerUp();

  void OnPointerPress(const engine::PointerEvent& e) override;
  void OnPointerMove(const engine::PointerEvent& e) override;
  void OnPointerRelease(const engine::PointerEvent& e) override;
  void OnPointerClick(const engine::PointerEvent& e) override;

  // The stick value for a deflection `offset` (pixels) from the base, in the
  // camera's horizontal frame.
  engine::Vector2 ValueFor(const engine::Vector2& offset) const;

 protected:
  void OnCreate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void EndDrag();
  void Send(const CommandJoystick& command);
  void Show(bool visible);

  bool _pressed = false;
  engine::Vector2 _pressPosition{0, 0};
  CommandJoystick _joyValue;
};

}  // namespace World::Player
