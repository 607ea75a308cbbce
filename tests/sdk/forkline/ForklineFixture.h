#pragma once
// A world with its own folders, plain HTTP allowed to the loopback server, and
// frames that advance as much real time as passed on the wall clock, so the
// client's waits and time-outs last as long as they say.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Task.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/core/http/Http.h"
#include "tests/support/EngineTest.h"

namespace brio::testing {

class ForklineFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Zephyr::Sdk::Foundation::ApplicationInfo::Refresh();
    Zephyr::Sdk::Foundation::HttpRequestRunner::SetAllowInsecureLoopbackForTests(true);
    ScaleWaits(0.1);
  }
  void TearDown() override {
    EngineTest::TearDown();
    Zephyr::Sdk::Foundation::HttpRequestRunner::SetRetryDelayForTests(nullptr);
    Zephyr::Sdk::Foundation::HttpRequestRunner::SetAllowInsecureLoopbackForTests(false);
  }

  static void ScaleWaits(double factor) {
    Zephyr::Sdk::Foundation::HttpRequestRunner::SetRetryDelayForTests(
        [factor](int n) { return Zephyr::Sdk::Foundation::HttpRequestRunner::DefaultRetryDelay(n) * factor; });
  }

  bool Pump(const std::function<bool()>& done, double wallLimit = 40) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    while (!done()) {
      const auto now = Clock::now();
      if (now - start > std::chrono::duration<double>(wallLimit)) return false;
      double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      World().Frame(std::clamp(dt, 0.0005, 0.1));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  template <class T>
  void Run(const engine::Task<T>& task, double wallLimit = 40) {
    ASSERT_TRUE(Pump([&] { return task.IsCompleted(); }, wallLimit)) << "the task did not end";
  }
  // Frames for a while of wall time.
  void PumpFor(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Pump([&] { return std::chrono::steady_clock::now() >= until; });
  }

  static std::filesystem::path CacheFile() {
    return engine::Application::PersistentDataPath() / "Zephyr" / "forkline" / "remote-config-cache.json";
  }
  static std::filesystem::path DefaultFile() {
    return engine::Application::ReadOnlyDataPath() / "Forkline" / "default-response-data.json";
  }
  static void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool AnyLogContains(const std::string& text) {
    for (auto& e : engine::Console::Entries())
      if (e.text.find(text) != std::string::npos) return true;
    return false;
  }
  static bool Logged(engine::LogType type, const std::string& text) {
    for (auto& e : engine::Console::Entries())
      if (e.type == type && e.text.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace brio::testing
