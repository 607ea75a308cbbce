/*
 * Places UI rectangles on the screen, delivers button clicks and finds the graphic under a point.
 * Canvases, safe-area fitters and graphics list themselves in a per-world UiSystem as they switch
 * on and leave it as they switch off. Its Refresh, run in the UI event stage and before a hit
 * test, applies the fitters and then places the root canvases. A hit test walks up from the listed
 * graphics to gather canvas, raycaster and group facts, projects the rectangle's corners and keeps
 * the topmost match.
 */
#include "engine/UI.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/WorldLocal.h"

namespace engine {
namespace {

// The owner's first rectangle, kept in `kept` while it lives.
RectTransform* KeptRect(const Component& c, Ref<RectTransform>& kept) {
  RectTransform* rt = kept.TryGet();
  if (rt == nullptr) {
    rt = c.GetComponent<RectTransform>();
    if (rt != nullptr) kept = rt;
  }
  return rt;
}

// What the walk up from a graphic reads of one object: its first canvas, and
// (among its enabled ones) whether a raycaster is on, a group blocks no rays,
// a group ignores its parents' groups.
struct ObjectFacts {
  const Object* object = nullptr;
  Canvas* canvas = nullptr;
  bool raycaster = false;
  bool groupLetsRaysThrough = false;
  bool groupStops = false;
};

struct UiSystem {
  explicit UiSystem(World& w) {
    w.AddStageHook(Stage::UiEvents, [this] { Refresh(); });
  }
  std::vector<Canvas*> canvases;
  std::vector<SafeAreaFitter*> fitters;
  std::vector<ObjectFacts> facts;  // the hit test's, kept for their capacity

  // The active and enabled graphics; in the order a scan of all objects meets
  // them (object creation order, then component order) once Ordered() sorts.
  void AddGraphic(Graphic* g) {
    graphics_.push_back(g);
    // A push only marks the list unsorted; the sort waits for the next hit test, so switching on
    // many graphics costs one sort. A list of one is in order as it stands.
    graphicsSorted_ = graphics_.size() < 2;
  }
  void RemoveGraphic(Graphic* g) {
    // Erasing keeps the order of the rest, so the sorted flag stays as it was.
    if (auto it = std::find(graphics_.begin(), graphics_.end(), g); it != graphics_.end()) graphics_.erase(it);
  }
  const std::vector<Graphic*>& OrderedGraphics() {
    if (!graphicsSorted_) {
      std::sort(graphics_.begin(), graphics_.end(), [](Graphic* a, Graphic* b) {
        const Object& oa = a->Owner();
        const Object& ob = b->Owner();
        if (&oa != &ob) return oa.CreationOrder() < ob.CreationOrder();
        return IndexOnOwner(a) < IndexOnOwner(b);
      });
      graphicsSorted_ = true;
    }
    return graphics_;
  }

  // Each pass walks a copy (a fitter or canvas may switch others off). The
  // frame's pass copies into lists kept here, so it allocates nothing; a pass
  // started from inside one (a hit test) makes copies of its own.
  void Refresh() {
    // A nested call must not reassign fitterPass_ or canvasPass_, which the outer pass is still
    // iterating.
    if (refreshing_) {
      for (SafeAreaFitter* f : std::vector<SafeAreaFitter*>(fitters)) f->Apply();
      for (Canvas* c : std::vector<Canvas*>(canvases)) c->UpdateGeometry();
      return;
    }
    // Clears the flag even when a step throws; otherwise later calls would stay on the allocating
    // path above.
    struct Busy {
      bool& flag;
      explicit Busy(bool& f) : flag(f) { flag = true; }
      ~Busy() { flag = false; }
    } busy(refreshing_);
    fitterPass_.assign(fitters.begin(), fitters.end());
    for (SafeAreaFitter* f : fitterPass_) f->Apply();
    canvasPass_.assign(canvases.begin(), canvases.end());
    for (Canvas* c : canvasPass_) c->UpdateGeometry();
  }

 private:
  static std::size_t IndexOnOwner(const Component* c) {
    const auto& all = c->Owner().Components();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].get() == c) return i;
    return all.size();
  }

  std::vector<Graphic*> graphics_;
  bool graphicsSorted_ = true;
  bool refreshing_ = false;
  std::vector<SafeAreaFitter*> fitterPass_;
  std::vector<Canvas*> canvasPass_;
};

