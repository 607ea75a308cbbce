/*
 * Checks the bindings that run, stop and colour a particle system, and those that play an effect
 * once. The first kind works on a system on the binding's own object, so tests read its state and
 * its play and stop counts directly. The one-shot kind plays pooled copies of the Sparks template,
 * which tests find by searching the world. A copy can be played again, so the number of plays and
 * the number of copies are checked separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/bindings/BindParticles.h"
#include "engine/Curve.h"
#include "engine/EngineMath.h"
#include "engine/Particles.h"
#include "tests/core/bindings/LookFixture.h"

namespace look_test {
namespace {

using namespace Core::MVVM::ViewModels::Particles;
using Core::Utils::ComparsionMode;
using engine::Color;
using engine::LogType;
using engine::Object;
using engine::ParticleSystem;
using engine::Vector3;

class ParticleBindingsTest : public LookFixture {
 public:
  void SetUp() override {
    LookFixture::SetUp();
    sparks = World().CreateTemplate("Sparks");
    fx = &sparks->AddComponent<ParticleSystem>([](ParticleSystem& p) {
      // One second of emission plus half a second of lifetime ends within the 8 * 0.2 = 1.6
      // seconds that the pooling test steps through.
      p.SetDuration(1.f);
      p.SetStartLifetime(0.5f);
      // Keeps a copy from starting by itself, so that a counted play is one a binding asked for.
      p.SetPlayOnEnable(false);
    });
    view->Tf().SetPosition({1, 2, 3});
    view->Tf().SetRotation(engine::Rotations::FromEuler({0, 90, 0}));
    // Together with the view's own scale this makes a world scale of (2 * 1, 2 * 0.5, 2 * 1) = (2,
    // 1, 2). The pose test expects that on a copy, and it could not be confused with the view's
    // local (1, 0.5, 1).
    model->Tf().SetLocalScale({2, 2, 2});
    view->Tf().SetLocalScale({1, 0.5f, 1});
  }

  // Plays of pooled copies of the effect so far.
  static std::int64_t OneShotPlays() {
    // Summed over the copies, because a reused copy keeps counting from its earlier plays.
    std::int64_t plays = 0;
    // Copies keep the template's name, which tells them from systems that bindings add to other
    // objects.
    for (auto* p : engine::FindObjectsOfType<ParticleSystem>(true))
      if (p->Owner().Name() == "Sparks") plays += p->PlayCount();
    return plays;
  }

  Object* sparks = nullptr;
  ParticleSystem* fx = nullptr;
};

TEST_F(ParticleBindingsTest, TheSystemRunsWhileTheValuePasses) {
  enum class Kind { Bool, Int, Float };
  // The nearest float above 0.5, to show that the exact comparison has no tolerance. Holding it as
  // a double loses nothing, and the cast in set gives the same float back.
  const double aboveHalf = std::nextafter(0.5f, 1.f);
  struct Case {
    const char* name;
    Kind kind;
    std::function<void(ParticleBindingsTest&, Object*)> add;
    // Doubles hold bool, int and float values alike; set converts them to the type that kind
    // names.
    std::vector<double> values;  // the first is current at creation
    std::vector<bool> playing;
    // The plain bool row counts a stop for its first false, so 0, 1, 1, 0 gives two stops. The int
    // rows also begin with a failing value but expect one stop, at the end. Going from 5 to 6
    // keeps the system running and adds no play.
    std::int64_t plays, stops;
  } cases[] = {
      // Play and Stop are both asked for every time; a running system is not restarted.
      {"BindParticleActive", Kind::Bool, [](auto& t, Object* o) { t.template Bind<BindParticleActive>(o, "Flag"); },
       {0, 1, 1, 0}, {false, true, true, false}, 1, 2},
      {"BindParticleActive inverted", Kind::Bool,
       [](auto& t, Object* o) { t.template Bind<BindParticleActive>(o, "Flag", [](auto& b) { b.invert = true; }); },
       {0, 1, 0}, {true, false, true}, 2, 1},
      {"BindParticleActiveInt Min 3", Kind::Int,
       [](auto& t, Object* o) {
         t.template Bind<BindParticleActiveInt>(o, "Count", [](auto& b) {
           // Min passes values from the condition upwards, so 5 and 6 pass and 2 fails. Max, in
           // the next row, passes values up to and including the condition.
           b.mode = ComparsionMode::Min;
           b.condition = 3;
         });
       },
       {0, 5, 6, 2}, {false, true, true, false}, 1, 1},
      {"BindParticleActiveInt Max 3", Kind::Int,
       [](auto& t, Object* o) {
         t.template Bind<BindParticleActiveInt>(o, "Count", [](auto& b) {
           b.mode = ComparsionMode::Max;
           b.condition = 3;
         });
       },
       {4, 3, 2, 4}, {false, true, true, false}, 1, 1},
      {"BindParticleActiveFloat Exact 0.5", Kind::Float,
       [](auto& t, Object* o) {
         // No mode is set, so this row also checks that the default is an exact comparison.
         t.template Bind<BindParticleActiveFloat>(o, "Share", [](auto& b) { b.condition = 0.5f; });
       },
       {0.5, aboveHalf, 0.5}, {true, false, true}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* m = World().CreateObject("Model");
    Look& look = m->AddComponent<Look>();
    Object* o = World().CreateObject("System", m);
    auto& system = o->AddComponent<ParticleSystem>([](ParticleSystem& p) {
      p.SetPlayOnEnable(false);
      // A looping system does not run out by itself, so IsPlaying changes only through the
      // binding.
      p.SetLoop(true);
    });
    const auto set = [&](double v) {
      if (c.kind == Kind::Bool) look.Flag.SetValue(v != 0);
      if (c.kind == Kind::Int) look.Count.SetValue(static_cast<int>(v));
      if (c.kind == Kind::Float) look.Share.SetValue(static_cast<float>(v));
    };
    set(c.values[0]);
    // The first value is already in the model, so the binding receives it at creation. The loop
    // then sets it once more, which is not heard and adds nothing to the counts.
    c.add(*this, o);
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      SCOPED_TRACE(c.values[i]);
      set(c.values[i]);
      EXPECT_EQ(system.IsPlaying(), c.playing[i]);
    }
    EXPECT_EQ(system.PlayCount(), c.plays);
    EXPECT_EQ(system.StopCount(), c.stops);
  }
  ExpectNoErrors();
}

TEST_F(ParticleBindingsTest, AnUnknownModeRaisesAndChangesNothing) {
  Bind<BindParticleActiveInt>(view, "Count", [](auto& b) { b.mode = static_cast<ComparsionMode>(7); });
  vm->Count.SetValue(3);
  // No system was added, so the mode is judged before the binding creates its target.
  EXPECT_EQ(view->GetComponent<ParticleSystem>(), nullptr);
  // One for the value at creation and one for the change to 3.
  EXPECT_EQ(Logged(LogType::Exception).size(), 2u);
  EXPECT_EQ(OneShotPlays(), 0);
}

TEST_F(ParticleBindingsTest, OneShotsPlayAPooledCopyAtTheBindingsWorldPose) {
  Bind<BindParticleOneShot>(view, "Fired", [&](auto& b) { b.fx = fx; });
  // A command has no current value, so unlike the value bindings this one plays nothing at
  // creation.
  EXPECT_EQ(OneShotPlays(), 0);
  vm->Fired.Emit();
  vm->Fired.Emit();
  EXPECT_EQ(OneShotPlays(), 2);
  const auto copies = engine::FindObjectsOfType<ParticleSystem>(true);
  // The first copy is still running at the second Emit, so a second one is needed. The search does
  // not return the template itself.
  ASSERT_EQ(copies.size(), 2u);
  for (auto* copy : copies) {
    const engine::Transform& tf = copy->Owner().Tf();
    EXPECT_LT(engine::Vectors::Distance(tf.Position(), view->Tf().Position()), 1e-5f);
    EXPECT_LT(engine::Rotations::Angle(tf.Rotation(), view->Tf().Rotation()), 1e-3f);
    EXPECT_LT(engine::Vectors::Distance(tf.LocalScale(), Vector3(2, 1, 2)), 1e-5f);
    EXPECT_TRUE(copy->IsPlaying());
  }
  // After one emission cycle the copies are back in the pool, and reused.
  World().Frames(8, 0.2);
  vm->Fired.Emit();
  // A third play with still two systems in the world shows that a pooled copy was used again.
  EXPECT_EQ(engine::FindObjectsOfType<ParticleSystem>(true).size(), 2u);
  EXPECT_EQ(OneShotPlays(), 3);
  ExpectNoErrors();
}

TEST_F(ParticleBindingsTest, ValueOneShotsPlayForEachValueHeardThatPasses) {
  // Set ahead of the bindings, so that these are the values they receive at creation.
  vm->Flag.SetValue(true);
  vm->Count.SetValue(4);
  Bind<BindParticleBoolOneShot>(view, "Flag", [&](auto& b) {
    b.fx = fx;
    b.condition = true;
  });
  EXPECT_EQ(OneShotPlays(), 1);  // the value at creation passes
  vm->Flag.SetValue(true);       // unchanged: not heard
  EXPECT_EQ(OneShotPlays(), 1);
  // False is heard but does not pass; it is here to make the next true a change.
  vm->Flag.SetValue(false);
  vm->Flag.SetValue(true);
  EXPECT_EQ(OneShotPlays(), 2);
  // Touch announces the current value without changing it, and that counts as heard.
  vm->Flag.Touch();
  EXPECT_EQ(OneShotPlays(), 3);

  Object* counter = World().CreateObject("Counter", model);
  Bind<BindParticleIntOneShot>(counter, "Count", [&](auto& b) {
    b.fx = fx;
    b.mode = ComparsionMode::Min;
    b.condition = 5;
  });
  // Count is 4 at creation, below the minimum of 5, so the new binding adds no play.
  EXPECT_EQ(OneShotPlays(), 3);
  // 5, 9 and 6 pass and 1 does not, which adds three plays to the three so far.
  for (int v : {5, 9, 1, 6}) vm->Count.SetValue(v);
  EXPECT_EQ(OneShotPlays(), 6);
  ExpectNoErrors();
}

TEST_F(ParticleBindingsTest, AOneShotWithoutAnEffectIsWarnedAbout) {
  Bind<BindParticleOneShot>(view, "Fired");
  vm->Fired.Emit();
  EXPECT_TRUE(engine::Console::Contains(LogType::Warning, "BindParticleOneShot on /Model/View has no effect to play."));
  ExpectNoErrors();
}

TEST_F(ParticleBindingsTest, StartColourIsTheValueOrTheGradientAtIt) {
  Object* plain = World().CreateObject("Plain", model);
  Object* ranged = World().CreateObject("Ranged", model);
  Bind<BindParticleColor>(plain, "Tint");
  Bind<BindParticleGradient>(ranged, "Share", [](BindParticleGradient& b) {
    // Alpha rises along with the colour, so the gradient starts at clear black and ends at opaque
    // white.
    b.colorRange = engine::Gradient({{Color::Black(), 0}, {Color::White(), 1}}, {{0, 0}, {1, 1}});
  });
  EXPECT_EQ(ranged->GetComponent<ParticleSystem>()->StartColor(), Color(0, 0, 0, 0));
  vm->Tint.SetValue(Color::Red());
  // 2 lies past the last key and is clamped to it, giving white.
  vm->Share.SetValue(2.f);
  EXPECT_EQ(plain->GetComponent<ParticleSystem>()->StartColor(), Color::Red());
  EXPECT_EQ(ranged->GetComponent<ParticleSystem>()->StartColor(), Color::White());
}

}  // namespace
}  // namespace look_test
