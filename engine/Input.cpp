/*
 * Holds the pointer and key state that game code polls, and turns injected pointer events into
 * calls on UI handlers. Injection changes the polled state at once but only queues the UI side;
 * the UiEvents stage drains the queue through Down, Move and Up, and the End stage clears the
 * edges. Down picks the handler objects for the whole press, and Move and Up reuse them. The state
 * lives in an InputSystem reached through WorldLocal: readers use Find and fall back to defaults
 * on null, writers use Get.
 */
#include "engine/Input.h"

#include <array>
#include <deque>

#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/WorldLocal.h"

namespace engine {
namespace {

enum class PointerKind { Down, Move, Up };

struct QueuedPointer {
  PointerKind kind;
  Vector2 position;
};

constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

// Returns the nearest object, from the given one upward, with at least one handler that DeliverTo
// would call now; both apply the same test to components, so keep them in step.
template <class Handler>
Object* FindHandlerObject(Object* from) {
  // Ancestors of an active object are active; an inactive one hears nothing.
  if (from == nullptr || !from->ActiveInHierarchy()) return nullptr;
  for (Object* o = from; o != nullptr; o = o->Parent()) {
    for (Handler* h : o->GetComponents<Handler>()) {
      // Handler interfaces do not derive from Component, so the component side is reached by a
      // cross-cast.
      auto* c = dynamic_cast<Component*>(h);
      if (c != nullptr && c->IsActiveAndEnabled() && !c->IsPendingDestroy()) return o;
    }
  }
  return nullptr;
}

// Returns true if a handler was called, even if it threw; the exception is logged and the next
// handler still runs. Each one is tested just before its call, so a handler disabled by an earlier
// one is skipped.
template <class Handler, class Call>
bool DeliverTo(Object* o, Call&& call) {
  if (o == nullptr || !o->ActiveInHierarchy()) return false;
  bool any = false;
  for (Handler* h : o->GetComponents<Handler>()) {
    auto* c = dynamic_cast<Component*>(h);
    if (c == nullptr || !c->IsActiveAndEnabled() || c->IsPendingDestroy()) continue;
    any = true;
    try {
      call(*h);
    } catch (const std::exception& e) {
      Console::LogException(e, c);
    }
  }
  return any;
}

struct InputSystem {
  // The hooks capture this, so the system must stay at one address while they are registered.
  explicit InputSystem(World& w) {
    w.AddStageHook(Stage::UiEvents, [this] { Dispatch(); });
    w.AddStageHook(Stage::End, [this] { ClearEdges(); });
  }

  Vector2 pointer{0, 0};
  bool held = false;
  bool pressedEdge = false;
  bool releasedEdge = false;
  std::array<bool, kKeyCount> keys{};
  std::array<bool, kKeyCount> keyDown{};
  std::array<bool, kKeyCount> keyUp{};
  float dragThreshold = 10.f;
  std::deque<QueuedPointer> queue;

  // The press in progress.
  bool pressing = false;
  Vector2 pressPos{0, 0};
  Vector2 lastPos{0, 0};
  bool dragging = false;
  Ref<Object> pressTarget, moveTarget, releaseTarget, clickTarget;

  void ClearEdges() {
    pressedEdge = releasedEdge = false;
    keyDown.fill(false);
    keyUp.fill(false);
  }

  PointerEvent Event(const Vector2& p) {
    PointerEvent e;
    e.position = p;
    e.pressPosition = pressPos;
    e.delta = p - lastPos;
    e.dragging = dragging;
    return e;
  }

  void Dispatch() {
    // Only events present at the start are handled; those a handler queues wait for the next
    // Dispatch.
    std::size_t n = queue.size();
    while (n-- > 0 && !queue.empty()) {
      QueuedPointer q = queue.front();
      queue.pop_front();
      switch (q.kind) {
        case PointerKind::Down:
          Down(q.position);
          break;
        case PointerKind::Move:
          Move(q.position);
          break;
        case PointerKind::Up:
          Up(q.position);
          break;
      }
    }
  }

  void Down(const Vector2& p) {
    if (pressing) Up(lastPos);  // a second press without a release ends the first
    pressing = true;
    pressPos = lastPos = p;
    dragging = false;
    Object* hit = detail::HitTestUi(p);
    // The four targets are fixed before the press handlers run, so a handler that moves elements
    // does not redirect the rest of the press.
    pressTarget = FindHandlerObject<IPointerPressHandler>(hit);
    moveTarget = FindHandlerObject<IPointerMoveHandler>(hit);
    releaseTarget = FindHandlerObject<IPointerReleaseHandler>(hit);
    clickTarget = FindHandlerObject<IPointerClickHandler>(hit);
    const PointerEvent e = Event(p);
    DeliverTo<IPointerPressHandler>(pressTarget.TryGet(), [&](IPointerPressHandler& h) { h.OnPointerPress(e); });
  }

  void Move(const Vector2& p) {
    if (!pressing) {
      lastPos = p;
      return;
    }
    // Stays set until the next Down, so returning to the start does not undo a drag. The limit is
    // exclusive: at 10, moving from (0,0) to (10,0) is no drag, to (11,0) it is.
    if (Vectors::Distance(p, pressPos) > dragThreshold) dragging = true;
    // Built before lastPos changes, or delta would be zero: from (3,0) to (8,0) it is (5,0).
    const PointerEvent e = Event(p);
    lastPos = p;
    DeliverTo<IPointerMoveHandler>(moveTarget.TryGet(), [&](IPointerMoveHandler& h) { h.OnPointerMove(e); });
  }

