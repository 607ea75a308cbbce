// A grant happens exactly once across kills: a process killed right after a
// grant, or right after the save that followed it, restarts with either the
// whole grant or nothing of it, and a pending no-ads level is given once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/PreferenceStore.h"
#include "tests/monetisation/shop/ShopFixture.h"
#include "tests/support/ChildProcess.h"

namespace shop_test {
namespace {

constexpr const char* kDir = "BRIO_SHOP_KILL_DIR";
constexpr const char* kGate = "BRIO_SHOP_KILL_GATE";
constexpr const char* kProduct = "BRIO_SHOP_KILL_PRODUCT";
constexpr const char* kKill = "BRIO_SHOP_KILL_AT";

class ShopRestartTest : public ShopFixture {
 protected:
  // The game's start: content, services and grants, then its first frames.
  void Start(int gateLevel) {
    Content(gateLevel);
    Services();
    StandardGrants();
    World().Frames(3);
  }
  // One run in a process of its own, killed (no quit, no last save) either
  // right after it took `product` ("grant") or once the autosave that followed
  // reached the file ("save"). No product: the run only starts.
  void Run(int gateLevel, const std::string& product, const std::string& killAt) {
    world_.reset();  // this process's store must not be saved over the child's
    ASSERT_EQ(brio::testing::RunTestInChild("ShopRestartTest.Child",
                                            {std::string(kDir) + "=" + Folder().string(),
                                             std::string(kGate) + "=" + std::to_string(gateLevel),
                                             std::string(kProduct) + "=" + product, std::string(kKill) + "=" + killAt}),
              0);
    RestartWorld();
  }
  void Wipe() {
    world_.reset();
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    RestartWorld();
    engine::Console::Clear();
  }
};

// The killed process: run only by the tests below.
TEST_F(ShopRestartTest, Child) {
  const char* dir = std::getenv(kDir);
  if (dir == nullptr) GTEST_SKIP() << "started by the restart tests";
  engine::Application::UseFolders(dir);
  RestartWorld();
  Start(std::atoi(std::getenv(kGate)));
  auto* prefs = World().Preferences();
  prefs->WaitForAutosave();
  ASSERT_TRUE(prefs->Save()) << "what start-up stored is on file before the grant";
  const std::string product = std::getenv(kProduct);
  if (!product.empty()) {
    auto* d = catalog->Find(product);
    ASSERT_NE(d, nullptr);
    shop->InitiatePurchase(d);
  }
  if (std::string(std::getenv(kKill)) == "save") {
    World().Frames(90);  // 1.5 s: the autosave hands the entries to its writer
    prefs->WaitForAutosave();
    ASSERT_FALSE(prefs->IsDirty());
  }
  std::fflush(nullptr);
  ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

struct Given {
  int coins;
  bool noAdsOwned;
  bool endlessOwned;
  bool bundleOwned;
  int noAdsLevel;
  int infiniteLevel;
};

TEST_F(ShopRestartTest, AKilledGrantRestartsWithAllOfItOrNothing) {
  struct Case {
    const char* product;
    const char* killAt;
    Given after;
  };
  const Given nothing{0, false, false, false, 0, 0};
  const std::vector<Case> cases{
      {"coins_pack", "grant", nothing},
      {"coins_pack", "save", {250, false, false, false, 0, 0}},
      {"no_ads", "grant", nothing},
      {"no_ads", "save", {0, true, false, true, 1, 0}},  // it hides the bundle that holds it
      {"starter_bundle", "grant", nothing},
      {"starter_bundle", "save", {250, true, true, true, 1, 1}},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.product) + " killed after the " + c.killAt;
    Wipe();
    Run(1, c.product, c.killAt);
    // Two starts after the kill: a restart must never grant again.
    for (int start = 0; start < 2; ++start) {
      if (start == 1) RestartWorld();
      Start(1);
      const Given& g = c.after;
      EXPECT_EQ(inventory->GetAmount(coins), g.coins) << name << ", start " << start;
      EXPECT_EQ(noAds->Active.Value(), g.noAdsOwned) << name << ", start " << start;
      EXPECT_EQ(endless->Active.Value(), g.endlessOwned) << name << ", start " << start;
      EXPECT_EQ(bundle->Active.Value(), g.bundleOwned) << name << ", start " << start;
      EXPECT_FALSE(coinsPack->Active.Value()) << name;
      EXPECT_EQ(noAdsNode->Progress.Value(), g.noAdsLevel) << name << ", start " << start;
      EXPECT_EQ(infiniteNode->Progress.Value(), g.infiniteLevel) << name << ", start " << start;
      EXPECT_EQ(booster->Active(), g.infiniteLevel > 0) << name << ", start " << start;
    }
  }
}

TEST_F(ShopRestartTest, APendingNoAdsLevelIsGivenOnceWhateverTheKillAfterItsCatchUp) {
  for (const char* killAt : {"grant", "save"}) {
    const std::string name = std::string("catch-up killed after the ") + killAt;
    Wipe();
    Run(/*gate=*/0, "no_ads", "save");  // bought while the no-ads node is locked
    Start(0);
    EXPECT_TRUE(noAds->Active.Value()) << name << ": the purchase is kept";
    EXPECT_FALSE(noAdsNode->IsUnlocked.Value()) << name;
    EXPECT_EQ(engine::Prefs::GetInt("NodeUpgradePerformed_g_no_ads", 0), 0) << name << ": still pending";
    // The next start has the node unlocked: the catch-up, then a kill.
    Run(/*gate=*/1, "", killAt);
    for (int start = 0; start < 2; ++start) {
      if (start == 1) RestartWorld();
      Start(1);
      EXPECT_EQ(noAdsNode->Progress.Value(), 1) << name << ", start " << start << ": one level on top of the unlock";
      EXPECT_EQ(engine::Prefs::GetInt("NodeUpgradePerformed_g_no_ads", 0), 1) << name << ", start " << start;
    }
  }
}

}  // namespace
}  // namespace shop_test
