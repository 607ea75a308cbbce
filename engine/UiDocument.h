#pragma once
// Retained-mode UI documents: trees of named elements, shown by a UiDocument
// component on an object. There is no layout or drawing: elements keep what
// code wrote (styles, texts, values), and the resolved geometry is whatever a
// test sets (SetResolvedBounds / SetResolvedHeight), which raises
// GeometryChanged.
//
//  - A UiDocumentAsset is an authored tree (its Root()'s children are the
//    document's top elements). A UiDocument clones its source into a fresh
//    root on every enable, so elements looked up before a disable belong to
//    the old tree; look them up again in OnEnable.
//  - Elements are shared_ptr values: one kept after its document was disabled
//    or destroyed stays valid memory, but it is detached, and a detached
//    element gets no clicks, ticks or geometry events.
//  - Templates by resource path (UiResources): documents and object templates
//    (an object carrying a UiDocument and the components that drive it) are
//    registered in code as builders and built once per world, on first load.
//    A path nobody registered is a load failure: an error is logged and the
//    load yields none.
//  - Panels: each document shows on a UiPanel (its `panel` field, or the
//    world's default panel). A panel's scale factor is optional (absent unless
//    set; 1 is used then). Screen points are pixels from the bottom left,
//    panel points are panel units from the top left.
//  - Ticks (UiElement::ScheduleTick) run in the document stage of each frame
//    (F4 d) while the element is attached, until their condition holds.
//  - Callbacks (clicks, ticks, geometry events) are containment points: an
//    exception is logged and the next listener runs. Destroys requested inside
//    take effect after the outermost call returns (between frames) or at the
//    end of the stage, so a screen that destroys itself from its own button is
//    destroyed once and its element tree stays valid for the rest of the call.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Console.h"
#include "engine/Delegate.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace engine {

class Object;
class UiDocument;
class UiPanel;

// Listeners (engine::Delegate, so a closure tied to a component, or a member
// of one, is skipped once it has been destroyed) in the order added. Invoke
// runs them over a snapshot, skipping any removed meanwhile; a throwing
// listener is logged and the others still run. Add returns the delegate to
// remove later.
template <class... Args>
class UiSignal {
 public:
  using Listener = Delegate<Args...>;

  Listener Add(Listener listener) {
    if (listener) listeners_.push_back(listener);
    return listener;
  }
  bool Remove(const Listener& listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
  }
  void Clear() { listeners_.clear(); }
  std::size_t Count() const { return listeners_.size(); }
  void Invoke(const Args&... args) {
    if (listeners_.empty()) return;
    const auto snapshot = listeners_;
    for (const auto& l : snapshot) {
      if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
      if (!l.OwnerAlive()) {
        Remove(l);
        continue;
      }
      try {
        l(args...);
      } catch (const std::exception& e) {
        Console::LogException(e);
      }
    }
  }

 private:
  std::vector<Listener> listeners_;
};

enum class UiElementKind { Element, Label, TextField, IntegerField, Button, ProgressBar };
enum class FlexDirection { Column, ColumnReverse, Row, RowReverse };
// Ignore: the element itself takes no pointer events; its children still do.
enum class PickingMode { Position, Ignore };

struct UiLength {
  enum class Unit { Auto, Pixels, Percent };
  Unit unit = Unit::Auto;
  float value = 0;

  static constexpr UiLength Auto() { return {}; }
  static constexpr UiLength Pixels(float v) { return {Unit::Pixels, v}; }
  static constexpr UiLength Percent(float v) { return {Unit::Percent, v}; }
  friend constexpr bool operator==(const UiLength&, const UiLength&) = default;
};

// Inline style, in panel units.
struct UiStyle {
  FlexDirection flexDirection = FlexDirection::Column;
  float flexGrow = 0;
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  Color backgroundColor = Color::Clear();
  UiLength width;
  UiLength height;
  friend bool operator==(const UiStyle&, const UiStyle&) = default;
};

class UiElement : public std::enable_shared_from_this<UiElement> {
 public:
  explicit UiElement(std::string name = {}) : UiElement(UiElementKind::Element, std::move(name)) {}
  UiElement(const UiElement&) = delete;
  UiElement& operator=(const UiElement&) = delete;
  virtual ~UiElement();

  UiElementKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  PickingMode GetPickingMode() const { return picking_; }
  void SetPickingMode(PickingMode m) { picking_ = m; }
  UiStyle& Style() { return style_; }
  const UiStyle& Style() const { return style_; }

