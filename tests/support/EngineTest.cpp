/*
 * Gives each test its own folder, application state and world. SetUp points the engine at the new
 * folder before it creates the world, and TearDown ends them in reverse. The two restarts replace
 * the world on the same folder: one keeps what the ending world saves, the other puts the
 * preference files back as they were before it.
 */
#include "tests/support/EngineTest.h"

#include <atomic>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <utility>
#include <vector>
#include <unistd.h>

#include "engine/Application.h"
#include "engine/PreferenceStore.h"

namespace brio::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path();
  // The process id separates test binaries running side by side, and the counter separates folders
  // within one process.
  path_ = base / ("brio-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void EngineTest::SetUp() {
  temp_ = std::make_unique<TempDir>();
  engine::Application::ResetFacts();
  engine::Application::ResetSettings();
  engine::Application::UseFolders(temp_->Path());
  engine::Console::Clear();
  world_ = std::make_unique<engine::World>(WorldOptionsForTest());
}

void EngineTest::TearDown() {
  // The world goes first because its end still saves into the folder.
  world_.reset();
  temp_.reset();
}

void EngineTest::RestartWorld() {
  world_.reset();
  world_ = std::make_unique<engine::World>(WorldOptionsForTest());
}

void EngineTest::KillAndRestartWorld() {
  namespace fs = std::filesystem;
  engine::PreferenceStore* prefs = world_->Preferences();
  std::vector<std::pair<fs::path, std::optional<std::string>>> files;
  if (prefs != nullptr && !prefs->IsInMemory()) {
    // A write already under way has to land before the files are copied, or the copy could miss
    // it.
    prefs->WaitForAutosave();
    for (const fs::path& p : {prefs->FilePath(), prefs->BackupPath()}) {
      // No value means the file did not exist, which differs from an empty file; such a file is
      // removed again below.
      std::optional<std::string> text;
      if (std::ifstream in{p, std::ios::binary}) {
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
      }
      files.emplace_back(p, std::move(text));
    }
  }
  // The world's end saves; what it wrote is put back as the kill left it.
  world_.reset();
  for (const auto& [path, text] : files) {
    std::error_code ec;
    if (!text) {
      fs::remove(path, ec);
      continue;
    }
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out << *text;
  }
  // The files are restored by now, so the new world cannot read what the old one saved while
  // ending.
  world_ = std::make_unique<engine::World>(WorldOptionsForTest());
}

void EngineTest::ExpectNoErrors() {
  for (auto& e : engine::Console::Entries())
    if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception)
      ADD_FAILURE() << engine::ToString(e.type) << ": " << e.text;
}

}  // namespace brio::testing