UiSystem* FindUi() { return WorldLocal<UiSystem>::Find(); }

// z of the 2D cross product (b - a) x (p - a).
float Cross(const Vector2& a, const Vector2& b, const Vector2& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Inclusive on the edges; the quad's winding does not matter.
bool InsideQuad(const Vector2 (&q)[4], const Vector2& p) {
  // With corners in ring order, a point inside sees the same sign from all edges. For the square
  // (0,0), (0,1), (1,1), (1,0), the point (0.5, 0.5) gives -0.5 each time, while (2, 0.5) gives -2
  // on the first edge and 1 on the third, so it is outside.
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    const float c = Cross(q[i], q[(i + 1) % 4], p);
    if (c > 0) pos = true;
    if (c < 0) neg = true;
  }
  return !(pos && neg);
}

}  // namespace

// --- UiEvent --------------------------------------------------------------------------------

UiEvent::ListenerId UiEvent::AddListener(std::function<void()> fn) {
  const ListenerId id = next_++;
  listeners_.emplace_back(id, std::move(fn));
  return id;
}

void UiEvent::RemoveListener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void UiEvent::Invoke() {
  // The copy lets a listener add or remove listeners while the loop runs. Such changes count from
  // the next Invoke: a listener removed by an earlier one still runs this time.
  const auto snapshot = listeners_;
  for (const auto& [id, fn] : snapshot) {
    if (!fn) continue;
    try {
      fn();
    } catch (const std::exception& e) {
      Console::LogException(e);
    }
  }
}

// --- RectTransform --------------------------------------------------------------------------

Vector2 RectTransform::AnchorReference() const {
  // The anchor point lies the pivot's share of the way between the two anchors. In a parent of 200
  // x 100 whose rectangle starts at (-100, -50), both anchors at (0, 0) give (-100, -50); anchors
  // (0, 0) and (1, 1) with a centred pivot give (0, 0).
  engine::Rect parent;
  if (Object* p = Owner().Parent())
    if (auto* prt = p->GetComponent<RectTransform>()) parent = prt->Rect();
  const Vector2 a = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return parent.Min() + parent.Size() * a;
}

// Computed on each call through the parents' rectangles, so an anchor change needs no
// invalidation. A parent without a RectTransform counts as size zero, which leaves sizeDelta_ as
// the whole size. A parent 400 wide, anchors at 0.25 and 0.75 and a delta of 20 give 400 * 0.5 +
// 20 = 220, and a centred pivot puts x at -110.
engine::Rect RectTransform::Rect() const {
  Vector2 parentSize(0, 0);
  if (Object* p = Owner().Parent())
    if (auto* prt = p->GetComponent<RectTransform>()) parentSize = prt->Rect().Size();
  const Vector2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// Derived, not stored: changing the anchors, the pivot or the parent's size changes this value
// while the local position stays put.
Vector2 RectTransform::AnchoredPosition() const {
  const Vector3 lp = GetTransform().LocalPosition();
  return Vector2(lp.x, lp.y) - AnchorReference();
}

void RectTransform::SetAnchoredPosition(const Vector2& p) {
  Transform& t = GetTransform();
  const Vector2 ref = AnchorReference();
  t.SetLocalPosition({ref.x + p.x, ref.y + p.y, t.LocalPosition().z});
}

std::vector<Vector3> RectTransform::WorldCorners() const {
  Vector3 c[4];
  WorldCorners(c);
  return {c[0], c[1], c[2], c[3]};
}

void RectTransform::WorldCorners(Vector3 (&out)[4]) const {
  const engine::Rect r = Rect();
  const Transform& t = GetTransform();
  // Goes round the rectangle, each corner next to the one before; InsideQuad needs that order.
  out[0] = t.TransformPoint({r.x, r.y, 0});
  out[1] = t.TransformPoint({r.x, r.y + r.height, 0});
  out[2] = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
  out[3] = t.TransformPoint({r.x + r.width, r.y, 0});
}

// --- Canvas --------------------------------------------------------------------------------

void Canvas::OnEnable() {
  // UpdateGeometry gives up without a rectangle, so one has to exist first.
  Owner().GetOrAddComponent<RectTransform>();
  WorldLocal<UiSystem>::Get().canvases.push_back(this);
  UpdateGeometry();
}

void Canvas::OnDisable() {
  if (auto* sys = FindUi()) std::erase(sys->canvases, this);
}

void Canvas::SetRenderMode(RenderMode m) {
  renderMode_ = m;
  UpdateGeometry();
}

void Canvas::SetWorldCamera(Ref<Camera> c) {
  camera_ = c;
  UpdateGeometry();
}

void Canvas::SetPlaneDistance(float d) {
  planeDistance_ = d;
  UpdateGeometry();
}

void Canvas::SetScaleFactor(float f) {
  // Written as a negation so that NaN is refused too; UpdateGeometry divides by this factor.
  if (!(f > 0.f)) return;
  scaleFactor_ = f;
  UpdateGeometry();
}

// Answers from the last walk while nothing it depended on has changed. A null above_ records that
// no canvas was found; one that was found but has since died forces a new walk.
bool Canvas::IsRootCanvas() const {
  const std::uint32_t at = GetTransform().WorldVersion();
  // Read before the walk, so a canvas constructed meanwhile leaves the stored count behind and the
  // next call walks again.
  const std::uint64_t made = made_.load(std::memory_order_relaxed);
  if (aboveKnown_ && at == aboveAt_ && made == aboveMade_ && (above_.IsNull() || above_.Alive()))
    return above_.IsNull();
  above_.Reset();
  for (Object* p = Owner().Parent(); p != nullptr; p = p->Parent())
    if (auto* c = p->GetComponent<Canvas>()) {
      above_ = c;
      break;
    }
  aboveKnown_ = true;
  aboveAt_ = at;
  aboveMade_ = made;
  return above_.IsNull();
}

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  for (Object* p = Owner().Parent(); p != nullptr; p = p->Parent())
    if (auto* c = p->GetComponent<Canvas>()) root = c;
  return root;
}

