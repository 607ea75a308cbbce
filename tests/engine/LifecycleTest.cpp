/*
 * Pins down when component callbacks run and in what order. Probe components append a
 * "tag.callback" line to a log held by the fixture, and the tests build objects, step frames by
 * hand and compare the lines. Take empties the log as it reads it, so a comparison covers only
 * what happened since the previous Take, and tests drain the setup lines before the part they
 * check. The sleep tests go through one helper that reduces whole frames to strings such as "abc".
 * A second fixture at the end checks pause and focus events and how the clocks move during a
 * pause.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Component;
using engine::Object;
using engine::Ref;

// Points at the running fixture's log from SetUp to TearDown. Outside that span it is null and
// Note drops the line.
std::vector<std::string>* g_log = nullptr;

void Note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

// Records every callback as "<tag>.<callback>".
class Probe : public Component {
  BRIO_COMPONENT(Probe, Component)
 public:
  std::string tag;
  // Because tag is a declared field, a copy made by Instantiate logs under its template's tag; the
  // template tests expect "t.create" from the copy. The hooks and the update counter are not
  // declared here.
  BRIO_FIELDS(tag)

  std::function<void(Probe&)> onCreate, onEnable, onStart, onUpdate, onLate, onDisable, onDestroy;
  // Raised before the hook runs, so a hook sees 1 during the first update.
  int updates = 0;

 protected:
  void OnCreate() override {
    // The line is written before the hook runs, so whatever the hook sets off is logged after it,
    // and a hook that throws still leaves its line.
    Note(tag + ".create");
    if (onCreate) onCreate(*this);
  }
  void OnEnable() override {
    Note(tag + ".enable");
    if (onEnable) onEnable(*this);
  }
  void OnStart() override {
    Note(tag + ".start");
    if (onStart) onStart(*this);
  }
  void OnUpdate() override {
    ++updates;
    Note(tag + ".update");
    if (onUpdate) onUpdate(*this);
  }
  void OnLateUpdate() override {
    Note(tag + ".late");
    if (onLate) onLate(*this);
  }
  void OnDisable() override {
    Note(tag + ".disable");
    if (onDisable) onDisable(*this);
  }
  void OnDestroy() override {
    Note(tag + ".destroy");
    if (onDestroy) onDestroy(*this);
  }
};

// Overrides no callback and so adds nothing to the log, which lets the copy and lookup tests use
// it without disturbing the expected lines.
class Quiet : public Component {
  BRIO_COMPONENT(Quiet, Component)
 public:
  int value = 0;
  int runtime = 0;  // not a field: never copied
  BRIO_FIELDS(value)
};

// Not a Component itself, so finding it shows that lookups also work by interface.
struct IThing {
  virtual ~IThing() = default;
  virtual int Value() const = 0;
};
class Thing : public Component, public IThing {
  BRIO_COMPONENT(Thing, Component)
 public:
  int Value() const override { return 7; }
};

// One ref is meant to point inside the copied tree and one outside it, so a copy shows both
// treatments.
class Linker : public Component {
  BRIO_COMPONENT(Linker, Component)
 public:
  Ref<Object> inner;
  Ref<Object> outer;
  BRIO_FIELDS(inner, outer)
};

// Derives from Probe so that quit lines share one log with the disable and destroy lines and their
// relative order can be compared.
class Quitter : public Probe {
  BRIO_COMPONENT(Quitter, Probe)
 protected:
  void OnApplicationQuit() override { Note(tag + ".quit"); }
};

class LifecycleTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Set after the base setup, so callbacks run by that setup would not reach the log.
    g_log = &log;
  }
  void TearDown() override {
    // The base teardown runs first, while the log can still take lines from components that it
    // shuts down. The pointer is then cleared because the log goes away with the fixture.
    EngineTest::TearDown();
    g_log = nullptr;
  }
  // The tag is set in the initialiser because create and enable on an active object run before
  // AddComponent returns. Set afterwards, it would be missing from those first lines.
  Probe& AddProbe(Object* o, std::string tag) {
    return o->AddComponent<Probe>([&](Probe& p) { p.tag = std::move(tag); });
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;

  using Probes = std::array<Probe*, 3>;
  struct Passes {
    std::vector<std::string> updates, lates;  // who ran each pass, per frame
  };
  // Three probes a, b, c (made in that order) over four frames: setup runs once
  // before the first frame, betweenFrames before each frame (1-based).
  Passes RunThreeProbes(const std::function<void(Probes&)>& setup,
                        const std::function<void(Probes&, int frame)>& betweenFrames) {
    Probes p{};
    // Held as Refs because a script may destroy an object part way through; the raw probe pointers
    // cannot tell that this has happened.
    std::vector<Ref<Object>> owners;
    const char* tags[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < 3; ++i) {
      owners.emplace_back(World().CreateObject(tags[i]));
      p[i] = &AddProbe(owners.back().TryGet(), tags[i]);
    }
    // The probes have already been created and enabled here but not started, so a sleep requested
    // in setup comes before their first update.
    if (setup) setup(p);
    Passes passes;
    for (int frame = 1; frame <= 4; ++frame) {
      if (betweenFrames) betweenFrames(p, frame);
      // Drops the lines caused by betweenFrames, so that only the frame itself is read below.
      Take();
      World().Frame();
      std::string update, late;
      for (const std::string& line : Take()) {
        // "b.update" is cut at the dot to "b" and appended, so the string gives both who ran and
        // in what order. Start, enable and other lines are passed over.
        if (line.ends_with(".update")) update += line.substr(0, line.find('.'));
        if (line.ends_with(".late")) late += line.substr(0, line.find('.'));
      }
      passes.updates.push_back(update);
      passes.lates.push_back(late);
    }
    // The cases of a test share one world, so survivors must go before the next case or they would
    // add their letters to its frames. A Ref whose object a script already destroyed yields null
    // and is skipped.
    for (Ref<Object>& o : owners)
      if (Object* alive = o.TryGet()) engine::Destroy(alive);
    World().Frame();
    Take();
    return passes;
  }
};

using Log = std::vector<std::string>;

TEST_F(LifecycleTest, AddOnActiveObjectCreatesAndEnablesAtOnceStartsNextFrame) {
  Object* o = World().CreateObject("A");
  AddProbe(o, "a");
  // Create and enable are logged without any frame having run; start waits for the frame and comes
  // just before the first update.
  EXPECT_EQ(Take(), (Log{"a.create", "a.enable"}));
  World().Frame();
  EXPECT_EQ(Take(), (Log{"a.start", "a.update", "a.late"}));
  World().Frame();
  EXPECT_EQ(Take(), (Log{"a.update", "a.late"}));
}

TEST_F(LifecycleTest, BatchRunsAllCreatesBeforeAnyEnable) {
  {
    engine::World::ConstructionScope scope(World());
    Object* a = World().CreateObject("A");
    AddProbe(a, "a");
    Object* b = World().CreateObject("B", a);
    AddProbe(b, "b");
    AddProbe(a, "a2");
    EXPECT_TRUE(Take().empty());
  }
  // The order goes object by object, parent first, and not by time of adding: a2 was added last
  // but belongs to A, so it comes before b.
  EXPECT_EQ(Take(), (Log{"a.create", "a2.create", "b.create", "a.enable", "a2.enable", "b.enable"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedOnFirstActivationOnly) {
  Object* o;
  {
    engine::World::ConstructionScope scope(World());
    o = World().CreateObject("A");
    o->SetActive(false);
    AddProbe(o, "a");
  }
  // Frames alone do not create a component on an inactive object; activation does.
  World().Frames(2);
  EXPECT_TRUE(Take().empty());
  o->SetActive(true);
  EXPECT_EQ(Take(), (Log{"a.create", "a.enable"}));
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_EQ(Take(), (Log{"a.disable", "a.enable"}));
  World().Frame();
  // Start runs once although the object was enabled twice before this frame, and it was still
  // pending after the disable in between.
  EXPECT_EQ(Take(), (Log{"a.start", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, NeverActivatedObjectGetsNoCallbacksWhenDestroyed) {
  Object* o;
  {
    engine::World::ConstructionScope scope(World());
    o = World().CreateObject("A");
    o->SetActive(false);
    AddProbe(o, "a");
  }
  World().Destroy(o);
  World().Frame();
  // Disable and destroy answer an earlier enable and create. This probe had neither, so its end is
  // silent.
  EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButNotEnabledOrStarted) {
  Object* o = World().CreateObject("A");
  Probe& p = o->AddComponent<Probe>([](Probe& p) {
    p.tag = "a";
    // Disabled inside the initialiser, before enable could run. Create does not depend on the
    // enabled flag, but enable, start and the update passes do.
    p.SetEnabled(false);
  });
  World().Frame();
  EXPECT_EQ(Take(), (Log{"a.create"}));
  p.SetEnabled(true);
  World().Frame();
  EXPECT_EQ(Take(), (Log{"a.enable", "a.start", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, UpdateOrderIsCreationOrderAndNewcomersWaitAFrame) {
  Object* o = World().CreateObject("A");
  Probe& a = AddProbe(o, "a");
  AddProbe(World().CreateObject("B"), "b");
  a.onUpdate = [&](Probe& self) {
    // The check on the counter limits this to the first update; without it every frame would add
    // another C.
    if (self.updates == 1) AddProbe(World().CreateObject("C"), "c");
  };
  World().Frame();
  // c is created and enabled in the middle of the pass, ahead of b.update, yet gets no start,
  // update or late update in this frame.
  EXPECT_EQ(Take(), (Log{"a.create", "a.enable", "b.create", "b.enable", "a.start", "b.start", "a.update",
                         "c.create", "c.enable", "b.update", "a.late", "b.late"}));
  World().Frame();
  // Starts run ahead of the whole update pass, so c.start precedes a.update even though c updates
  // last.
  EXPECT_EQ(Take(), (Log{"c.start", "a.update", "b.update", "c.update", "a.late", "b.late", "c.late"}));
}

// A sleeping component leaves the update pass; woken, it takes its
// creation-order place again. Each case scripts three probes a, b, c (made in
// that order) and lists who updated in each of four frames.
TEST_F(LifecycleTest, UpdatesSleepAndWakeInCreationOrder) {
  struct Case {
    const char* name;
    std::function<void(Probes&)> setup;                 // once, before the first frame
    std::function<void(Probes&, int frame)> betweenFrames;  // before each frame (1-based)
    std::vector<std::string> updates;                  // per frame
  };
  auto on = [](int frame, std::function<void(Probe&)> fn) {
    // Runs fn at the probe's update in the given frame only.
    return [frame, fn, n = 0](Probe& p) mutable {
      // n counts this probe's own updates, so it matches the frame number only while the probe has
      // not missed a frame. In the case that uses frame 3, the counting probe is a, which stays
      // awake throughout.
      if (++n == frame) fn(p);
    };
  };
  const Case cases[] = {
      {"a sleeps in its update", [&](Probes& p) { p[0]->onUpdate = on(1, [](Probe& a) { a.SleepUpdates(); }); },
       nullptr, {"abc", "bc", "bc", "bc"}},
      {"b sleeps and c, later, wakes it in the same pass",
       [&](Probes& p) {
         p[1]->onUpdate = on(1, [](Probe& b) { b.SleepUpdates(); });
         // b has already updated in this pass when c wakes it, so it does not run a second time,
         // and it keeps its place in the next frame.
         p[2]->onUpdate = on(1, [b = p[1]](Probe&) { b->WakeUpdates(); });
       },
       nullptr, {"abc", "abc", "abc", "abc"}},
      {"b sleeps; a, earlier, wakes it two frames later",
       [&](Probes& p) {
         p[1]->onUpdate = on(1, [](Probe& b) { b.SleepUpdates(); });
         // Although a runs before b's place, frame 3 still reads "ac": a probe woken during the
         // pass joins from the next one.
         p[0]->onUpdate = on(3, [b = p[1]](Probe&) { b->WakeUpdates(); });
       },
       nullptr, {"abc", "ac", "ac", "abc"}},
      {"woken between frames: back in its place at once",
       [](Probes& p) { p[0]->SleepUpdates(); }, [](Probes& p, int frame) {
         // The wake comes before the pass begins, so a runs in frame 3 itself, and ahead of b
         // although it rejoined last.
         if (frame == 3) p[0]->WakeUpdates();
       },
       {"bc", "bc", "abc", "abc"}},
      {"asleep from before its first frame", [](Probes& p) { p[1]->SleepUpdates(); }, nullptr,
       {"ac", "ac", "ac", "ac"}},
      {"woken while disabled: updates once enabled",
       [](Probes& p) {
         p[1]->SleepUpdates();
         p[1]->SetEnabled(false);
       },
       [](Probes& p, int frame) {
         // Waking works while disabled but does not enable: frame 2 still reads "ac", and b
         // returns in frame 3 once it is enabled.
         if (frame == 2) p[1]->WakeUpdates();
         if (frame == 3) p[1]->SetEnabled(true);
       },
       {"ac", "ac", "abc", "abc"}},
      {"sleeping twice and waking once wakes",
       [](Probes& p) {
         // Sleep is a state and not a count, so the single wake in frame 2 undoes both calls.
         p[2]->SleepUpdates();
         p[2]->SleepUpdates();
       },
       [](Probes& p, int frame) {
         if (frame == 2) p[2]->WakeUpdates();
       },
       {"ab", "abc", "abc", "abc"}},
      {"woken then asleep again before the pass stays out",
       [](Probes& p) { p[1]->SleepUpdates(); },
       [](Probes& p, int frame) {
         if (frame != 3) return;
         p[1]->WakeUpdates();
         // The last call decides: sleeping again cancels the wake that was still waiting for the
         // next pass.
         p[1]->SleepUpdates();
       },
       {"ac", "ac", "ac", "ac"}},
      {"destroyed while waiting to join", [](Probes& p) { p[1]->SleepUpdates(); },
       [](Probes& p, int frame) {
         if (frame != 2) return;
         p[1]->WakeUpdates();
         // b is waiting to rejoin when its owner is destroyed, so the next pass must drop it and
         // not call a dead component.
         engine::Destroy(&p[1]->Owner());
       },
       {"ac", "ac", "ac", "ac"}},
      {"destroyed while asleep", [](Probes& p) { p[0]->SleepUpdates(); },
       [](Probes& p, int frame) {
         // Only the component is destroyed here; its object stays alive until the helper's
         // cleanup.
         if (frame == 2) engine::Destroy(p[0]);
       },
       {"bc", "bc", "bc", "bc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunThreeProbes(c.setup, c.betweenFrames).updates, c.updates);
  }
}

// The late pass has a sleep of its own; a sleeper woken before the late pass
// (by an update, in the same frame) is back in that frame's late pass.
TEST_F(LifecycleTest, LateUpdatesSleepAndWakeInCreationOrder) {
  struct Case {
    const char* name;
    std::function<void(Probes&)> setup;
    std::function<void(Probes&, int frame)> betweenFrames;
    std::vector<std::string> lates;    // per frame
    std::vector<std::string> updates;  // per frame
  };
  auto on = [](int frame, std::function<void(Probe&)> fn) {
    return [frame, fn, n = 0](Probe& p) mutable {
      // Counts calls of the hook it is assigned to, which here may be an update or a late update.
      if (++n == frame) fn(p);
    };
  };
  const Case cases[] = {
      {"b sleeps in its late update", [&](Probes& p) { p[1]->onLate = on(1, [](Probe& b) { b.SleepLateUpdates(); }); },
       nullptr, {"abc", "ac", "ac", "ac"}, {"abc", "abc", "abc", "abc"}},
      {"an update wakes it: back in the same frame's late pass",
       [&](Probes& p) {
         p[1]->SleepLateUpdates();
         // The update pass comes before the late pass, so waking b in c's second update is early
         // enough for frame 2 to read "abc".
         p[2]->onUpdate = on(2, [b = p[1]](Probe&) { b->WakeLateUpdates(); });
       },
       nullptr, {"ac", "abc", "abc", "abc"}, {"abc", "abc", "abc", "abc"}},
      {"a later late update wakes it: from the next frame",
       [&](Probes& p) {
         p[0]->SleepLateUpdates();
         // Here the late pass of frame 2 is already running, so a is back only in frame 3.
         p[2]->onLate = on(2, [a = p[0]](Probe&) { a->WakeLateUpdates(); });
       },
       nullptr, {"bc", "bc", "abc", "abc"}, {"abc", "abc", "abc", "abc"}},
      {"woken between frames, asleep in both passes",
       [](Probes& p) {
         p[0]->SleepLateUpdates();
         p[0]->SleepUpdates();
       },
       [](Probes& p, int frame) {
         // Only the late sleep is lifted. The updates stay at "bc" to the end, which shows that
         // the two sleeps are independent.
         if (frame == 3) p[0]->WakeLateUpdates();
       },
       {"bc", "bc", "abc", "abc"}, {"bc", "bc", "bc", "bc"}},
      {"destroyed while asleep", [](Probes& p) { p[2]->SleepLateUpdates(); },
       [](Probes& p, int frame) {
         if (frame == 2) engine::Destroy(p[2]);
       },
       {"ab", "ab", "ab", "ab"}, {"abc", "ab", "ab", "ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Passes passes = RunThreeProbes(c.setup, c.betweenFrames);
    EXPECT_EQ(passes.lates, c.lates);
    EXPECT_EQ(passes.updates, c.updates);
  }
}

// Watchers of a component's activity hear every change of IsActiveAndEnabled,
// whatever causes it, before the component's own callback; removed ones and
// those of a destroyed component hear nothing more.
TEST_F(LifecycleTest, ActivityWatchersHearEveryEnableAndDisable) {
  struct Heard {
    const char* name;
    // A watch is a plain function plus a pointer handed back as self, hence the static member and
    // the cast. The call inside is written ::Note because plain Note would name this member.
    static void Note(void* self, bool now) {
      ::Note(std::string(static_cast<Heard*>(self)->name) + (now ? ".on" : ".off"));
    }
  };
  Heard first{"w1"}, second{"w2"};
  Object* parent = World().CreateObject("P");
  Object* o = World().CreateObject("O", parent);
  Probe& p = AddProbe(o, "a");
  p.AddActivityWatch(&Heard::Note, &first);
  p.AddActivityWatch(&Heard::Note, &second);
  p.AddActivityWatch(&Heard::Note, &first);  // kept once
  Take();
  struct Case {
    const char* what;
    std::function<void()> act;
    Log heard;
  };
  // The cases run in order and each starts from the state the last one left. With the parent off,
  // switching the component's own flag off and on leaves IsActiveAndEnabled false throughout, so
  // nobody is told. The removed watch stays silent to the end, including at the destroy.
  const Case cases[] = {
      {"disabled", [&] { p.SetEnabled(false); }, {"w1.off", "w2.off", "a.disable"}},
      {"disabled again", [&] { p.SetEnabled(false); }, {}},
      {"enabled", [&] { p.SetEnabled(true); }, {"w1.on", "w2.on", "a.enable"}},
      {"parent switched off", [&] { parent->SetActive(false); }, {"w1.off", "w2.off", "a.disable"}},
      {"enabled while the parent is off", [&] { p.SetEnabled(false), p.SetEnabled(true); }, {}},
      {"parent switched on", [&] { parent->SetActive(true); }, {"w1.on", "w2.on", "a.enable"}},
      {"one watch removed", [&] { p.RemoveActivityWatch(&Heard::Note, &first), p.SetEnabled(false); },
       {"w2.off", "a.disable"}},
      {"enabled with one watch", [&] { p.SetEnabled(true); }, {"w2.on", "a.enable"}},
      {"destroyed", [&] { World().Destroy(o); }, {"w2.off", "a.disable", "a.destroy"}},
  };
  for (const Case& k : cases) {
    k.act();
    EXPECT_EQ(Take(), k.heard) << k.what;
  }
  // A frame passes after the destroy so that the dead component's memory can be released before
  // the next one is made.
  World().Frame();
  Take();
  // A new component may take the freed memory: it inherits no watch.
  Object* again = World().CreateObject("Again");
  Probe& q = AddProbe(again, "b");
  q.SetEnabled(false);
  EXPECT_EQ(Take(), (Log{"b.create", "b.enable", "b.disable"}));
}

TEST_F(LifecycleTest, DestroyDuringCallbackTakesEffectAtEndOfStage) {
  Object* a = World().CreateObject("A");
  Probe& pa = AddProbe(a, "a");
  AddProbe(World().CreateObject("B"), "b");
  World().Frame();
  Take();
  Ref<Object> ref = a;
  pa.onUpdate = [&](Probe& self) {
    // Called from inside an update, the destroy is only queued. b still updates, then a is
    // disabled and destroyed before the late pass, so there is no a.late.
    engine::Destroy(&self.Owner());
    EXPECT_TRUE(ref);  // pending: still alive and usable
    self.tag = "a";    // memory stays valid for the rest of the frame
  };
  World().Frame();
  EXPECT_EQ(Take(), (Log{"a.update", "b.update", "a.disable", "a.destroy", "b.late"}));
  EXPECT_FALSE(ref);
  EXPECT_TRUE(ref == nullptr);
  // Reaching through a dead ref throws instead of touching the object that is gone.
  EXPECT_THROW((void)ref->Name(), engine::DeadObjectError);
}

TEST_F(LifecycleTest, DestroyBetweenFramesIsImmediateAndRunsDisableBeforeDestroy) {
  Object* a = World().CreateObject("A");
  AddProbe(a, "a");
  AddProbe(World().CreateObject("A1", a), "child");
  Take();
  Ref<Object> child = a->Child(0);
  World().Destroy(a);
  // The whole tree is disabled before anything in it is destroyed, parent before child in both
  // rounds, so no destroy callback runs while a relative is still enabled.
  EXPECT_EQ(Take(), (Log{"a.disable", "child.disable", "a.destroy", "child.destroy"}));
  EXPECT_FALSE(child);
}

TEST_F(LifecycleTest, DestroyNowAppliesInsideTheCallback) {
  Object* a = World().CreateObject("A");
  Probe& pa = AddProbe(a, "a");
  Object* b = World().CreateObject("B");
  AddProbe(b, "b");
  World().Frame();
  Take();
  Ref<Object> rb = b;
  pa.onUpdate = [&](Probe&) {
    // Unlike Destroy, this does not wait for the end of the stage: b is gone before its turn in
    // the same pass, so b.update is missing.
    World().DestroyNow(b);
    EXPECT_FALSE(rb);
  };
  World().Frame();
  EXPECT_EQ(Take(), (Log{"a.update", "b.disable", "b.destroy", "a.late"}));
}

TEST_F(LifecycleTest, SecondDestroyIsANoOpAndComponentDestroyRunsOnlyItsOwnSteps) {
  Object* a = World().CreateObject("A");
  Probe& p1 = AddProbe(a, "p1");
  AddProbe(a, "p2");
  Take();
  Ref<Probe> r1 = &p1;
  World().Destroy(&p1);
  // The second call finds the component already destroyed and must not run its callbacks again.
  World().Destroy(&p1);
  EXPECT_EQ(Take(), (Log{"p1.disable", "p1.destroy"}));
  EXPECT_FALSE(r1);
  // Destroying one component leaves its sibling p2 and the object in place.
  EXPECT_EQ(a->GetComponents<Probe>().size(), 1u);
}

TEST_F(LifecycleTest, ThrowingCallbackIsLoggedAndTheFrameGoesOn) {
  Probe& a = AddProbe(World().CreateObject("A"), "a");
  AddProbe(World().CreateObject("B"), "b");
  a.onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
  World().Frame();
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Exception, "boom"));
  auto l = Take();
  // a updates before b, so finding b.update shows that the exception ended only a's callback and
  // not the pass.
  EXPECT_NE(std::find(l.begin(), l.end(), "b.update"), l.end());
}

TEST_F(LifecycleTest, PoolStyleReuseDoesNotCreateOrStartTwice) {
  Object* o = World().CreateObject("A");
  AddProbe(o, "a");
  World().Frame();
  Take();
  // Create, enable and start were logged in the first frame and drained, so three rounds of off
  // and on should add three enables and nothing to the other two counts.
  for (int i = 0; i < 3; ++i) {
    o->SetActive(false);
    World().Frame();
    o->SetActive(true);
    World().Frame();
  }
  auto l = Take();
  EXPECT_EQ(std::count(l.begin(), l.end(), "a.create"), 0);
  EXPECT_EQ(std::count(l.begin(), l.end(), "a.start"), 0);
  EXPECT_EQ(std::count(l.begin(), l.end(), "a.enable"), 3);
}

TEST_F(LifecycleTest, DeactivatingParentDisablesActiveDescendantsOnly) {
  Object* a = World().CreateObject("A");
  Object* b = World().CreateObject("B", a);
  Object* c = World().CreateObject("C", a);
  AddProbe(a, "a");
  AddProbe(b, "b");
  AddProbe(c, "c");
  c->SetActive(false);
  Take();
  a->SetActive(false);
  // c was already inactive by its own flag, so its probe was disabled earlier and hears nothing
  // now.
  EXPECT_EQ(Take(), (Log{"a.disable", "b.disable"}));
  EXPECT_FALSE(b->ActiveInHierarchy());
  // b is off only through its parent. Its own flag stays true, which is what lets it come back
  // with the parent.
  EXPECT_TRUE(b->ActiveSelf());
}

TEST_F(LifecycleTest, InstantiateCopiesSettingsNotRuntimeStateAndRemapsInnerRefs) {
  Object* outside = World().CreateObject("Outside");
  Object* tmpl = World().CreateTemplate("Tmpl");
  Object* tchild = World().CreateTemplateChild(tmpl, "Inner");
  tmpl->AddComponent<Quiet>().value = 5;
  // Given a value other than the default so that a copy which wrongly carried it over would show 9
  // and not 0.
  tmpl->GetComponent<Quiet>()->runtime = 9;
  auto& link = tmpl->AddComponent<Linker>();
  // inner points into the template's own tree, so the copy must point at its own child; outer
  // points elsewhere and must keep its target.
  link.inner = tchild;
  link.outer = outside;
  AddProbe(tchild, "t");
  World().Frame();
  EXPECT_TRUE(Take().empty());  // templates never live

  Object* parent = World().CreateObject("Parent");
  Object* copy = World().Instantiate(tmpl, parent);
  EXPECT_EQ(copy->Name(), "Tmpl");
  EXPECT_EQ(copy->Parent(), parent);
  EXPECT_EQ(copy->GetComponent<Quiet>()->value, 5);
  EXPECT_EQ(copy->GetComponent<Quiet>()->runtime, 0);
  EXPECT_EQ(copy->GetComponent<Linker>()->inner.Get(), copy->Child(0));
  EXPECT_EQ(copy->GetComponent<Linker>()->outer.Get(), outside);
  // The copy was made under an active parent, so its inner probe goes live at once.
  EXPECT_EQ(Take(), (Log{"t.create", "t.enable"}));
}

TEST_F(LifecycleTest, InstantiateOfInactiveTemplateGivesInactiveCopy) {
  Object* tmpl = World().CreateTemplate("T");
  tmpl->SetActive(false);
  AddProbe(tmpl, "t");
  // The copy takes over the template's inactive flag, so create waits for the first activation
  // just as on an object built by hand.
  Object* copy = World().Instantiate(tmpl);
  EXPECT_FALSE(copy->ActiveSelf());
  EXPECT_TRUE(Take().empty());
  copy->SetActive(true);
  EXPECT_EQ(Take(), (Log{"t.create", "t.enable"}));
}

TEST_F(LifecycleTest, LookupsFindInterfacesParentsAndChildrenIncludingInactive) {
  Object* root = World().CreateObject("Root");
  Object* mid = World().CreateObject("Mid", root);
  Object* leaf = World().CreateObject("Leaf", mid);
  root->AddComponent<Thing>();
  leaf->AddComponent<Quiet>();
  mid->SetActive(false);
  // The search climbs from leaf through the inactive mid to reach root; the true argument lets it
  // accept inactive objects.
  EXPECT_NE(leaf->GetComponentInParent<IThing>(true), nullptr);
  EXPECT_EQ(leaf->GetComponentInParent<IThing>(true)->Value(), 7);
  // leaf's own flag is still on, but it is inactive through mid, and with false that is enough to
  // hide it.
  EXPECT_EQ(root->GetComponentInChildren<Quiet>(false), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Quiet>(true), nullptr);
  Ref<IThing> a = root->GetComponent<IThing>();
  Ref<Thing> b = root->GetComponent<Thing>();
  // The refs have different types but name the same component, so they are compared by id and not
  // by pointer.
  EXPECT_EQ(a.Id(), b.Id());
}

TEST_F(LifecycleTest, RefStaysDeadWhenItsSlotIsReused) {
  Object* a = World().CreateObject("A");
  Ref<Object> old = a;
  World().Destroy(a);
  World().Frame();
  // Ten new objects give the freed slot a good chance of being reused; the old ref must not come
  // back to life as one of them.
  for (int i = 0; i < 10; ++i) World().CreateObject("N" + std::to_string(i));
  EXPECT_FALSE(old);
  EXPECT_NE(old, Ref<Object>());  // identity: a dead ref is not the null ref
}

TEST_F(LifecycleTest, OwnerTokenCancelsWhenDestroyTakesEffect) {
  Object* a = World().CreateObject("A");
  auto token = World().OwnerToken(a);
  EXPECT_FALSE(token.IsCancelled());
  World().Destroy(a);
  EXPECT_TRUE(token.IsCancelled());
  // A token requested after the destroy is already cancelled, so work started too late stops as
  // well.
  EXPECT_TRUE(World().OwnerToken(a).IsCancelled());
}

TEST_F(LifecycleTest, DestroyAfterUsesScaledTime) {
  Object* a = World().CreateObject("A");
  Ref<Object> r = a;
  World().DestroyAfter(a, 1.0);
  // At scale 2 each frame adds 2/60 of a game second, so one second takes 30 frames. After 29
  // frames 0.967 has passed and the object lives; after 31 it is 1.033 and the object is gone.
  // Stepping past 30 keeps rounding at the exact boundary out of the test. The scale is changed
  // after the request, so the delay is measured as time passes.
  engine::Time::SetTimeScale(2.0f);
  World().Frames(29, 1.0 / 60);
  EXPECT_TRUE(r);
  World().Frames(2, 1.0 / 60);
  EXPECT_FALSE(r);
}

TEST_F(LifecycleTest, QuitCallsQuitThenTearsDownInOrder) {
  World().CreateObject("A")->AddComponent<Quitter>().tag = "a";
  World().CreateObject("B")->AddComponent<Quitter>().tag = "b";
  bool listener = false;
  auto id = engine::Application::AddQuitListener([&] { listener = true; });
  Take();
  World().Quit();
  // The listener captures a local by reference, so it must be removed before the test returns.
  engine::Application::RemoveListener(id);
  EXPECT_TRUE(listener);
  // Three full rounds: every component hears quit while all are still enabled, then all are
  // disabled, then all are destroyed.
  EXPECT_EQ(Take(), (Log{"a.quit", "b.quit", "a.disable", "b.disable", "a.destroy", "b.destroy"}));
  EXPECT_TRUE(World().AppExitToken().IsCancelled());
}

TEST_F(LifecycleTest, TransformComposesWithParentAndKeepsWorldPoseOnReparent) {
  Object* p = World().CreateObject("P");
  Object* c = World().CreateObject("C", p);
  p->Tf().SetLocalPosition({10, 0, 0});
  p->Tf().SetLocalScale({2, 2, 2});
  c->Tf().SetLocalPosition({1, 0, 0});
  // The child's offset of 1 is scaled by the parent's 2 and added to 10, giving 12.
  EXPECT_FLOAT_EQ(c->Tf().Position().x, 12.f);
  c->SetParent(nullptr);
  EXPECT_FLOAT_EQ(c->Tf().Position().x, 12.f);
  // With the parent gone, its scale moves into the child's local scale, so the object keeps its
  // size as well as its place.
  EXPECT_FLOAT_EQ(c->Tf().LocalScale().x, 2.f);
  // An object as its own parent would make a loop in the tree, so the call is refused.
  EXPECT_THROW(p->SetParent(p), engine::InvalidOperationError);
}

}  // namespace

namespace {

// Keeps its events in its own list, since this fixture does not set g_log and Note would drop
// them.
class AppEvents : public Component {
  BRIO_COMPONENT(AppEvents, Component)
 public:
  std::vector<std::string> seen;

 protected:
  void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
  void OnApplicationFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
};

class ApplicationEventsTest : public brio::testing::EngineTest {};

TEST_F(ApplicationEventsTest, PauseLetsRealAndUnscaledTimePassWithoutFramesAndNotifies) {
  auto& events = World().CreateObject("A")->AddComponent<AppEvents>();
  std::vector<bool> heard;
  auto id = engine::Application::AddPauseListener([&](bool p) { heard.push_back(p); });
  World().Frame(0.25);
  // Pause and resume are both delivered within this call. Real and unscaled time go from 0.25 to
  // 60.25, while game time stays at 0.25 and the frame count at 1.
  World().PauseFor(60);
  World().SetFocus(false);
  // Removed before heard goes out of scope, because the listener holds a reference to it.
  engine::Application::RemoveListener(id);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"pause", "resume", "blur"}));
  // The focus change does not reach the pause listener, so it hears two calls where the component
  // sees three events.
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_EQ(engine::Time::FrameCount(), 1);
  EXPECT_DOUBLE_EQ(engine::Time::RealtimeSinceStartupAsDouble(), 60.25);
  EXPECT_DOUBLE_EQ(engine::Time::UnscaledTimeAsDouble(), 60.25);
  EXPECT_DOUBLE_EQ(engine::Time::GameTimeAsDouble(), 0.25);
  // Wall time moves with the same simulated clock, so the pause shows up there too without the
  // test waiting for it.
  EXPECT_DOUBLE_EQ(engine::WallClock::UtcNowSeconds() - World().GetClock().wallUtcAtZero, 60.25);
}

}  // namespace