  // --- tree -------------------------------------------------------------------
  UiElement* Parent() const { return parent_; }
  std::size_t ChildCount() const { return children_.size(); }
  // Out of range: none.
  std::shared_ptr<UiElement> ChildAt(std::size_t index) const;
  // Snapshots: safe to add or remove children while walking them.
  std::vector<std::shared_ptr<UiElement>> Children() const { return children_; }
  std::vector<std::shared_ptr<UiElement>> ChildrenFromEnd() const;
  // Appends (or inserts) the child, taking it from its old parent. An element
  // cannot go under itself or one of its descendants (InvalidOperationError).
  void Add(std::shared_ptr<UiElement> child);
  void Insert(std::size_t index, std::shared_ptr<UiElement> child);
  // False when `child` is not a child of this element.
  bool Remove(UiElement& child);
  void RemoveFromHierarchy();
  void Clear();
  // First descendant (not this element) with that name, depth first in child
  // order; with a type, the first of that name that is one. None when absent.
  std::shared_ptr<UiElement> Q(std::string_view name) const;
  template <class T>
  std::shared_ptr<T> Q(std::string_view name) const {
    std::shared_ptr<T> found;
    Walk([&](const std::shared_ptr<UiElement>& e) {
      if (e->name_ != name) return false;
      found = std::dynamic_pointer_cast<T>(e);
      return found != nullptr;
    });
    return found;
  }

  // --- geometry (panel units, origin top left) ---------------------------------
  const Rect& Bounds() const { return bounds_; }
  float ResolvedHeight() const { return bounds_.height; }
  // Set by tests; a change raises GeometryChanged (old, new) while attached.
  void SetResolvedBounds(const Rect& bounds);
  void SetResolvedHeight(float height);
  UiSignal<Rect, Rect> GeometryChanged;  // (old, new)

  // --- attachment ------------------------------------------------------------------
  // The document whose current tree holds this element, or none (detached).
  UiDocument* Document() const;
  bool IsAttached() const { return Document() != nullptr; }
  // The panel of that document, or none.
  UiPanel* Panel() const;
  // Visible, and every ancestor too.
  bool VisibleInHierarchy() const;

  // --- ticks -------------------------------------------------------------------------
  // fn runs once per frame in the document stage while the element is
  // attached (a detached element's ticks wait), until `until` holds: it is
  // checked before and after each run, and the tick is dropped once it holds.
  // Capture the element raw or weakly: a shared_ptr to it in fn keeps it alive.
  using TickId = std::uint64_t;
  TickId ScheduleTick(std::function<void()> fn, std::function<bool()> until = {});
  bool CancelTick(TickId id);
  std::size_t TickCount() const { return ticks_.size(); }

 protected:
  UiElement(UiElementKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  // A copy of this element's own settings, without children (for clones).
  virtual std::shared_ptr<UiElement> CopySelf() const;
  void CopyBaseTo(UiElement& to) const;

 private:
  friend class UiDocument;
  friend class UiDocumentAsset;
  friend struct UiDocumentSystem;
  friend struct UiElementCopier;
  struct Tick {
    TickId id;
    bool live;
    std::function<void()> fn;
    std::function<bool()> until;
  };
  // Pre-order over the descendants; stops when visit returns true.
  void Walk(const std::function<bool(const std::shared_ptr<UiElement>&)>& visit) const;
  void RunTicks();
  void DropTick(const std::shared_ptr<Tick>& tick);
  void Attach(std::shared_ptr<UiElement> child, std::size_t index);
  void SetBoundsAndNotify(const Rect& bounds);

  UiElementKind kind_;
  std::string name_;
  bool visible_ = true;
  PickingMode picking_ = PickingMode::Position;
  UiStyle style_;
  Rect bounds_;
  UiElement* parent_ = nullptr;
  std::vector<std::shared_ptr<UiElement>> children_;
  UiDocument* document_ = nullptr;  // set on a document's root while it shows
  std::vector<std::shared_ptr<Tick>> ticks_;
  TickId nextTick_ = 1;
  bool inTickList_ = false;
};

class UiLabel : public UiElement {
 public:
  explicit UiLabel(std::string name = {}, std::string text = {})
      : UiElement(UiElementKind::Label, std::move(name)), text_(std::move(text)) {}
  const std::string& Text() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }

 protected:
  std::shared_ptr<UiElement> CopySelf() const override;

 private:
  std::string text_;
};

// A field the tester types into; code sets and reads Value().
class UiTextField : public UiElement {
 public:
  explicit UiTextField(std::string name = {}) : UiElement(UiElementKind::TextField, std::move(name)) {}
  const std::string& Value() const { return value_; }
  void SetValue(std::string v) { value_ = std::move(v); }
  const std::string& Label() const { return label_; }
  void SetLabel(std::string l) { label_ = std::move(l); }

 protected:
  std::shared_ptr<UiElement> CopySelf() const override;

 private:
  std::string value_;
  std::string label_;
};

class UiIntegerField : public UiElement {
 public:
  explicit UiIntegerField(std::string name = {}) : UiElement(UiElementKind::IntegerField, std::move(name)) {}
  int Value() const { return value_; }
  void SetValue(int v) { value_ = v; }
  const std::string& Label() const { return label_; }
  void SetLabel(std::string l) { label_ = std::move(l); }

