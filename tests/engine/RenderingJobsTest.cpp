/*
 * Checks renderer materials, index checks on blend shapes and line points, and jobs that run over
 * transforms. The rendering tests create shared assets in the test world, hand them to renderers,
 * and check which writes reach the asset and which stay with one renderer. Bad indexes show up as
 * counts of console errors, which add up within a test. The job tests schedule work and then
 * change the list, the objects or the frame around it, to pin down when the work runs and over
 * which entries.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Jobs.h"
#include "engine/Object.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

class RenderingTest : public brio::testing::EngineTest {};

TEST_F(RenderingTest, ARendererWritesOnlyItsOwnMaterialCopy) {
  Material* shared = World().CreateAsset<Material>("Body", [](Material& m) { m.SetColor(Color::Red()); });
  // Made without a setup callback, so it keeps the default white that is checked below.
  Material* second = World().CreateAsset<Material>("Trim");
  auto& a = CreateObject("A")->AddComponent<MeshRenderer>();
  auto& b = CreateObject("B")->AddComponent<MeshRenderer>();
  // Two slots for a and one for b, sharing the Body asset in slot 0.
  a.SetSharedMaterials({shared, second});
  b.SetSharedMaterials({shared});

  // Asked before MaterialAt, because that call is what creates the copy.
  EXPECT_FALSE(a.HasOwnMaterial(1));
  Material& own = a.MaterialAt(1);
  EXPECT_EQ(&a.MaterialAt(1), &own);  // made once
  EXPECT_EQ(own.Name(), "Trim (Instance)");
  own.SetColor(Color::Green());
  // GetMaterial works on slot 0, so this makes a second copy, of Body, beside the one of Trim in
  // slot 1.
  a.GetMaterial().SetFloat("_Arc1", 270);
  EXPECT_EQ(shared->GetColor(), Color::Red());
  EXPECT_EQ(second->GetColor(), Color::White());
  EXPECT_EQ(shared->GetFloat("_Arc1"), 0.f);
  EXPECT_EQ(b.GetMaterial().GetColor(), Color::Red());
  EXPECT_EQ(a.GetMaterial().GetFloat(Material::PropertyId("_Arc1")), 270.f);
  // b has one slot, so index 1 is past its end. Here a bad index throws, while the blend shape and
  // line setters below log an error.
  EXPECT_THROW(b.MaterialAt(1), std::out_of_range);

  // Giving slot 0 another material drops the old copy.
  a.SetMaterial(second);
  EXPECT_FALSE(a.HasOwnMaterial(0));
  EXPECT_EQ(a.SharedMaterial(), Ref<Material>(second));
  // The slot's next copy is made from the new shared material; a name starting with Body would
  // mean that the old copy was kept.
  EXPECT_EQ(a.GetMaterial().Name(), "Trim (Instance)");

  // Ids are stable for a name, differ between these names, and are not 0 even for a name not used
  // before in this test.
  EXPECT_EQ(Material::PropertyId("_Arc1"), Material::PropertyId("_Arc1"));
  EXPECT_NE(Material::PropertyId("_Arc1"), Material::PropertyId("_Arc2"));
  EXPECT_NE(Material::PropertyId("_Other"), 0);
}

TEST_F(RenderingTest, TextureOffsetsOnSharedMaterialsAndCopiesOfRenderers) {
  Material* belt = World().CreateAsset<Material>("Belt");
  Object* t = World().CreateTemplate("Conveyor");
  auto& r = t->AddComponent<MeshRenderer>();
  r.SetSharedMaterial(belt);
  // Set after the renderer was given the material, and still seen through the copied object, since
  // both refer to the one asset.
  belt->SetMainTextureOffset({0.25f, 0});
  Object* copy = Instantiate(t);
  auto* cr = copy->GetComponent<MeshRenderer>();
  EXPECT_EQ(cr->SharedMaterial(), Ref<Material>(belt));  // assets are shared, not copied
  EXPECT_EQ(cr->SharedMaterial()->MainTextureOffset(), Vector2(0.25f, 0));
}

TEST_F(RenderingTest, BlendShapesAndLinePointsAreCheckedByIndex) {
  Mesh* mesh = World().CreateAsset<Mesh>("Face", [](Mesh& m) { m.blendShapeCount = 2; });
  auto& skin = CreateObject("Skin")->AddComponent<SkinnedMeshRenderer>();
  skin.SetSharedMesh(mesh);
  skin.SetBlendShapeWeight(1, 50);
  // With two shapes the valid indexes are 0 and 1. Both bad writes are dropped with one error
  // each; the read of index 2 below gives 0 and logs nothing, so the count stays at 2.
  skin.SetBlendShapeWeight(2, 80);
  skin.SetBlendShapeWeight(-1, 80);
  EXPECT_EQ(skin.GetBlendShapeWeight(1), 50.f);
  EXPECT_EQ(skin.GetBlendShapeWeight(2), 0.f);
  EXPECT_EQ(Console::Count(LogType::Error), 2u);

  Object* o = CreateObject("Line");
  o->Tf().SetPosition({0, 1, 0});
  auto& line = o->AddComponent<LineRenderer>();
  line.SetPositionCount(2);
  line.SetPosition(1, {3, 0, 0});
  // Index 2 is just past a count of 2. This is the third error of the test, added to the two
  // above.
  line.SetPosition(2, {9, 9, 9});
  EXPECT_EQ(Console::Count(LogType::Error), 3u);
  EXPECT_EQ(line.GetPosition(1), Vector3(3, 0, 0));
  line.SetUseWorldSpace(false);
  // With world space off the points are relative to the object, which stands at (0, 1, 0): (3, 0,
  // 0) becomes (3, 1, 0).
  EXPECT_EQ(line.WorldPositions()[1], Vector3(3, 1, 0));
}

class JobsTest : public brio::testing::EngineTest {};

TEST_F(JobsTest, TransformJobsRunAtCompletionOverLiveEntries) {
  TransformList list;
  Object* a = CreateObject("A");
  Object* b = CreateObject("B");
  Object* c = CreateObject("C");
  for (Object* o : {a, b, c}) list.Add(o->Tf());
  b->SetActive(false);  // still in the list, still turned
  const Quaternion look = Rotations::FromEuler(0, 90, 0);
  std::vector<int> seen;
  // The callback holds references to seen and look, so both must live until the job has run.
  JobHandle job = Jobs::ScheduleOverTransforms(list, [&](int i, TransformAccess& t) {
    seen.push_back(i);
    t.SetRotation(look);
  });
  list.Clear();  // the job took its entries when scheduled
  // Destroyed between scheduling and completion: its entry is skipped, so index 2 never reaches
  // the callback.
  DestroyNow(c);
  EXPECT_FALSE(job.IsCompleted());
  // Scheduling alone has turned nothing; the work is done inside Complete.
  EXPECT_EQ(a->Tf().Rotation(), IdentityRotation());
  job.Complete();
  EXPECT_TRUE(job.IsCompleted());
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  EXPECT_EQ(a->Tf().Rotation(), look);
  EXPECT_EQ(b->Tf().Rotation(), look);
  job.Complete();  // once only
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(JobsTest, TheLateStageCompletesAForgottenJobWithAWarning) {
  TransformList list;
  list.Add(CreateObject("A")->Tf());
  int runs = 0;
  bool ranBeforeLate = false;
  // Notes during the Motion stage whether the job has already run, to show that it is completed
  // later in the frame than that.
  auto hook = World().AddStageHook(Stage::Motion, [&] { ranBeforeLate = runs > 0; });
  // The returned handle is dropped, so nothing in the test can complete this job.
  Jobs::ScheduleOverTransforms(list, [&](int, TransformAccess&) { ++runs; });
  World().Frame();
  EXPECT_FALSE(ranBeforeLate);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Jobs::OpenJobCount(), 0u);
  EXPECT_EQ(Console::Count(LogType::Warning), 1u);
  // The hook refers to locals of this test, so it goes before they do.
  World().RemoveStageHook(hook);
}

}  // namespace
