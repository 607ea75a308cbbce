// The rating stand-in sums the looks' scores into its node.

#include <gtest/gtest.h>

#include "core/mvvm/AViewModel.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/venuerating/ServiceRestaurantRating.h"
#include "tests/support/EngineTest.h"

namespace {

// A look reduced to what the rating needs: its score is 3 while SkinId is below 3 and 5 from there
// on, and it belongs to the Set only while it is enabled.
class Look : public Core::MVVM::AViewModel, public Modules::Skins::ISkinnable {
  BRIO_COMPONENT(Look, Core::MVVM::AViewModel)

 public:
  Core::Progression::ProgressionNode* Node() const override { return nullptr; }
  int RatingScore() const override { return SkinId.Value() >= 3 ? 5 : 3; }

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

using RatingTest = brio::testing::EngineTest;

// Both looks begin below skin 3, so the first sum is 3 + 3 = 6. Raising one of them to skin 3
// makes it 5 + 3 = 8, which shows that a later skin change reaches the node too.
TEST_F(RatingTest, TheRatingNodeRisesToTheSumOfTheLooksScores) {
  auto* node = World().CreateAsset<Core::Progression::ProgressionNode>("rating", [](auto& n) { n.guid = "rating"; });
  node->SetProgress(0);
  World().CreateObject("Rating")->AddComponent<ServiceRestaurantRating>([&](auto& r) { r.ratingNode = node; });
  auto& a = World().CreateObject("A")->AddComponent<Look>();
  World().CreateObject("B")->AddComponent<Look>();
  World().Frame();
  EXPECT_EQ(node->Progress.Value(), 6);
  a.SkinId.SetValue(3);
  World().Frame();
  EXPECT_EQ(node->Progress.Value(), 8);
}

}  // namespace
