#pragma once
// Input: the primary pointer (mouse button 0 or the first touch), keys, and
// pointer events for canvas UI. Tests and the headless run inject everything;
// nothing is read from a device.
//
// Per-frame edges ("pressed this frame", "released this frame") hold from the
// injection until the end stage of the next frame, then clear.
//
// UI pointer events, in pixels, are queued and delivered in the UI event stage:
//  - down: hit test (see UI.h); the press goes to the nearest object, from the
//    hit element up, with an enabled press handler;
//  - move while pressed: to the element's move handler, wherever the pointer is;
//  - up: the release goes to the element that was pressed (also when the
//    pointer left it); then a click when the release hits the same element and
//    the pointer never moved more than the drag threshold (10 px) from the press.
// Handlers are components implementing the interfaces below; disabled or
// inactive ones receive nothing.

#include <cstddef>
#include <cstdint>

#include "engine/Math.h"

namespace engine {

class Object;

enum class Key : std::uint16_t {
  None,
  Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

struct PointerEvent {
  Vector2 position{0, 0};       // pixels, origin bottom left
  Vector2 pressPosition{0, 0};  // where the press started
  Vector2 delta{0, 0};          // since the previous event of this press
  bool dragging = false;        // moved beyond the drag threshold since the press
};

class IPointerPressHandler {
 public:
  virtual ~IPointerPressHandler() = default;
  virtual void OnPointerPress(const PointerEvent& e) = 0;
};
class IPointerReleaseHandler {
 public:
  virtual ~IPointerReleaseHandler() = default;
  virtual void OnPointerRelease(const PointerEvent& e) = 0;
};
class IPointerMoveHandler {
 public:
  virtual ~IPointerMoveHandler() = default;
  virtual void OnPointerMove(const PointerEvent& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEvent& e) = 0;
};

class Input {
 public:
  // --- reading (game code) ---------------------------------------------------
  static Vector2 PointerPosition();
  static bool PointerHeld();
  static bool PointerPressedThisFrame();
  static bool PointerReleasedThisFrame();
  static bool KeyHeld(Key key);
  static bool KeyPressedThisFrame(Key key);
  static bool KeyReleasedThisFrame(Key key);
  // Any key or the pointer held.
  static bool AnyHeld();

  // --- injection (tests, headless run) ---------------------------------------------
  static void PressKey(Key key);
  static void ReleaseKey(Key key);
  // Pointer state only, no UI events.
  static void SetPointer(const Vector2& position, bool held);
  // Queued UI events; they also move and press the primary pointer.
  static void PointerDown(const Vector2& position);
  static void PointerMove(const Vector2& position);
  static void PointerUp(const Vector2& position);
  // Down and up at one place.
  static void Tap(const Vector2& position);
  // Down at `from`, `steps` moves ending at `to`, up at `to`.
  static void Drag(const Vector2& from, const Vector2& to, int steps = 4);
  static std::size_t PendingPointerEventCount();

  static float DragThreshold();
  static void SetDragThreshold(float pixels);

  // Immediate delivery to the element's handlers (nearest with a handler, from
  // the object up), as if the pointer had done it; no hit test.
  static bool PressElement(Object& element);
  static bool ReleaseElement(Object& element);
  static bool ClickElement(Object& element);
};

}  // namespace engine
