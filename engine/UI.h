#pragma once
// Canvas UI as data. There is no layout engine: containers (layout groups,
// scroll views) only keep their settings; elements keep what the game wrote.
//
// Geometry:
//  - A RectTransform sits beside the object's Transform. Its anchored position
//    is the transform's local position measured from the anchor point in the
//    parent rectangle, so both always agree.
//  - A root canvas in overlay mode covers the screen: 1 unit = 1 pixel, origin
//    at the bottom left (an element anchored at the bottom left with anchored
//    position (x, y) sits on pixel (x, y)).
//  - In camera mode it sits at camera position + forward x plane distance, with
//    the camera's rotation, scaled so that one local unit is one pixel there.
//  - World mode leaves the canvas transform alone.
//  Root canvases refresh this at enable, on every setting change and in the UI
//  event stage of each frame.
//
// Hit testing (pointer events, see Input.h): the graphics with raycast target
// set, enabled and active, whose canvases on the way up are all enabled, with
// an enabled UiRaycaster on one of them, and no canvas group on the way up
// that blocks raycasts. The topmost wins: higher root sorting order first,
// then the later one in hierarchy order.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace engine {

// A list of listeners; each call runs them in the order added, over a snapshot.
// An exception of one listener is logged and the others still run.
class UiEvent {
 public:
  using ListenerId = std::uint64_t;
  ListenerId AddListener(std::function<void()> fn);
  void RemoveListener(ListenerId id);
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }
  void Invoke();

 private:
  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  ListenerId next_ = 1;
};

class RectTransform : public Component {
  BRIO_COMPONENT(RectTransform, Component)

 public:
  Vector2 AnchorMin() const { return anchorMin_; }
  void SetAnchorMin(const Vector2& a) { anchorMin_ = a; }
  Vector2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMax(const Vector2& a) { anchorMax_ = a; }
  // Both anchors at one point.
  void SetAnchor(const Vector2& a) { anchorMin_ = anchorMax_ = a; }
  Vector2 Pivot() const { return pivot_; }
  void SetPivot(const Vector2& p) { pivot_ = p; }
  Vector2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(const Vector2& s) { sizeDelta_ = s; }

  // The pivot's offset from the anchor point (reads and writes the transform).
  Vector2 AnchoredPosition() const;
  void SetAnchoredPosition(const Vector2& p);
  // The rectangle in the object's own space (pivot at the origin).
  engine::Rect Rect() const;
  Vector2 Size() const { return Rect().Size(); }
  // Corners in world space: bottom left, top left, top right, bottom right.
  std::vector<Vector3> WorldCorners() const;
  void WorldCorners(Vector3 (&out)[4]) const;  // the same, without a list

  BRIO_FIELDS(anchorMin_, anchorMax_, pivot_, sizeDelta_)

