// A second process starts from the balances the first one stored.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "tests/world/looting/LootingFixture.h"

extern char** environ;

namespace looting_test {
namespace {

constexpr const char* kDirVariable = "BRIO_LOOTING_FIRST_PROCESS_DIR";

using RestartTest = LootingTest;

// The first process: run only by the test below, in a process of its own.
TEST_F(RestartTest, FirstProcess) {
  const char* dir = std::getenv(kDirVariable);
  if (dir == nullptr) GTEST_SKIP() << "started by SecondProcessReadsTheBalancesTheFirstStored";
  engine::Application::UseFolders(dir);
  RestartWorld();
  coins = Kind("Coins", "c01", "coin");
  gems = Kind("Gems", "g02", "gem");
  auto* inventory = Inventory();
  inventory->Receive(coins, 250, LootTransactionReason::Other);
  inventory->Receive(gems, 9, LootTransactionReason::Iap, "transactionId");
  const std::vector<LootEntry> price{{coins, 40}, {gems, 2}};
  ASSERT_TRUE(inventory->TryPay(price));
  // The world's end saves the store, as quitting the game does.
}

TEST_F(RestartTest, SecondProcessReadsTheBalancesTheFirstStored) {
  world_.reset();  // this process's store must not be saved over the child's
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=RestartTest.FirstProcess";
  std::string dirVar = std::string(kDirVariable) + "=" + Folder().string();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(dirVar.data());
  env.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(self.c_str()), filter.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), env.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  RestartWorld();  // opens the store the child wrote in this test's folder
  coins = Kind("Coins", "c01", "coin");
  gems = Kind("Gems", "g02", "gem");
  auto* inventory = Inventory();
  EXPECT_EQ(inventory->GetAmount(coins), 210);
  EXPECT_EQ(inventory->GetAmount(gems), 7);
}

}  // namespace
}  // namespace looting_test
