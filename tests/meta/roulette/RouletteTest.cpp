// The wheel: sector edges, a scripted spin's travel, refusals, and its views.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "meta/roulette/ModelRoulette.h"
#include "tests/support/EngineTest.h"

namespace {

using Modules::Roulette::BindRotateFloat;
using Modules::Roulette::BindSectorBuilder;
using Modules::Roulette::ModelRoulette;
using Modules::Roulette::RouletteReward;
using Modules::Roulette::VisualSector;

TEST(RouletteSectors, AnglesSelectTheSectorUnderThePointer) {
  struct Case {
    float angle;
    int count, index;
  };
  // With 8 sectors each is 45 degrees wide, so 45 already belongs to sector 1, and 450 wraps to
  // 90, sector 2. -10 wraps to 350, sector 7. An angle that is not a number reads as sector 0. A
  // count of 0 or above 360 gives -1, since whole-degree sectors would have no width.
  const Case cases[] = {
      {0.f, 8, 0},     {44.99f, 8, 0}, {45.f, 8, 1},   {400.f, 8, 0},   {450.f, 8, 2},  {359.99f, 8, 7},
      {356.f, 7, 6},   {358.f, 7, 6},  // 7 x 51 = 357: past the last sector, the last one
      {-10.f, 8, 7},   {720.f, 1, 0},  {std::numeric_limits<float>::quiet_NaN(), 8, 0},
      {10.f, 0, -1},   {10.f, 361, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModelRoulette::SectorIndex(c.angle, c.count), c.index) << c.angle << " of " << c.count;
}

// Builds a wheel of eight rewards, 45 degrees each. Reward i is titled "Prize i", so a sector
// index can be checked against the message.
class RouletteTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (int i = 0; i < 8; ++i)
      rewards.push_back(World().CreateAsset<RouletteReward>("R" + std::to_string(i), [&](RouletteReward& r) {
        r.title = "Prize " + std::to_string(i);
      }));
    auto* sector = &World().CreateTemplate("Sector")->AddComponent<VisualSector>();
    auto* o = World().CreateObject("Roulette");
    roulette = &o->AddComponent<ModelRoulette>([&](ModelRoulette& m) {
      for (auto* r : rewards) m.rewards.emplace_back(r);
    });
    wheel = World().CreateObject("Wheel", o);
    // The binders name the model's properties as text, so renaming Rewards or RouletteAngle in the
    // model must be repeated here. One sector is made from the template for each reward, in list
    // order.
    wheel->AddComponent<BindSectorBuilder>([&](BindSectorBuilder& b) {
      b.property = "Rewards";
      b.prefab = sector;
    });
    wheel->AddComponent<BindRotateFloat>([](BindRotateFloat& b) { b.property = "RouletteAngle"; });
    // The sectors are created during this frame, and the tests may count the wheel's children
    // straight away.
    World().Frame();
  }
  std::vector<RouletteReward*> rewards;
  ModelRoulette* roulette = nullptr;
  engine::Object* wheel = nullptr;
};

TEST_F(RouletteTest, ASpinTravelsAThirdOfSpeedTimesDurationAndPaysTheSectorItStopsOn) {
  ASSERT_EQ(wheel->Children().size(), 8u);
  auto* second = wheel->Children()[2]->GetComponent<VisualSector>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Title.Value(), "Prize 2");
  int paid = 0;
  // Listens to sector 2 alone, so it checks both sides: one payment if the wheel stops there, none
  // if it stops elsewhere.
  second->ChannelReward.AddListener(Core::MVVM::Listener<>(second, [&] { ++paid; }));

  roulette->Show();
  EXPECT_EQ(roulette->Message.Value(), "Roll the roulette");
  // Must be queued before the roll, which draws its speed factor from the random source.
  engine::ScriptedRandom::PushValue(1.f);  // the plain speed
  roulette->BtnRoll.Emit();
  ASSERT_TRUE(roulette->IsRun.Value());
  roulette->BtnRoll.Emit();   // a second roll while spinning: nothing
  roulette->BtnClose.Emit();  // a close while spinning: nothing
  EXPECT_TRUE(roulette->Visible.Value());
  double travelled = 0;
  float last = 0.f;
  // At 60 frames a second this is eleven seconds, one more than the spin lasts, so the wheel has
  // come to rest by the end.
  for (int i = 0; i < 60 * 11; ++i) {
    World().Frame();
    const float a = roulette->RouletteAngle.Value();
    EXPECT_GE(a, 0.f);
    EXPECT_LT(a, 360.f);
    // Adds the forward step even across the wrap: from 350 to 5 it gives 5 - 350 + 360 = 15. This
    // holds while a frame turns less than a full circle, and 512 degrees a second is under 9 a
    // frame.
    travelled += std::fmod(a - last + 360.f, 360.f);
    last = a;
  }
  EXPECT_FALSE(roulette->IsRun.Value());
  EXPECT_NEAR(travelled, 512.0 * 10.0 / 3.0, 15.0);  // about 1,707 degrees
  // 1706.7 degrees is four turns and about 266.7, near the edge between sectors 5 and 6. The index
  // is therefore taken from the final angle instead of being fixed.
  const int index = ModelRoulette::SectorIndex(last, 8);
  EXPECT_EQ(roulette->Message.Value(), "Your reward: \nPrize " + std::to_string(index));
  EXPECT_EQ(paid, index == 2 ? 1 : 0);
  // The wheel's view follows the angle about its backward axis.
  const engine::Quaternion expected = engine::Rotations::FromEuler(0, 0, -last);
  const engine::Quaternion shown = wheel->Tf().LocalRotation();
  // A quaternion and its negative are the same rotation, so the size of the dot product is
  // compared with 1.
  EXPECT_NEAR(std::abs(expected.x * shown.x + expected.y * shown.y + expected.z * shown.z + expected.w * shown.w), 1.f, 1e-4f);
  roulette->BtnClose.Emit();
  EXPECT_FALSE(roulette->Visible.Value());
}

TEST_F(RouletteTest, AWheelWithoutRewardsRefusesToSpin) {
  auto* o = World().CreateObject("Empty");
  auto& empty = o->AddComponent<ModelRoulette>();
  World().Frame();
  empty.BtnRoll.Emit();
  EXPECT_FALSE(empty.IsRun.Value());
  bool logged = false;
  // Searches all logged errors, so an unrelated one before or after does not decide the result.
  for (const auto& e : Logged(engine::LogType::Error)) logged = logged || e.find("cannot spin with 0 rewards") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
