#pragma once
// Cameras and the screen.
//
// The screen is the phone's: a pixel size (portrait 1080 x 1920 by default), a
// safe area in pixels with its origin at the bottom left, and the list of
// displays (the first one is the screen). Every camera draws to the whole screen.
//
// Viewport coordinates run 0..1 across and up the screen; their z is the depth
// in world units along the camera's forward, negative behind the camera.
// Screen coordinates are the same in pixels.

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct Display {
  int renderingWidth = 1080;
  int renderingHeight = 1920;
};

class Screen {
 public:
  static int Width();
  static int Height();
  // Also resizes the main display and resets the safe area to the full screen.
  static void SetSize(int width, int height);
  static Rect SafeArea();
  static void SetSafeArea(const Rect& pixels);
  static float Dpi();
  static void SetDpi(float dpi);
  // The first display is the screen itself.
  static const std::vector<Display>& Displays();
  static void SetDisplays(std::vector<Display> displays);
  // Back to the defaults.
  static void Reset();
};

class Camera : public Component {
  BRIO_COMPONENT(Camera, Component)

 public:
  // The enabled camera tagged "MainCamera" that was enabled first, else none.
  static Camera* Main();
  // Enabled cameras, in enable order.
  static std::vector<Camera*> AllCameras();

  // Vertical field of view in degrees (perspective).
  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
  bool Orthographic() const { return orthographic_; }
  void SetOrthographic(bool o) { orthographic_ = o; }
  // Half the view height in world units (orthographic).
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float s) { orthographicSize_ = s; }
  float NearClipPlane() const { return nearClip_; }
  void SetNearClipPlane(float d) { nearClip_ = d; }
  float FarClipPlane() const { return farClip_; }
  void SetFarClipPlane(float d) { farClip_ = d; }
  LayerMask CullingMask() const { return cullingMask_; }
  void SetCullingMask(LayerMask mask) { cullingMask_ = mask; }
  // Cameras with a higher depth draw later (on top).
  float Depth() const { return depth_; }
  void SetDepth(float d) { depth_ = d; }

  float Aspect() const;
  int PixelWidth() const;
  int PixelHeight() const;

  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // z is the depth along forward.
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // Perspective: from the camera's position through the point; orthographic:
  // from the point on the camera's plane, along forward. Normalised direction.
  Ray ScreenPointToRay(const Vector2& screen) const;
  Ray ViewportPointToRay(const Vector2& viewport) const;

  BRIO_FIELDS(fieldOfView_, orthographic_, orthographicSize_, nearClip_, farClip_, cullingMask_, depth_)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Half sizes of the view at depth 1 (perspective) or absolute (orthographic).
  Vector2 HalfExtent(float depth) const;

  float fieldOfView_ = 60.f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.f;
  float nearClip_ = 0.3f;
  float farClip_ = 1000.f;
  LayerMask cullingMask_ = LayerMask::Everything();
  float depth_ = 0.f;
};

}  // namespace engine
