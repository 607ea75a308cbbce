/*
 * Checks the bindings that put meshes, materials, colours and blend shape weights on renderers.
 * Targets sit on new objects below the fixture's one model, so bindings from earlier loop rounds
 * still hear later values; each round reads only its own object and moves the bound value away
 * between rounds. Mesh and material bindings set the shared asset, while colour bindings write to
 * the renderer's own material and must leave the asset as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bindings/BindMesh.h"
#include "engine/Rendering.h"
#include "tests/core/bindings/LookFixture.h"

namespace look_test {
namespace {

using namespace Core::MVVM::ViewModels::Mesh;
using engine::Color;
using engine::LogType;
using engine::Material;
using engine::MeshFilter;
using engine::MeshRenderer;
using engine::Object;
using engine::Ref;
using engine::SkinnedMeshRenderer;

class MeshBindingsTest : public LookFixture {
 public:
  // Names need not be unique: the loops below pass the same one in each round.
  Object* Fresh(const char* name) { return World().CreateObject(name, model); }
};

TEST_F(MeshBindingsTest, MeshesAndMaterialsGoToTheTargetAddedWhenMissing) {
  auto* cube = Asset<engine::Mesh>("Cube");
  auto* gold = Asset<Material>("Gold");
  Object* filter = Fresh("Filter");
  Object* skinned = Fresh("Skinned");
  Object* renderer = Fresh("Renderer");
  Object* skinnedMaterial = Fresh("SkinnedMaterial");
  Bind<BindMesh>(filter, "Shape");
  Bind<BindSkinnedMesh>(skinned, "Shape");
  Bind<BindMeshMaterial>(renderer, "Skin");
  Bind<BindSkinnedMaterial>(skinnedMaterial, "Skin");
  // Shape and Skin start empty, so the bindings have added their targets by now but given them
  // nothing to show.
  EXPECT_EQ(filter->GetComponent<MeshFilter>()->SharedMesh(), nullptr);
  EXPECT_EQ(renderer->GetComponent<MeshRenderer>()->SharedMaterial(), nullptr);

  vm->Shape.SetValue(cube);
  vm->Skin.SetValue(gold);
  EXPECT_EQ(filter->GetComponent<MeshFilter>()->SharedMesh(), Ref<engine::Mesh>(cube));
  EXPECT_EQ(skinned->GetComponent<SkinnedMeshRenderer>()->SharedMesh(), Ref<engine::Mesh>(cube));
  EXPECT_EQ(renderer->GetComponent<MeshRenderer>()->SharedMaterial(), Ref<Material>(gold));
  EXPECT_EQ(skinnedMaterial->GetComponent<SkinnedMeshRenderer>()->SharedMaterial(), Ref<Material>(gold));
  ExpectNoErrors();
}

// Count is clamped to the indices of levels: with three levels, -1 gives index 0 and 7 gives index
// 2. The clamped entry may still be empty, and then nothing is written.
TEST_F(MeshBindingsTest, SkinnedMaterialIntPicksTheClampedLevel) {
  auto* a = Asset<Material>("A");
  auto* b = Asset<Material>("B");
  auto* c = Asset<Material>("C");
  struct Case {
    std::vector<Ref<Material>> levels;
    int value;
    const char* material;  // what the renderer shows afterwards; "-" for none
  } cases[] = {
      {{a, b, c}, -1, "A"}, {{a, b, c}, 0, "A"}, {{a, b, c}, 1, "B"}, {{a, b, c}, 7, "C"},
      // A missing entry, or no levels at all, leave the material as it was.
      {{a, nullptr, c}, 1, "-"}, {{}, 2, "-"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    Object* o = Fresh("Levels");
    auto& smr = o->AddComponent<SkinnedMeshRenderer>();
    // No row uses -100, so the change to the row's value below is heard in every round.
    vm->Count.SetValue(-100);
    Bind<BindSkinnedMaterialInt>(o, "Count", [&](BindSkinnedMaterialInt& bm) { bm.levels = k.levels; });
    // Takes away what the binding wrote at creation, when -100 was clamped to the first level. The
    // result then comes from the change alone, and "-" means that nothing was written.
    smr.SetSharedMaterial(nullptr);
    vm->Count.SetValue(k.value);
    const Material* shown = smr.SharedMaterial().TryGet();
    EXPECT_EQ(shown ? shown->Name() : "-", k.material);
  }
}

TEST_F(MeshBindingsTest, ColoursGoToTheRenderersOwnMaterialNumberMatIndex) {
  auto* first = Asset<Material>("First");
  auto* second = Asset<Material>("Second");
  for (bool skinnedRenderer : {false, true}) {
    SCOPED_TRACE(skinnedRenderer ? "skinned" : "mesh");
    Object* o = Fresh("Coloured");
    // The cast gives the conditional one type, Renderer*, to which the other branch then converts.
    engine::Renderer* r = skinnedRenderer ? static_cast<engine::Renderer*>(&o->AddComponent<SkinnedMeshRenderer>())
                                          : &o->AddComponent<MeshRenderer>();
    r->SetSharedMaterials({first, second});
    if (skinnedRenderer) Bind<BindSkinnedMeshColor>(o, "Tint", [](auto& b) { b.matIndex = 1; });
    else Bind<BindMeshColor>(o, "Tint", [](auto& b) { b.matIndex = 1; });
    vm->Tint.SetValue(Color::Green());
    EXPECT_EQ(r->MaterialAt(1).GetColor(), Color::Green());
    EXPECT_EQ(r->MaterialAt(0).GetColor(), Color::White());
    // second is the asset behind slot 1. It stays white because the colour went to the renderer's
    // own material in that slot.
    EXPECT_EQ(second->GetColor(), Color::White());
    // Without this the second round would set green over green, which bindings do not hear.
    vm->Tint.SetValue(Color::Clear());
  }
}

TEST_F(MeshBindingsTest, AMatIndexTheRendererLacksIsWarnedAboutAndChangesNothing) {
  // With two materials the valid indices are 0 and 1, so 2 is one past the end and -1 lies before
  // the start.
  for (int index : {2, -1}) {
    Object* o = Fresh("Short");
    auto& r = o->AddComponent<MeshRenderer>();
    r.SetSharedMaterials({Asset<Material>("Only"), Asset<Material>("Other")});
    Bind<BindMeshColor>(o, "Tint", [&](auto& b) { b.matIndex = index; });
    vm->Tint.SetValue(Color::Red());
    EXPECT_EQ(r.MaterialAt(0).GetColor(), Color::White());
    EXPECT_EQ(r.MaterialAt(1).GetColor(), Color::White());
    // Back to clear, so that red is a change again for the next index.
    vm->Tint.SetValue(Color::Clear());
  }
  EXPECT_TRUE(engine::Console::Contains(
      LogType::Warning, "BindMeshColor on /Model/Short: material 2 does not exist (the renderer has 2)."));
  EXPECT_TRUE(Logged(LogType::Exception).empty());
  // A renderer without materials colours its own default one.
  Object* bare = Fresh("Bare");
  // Neither a renderer nor a matIndex is given: the binding adds the MeshRenderer and uses its
  // default index.
  Bind<BindMeshColor>(bare, "Tint");
  vm->Tint.SetValue(Color::Blue());
  EXPECT_EQ(bare->GetComponent<MeshRenderer>()->GetMaterial().GetColor(), Color::Blue());
}

TEST_F(MeshBindingsTest, BlendShapeWeightMapsTheClampedValueOntoItsRange) {
  auto* face = Asset<engine::Mesh>("Face");
  // Three shapes make index 2, used below, the last one.
  face->blendShapeCount = 3;
  struct Case {
    float minValue, maxValue, value, weight;
  } cases[] = {
      {20, 80, 0.5f, 50}, {20, 80, 2, 80}, {20, 80, -1, 20}, {20, 80, 0, 20}, {0, 100, 0.25f, 25}, {80, 20, 0.25f, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Object* o = Fresh("Face");
    // The mesh is set before the binding is added, since index refers to one of its blend shapes.
    o->AddComponent<SkinnedMeshRenderer>().SetSharedMesh(face);
    Bind<BindBlendShape>(o, "Share", [&](BindBlendShape& b) {
      b.index = 2;
      b.minValue = c.minValue;
      b.maxValue = c.maxValue;
    });
    vm->Share.SetValue(c.value);
    EXPECT_FLOAT_EQ(o->GetComponent<SkinnedMeshRenderer>()->GetBlendShapeWeight(2), c.weight);
    // The last two rows both use 0.25; moving away in between makes the second one a change as
    // well.
    vm->Share.SetValue(0.123f);
  }
  ExpectNoErrors();
}

}  // namespace
}  // namespace look_test