 private:
  Vector2 AnchorReference() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
};

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
  BRIO_COMPONENT(Canvas, Component)

 public:
  Canvas() { made_.fetch_add(1, std::memory_order_relaxed); }

  RenderMode GetRenderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode m);
  Ref<Camera> WorldCamera() const { return camera_; }
  void SetWorldCamera(Ref<Camera> c);
  float PlaneDistance() const { return planeDistance_; }
  void SetPlaneDistance(float d);
  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int o) { sortingOrder_ = o; }
  const std::string& SortingLayerName() const { return sortingLayerName_; }
  void SetSortingLayerName(std::string n) { sortingLayerName_ = std::move(n); }
  float ScaleFactor() const { return scaleFactor_; }
  // Non-positive factors are refused.
  void SetScaleFactor(float f);
  int TargetDisplay() const { return targetDisplay_; }
  void SetTargetDisplay(int d) { targetDisplay_ = d; }

  // No canvas above it.
  bool IsRootCanvas() const;
  Canvas* RootCanvas();
  // Pixel size of its target display (the screen when the index names none).
  Vector2 RenderingDisplaySize() const;
  // The camera hit tests and projections go through: none for overlay canvases
  // (and for camera-mode canvases without a camera, which then act as overlay).
  Camera* EventCamera() const;

  // Places and sizes a root canvas's transform from its mode (see above).
  void UpdateGeometry();

  BRIO_FIELDS(renderMode_, camera_, planeDistance_, sortingOrder_, sortingLayerName_, scaleFactor_, targetDisplay_)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> camera_;
  float planeDistance_ = 100.f;
  int sortingOrder_ = 0;
  std::string sortingLayerName_ = "Default";
  float scaleFactor_ = 1.f;
  int targetDisplay_ = 0;

  // The refresh runs every frame over canvases that rarely change, so the
  // lookups it makes are kept. A new canvas anywhere (`made_`), a world pose
  // change or reparenting above this one (its transform's world version), or
  // the death of the canvas found above, asks the walk again.
  static inline std::atomic<std::uint64_t> made_{0};
  mutable Ref<Canvas> above_;
  mutable std::uint64_t aboveMade_ = 0;
  mutable std::uint32_t aboveAt_ = 0;
  mutable bool aboveKnown_ = false;
  Ref<RectTransform> rect_;  // the first one on the owner, while it lives
};

// Only its settings; the scale factor is the canvas's.
class CanvasScaler : public Component {
  BRIO_COMPONENT(CanvasScaler, Component)
 public:
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.f;
  BRIO_FIELDS(referenceResolution, matchWidthOrHeight)
};

class CanvasGroup : public Component {
  BRIO_COMPONENT(CanvasGroup, Component)
 public:
  float Alpha() const { return alpha_; }
  void SetAlpha(float a);  // clamped to [0, 1]
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool i) { interactable_ = i; }
  bool BlocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool b) { blocksRaycasts_ = b; }
  bool IgnoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool i) { ignoreParentGroups_ = i; }

  BRIO_FIELDS(alpha_, interactable_, blocksRaycasts_, ignoreParentGroups_)

 private:
  float alpha_ = 1.f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

// Lets pointer events reach the graphics of its canvas. Game code may derive
// from it.
class UiRaycaster : public Component {
  BRIO_COMPONENT(UiRaycaster, Component)
};

// Base of the visible elements.
class Graphic : public Component {
  BRIO_COMPONENT(Graphic, Component)
 public:
  Graphic() { WatchActiveAndEnabled(); }

  Color GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool r) { raycastTarget_ = r; }

  BRIO_FIELDS(color_, raycastTarget_)

 protected:
  // Keeps the UI's list of hit-test candidates.
  void ActiveAndEnabledChanged(bool now) final;

 private:
  Color color_ = Color::White();
  bool raycastTarget_ = true;
};

class Image : public Graphic {
  BRIO_COMPONENT(Image, Graphic)
 public:
  Ref<Sprite> GetSprite() const { return sprite_; }
  void SetSprite(Ref<Sprite> s) { sprite_ = s; }
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float f);  // clamped to [0, 1]
  bool PreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool p) { preserveAspect_ = p; }

  BRIO_FIELDS(sprite_, fillAmount_, preserveAspect_)

 private:
  Ref<Sprite> sprite_;
  float fillAmount_ = 1.f;
  bool preserveAspect_ = false;
};

class RawImage : public Graphic {
  BRIO_COMPONENT(RawImage, Graphic)
 public:
  Ref<Texture> GetTexture() const { return texture_; }
  void SetTexture(Ref<Texture> t) { texture_ = t; }
  BRIO_FIELDS(texture_)

 private:
  Ref<Texture> texture_;
};

// UTF-8 text; rich-text and inline sprite tags are kept verbatim. Game code
// finds it but must not add it at run time (see Addable.h).
class TextLabel : public Graphic {
  BRIO_COMPONENT(TextLabel, Graphic)
 public:
  static constexpr bool kAddableAtRunTime = false;