Vector2 Canvas::RenderingDisplaySize() const {
  const auto& displays = Screen::Displays();
  if (targetDisplay_ >= 0 && static_cast<std::size_t>(targetDisplay_) < displays.size()) {
    const Display& d = displays[static_cast<std::size_t>(targetDisplay_)];
    return {static_cast<float>(d.renderingWidth), static_cast<float>(d.renderingHeight)};
  }
  return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

Camera* Canvas::EventCamera() const {
  // Camera mode accepts only an active, enabled camera. World mode takes the assigned one whatever
  // its state and falls back to the main camera.
  switch (renderMode_) {
    case RenderMode::ScreenSpaceOverlay:
      return nullptr;
    case RenderMode::ScreenSpaceCamera: {
      Camera* c = camera_.TryGet();
      return c != nullptr && c->IsActiveAndEnabled() ? c : nullptr;
    }
    case RenderMode::WorldSpace: {
      Camera* c = camera_.TryGet();
      return c != nullptr ? c : Camera::Main();
    }
  }
  return nullptr;
}

void Canvas::UpdateGeometry() {
  if (!IsActiveAndEnabled() || renderMode_ == RenderMode::WorldSpace || !IsRootCanvas()) return;
  RectTransform* rt = KeptRect(*this, rect_);
  if (rt == nullptr) return;
  const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  const float s = scaleFactor_;
  // Size times scale covers the screen: at 1920 x 1080 with factor 2 the rectangle is 960 x 540
  // units and each unit spans 2 pixels.
  const Vector2 size(w / s, h / s);
  // Here and below, values are written only when they differ, so an unchanged frame leaves the
  // rectangle and the transform untouched.
  if (rt->SizeDelta() != size) rt->SetSizeDelta(size);
  Transform& t = GetTransform();
  Vector3 pos(w * 0.5f, h * 0.5f, 0.f);
  Quaternion rot = IdentityRotation();
  float unit = 1.f;
  if (Camera* cam = EventCamera()) {
    const Transform& ct = cam->GetTransform();
    const float d = planeDistance_;
    pos = ct.Position() + ct.Forward() * d;
    rot = ct.Rotation();
    // Height of the camera's view at the canvas plane in world units; divided by the pixel height
    // it gives the size of one pixel there. An orthographic size of 5 at 1080 pixels gives 10 /
    // 1080, about 0.00926.
    const float worldHeight = cam->Orthographic()
                                  ? 2.f * cam->OrthographicSize()
                                  : 2.f * d * std::tan(cam->FieldOfView() * 0.5f * Scalars::kDegToRad);
    unit = worldHeight / h;
  }
  const Vector3 scale(unit * s, unit * s, unit * s);
  if (t.Position() != pos) t.SetPosition(pos);
  if (t.Rotation() != rot) t.SetRotation(rot);
  if (t.LocalScale() != scale) t.SetLocalScale(scale);
}

// --- groups, images ---------------------------------------------------------------------------

void CanvasGroup::SetAlpha(float a) { alpha_ = a == a ? Scalars::Clamp01(a) : 0.f; }

// NaN fails the comparison with itself and becomes 0.
void Image::SetFillAmount(float f) { fillAmount_ = f == f ? Scalars::Clamp01(f) : 0.f; }

void ScrollView::SetNormalizedPosition(const Vector2& p) {
  normalizedPosition_ = {Scalars::Clamp01(p.x), Scalars::Clamp01(p.y)};
}

LayoutGroup::~LayoutGroup() = default;

// --- Button ---------------------------------------------------------------------------------

bool Button::IsInteractable() const {
  if (!interactable_) return false;
  for (const Object* o = &Owner(); o != nullptr; o = o->Parent()) {
    bool stop = false;
    for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
      if (!g->Enabled()) continue;
      if (!g->Interactable()) return false;
      // Only noted here: the object's remaining groups are still asked, so a later one beside it
      // can refuse before the walk stops.
      if (g->IgnoreParentGroups()) stop = true;
    }
    if (stop) break;
  }
  return true;
}

