#pragma once
// CameraDrag: one-finger drag of a camera over a flat map, after each frame.
// While the primary pointer is held, the world point it grabbed when the drag
// began stays under it; the camera's local x and y are then clamped to the
// bounds (z is left alone). Pointer positions are converted at depth 0, which
// only tells positions apart for an orthographic camera.
//
// Dragging is off while IsEnabled is false or any blocker is registered; a
// drag in progress then stays pending, and once dragging is back it goes on
// from the point first grabbed (a drag begun while blocked does nothing).
// Blockers are any tokens (a set: adding one twice counts once).

#include <unordered_set>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace Core::Utils {

class CameraDrag : public engine::Component {
  BRIO_COMPONENT(CameraDrag, engine::Component)

 public:
  engine::Vector2 _minBounds{0, 0};
  engine::Vector2 _maxBounds{0, 0};
  engine::Ref<engine::Camera> _camera;
  BRIO_FIELDS(_minBounds, _maxBounds, _camera)

  void AddBlock(const void* blocker) { _blocks.insert(blocker); }
  void RemoveBlock(const void* blocker) { _blocks.erase(blocker); }
  void ClearBlocks() { _blocks.clear(); }
  bool IsBlocked() const { return !_blocks.empty(); }

  // At once, not clamped.
  void SetLocalPosition(const engine::Vector3& position);
  void SetDefaultLocalPosition() { SetLocalPosition(_defaultLocalPosition); }

  bool IsEnabled() const { return _isEnabled; }
  void SetIsEnabled(bool enabled) { _isEnabled = enabled; }
  // The camera's local position when this component was created.
  engine::Vector3 DefaultLocalPosition() const { return _defaultLocalPosition; }
  bool IsDragging() const { return _drag; }

 protected:
  void OnCreate() override;
  void OnLateUpdate() override;

 private:
  std::unordered_set<const void*> _blocks;
  engine::Ref<engine::Transform> _cameraTransform;
  engine::Vector3 _origin{0, 0, 0};
  engine::Vector3 _difference{0, 0, 0};
  bool _drag = false;
  bool _isEnabled = true;
  engine::Vector3 _defaultLocalPosition{0, 0, 0};
};

}  // namespace Core::Utils
