/*
 * Keeps the screen's facts in one shared record and the enabled cameras in a list, and converts
 * points between world, viewport and screen space. A world point is first turned into the camera's
 * own axes, then divided by the view's size and shifted so that the centre is 0.5; the way back
 * undoes these steps in reverse. Screen conversions only scale viewport values by the current
 * pixel size, so a resize affects them and the aspect at once. Rays build on the viewport-to-world
 * path.
 */
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/WorldLocal.h"

namespace engine {
namespace {

struct ScreenState {
  int width = 1080;
  int height = 1920;
  Rect safeArea{0, 0, 1080, 1920};
  float dpi = 420.f;
  std::vector<Display> displays{Display{1080, 1920}};
};

ScreenState& ScreenFacts() {
  // Never deleted, so code running during static destruction can still read it.
  static ScreenState* s = new ScreenState();
  return *s;
}

struct CameraSystem {
  explicit CameraSystem(World&) {}
  std::vector<Camera*> cameras;  // enable order
};

}  // namespace

// --- Screen -------------------------------------------------------------------------------

int Screen::Width() { return ScreenFacts().width; }
int Screen::Height() { return ScreenFacts().height; }

void Screen::SetSize(int width, int height) {
  auto& s = ScreenFacts();
  // At least one pixel each way keeps Aspect and the screen conversions from dividing by zero.
  s.width = std::max(1, width);
  s.height = std::max(1, height);
  s.safeArea = Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
  if (s.displays.empty()) s.displays.emplace_back();
  s.displays.front() = Display{s.width, s.height};
}

Rect Screen::SafeArea() { return ScreenFacts().safeArea; }
// Stored as given, and overwritten by SetSize: set the size first, then the safe area.
void Screen::SetSafeArea(const Rect& pixels) { ScreenFacts().safeArea = pixels; }
float Screen::Dpi() { return ScreenFacts().dpi; }
void Screen::SetDpi(float dpi) { ScreenFacts().dpi = dpi; }
const std::vector<Display>& Screen::Displays() { return ScreenFacts().displays; }

void Screen::SetDisplays(std::vector<Display> displays) {
  if (displays.empty()) displays.push_back(Display{Width(), Height()});
  ScreenFacts().displays = std::move(displays);
}

void Screen::Reset() { ScreenFacts() = ScreenState{}; }

// --- Camera -------------------------------------------------------------------------------

Camera* Camera::Main() {
  auto* sys = WorldLocal<CameraSystem>::Find();
  if (sys == nullptr) return nullptr;
  // Re-enabling a camera moves it to the back of the list, so another tagged camera may then win.
  for (Camera* c : sys->cameras)
    if (c->Owner().CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
  auto* sys = WorldLocal<CameraSystem>::Find();
  // A copy, so callers may enable or disable cameras while walking it.
  return sys != nullptr ? sys->cameras : std::vector<Camera*>{};
}

void Camera::OnEnable() { WorldLocal<CameraSystem>::Get().cameras.push_back(this); }

void Camera::OnDisable() {
  if (auto* sys = WorldLocal<CameraSystem>::Find()) std::erase(sys->cameras, this);
}

int Camera::PixelWidth() const { return Screen::Width(); }
int Camera::PixelHeight() const { return Screen::Height(); }
float Camera::Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()); }

Vector2 Camera::HalfExtent(float depth) const {
  // Depth plays no part here. Size 5 on 1080 x 1920 has aspect 0.5625, giving half extents of
  // 2.8125 by 5.
  if (orthographic_) return {orthographicSize_ * Aspect(), orthographicSize_};
  // Half the vertical angle spans centre to top edge: 60 degrees at depth 10 gives tan(30) * 10,
  // about 5.77 high and 3.25 wide.
  const float halfH = std::tan(fieldOfView_ * 0.5f * Scalars::kDegToRad) * depth;
  return {halfH * Aspect(), halfH};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Transform& t = GetTransform();
  // Position comes off before the rotation is undone, the reverse of ViewportToWorldPoint. The
  // transform's scale is not used.
  const Vector3 local = glm::inverse(t.Rotation()) * (world - t.Position());
  const float depth = local.z;
  if (orthographic_) {
    const Vector2 h = HalfExtent(1.f);
    return {0.5f + local.x / (2.f * h.x), 0.5f + local.y / (2.f * h.y), depth};
  }
  const Vector2 h = HalfExtent(1.f);
  // Behind the camera the division flips the point, as a projection does.
  const float d = depth == 0.f ? 1e-20f : depth;
  return {0.5f + local.x / (d * 2.f * h.x), 0.5f + local.y / (d * 2.f * h.y), depth};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& vp) const {
  const Transform& t = GetTransform();
  const Vector2 h = orthographic_ ? HalfExtent(1.f) : HalfExtent(vp.z);
  const Vector3 local((vp.x - 0.5f) * 2.f * h.x, (vp.y - 0.5f) * 2.f * h.y, vp.z);
  return t.Position() + t.Rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
  return {s.x / static_cast<float>(PixelWidth()), s.y / static_cast<float>(PixelHeight()), s.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
  return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector2& vp) const {
  const Transform& t = GetTransform();
  if (orthographic_) return Ray{ViewportToWorldPoint({vp.x, vp.y, 0.f}), t.Forward()};
  // Depth 1 serves only to get a direction; at depth 0 every point falls on the camera's position,
  // leaving no vector to normalise.
  const Vector3 through = ViewportToWorldPoint({vp.x, vp.y, 1.f});
  return Ray{t.Position(), Vectors::Normalize(through - t.Position())};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
  const Vector3 vp = ScreenToViewportPoint({screen.x, screen.y, 0.f});
  return ViewportPointToRay({vp.x, vp.y});
}

}  // namespace engine