void Button::OnPointerClick(const PointerEvent&) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  ++clicks_;
  OnClick.Invoke();
}

// --- SafeAreaFitter ---------------------------------------------------------------------------

void SafeAreaFitter::OnEnable() {
  WorldLocal<UiSystem>::Get().fitters.push_back(this);
  Apply();
}

void SafeAreaFitter::OnDisable() {
  if (auto* sys = FindUi()) std::erase(sys->fitters, this);
}

void SafeAreaFitter::Apply() {
  RectTransform* rt = KeptRect(*this, rect_);
  if (rt == nullptr) return;
  const Rect safe = Screen::SafeArea();
  const Vector2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
  // Anchors are fractions of the screen: a safe area from y = 100 to y = 1900 on a 2000 pixel
  // screen gives 0.05 and 0.95. They apply to the parent's rectangle, so the fit is right when
  // that covers the screen.
  rt->SetAnchorMin(safe.Min() / screen);
  rt->SetAnchorMax(safe.Max() / screen);
  rt->SetSizeDelta({0, 0});
  // Must come last: the anchor point it is measured from depends on the anchors set above.
  rt->SetAnchoredPosition({0, 0});
}

// --- hit test ---------------------------------------------------------------------------------

void Graphic::ActiveAndEnabledChanged(bool now) {
  if (now) {
    WorldLocal<UiSystem>::Get().AddGraphic(this);
  } else if (auto* sys = FindUi()) {
    sys->RemoveGraphic(this);
  }
}

namespace {

// What a scan of all objects skips though the graphic is enabled (the
// list of enabled graphics keeps them).
bool ScanSkips(const Graphic* g) {
  if (g->IsPendingDestroy()) return true;
  const Object& o = g->Owner();
  const Scene* scene = o.GetScene();
  return o.IsTemplate() || !o.ActiveInHierarchy() || scene == nullptr || !scene->IsLoaded();
}

ObjectFacts ReadFacts(const Object* o) {
  ObjectFacts f;
  f.object = o;
  f.canvas = o->GetComponent<Canvas>();
  if (f.canvas != nullptr)
    o->ForEachComponent<UiRaycaster>([&](UiRaycaster& r) {
      if (r.IsActiveAndEnabled()) f.raycaster = true;
    });
  o->ForEachComponent<CanvasGroup>([&](CanvasGroup& grp) {
    if (!grp.Enabled()) return;
    if (!grp.BlocksRaycasts()) f.groupLetsRaysThrough = true;
    if (grp.IgnoreParentGroups()) f.groupStops = true;
  });
  return f;
}

// The facts of the ancestors met during one hit test: many graphics share
// them, and nothing changes while the test runs.
// Without `keep` it reads them again on every ask, as the walk always did.
class FactsMemo {
 public:
  // Emptied at the start because facts from an earlier test may be out of date or belong to
  // objects since destroyed; the capacity stays.
  FactsMemo(std::vector<ObjectFacts>& store, bool keep) : store_(store), keep_(keep) { store_.clear(); }
  // The returned reference is good until the next call, which may clear or regrow the store.
  const ObjectFacts& Of(const Object* o) {
    if (keep_)
      for (const ObjectFacts& f : store_)
        if (f.object == o) return f;
    if (!keep_) store_.clear();
    store_.push_back(ReadFacts(o));
    return store_.back();
  }