  void Up(const Vector2& p) {
    if (!pressing) return;
    if (Vectors::Distance(p, pressPos) > dragThreshold) dragging = true;
    const PointerEvent e = Event(p);
    pressing = false;
    lastPos = p;
    DeliverTo<IPointerReleaseHandler>(releaseTarget.TryGet(),
                                      [&](IPointerReleaseHandler& h) { h.OnPointerRelease(e); });
    if (!dragging && clickTarget) {
      // Hit tested after the release handlers ran, so changes they made to the UI count. Handler
      // objects are compared, not hit elements: pressing a button's label and releasing on its
      // icon still clicks the button.
      Object* upTarget = FindHandlerObject<IPointerClickHandler>(detail::HitTestUi(p));
      if (upTarget != nullptr && upTarget == clickTarget.TryGet())
        DeliverTo<IPointerClickHandler>(upTarget, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    pressTarget = moveTarget = releaseTarget = clickTarget = nullptr;
  }
};

InputSystem* Find() { return WorldLocal<InputSystem>::Find(); }
InputSystem& Get() { return WorldLocal<InputSystem>::Get(); }

// Out-of-range values fall back to slot 0, the one of Key::None, instead of indexing past the
// arrays.
std::size_t Index(Key k) {
  const auto i = static_cast<std::size_t>(k);
  return i < kKeyCount ? i : 0;
}

}  // namespace

Vector2 Input::PointerPosition() {
  auto* s = Find();
  return s != nullptr ? s->pointer : Vector2(0, 0);
}
bool Input::PointerHeld() {
  auto* s = Find();
  return s != nullptr && s->held;
}
bool Input::PointerPressedThisFrame() {
  auto* s = Find();
  return s != nullptr && s->pressedEdge;
}
bool Input::PointerReleasedThisFrame() {
  auto* s = Find();
  return s != nullptr && s->releasedEdge;
}
bool Input::KeyHeld(Key key) {
  auto* s = Find();
  return s != nullptr && key != Key::None && s->keys[Index(key)];
}
bool Input::KeyPressedThisFrame(Key key) {
  auto* s = Find();
  return s != nullptr && key != Key::None && s->keyDown[Index(key)];
}
bool Input::KeyReleasedThisFrame(Key key) {
  auto* s = Find();
  return s != nullptr && key != Key::None && s->keyUp[Index(key)];
}
bool Input::AnyHeld() {
  auto* s = Find();
  if (s == nullptr) return false;
  if (s->held) return true;
  for (bool k : s->keys)
    if (k) return true;
  return false;
}

void Input::PressKey(Key key) {
  if (key == Key::None || key == Key::Count) return;
  auto& s = Get();
  // The edge marks a change, so pressing a held key again gives none. A press and release between
  // two frames leaves both edges set and the key up.
  if (!s.keys[Index(key)]) s.keyDown[Index(key)] = true;
  s.keys[Index(key)] = true;
}

void Input::ReleaseKey(Key key) {
  if (key == Key::None || key == Key::Count) return;
  auto& s = Get();
  if (s.keys[Index(key)]) s.keyUp[Index(key)] = true;
  s.keys[Index(key)] = false;
}

void Input::SetPointer(const Vector2& position, bool held) {
  auto& s = Get();
  s.pointer = position;
  if (held && !s.held) s.pressedEdge = true;
  if (!held && s.held) s.releasedEdge = true;
  s.held = held;
}

void Input::PointerDown(const Vector2& position) {
  SetPointer(position, true);
  Get().queue.push_back({PointerKind::Down, position});
}

void Input::PointerMove(const Vector2& position) {
  auto& s = Get();
  s.pointer = position;
  s.queue.push_back({PointerKind::Move, position});
}

void Input::PointerUp(const Vector2& position) {
  SetPointer(position, false);
  Get().queue.push_back({PointerKind::Up, position});
}

void Input::Tap(const Vector2& position) {
  PointerDown(position);
  PointerUp(position);
}

void Input::Drag(const Vector2& from, const Vector2& to, int steps) {
  PointerDown(from);
  steps = steps < 1 ? 1 : steps;
  // From (0,0) to (100,0) in 4 steps, the moves land at x = 25, 50, 75 and 100, so the release
  // that follows has zero delta.
  for (int i = 1; i <= steps; ++i)
    PointerMove(Vectors::LerpUnclamped(from, to, static_cast<float>(i) / static_cast<float>(steps)));
  PointerUp(to);
}

std::size_t Input::PendingPointerEventCount() {
  auto* s = Find();
  return s != nullptr ? s->queue.size() : 0;
}

float Input::DragThreshold() {
  auto* s = Find();
  return s != nullptr ? s->dragThreshold : 10.f;
}

// A negative limit would turn every tap into a drag, since a distance of 0 would exceed it.
void Input::SetDragThreshold(float pixels) { Get().dragThreshold = pixels < 0.f ? 0.f : pixels; }

// Bypasses the queue and leaves any press in progress as it is; the event carries default values.
// False when the element is inactive or no enabled handler is found from it upward.
bool Input::PressElement(Object& element) {
  PointerEvent e;
  return DeliverTo<IPointerPressHandler>(FindHandlerObject<IPointerPressHandler>(&element),
                                         [&](IPointerPressHandler& h) { h.OnPointerPress(e); });
}

bool Input::ReleaseElement(Object& element) {
  PointerEvent e;
  return DeliverTo<IPointerReleaseHandler>(FindHandlerObject<IPointerReleaseHandler>(&element),
                                           [&](IPointerReleaseHandler& h) { h.OnPointerRelease(e); });
}

bool Input::ClickElement(Object& element) {
  PointerEvent e;
  return DeliverTo<IPointerClickHandler>(FindHandlerObject<IPointerClickHandler>(&element),
                                         [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
}

}  // namespace engine
