/*
 * Checks that image and sprite bindings carry view model values to the component that draws them.
 * The first test is a table: each row adds one binding, reads what the target shows at once,
 * changes the bound property and reads again. The readers turn colours, sprites and fill amounts
 * into strings, so rows of different kinds share one comparison. The second test covers the radial
 * fill, whose result is a float on the renderer's own material instead of a property of the
 * component.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/bindings/BindImage.h"
#include "core/bindings/BindSprite.h"
#include "engine/Curve.h"
#include "engine/Rendering.h"
#include "engine/UI.h"
#include "tests/core/bindings/LookFixture.h"

namespace look_test {
namespace {

using namespace Core::MVVM::ViewModels::Images;
using namespace Core::MVVM::ViewModels::Sprites;
using Core::Utils::RadialFill::BindSpriteFill;
using engine::Color;
using engine::Image;
using engine::Object;
using engine::RawImage;
using engine::Ref;
using engine::SpriteRenderer;

class ImageBindingsTest : public LookFixture {};

// Runs from opaque red at 0 to opaque blue at 1. Alpha is 1 at both ends, so every expected colour
// taken from it ends in 1.
engine::Gradient RedToBlue() {
  return engine::Gradient({{Color::Red(), 0}, {Color::Blue(), 1}}, {{1, 0}, {1, 1}});
}

// Each binding goes on an object of its own, under a model of its own, that
// starts without its target: the binding adds it. `read` describes what the
// target shows.
TEST_F(ImageBindingsTest, EachBindingPutsTheValueIntoItsTargetAddedWhenMissing) {
  auto* a = Asset<engine::Sprite>("A");
  auto* b = Asset<engine::Sprite>("B");
  auto* photo = Asset<engine::Texture>("Photo");
  // An empty reference reads as "none", so a row can expect the absence of a sprite without
  // dereferencing null.
  const auto name = [](const Ref<engine::Sprite>& s) { return s ? s->Name() : std::string("none"); };
  // %g drops trailing zeros, so 0.5 prints as "0.5" and 1 as "1". The expected strings are written
  // in that form, and the channel values used are exact in binary, so no rounding shows.
  const auto rgba = [](Color c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g %g %g %g", c.r, c.g, c.b, c.a);
    return std::string(buf);
  };
  // atCreation is what read must give right after add, before change has run, and afterChange what
  // it must give once change has set the model.
  struct Case {
    const char* binding;
    // Takes the fixture as a parameter. The rows declare that parameter auto, which makes t a
    // dependent type, and so they have to write t.template Bind for the call to parse.
    std::function<void(ImageBindingsTest&, Object*)> add;
    std::function<void(Look&)> change;
    std::function<std::string(Object*)> read;
    std::string atCreation, afterChange;
  } cases[] = {
      {"BindImageColor", [](auto& t, Object* o) { t.template Bind<BindImageColor>(o, "Tint"); },
       [](Look& l) { l.Tint.SetValue(Color(0.5f, 0.25f, 1, 0.5f)); },
       [&](Object* o) { return rgba(o->GetComponent<Image>()->GetColor()); }, "0 0 0 0", "0.5 0.25 1 0.5"},
      {"BindImageColorGradient",
       [](auto& t, Object* o) {
         // Share is 0 at creation, which gives the red end. At 0.25 the blend is three quarters
         // red and one quarter blue, hence 0.75 0 0.25.
         t.template Bind<BindImageColorGradient>(o, "Share", [](auto& g) { g.gradient = RedToBlue(); });
       },
       [](Look& l) { l.Share.SetValue(0.25f); }, [&](Object* o) { return rgba(o->GetComponent<Image>()->GetColor()); },
       "1 0 0 1", "0.75 0 0.25 1"},
      {"BindImageColorGradient clamps above 1",
       [](auto& t, Object* o) {
         // A share of 7 lies past the last key and must give the colour at 1, plain blue, not one
         // extrapolated beyond it.
         t.template Bind<BindImageColorGradient>(o, "Share", [](auto& g) { g.gradient = RedToBlue(); });
       },
       [](Look& l) { l.Share.SetValue(7.f); }, [&](Object* o) { return rgba(o->GetComponent<Image>()->GetColor()); },
       "1 0 0 1", "0 0 1 1"},
      {"BindImageColorToggle",
       [](auto& t, Object* o) {
         // Flag starts false, so the first reading is the onFalse colour. Black has full alpha and
         // reads "0 0 0 1", which sets it apart from the clear "0 0 0 0".
         t.template Bind<BindImageColorToggle>(o, "Flag", [](auto& g) {
           g.onTrue = Color::Green();
           g.onFalse = Color::Black();
         });
       },
       [](Look& l) { l.Flag.SetValue(true); }, [&](Object* o) { return rgba(o->GetComponent<Image>()->GetColor()); },
       "0 0 0 1", "0 1 0 1"},
      {"BindImageContent", [](auto& t, Object* o) { t.template Bind<BindImageContent>(o, "Picture"); },
       [&](Look& l) { l.Picture.SetValue(a); },
       [&](Object* o) { return name(o->GetComponent<Image>()->GetSprite()); }, "none", "A"},
      {"BindImageFill", [](auto& t, Object* o) { t.template Bind<BindImageFill>(o, "Share"); },
       [](Look& l) { l.Share.SetValue(0.4f); },
       [](Object* o) { return std::to_string(o->GetComponent<Image>()->FillAmount()); }, "0.000000", "0.400000"},
      {"BindImageFill is clamped by the image", [](auto& t, Object* o) { t.template Bind<BindImageFill>(o, "Share"); },
       [](Look& l) { l.Share.SetValue(-2.f); },
       [](Object* o) { return std::to_string(o->GetComponent<Image>()->FillAmount()); }, "0.000000", "0.000000"},
      {"BindImageToggle",
       [&](auto& t, Object* o) {
         // onFalse holds B and Flag starts false, so the row expects B first and A after the
         // change.
         t.template Bind<BindImageToggle>(o, "Flag", [&](auto& g) {
           g.onTrue = a;
           g.onFalse = b;
         });
       },
       [](Look& l) { l.Flag.SetValue(true); }, [&](Object* o) { return name(o->GetComponent<Image>()->GetSprite()); },
       "B", "A"},
      {"BindRawImageContent", [](auto& t, Object* o) { t.template Bind<BindRawImageContent>(o, "Photo"); },
       [&](Look& l) { l.Photo.SetValue(photo); },
       [](Object* o) {
         // Does its own null test, since the name helper accepts only sprite references.
         auto tex = o->GetComponent<RawImage>()->GetTexture();
         return tex ? tex->Name() : std::string("none");
       },
       "none", "Photo"},
      {"BindSpriteColor", [](auto& t, Object* o) { t.template Bind<BindSpriteColor>(o, "Tint"); },
       [](Look& l) { l.Tint.SetValue(Color::Blue()); },
       [&](Object* o) { return rgba(o->GetComponent<SpriteRenderer>()->GetColor()); }, "0 0 0 0", "0 0 1 1"},
      {"BindSpriteRendererColorGradient",
       [](auto& t, Object* o) {
         // A share of 0.5 lies midway between the keys, so red and blue both come out at 0.5.
         t.template Bind<BindSpriteRendererColorGradient>(o, "Share", [](auto& g) { g.gradient = RedToBlue(); });
       },
       [](Look& l) { l.Share.SetValue(0.5f); },
       [&](Object* o) { return rgba(o->GetComponent<SpriteRenderer>()->GetColor()); }, "1 0 0 1", "0.5 0 0.5 1"},
      {"BindSpriteRendererContent", [](auto& t, Object* o) { t.template Bind<BindSpriteRendererContent>(o, "Picture"); },
       [&](Look& l) { l.Picture.SetValue(b); },
       [&](Object* o) { return name(o->GetComponent<SpriteRenderer>()->GetSprite()); }, "none", "B"},
      {"BindSpriteRendererToggle",
       [&](auto& t, Object* o) {
         // onFalse is left unset, so the renderer must show no sprite while Flag is false and A
         // once it turns true.
         t.template Bind<BindSpriteRendererToggle>(o, "Flag", [&](auto& g) { g.onTrue = a; });
       },
       [](Look& l) { l.Flag.SetValue(true); },
       [&](Object* o) { return name(o->GetComponent<SpriteRenderer>()->GetSprite()); }, "none", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binding);
    // A model for each row starts every property at its default, which the atCreation strings rely
    // on, and keeps one row's change from reaching the bindings of earlier rows.
    Object* m = World().CreateObject("Model");
    Look& look = m->AddComponent<Look>();
    // The object has no view model of its own; the binding has to find Look on the parent.
    Object* o = World().CreateObject(c.binding, m);
    c.add(*this, o);
    EXPECT_EQ(c.read(o), c.atCreation);
    c.change(look);
    EXPECT_EQ(c.read(o), c.afterChange);
  }
  // Asked once after the loop, so an error logged by any row fails the test, though without that
  // row's trace.
  ExpectNoErrors();
}

// The value is clamped to 0..1 and then scaled to degrees: 360 * value, or 360 * (1 - value) when
// inverted. So 0.25 inverted gives 0.75 * 360 = 270, and -1 inverted is clamped to 0 first and
// gives the full 360.
TEST_F(ImageBindingsTest, SpriteFillSetsTheArcOfTheRenderersOwnMaterial) {
  struct Case {
    bool invert;
    float value;
    float arc;
  } cases[] = {
      {false, 0.f, 0.f}, {false, 0.5f, 180.f}, {false, 1.5f, 360.f}, {false, -1.f, 0.f},
      {true, 0.25f, 270.f}, {true, 1.f, 0.f},   {true, -1.f, 360.f},
  };
  // One material serves all the renderers, so a single look at the end shows whether any binding
  // wrote to it.
  auto* shared = Asset<engine::Material>("Radial");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + (c.invert ? " inverted" : ""));
    // These objects all stay below the fixture's one model, so bindings of earlier cases hear
    // later values too. Each case reads only its own renderer.
    Object* o = World().CreateObject("Fill", model);
    o->AddComponent<SpriteRenderer>().SetSharedMaterial(shared);
    Bind<BindSpriteFill>(o, "Share", [&](BindSpriteFill& b) { b.invert = c.invert; });
    vm->Share.SetValue(c.value);
    EXPECT_FLOAT_EQ(o->GetComponent<SpriteRenderer>()->GetMaterial().GetFloat("_Arc1"), c.arc);
    // Setting an equal value is not heard by bindings, so a repeated value would test only what is
    // written at creation.
    vm->Share.SetValue(0.123f);  // away from the next case's value
  }
  // The loop reads the arc by name and the next check looks it up by id; this ties the two
  // together.
  EXPECT_EQ(BindSpriteFill::ArcProperty(), engine::Material::PropertyId("_Arc1"));
  // A write to the shared material would show on every renderer using it, so the arc must exist
  // only on the renderers' own ones.
  EXPECT_FALSE(shared->HasFloat(BindSpriteFill::ArcProperty()));
}

}  // namespace
}  // namespace look_test
