/*
 * These tests cover UI documents from loading to destruction: registered builders and templates
 * become cached assets, a document component turns its asset into a live element tree on each
 * enable, and elements then take lookups, edits, clicks, geometry changes and per-frame ticks. The
 * fixture registers one screen whose probe component looks up its elements and destroys its own
 * object from a button. Much of what is checked depends on attachment: a detached element keeps
 * its values and listeners, but its clicks are refused and its ticks wait. Static counters on the
 * probe record events that must still be readable once the probe is gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Camera.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/UiDocument.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

// Stands in for a test screen: finds its elements on every enable, closes
// itself from its own button (twice, as a screen whose owner also destroys it).
class ScreenProbe : public Component {
  BRIO_COMPONENT(ScreenProbe, Component)
 public:
  int enables = 0;
  int destroys = 0;
  int closes = 0;
  // Set inside the click callback, after both destroy requests, to record whether the object, its
  // document and its field could still be used there.
  bool aliveInsideClose = false;
  std::shared_ptr<UiButton> close;
  std::shared_ptr<UiTextField> nameField;
  // The totals are static so that they outlive each probe. They would carry over between tests, so
  // the fixture's `SetUp` zeroes them.
  static inline int destroyedTotal = 0;
  static inline int closedTotal = 0;

 protected:
  void OnEnable() override {
    ++enables;
    // This runs before the document's own `OnEnable`, so `Root()` has to provide the tree on
    // demand. The later enable must not build a second one, which the build count of 1 in the
    // rebuild test confirms.
    auto root = GetComponent<UiDocument>()->Root();
    close = root->Q<UiButton>("close-button");
    nameField = root->Q<UiTextField>("name-field");
    // The delegate is bound to this component, so the button can outlive the probe without calling
    // into it. Each enable finds a new button, so the listeners of repeated enables do not pile up
    // on one.
    close->Clicked.Add(Delegate<>(this, [this] {
      ++closes;
      ++closedTotal;
      // The reference is taken before the destroy requests, so testing it afterwards shows whether
      // the object still counts as alive during the callback.
      Ref<Object> self(&Owner());
      engine::Destroy(&Owner());
      engine::Destroy(&Owner());
      // Still usable for the rest of the callback.
      aliveInsideClose = static_cast<bool>(self) && GetComponent<UiDocument>()->Root() != nullptr &&
                         nameField->Value() == "typed";
    }));
  }
  void OnDestroy() override {
    ++destroys;
    ++destroyedTotal;
  }
};

// Has no behaviour of its own; it serves as the owner of a delegate whose lifetime is under test.
class Watcher : public Component {
  BRIO_COMPONENT(Watcher, Component)
};

// Builds root > background > page, with the label, two fields, button and bar as children of page.
// Tests look these up by name and rely on the top margin of 12, the empty name field and the bar
// width of 0 percent, so a change here reaches many expectations.
void BuildScreen(UiElement& root) {
  auto background = std::make_shared<UiElement>("background");
  auto page = std::make_shared<UiElement>("page");
  page->Style().marginTop = 12;
  page->Add(std::make_shared<UiLabel>("title", "Test ad"));
  page->Add(std::make_shared<UiTextField>("name-field"));
  page->Add(std::make_shared<UiIntegerField>("amount-field"));
  page->Add(std::make_shared<UiButton>("close-button", "Close"));
  auto bar = std::make_shared<UiElement>("progress-bar");
  bar->Style().width = UiLength::Percent(0);
  page->Add(bar);
  background->Add(page);
  root.Add(background);
}

class UiDocumentTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ScreenProbe::destroyedTotal = 0;
    ScreenProbe::closedTotal = 0;
    // A document and a template may share a path, as "Test/Broken" does in a later test, because
    // they are registered and loaded through separate calls.
    UiResources::RegisterDocument("Test/Screen", BuildScreen);
    UiResources::RegisterTemplate("Test/ScreenTemplate", [](Object& root) {
      // The probe comes first: it looks elements up before the document's own OnEnable.
      root.AddComponent<ScreenProbe>();
      root.AddComponent<UiDocument>([](UiDocument& d) { d.source = UiResources::LoadDocument("Test/Screen"); });
    });
  }
  void TearDown() override {
    // The registrations and the screen size are reached through static calls rather than the
    // fixture, so they are cleared here to keep one test from affecting the next.
    UiResources::Clear();
    Screen::Reset();
    EngineTest::TearDown();
  }

  // The template is the shared, cached object that is never shown. Instantiating it gives a
  // separate screen, whose enable builds the tree at once without waiting for a frame.
  Object* NewScreen() {
    Ref<Object> t = UiResources::LoadTemplate("Test/ScreenTemplate");
    return engine::Instantiate(t.Get());
  }
};

TEST_F(UiDocumentTest, LoadsTemplatesAndDocumentsAtOnceOrInTheNextFrame) {
  Ref<Object> t = UiResources::LoadTemplate("Test/ScreenTemplate");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Name(), "ScreenTemplate");
  EXPECT_EQ(UiResources::LoadTemplate("Test/ScreenTemplate"), t);  // built once per world
  EXPECT_EQ(t->GetComponent<UiDocument>()->Root(), nullptr);       // templates never show

  Task<Ref<Object>> tAsync = UiResources::LoadTemplateAsync("Test/ScreenTemplate");
  Task<Ref<UiDocumentAsset>> dAsync = UiResources::LoadDocumentAsync("Test/Screen");
  // Both tasks stay pending until the next frame, even though the template was already built by
  // the synchronous load above. Callers can rely on a load never completing inside the call that
  // starts it.
  EXPECT_FALSE(tAsync.IsCompleted());
  EXPECT_FALSE(dAsync.IsCompleted());
  World().Frame();
  ASSERT_TRUE(tAsync.IsCompletedSuccessfully());
  EXPECT_EQ(tAsync.Result(), t);
  ASSERT_TRUE(dAsync.Result());
  // Synchronous and asynchronous loads share one cache, so both return the same asset.
  EXPECT_EQ(dAsync.Result(), UiResources::LoadDocument("Test/Screen"));

  Object* screen = engine::Instantiate(t.Get());
  auto root = screen->GetComponent<UiDocument>()->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->IsAttached());
  EXPECT_EQ(root->Q<UiLabel>("title")->Text(), "Test ad");
  EXPECT_EQ(root->Q("page")->Style().marginTop, 12);
  EXPECT_TRUE(Logged(LogType::Error).empty());
}

TEST_F(UiDocumentTest, AMissingPathOrAFailingBuilderIsALoadFailure) {
  // Registration only stores the builder. It runs, and throws, at the first load further down.
  UiResources::RegisterDocument("Test/Broken", [](UiElement&) { throw std::runtime_error("broken document"); });
  UiResources::RegisterTemplate("Test/Broken", [](Object&) { throw std::runtime_error("broken template"); });
  Task<Ref<UiDocumentAsset>> docAsync = UiResources::LoadDocumentAsync("Nope/Missing");
  Task<Ref<Object>> templateAsync = UiResources::LoadTemplateAsync("Nope/Missing");
  World().Frame();
  // A missing path still completes its task, with a null result, so code that waits on it is not
  // left hanging.
  EXPECT_EQ(docAsync.Result(), nullptr);
  EXPECT_EQ(templateAsync.Result(), nullptr);
  EXPECT_EQ(UiResources::LoadDocument("Nope/Missing"), nullptr);
  EXPECT_EQ(UiResources::LoadTemplate("Nope/Missing"), nullptr);
  EXPECT_TRUE(Console::Contains(LogType::Error, "UI document not found: \"Nope/Missing\"."));
  EXPECT_TRUE(Console::Contains(LogType::Error, "Template not found: \"Nope/Missing\"."));

  EXPECT_EQ(UiResources::LoadDocument("Test/Broken"), nullptr);
  EXPECT_EQ(UiResources::LoadTemplate("Test/Broken"), nullptr);
  // The builder's exception does not reach the caller of the load: it is logged under its own log
  // type, and the load returns null just as for a missing path.
  EXPECT_TRUE(Console::Contains(LogType::Exception, "broken document"));
  EXPECT_TRUE(Console::Contains(LogType::Exception, "broken template"));

  Ref<UiDocumentAsset> fromThread;
  std::thread other([&] { fromThread = UiResources::LoadDocument("Test/Screen"); });
  // Joining before the check makes the thread's write to `fromThread` visible here and avoids a
  // data race on it.
  other.join();
  EXPECT_EQ(fromThread, nullptr);
  EXPECT_TRUE(Console::Contains(LogType::Error, "UI resources load on the main thread only: \"Test/Screen\"."));

  Ref<UiDocumentAsset> built = UiResources::LoadDocument("Test/Screen");
  UiResources::Unregister("Test/Screen");
  EXPECT_EQ(UiResources::LoadDocument("Test/Screen"), built);  // what this world built stays
  // The restart drops the assets that the old world had built. The builder was unregistered above,
  // so nothing is left to build from and the same path now yields null.
  RestartWorld();
  EXPECT_EQ(UiResources::LoadDocument("Test/Screen"), nullptr);
}

TEST_F(UiDocumentTest, RebuildsTheTreeOnEveryEnable) {
  Object* screen = NewScreen();
  auto* doc = screen->GetComponent<UiDocument>();
  auto* probe = screen->GetComponent<ScreenProbe>();
  auto first = doc->Root();
  EXPECT_EQ(doc->BuildCount(), 1u);
  EXPECT_EQ(probe->close, first->Q<UiButton>("close-button"));  // found before the document's OnEnable
  // Typed into the first tree so that the empty field in the second one proves that values do not
  // carry over.
  probe->nameField->SetValue("typed");

  screen->SetActive(false);
  EXPECT_FALSE(first->IsAttached());
  // The probe still holds the old button through its shared pointer. The button exists, but it
  // belongs to no shown tree, so the click is refused and its listener is not called.
  EXPECT_FALSE(probe->close->Click());
  EXPECT_EQ(probe->closes, 0);

  screen->SetActive(true);
  auto second = doc->Root();
  EXPECT_NE(second, first);
  EXPECT_EQ(doc->BuildCount(), 2u);
  EXPECT_EQ(probe->enables, 2);
  EXPECT_EQ(probe->close, second->Q<UiButton>("close-button"));
  EXPECT_EQ(second->Q<UiTextField>("name-field")->Value(), "");  // fresh from the asset

  // Toggling just the document component, with the object left active, must also discard the tree
  // and build another.
  doc->SetEnabled(false);
  doc->SetEnabled(true);
  EXPECT_EQ(doc->BuildCount(), 3u);
  EXPECT_NE(doc->Root(), second);
}

TEST_F(UiDocumentTest, LookupsTakeTheFirstMatchDepthFirst) {
  auto root = std::make_shared<UiElement>("target");  // the element itself is not searched
  auto a = std::make_shared<UiElement>("a");
  auto deep = std::make_shared<UiLabel>("target");
  auto a1 = std::make_shared<UiElement>("a1");
  a1->Add(deep);
  a->Add(a1);
  auto shallowButton = std::make_shared<UiButton>("target");
  root->Add(a);
  root->Add(shallowButton);

  // The walk visits a, a1, the label inside a1 and only then the button, so the label is found
  // first.
  EXPECT_EQ(root->Q("target"), deep);  // deeper but earlier beats the later shallow one
  // With a type given, an element must match both name and type. The label is passed over although
  // it comes first.
  EXPECT_EQ(root->Q<UiButton>("target"), shallowButton);
  EXPECT_EQ(root->Q<UiTextField>("target"), nullptr);
  EXPECT_EQ(root->Q("absent"), nullptr);
  EXPECT_EQ(a->Q("target"), deep);
}

TEST_F(UiDocumentTest, EditsTheTreeAndWalksChildrenFromTheEnd) {
  auto container = std::make_shared<UiElement>("container");
  std::vector<std::shared_ptr<UiElement>> prompts;
  for (const char* n : {"p0", "p1", "p2", "p3"}) {
    prompts.push_back(std::make_shared<UiElement>(n));
    container->Add(prompts.back());
  }
  // The two last ones finished; so did the first, but a running one follows it.
  prompts[0]->SetVisible(false);
  prompts[2]->SetVisible(false);
  prompts[3]->SetVisible(false);
  // The walk has to tolerate removal of the child it is visiting. It removes p3 and p2 and stops
  // at p1, which is visible, so the invisible p0 stays.
  for (auto& child : container->ChildrenFromEnd()) {
    if (child->Visible()) break;
    container->Remove(*child);
  }
  ASSERT_EQ(container->ChildCount(), 2u);
  EXPECT_EQ(container->ChildAt(0), prompts[0]);
  EXPECT_EQ(container->ChildAt(1), prompts[1]);
  EXPECT_EQ(prompts[3]->Parent(), nullptr);
  // Removing an element that is not a child reports false and does not throw.
  EXPECT_FALSE(container->Remove(*prompts[3]));

  auto other = std::make_shared<UiElement>("other");
  other->Add(prompts[0]);  // moves it
  EXPECT_EQ(container->ChildCount(), 1u);
  EXPECT_EQ(prompts[0]->Parent(), other.get());
  // The container held only p1, so this gives p2, p1. Adding p2 again below moves it instead of
  // duplicating it, giving p1, p2.
  container->Insert(0, prompts[2]);
  EXPECT_EQ(container->ChildAt(0), prompts[2]);
  container->Add(prompts[2]);  // to the end
  EXPECT_EQ(container->ChildAt(1), prompts[2]);
  // The container is already the parent of p2, so this would close a cycle. Adding an element to
  // itself, as on the next line, is refused for the same reason.
  EXPECT_THROW(prompts[2]->Add(container), InvalidOperationError);
  EXPECT_THROW(container->Add(container), InvalidOperationError);
  // The container has two children, so index 5 lies beyond even the position for appending.
  EXPECT_THROW(container->Insert(5, std::make_shared<UiElement>()), ArgumentOutOfRangeError);
  prompts[2]->RemoveFromHierarchy();
  EXPECT_EQ(container->ChildCount(), 1u);
  // The vector keeps p1 alive after the container is freed. Its parent link must be cleared at
  // that point, or it would point to freed memory.
  container.reset();  // children outlive their parent, detached
  EXPECT_EQ(prompts[1]->Parent(), nullptr);
}

// An element that fills itself from a document when it is made.
class PromptElement : public UiElement {
 public:
  PromptElement() : UiElement("prompt") {
    // The load result is used without a null check, so "Test/Screen" must be registered before a
    // prompt is made. As this is a constructor, no shared pointer owns the element yet, and
    // cloning has to work without one.
    UiResources::LoadDocument("Test/Screen")->CloneInto(*this);
    close = Q<UiButton>("close-button");
    bar = Q("progress-bar");
  }
  std::shared_ptr<UiButton> close;
  std::shared_ptr<UiElement> bar;
};

TEST_F(UiDocumentTest, ClonesADocumentIntoAnElement) {
  auto prompt = std::make_shared<PromptElement>();
  ASSERT_NE(prompt->close, nullptr);
  EXPECT_EQ(prompt->close->Kind(), UiElementKind::Button);
  EXPECT_EQ(prompt->close->Text(), "Close");
  EXPECT_EQ(prompt->Q("amount-field")->Kind(), UiElementKind::IntegerField);
  EXPECT_EQ(prompt->bar->Style().width, UiLength::Percent(0));

  // Copies are independent of the asset and of each other.
  prompt->bar->Style().width = UiLength::Percent(50);
  prompt->close->SetText("changed");
  auto again = std::make_shared<PromptElement>();
  EXPECT_EQ(again->bar->Style().width, UiLength::Percent(0));
  EXPECT_EQ(again->close->Text(), "Close");

  // Appended to a shown tree, it gets clicks there.
  Object* screen = NewScreen();
  auto root = screen->GetComponent<UiDocument>()->Root();
  int clicked = 0;
  prompt->close->Clicked.Add([&] { ++clicked; });
  // The listener is attached but the prompt is in no shown tree, so the click is refused. Once
  // added to the root, the same button and listener work without being registered again.
  EXPECT_FALSE(prompt->close->Click());
  root->Add(prompt);
  EXPECT_TRUE(prompt->close->Click());
  EXPECT_EQ(clicked, 1);
}

TEST_F(UiDocumentTest, ResolvedGeometryRaisesGeometryChangedOnChange) {
  Object* screen = NewScreen();
  auto container = screen->GetComponent<UiDocument>()->Root()->Q("page");
  std::vector<std::pair<Rect, Rect>> heard;
  container->GeometryChanged.Add([&](const Rect& from, const Rect& to) { heard.emplace_back(from, to); });

  container->SetResolvedBounds({0, 10, 1080, 200});
  container->SetResolvedBounds({0, 10, 1080, 200});  // no change, no event
  // Changes the height alone and keeps x, y and width, so the second event ends at (0, 10, 1080,
  // 300).
  container->SetResolvedHeight(300);
  ASSERT_EQ(heard.size(), 2u);
  // Before the first layout the bounds are a default rectangle, and that is what the first event
  // reports as the old value.
  EXPECT_EQ(heard[0].first, Rect());
  EXPECT_EQ(heard[0].second, Rect(0, 10, 1080, 200));
  EXPECT_EQ(heard[1].second, Rect(0, 10, 1080, 300));
  EXPECT_EQ(container->ResolvedHeight(), 300);

  // A listener tied to a component that was destroyed is skipped and dropped.
  Watcher* watcher = &engine::CreateObject("watcher")->AddComponent<Watcher>();
  int watched = 0;
  container->GeometryChanged.Add(Delegate<Rect, Rect>(watcher, [&](const Rect&, const Rect&) { ++watched; }));
  // Both listeners hear 310, which takes `heard` to 3 and `watched` to 1. After the destroy, 320
  // reaches only the first listener, giving 4 and 1, and the dead listener is taken off the list.
  container->SetResolvedHeight(310);
  engine::Destroy(&watcher->Owner());
  container->SetResolvedHeight(320);
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(container->GeometryChanged.Count(), 1u);
  EXPECT_EQ(heard.size(), 4u);

  // Detached: the value is kept, nobody is called.
  screen->SetActive(false);
  // The document is off, so the element records 400 without raising the event.
  container->SetResolvedHeight(400);
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_EQ(container->Bounds().height, 400);
}

TEST_F(UiDocumentTest, PanelScaleIsOptionalAndScreenPointsConvertToPanelUnits) {
  // The size is fixed because the conversions below depend on a height of 1920.
  Screen::SetSize(1080, 1920);
  Object* screen = NewScreen();
  auto* doc = screen->GetComponent<UiDocument>();
  UiPanel* panel = doc->Root()->Q("page")->Panel();
  ASSERT_EQ(panel, &UiResources::DefaultPanel());
  EXPECT_EQ(panel->ScaleFactor(), std::nullopt);
  EXPECT_EQ(panel->ResolvedScale(), 1.f);
  // Screen y runs up from the bottom and panel y down from the top, so y = 0 becomes 1920 - 0 =
  // 1920 at scale 1.
  EXPECT_EQ(panel->ScreenToPanel({30, 0}), Vector2(30, 1920));

  panel->SetScaleFactor(2.f);
  EXPECT_EQ(panel->ScreenToPanel({30, 1920}), Vector2(15, 0));
  // The flip comes before the scale: (30 / 2, (1920 - 20) / 2) = (15, 950).
  EXPECT_EQ(panel->ScreenToPanel({30, 20}), Vector2(15, 950));
  // Zero, negative, NaN and infinite factors are each refused with one logged error, and the
  // previous factor of 2 stays in force.
  for (float bad : {0.f, -1.f, std::nanf(""), INFINITY}) panel->SetScaleFactor(bad);
  EXPECT_EQ(panel->ScaleFactor(), 2.f);
  EXPECT_EQ(Logged(LogType::Error).size(), 4u);
  panel->SetScaleFactor(std::nullopt);
  EXPECT_EQ(panel->ResolvedScale(), 1.f);

  UiPanel* own = World().CreateAsset<UiPanel>("Own panel");
  own->SetScaleFactor(3.f);
  // The panel is changed after the tree was built, and elements already in the tree must report
  // the new one without a rebuild.
  doc->panel = own;
  EXPECT_EQ(doc->Root()->Q("page")->Panel(), own);
  EXPECT_EQ(std::make_shared<UiElement>()->Panel(), nullptr);
}

TEST_F(UiDocumentTest, ButtonsClickWhenReachableAndFieldsKeepTheirValues) {
  Object* screen = NewScreen();
  auto root = screen->GetComponent<UiDocument>()->Root();
  auto page = root->Q("page");
  auto name = root->Q<UiTextField>("name-field");
  auto amount = root->Q<UiIntegerField>("amount-field");
  name->SetValue("Gems");
  amount->SetValue(5);
  EXPECT_EQ(name->Value(), "Gems");
  EXPECT_EQ(amount->Value(), 5);

  auto button = std::make_shared<UiButton>("ok");
  page->Add(button);
  std::vector<std::string> heard;
  // The first listener throws on purpose. The failure is logged, the second listener still runs
  // and the click still counts as delivered.
  button->Clicked.Add([&] { heard.push_back("first"); throw std::runtime_error("listener failed"); });
  button->Clicked.Add([&] { heard.push_back("second " + name->Value()); });
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second Gems"}));
  EXPECT_TRUE(Console::Contains(LogType::Exception, "listener failed"));

  struct Case {
    const char* what;
    std::function<void()> set, undo;
  };
  // Disabling the document must stay the last case. Its undo is empty because enabling it again
  // would build a new tree, and `button` was added by hand to the old one.
  const std::vector<Case> blocked = {
      {"button ignores picking", [&] { button->SetPickingMode(PickingMode::Ignore); },
       [&] { button->SetPickingMode(PickingMode::Position); }},
      {"parent invisible", [&] { page->SetVisible(false); }, [&] { page->SetVisible(true); }},
      {"document disabled", [&] { screen->GetComponent<UiDocument>()->SetEnabled(false); }, [&] {}},
  };
  page->SetPickingMode(PickingMode::Ignore);  // a parent ignoring picking does not stop its children
  EXPECT_TRUE(button->Click());
  for (const auto& c : blocked) {
    heard.clear();
    c.set();
    EXPECT_FALSE(button->Click()) << c.what;
    EXPECT_TRUE(heard.empty()) << c.what;
    c.undo();
  }
  // Counts the two delivered clicks, the plain one and the one under a parent that ignores
  // picking. The three refused clicks add nothing.
  EXPECT_EQ(button->ClickCount(), 2u);
}

TEST_F(UiDocumentTest, TicksRunEachFrameUntilTheirConditionHolds) {
  Object* screen = NewScreen();
  auto root = screen->GetComponent<UiDocument>()->Root();
  auto bar = root->Q("progress-bar");
  int runs = 0;
  std::vector<std::int64_t> frames;
  // The tick is stored with the element, so capturing the shared pointer would make the element
  // own itself and never be freed. A raw pointer is enough, because the tick does not outlive its
  // element.
  UiElement* raw = bar.get();
  bar->ScheduleTick(
      [&, raw] {
        ++runs;
        frames.push_back(Time::FrameCount());
        raw->Style().width = UiLength::Percent(runs * 25.f);
      },
      [&] { return runs >= 3; });
  EXPECT_EQ(runs, 0);  // never inline
  World().Frames(5);
  // Three frames take the width to 25, 50 and 75 percent. The condition then holds, so the last
  // two of the five frames run nothing.
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(bar->TickCount(), 0u);  // dropped once the condition held
  EXPECT_EQ(bar->Style().width, UiLength::Percent(75));

  // Detached ticks wait; a cancelled one never runs again.
  int waiting = 0;
  const auto id = bar->ScheduleTick([&] { ++waiting; });
  screen->SetActive(false);
  World().Frames(3);
  EXPECT_EQ(waiting, 0);
  auto keep = bar;
  // The element is taken out of the old tree while the screen is off. The next enable builds a
  // tree with its own progress bar, so this one takes part again only after it is added by hand.
  bar->RemoveFromHierarchy();
  screen->SetActive(true);
  World().Frame();
  EXPECT_EQ(waiting, 0);  // not in the new tree
  screen->GetComponent<UiDocument>()->Root()->Add(bar);
  World().Frame();
  EXPECT_EQ(waiting, 1);
  // Cancelling by id reports true when a tick was found, and the count stays at 1 in the frame
  // after.
  EXPECT_TRUE(bar->CancelTick(id));
  World().Frame();
  EXPECT_EQ(waiting, 1);

  // A throwing condition drops its tick; an element freed with ticks is forgotten.
  bar->ScheduleTick([] {}, []() -> bool { throw std::runtime_error("bad condition"); });
  World().Frame();
  EXPECT_EQ(bar->TickCount(), 0u);
  EXPECT_TRUE(Console::Contains(LogType::Exception, "bad condition"));
  {
    auto temp = std::make_shared<UiElement>("temp");
    screen->GetComponent<UiDocument>()->Root()->Add(temp);
    temp->ScheduleTick([&] { ++waiting; });
    // Leaving the scope right after this frees the element with its tick still scheduled. The
    // frames that follow must neither run that tick nor touch the freed element.
    temp->RemoveFromHierarchy();
  }
  World().Frames(2);
  EXPECT_EQ(waiting, 1);
  // This temporary is owned by no shared pointer and is in no tree, and scheduling on it throws
  // rather than being silently ignored.
  EXPECT_THROW(UiElement().ScheduleTick([] {}), InvalidOperationError);
}

TEST_F(UiDocumentTest, AScreenDestroyedFromItsOwnButtonIsDestroyedOnceAfterTheCall) {
  Object* screen = NewScreen();
  Ref<Object> ref(screen);
  auto* probe = screen->GetComponent<ScreenProbe>();
  // The close listener compares the field with "typed" to decide `aliveInsideClose`, so the value
  // has to be set before the click.
  probe->nameField->SetValue("typed");
  // Our own share keeps the button alive after the screen is gone, so that its state can be
  // checked afterwards.
  auto close = probe->close;

  EXPECT_TRUE(close->Click());
  EXPECT_TRUE(probe->aliveInsideClose);  // deferred: still whole inside the callback
  EXPECT_FALSE(ref);                      // applied once the click returned
  // The listener asked for destruction twice, yet `OnDestroy` runs once.
  EXPECT_EQ(ScreenProbe::destroyedTotal, 1);
  EXPECT_FALSE(close->IsAttached());
  EXPECT_FALSE(close->Click());  // the freed screen's listener is never reached
  World().Frames(2);
  EXPECT_EQ(ScreenProbe::destroyedTotal, 1);

  // The same from inside a frame: a tick presses the button.
  Object* second = NewScreen();
  Ref<Object> secondRef(second);
  auto* secondProbe = second->GetComponent<ScreenProbe>();
  secondProbe->nameField->SetValue("typed");
  auto secondClose = secondProbe->close;
  int presses = 0;
  UiButton* raw = secondClose.get();
  // The first press queues the destruction of the screen, which is not applied while the frame is
  // still running the tick. The screen therefore still exists at the second press, and that press
  // must be refused for the close count to stay right.
  secondClose->ScheduleTick([&, raw] {
    ++presses;
    raw->Click();
    raw->Click();  // the screen is pending destroy: refused
  });
  World().Frame();
  EXPECT_EQ(presses, 1);
  // One close from the first screen plus one from the second. A third would mean that the second
  // press in the tick got through.
  EXPECT_EQ(ScreenProbe::closedTotal, 2);  // one close per screen
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(ScreenProbe::destroyedTotal, 2);
  World().Frames(2);
  EXPECT_EQ(presses, 1);  // its tree is detached: no more ticks
  EXPECT_EQ(ScreenProbe::destroyedTotal, 2);
}

}  // namespace
