// A second process starts from the node levels and the instalment account the
// first one stored.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/Application.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "meta/upgrades/ModelUpgradeTriggerPartial.h"
#include "tests/meta/upgrades/UpgradesFixture.h"
#include "tests/support/ChildProcess.h"

namespace upgrades_test {
namespace {

constexpr const char* kDirVariable = "BRIO_UPGRADES_FIRST_PROCESS_DIR";

using Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger;
using Modules::Progression::UpgradeTrigger::ModelUpgradeTriggerPartial;
using RestartTest = UpgradesTest;

// The first process: run only by the test below, in a process of its own.
TEST_F(RestartTest, FirstProcess) {
  const char* dir = std::getenv(kDirVariable);
  if (dir == nullptr) GTEST_SKIP() << "started by SecondProcessStartsFromWhatTheFirstStored";
  engine::Application::UseFolders(dir);
  RestartWorld();
  Services();
  inventory->Receive(coins, 500, ::World::Looting::LootTransactionReason::Other);
  auto* oven = Node("oven");
  MakeZone<ModelUpgradeTrigger>(0.f, [&](ModelUpgradeTrigger& z) {
    z.node = oven;
    z.upgrades = {Price({{coins, 100}}), Price({{coins, 100}})};
  });
  auto* counter = Node("counter");
  MakeZone<ModelUpgradeTriggerPartial>(20.f, [&](ModelUpgradeTriggerPartial& z) {
    z.node = counter;
    z.upgrades = {Price({{coins, 100}})};
  });
  WalkTo(0.5f);
  Frames(20, 0.25);  // entry, a move, a full fill, then the raise 0.8 s later
  ASSERT_EQ(oven->Progress.Value(), 1);
  WalkTo(20.5f);
  Frames(12);  // a few instalments
  // The world's end saves the store, as quitting the game does.
}

TEST_F(RestartTest, SecondProcessStartsFromWhatTheFirstStored) {
  world_.reset();  // this process's store must not be saved over the child's
  ASSERT_EQ(brio::testing::RunTestInChild("RestartTest.FirstProcess", {std::string(kDirVariable) + "=" + Folder().string()}), 0);
  RestartWorld();  // opens the store the child wrote in this test's folder
  Services();
  auto* oven = Node("oven", -1);
  auto* counter = Node("counter", -1);
  EXPECT_EQ(oven->Progress.Value(), 1);
  auto* zone = MakeZone<ModelUpgradeTriggerPartial>(20.f, [&](ModelUpgradeTriggerPartial& z) {
    z.node = counter;
    z.upgrades = {Price({{coins, 100}})};
  });
  Frames(1);
  const int paid = zone->Account().GetBalance(coins).Value();
  EXPECT_GT(paid, 0);
  EXPECT_EQ(inventory->GetAmount(coins), 400 - paid);
  EXPECT_EQ(zone->UpgradeLabel.Value(), std::to_string(100 - paid) + "<sprite name=coin>");
}

}  // namespace
}  // namespace upgrades_test
