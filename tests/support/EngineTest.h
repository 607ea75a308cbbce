#pragma once
// Test fixture: a fresh engine world per test, with its folders in a temporary
// directory and the console cleared.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Console.h"
#include "engine/World.h"

namespace brio::testing {

// A unique temporary folder, removed when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Options used by SetUp; override WorldOptionsForTest() to change them.
  virtual engine::WorldOptions WorldOptionsForTest() const { return {}; }
  // Ends the current world (quit sequence) and starts a new one on the same
  // folders, as a restart of the process would.
  void RestartWorld();
  // The same, but as a kill: the next world reads only what had been saved
  // (an autosave already handed to the writer lands first).
  void KillAndRestartWorld();

  engine::World& World() { return *world_; }
  const std::filesystem::path& Folder() const { return temp_->Path(); }

  // Console entries of a type, as texts.
  static std::vector<std::string> Logged(engine::LogType type) { return engine::Console::Texts(type); }
  static void ExpectNoErrors();

  std::unique_ptr<TempDir> temp_;
  std::unique_ptr<engine::World> world_;
};

}  // namespace brio::testing