 private:
  std::vector<ObjectFacts>& store_;
  const bool keep_;
};

// Whether `g` takes a pointer at `screen`, and its root canvas's sorting order.
bool Hits(Graphic* g, const Vector2& screen, int& order, FactsMemo& memo) {
  if (!g->IsActiveAndEnabled() || !g->RaycastTarget() || ScanSkips(g)) return false;
  auto* rt = g->GetComponent<RectTransform>();
  if (rt == nullptr) return false;
  Canvas* root = nullptr;
  bool blocked = false, raycaster = false, groupsDone = false;
  // Walks to the top, so `root` ends as the highest canvas. One disabled canvas on the way rejects
  // the graphic, while one enabled raycaster beside any of the canvases is enough.
  for (Object* o = &g->Owner(); o != nullptr && !blocked; o = o->Parent()) {
    // The graphic's own object is read once; its ancestors are shared.
    const ObjectFacts own = o == &g->Owner() ? ReadFacts(o) : ObjectFacts{};
    const ObjectFacts& f = o == &g->Owner() ? own : memo.Of(o);
    if (f.canvas != nullptr) {
      if (!f.canvas->Enabled()) blocked = true;
      root = f.canvas;
      if (f.raycaster) raycaster = true;
    }
    // A group that ignores its parents ends the group checks only; canvases and raycasters further
    // up still count. Its own object's groups are read in full before that takes effect.
    if (groupsDone) continue;
    if (f.groupLetsRaysThrough) blocked = true;
    if (f.groupStops) groupsDone = true;
  }
  if (blocked || root == nullptr || !raycaster) return false;
  Camera* cam = root->EventCamera();
  Vector3 corners[4];
  rt->WorldCorners(corners);
  Vector2 quad[4];
  bool behind = false;
  for (int i = 0; i < 4; ++i) {
    if (cam == nullptr) {
      quad[i] = {corners[i].x, corners[i].y};
    } else {
      const Vector3 sp = cam->WorldToScreenPoint(corners[i]);
      // Points behind the camera have no meaningful screen position, so one such corner rejects
      // the whole graphic.
      if (sp.z <= 0.f) behind = true;
      quad[i] = {sp.x, sp.y};
    }
  }
  if (behind || !InsideQuad(quad, screen)) return false;
  order = root->SortingOrder();
  return true;
}

// Candidates come in hierarchy order, so a later hit at the same sorting order is on top.
template <class Candidates>
Object* TopmostHit(const Candidates& candidates, const Vector2& screen, std::vector<ObjectFacts>& store, bool keep) {
  FactsMemo memo(store, keep);
  Object* best = nullptr;
  int bestOrder = 0;
  for (Graphic* g : candidates) {
    int order = 0;
    if (!Hits(g, screen, order, memo)) continue;
    // The null test lets a first hit with a negative order win. Hits of orders -1, 0, 0 end with
    // the third: 0 beats -1, and >= lets the later equal one replace the earlier.
    if (best == nullptr || order >= bestOrder) {
      best = &g->Owner();
      bestOrder = order;
    }
  }
  return best;
}

}  // namespace

Object* detail::HitTestUi(const Vector2& screen) {
  auto* sys = FindUi();
  if (sys == nullptr) return nullptr;
  // Brings the geometry up to date first, so changes made since the frame's pass count.
  sys->Refresh();
  return TopmostHit(sys->OrderedGraphics(), screen, sys->facts, true);
}

Object* detail::HitTestUiFullScan(const Vector2& screen) {
  auto* sys = FindUi();
  if (sys == nullptr) return nullptr;
  sys->Refresh();
  // A store of its own, and no sharing between graphics, keeps this result independent of what
  // HitTestUi reuses.
  std::vector<ObjectFacts> facts;
  return TopmostHit(FindObjectsOfType<Graphic>(false), screen, facts, false);
}

}  // namespace engine