 protected:
  std::shared_ptr<UiElement> CopySelf() const override;

 private:
  int value_ = 0;
  std::string label_;
};

class UiButton : public UiElement {
 public:
  explicit UiButton(std::string name = {}, std::string text = {})
      : UiElement(UiElementKind::Button, std::move(name)), text_(std::move(text)) {}
  const std::string& Text() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }
  UiSignal<> Clicked;
  // A click as the tester's: delivered only while the button is attached,
  // visible in the hierarchy and not ignoring picking. True when delivered.
  bool Click();
  std::size_t ClickCount() const { return clicks_; }

 protected:
  std::shared_ptr<UiElement> CopySelf() const override;

 private:
  std::string text_;
  std::size_t clicks_ = 0;
};

class UiProgressBar : public UiElement {
 public:
  explicit UiProgressBar(std::string name = {}) : UiElement(UiElementKind::ProgressBar, std::move(name)) {}
  float Value() const { return value_; }
  void SetValue(float v) { value_ = v; }
  float LowValue() const { return low_; }
  float HighValue() const { return high_; }
  void SetRange(float low, float high) {
    low_ = low;
    high_ = high;
  }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string t) { title_ = std::move(t); }

 protected:
  std::shared_ptr<UiElement> CopySelf() const override;

 private:
  float value_ = 0, low_ = 0, high_ = 100;
  std::string title_;
};

// An authored element tree. Author it through Root() (its children are the
// document's top elements); copies are made with CloneTree or CloneInto.
// Custom element types clone as their built-in kind's settings.
class UiDocumentAsset : public Asset {
  BRIO_ASSET(UiDocumentAsset)

 public:
  UiDocumentAsset() : root_(std::make_shared<UiElement>()) {}
  UiElement& Root() { return *root_; }
  const UiElement& Root() const { return *root_; }
  // A fresh container element holding a copy of the tree.
  std::shared_ptr<UiElement> CloneTree() const;
  // Appends a copy of each top element to `target`.
  void CloneInto(UiElement& target) const;

 private:
  std::shared_ptr<UiElement> root_;
};

// Where documents show. The scale factor is optional: absent unless set, and
// 1 is used then.
class UiPanel : public Asset {
  BRIO_ASSET(UiPanel)

 public:
  std::optional<float> ScaleFactor() const { return scale_; }
  // A non-positive or non-finite factor is refused with an error.
  void SetScaleFactor(std::optional<float> scale);
  float ResolvedScale() const { return scale_.value_or(1.f); }
  // Screen pixels (from the bottom left) to panel units (from the top left).
  Vector2 ScreenToPanel(const Vector2& screen) const;

 private:
  std::optional<float> scale_;
};

class UiDocument : public Component {
  BRIO_COMPONENT(UiDocument, Component)

 public:
  Ref<UiDocumentAsset> source;
  Ref<UiPanel> panel;  // none: the world's default panel
  BRIO_FIELDS(source, panel)

  // The tree of the current enable (built on first read when the enable is
  // under way but this component's OnEnable has not run yet, so components
  // beside it may look elements up in their own OnEnable in any order). Once
  // disabled, the last tree, detached; none before the first enable.
  std::shared_ptr<UiElement> Root();
  UiPanel& Panel() const;
  // How many trees this component has built.
  std::uint64_t BuildCount() const { return builds_; }

  ~UiDocument() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Build();
  void Detach();

  std::shared_ptr<UiElement> root_;
  bool built_ = false;
  std::uint64_t builds_ = 0;
};

// Documents and object templates by resource path. Builders are registered
// for the process (like Resources texts) and run once per world, on the main
// thread, at the first load of their path; later loads return the same asset
// or template. A document and a template may share a path.
class UiResources {
 public:
  using DocumentBuilder = std::function<void(UiElement& root)>;
  // Builds on a template root (World::CreateTemplate, named after the path's
  // last segment): add components and template children.
  using TemplateBuilder = std::function<void(Object& root)>;

  static void RegisterDocument(std::string path, DocumentBuilder build);
  static void RegisterTemplate(std::string path, TemplateBuilder build);
  // Drops both registrations of the path (what a world built stays built).
  static void Unregister(std::string_view path);
  static void Clear();

  // None, with an error logged, when the path is missing or its builder throws.
  static Ref<UiDocumentAsset> LoadDocument(std::string_view path);
  static Ref<Object> LoadTemplate(std::string_view path);
  // The same, completing in the next frame's per-frame stage (F4 c).
  static Task<Ref<UiDocumentAsset>> LoadDocumentAsync(std::string path);
  static Task<Ref<Object>> LoadTemplateAsync(std::string path);

  // The panel of documents without one of their own, for this world.
  static UiPanel& DefaultPanel();
};

}  // namespace engine
