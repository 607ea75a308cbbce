#include "tests/support/EngineTest.h"

#include <atomic>
#include <random>
#include <unistd.h>

#include "engine/Application.h"

namespace brio::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path();
  path_ = base / ("brio-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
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
  world_.reset();
  temp_.reset();
}

void EngineTest::RestartWorld() {
  world_.reset();
  world_ = std::make_unique<engine::World>(WorldOptionsForTest());
}

void EngineTest::ExpectNoErrors() {
  for (auto& e : engine::Console::Entries())
    if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception)
      ADD_FAILURE() << engine::ToString(e.type) << ": " << e.text;
}

}  // namespace brio::testing