  const std::string& GetText() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }
  float FontSize() const { return fontSize_; }
  void SetFontSize(float s) { fontSize_ = s; }
  bool RichText() const { return richText_; }
  void SetRichText(bool r) { richText_ = r; }

  BRIO_FIELDS(text_, fontSize_, richText_)

 private:
  std::string text_;
  float fontSize_ = 36.f;
  bool richText_ = true;
};

// The tint an element is drawn with, on top of its graphic's colour.
class UiRenderer : public Component {
  BRIO_COMPONENT(UiRenderer, Component)
 public:
  Color GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }

 private:
  Color color_ = Color::White();
};

// Clicks (a press and release on it, see Input.h, or Input::ClickElement) run
// OnClick's listeners while the button is interactable: its own flag and every
// canvas group above it (up to one that ignores its parents).
class Button : public Component, public IPointerClickHandler {
  BRIO_COMPONENT(Button, Component)
 public:
  UiEvent OnClick;

  bool Interactable() const { return interactable_; }
  void SetInteractable(bool i) { interactable_ = i; }
  bool IsInteractable() const;
  std::size_t ClickCount() const { return clicks_; }

  void OnPointerClick(const PointerEvent& e) override;

  BRIO_FIELDS(interactable_)

 private:
  bool interactable_ = true;
  std::size_t clicks_ = 0;
};

class LayoutElement : public Component {
  BRIO_COMPONENT(LayoutElement, Component)
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1, preferredWidth = -1, preferredHeight = -1;
  BRIO_FIELDS(ignoreLayout, minWidth, minHeight, preferredWidth, preferredHeight)
};

// Abstract: game code can look it up but never add one.
class LayoutGroup : public Component {
  BRIO_COMPONENT(LayoutGroup, Component)
 public:
  static constexpr bool kAddableAtRunTime = false;
  float spacing = 0;
  int paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  BRIO_FIELDS(spacing, paddingLeft, paddingRight, paddingTop, paddingBottom)
  ~LayoutGroup() override = 0;
};

class HorizontalLayoutGroup : public LayoutGroup {
  BRIO_COMPONENT(HorizontalLayoutGroup, LayoutGroup)
 public:
  static constexpr bool kAddableAtRunTime = true;
  ~HorizontalLayoutGroup() override = default;
};

class VerticalLayoutGroup : public LayoutGroup {
  BRIO_COMPONENT(VerticalLayoutGroup, LayoutGroup)
 public:
  static constexpr bool kAddableAtRunTime = true;
  ~VerticalLayoutGroup() override = default;
};

class GridLayoutGroup : public LayoutGroup {
  BRIO_COMPONENT(GridLayoutGroup, LayoutGroup)
 public:
  static constexpr bool kAddableAtRunTime = true;
  Vector2 cellSize{100, 100};
  BRIO_FIELDS(cellSize)
  ~GridLayoutGroup() override = default;
};

class ScrollView : public Component {
  BRIO_COMPONENT(ScrollView, Component)
 public:
  bool horizontal = true;
  bool vertical = true;
  Ref<RectTransform> content;
  Vector2 NormalizedPosition() const { return normalizedPosition_; }
  void SetNormalizedPosition(const Vector2& p);  // clamped to [0, 1]
  BRIO_FIELDS(horizontal, vertical, content)

 private:
  Vector2 normalizedPosition_{0, 1};
};

// Fits its rectangle to the screen's safe area (anchors in screen fractions),
// at enable and in the UI event stage of each frame.
class SafeAreaFitter : public Component {
  BRIO_COMPONENT(SafeAreaFitter, Component)
 public:
  void Apply();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<RectTransform> rect_;  // the first one on the owner, while it lives
};

namespace detail {
// The topmost hit graphic's object under a screen point, or none.
Object* HitTestUi(const Vector2& screen);
// The same over a scan of every object (slow): the reference for tests.
Object* HitTestUiFullScan(const Vector2& screen);
}  // namespace detail

}  // namespace engine
