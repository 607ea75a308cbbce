#pragma once
// A world with its own folders, a client runner that speaks plain HTTP to the
// loopback server with a tenth of the real waits, and frames that advance as much real time as passed on the wall clock, so the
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
#include "sdk/forkline/ForklineService.h"
#include "sdk/forkline/LiveOpsClient.h"
#include "tests/support/EngineTest.h"

namespace brio::testing {

class ForklineFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Zephyr::Sdk::Foundation::ApplicationInfo::Refresh();
    // A host taken later from a config keeps this runner.
    Zephyr::Sdk::Forkline::ForklineService::Instance().SetClientConfig(LoopbackClient({}));
  }

  // Plain HTTP to loopback hosts, the real waits times `waitFactor`.
  static std::shared_ptr<const Zephyr::Sdk::Foundation::HttpRequestRunner> LoopbackRunner(double waitFactor = 0.1) {
    namespace F = Zephyr::Sdk::Foundation;
    F::HttpRunnerOptions options;
    options.Transport = std::make_shared<const F::CurlTransport>(F::CurlTransportOptions{.AllowPlainHttpToLoopback = true});
    options.RetryPolicy.Delay = [waitFactor](int n) { return F::HttpRetryPolicy::DefaultDelay(n) * waitFactor; };
    return std::make_shared<const F::HttpRequestRunner>(std::move(options));
  }
  // The client's defaults, pointed at `host` over LoopbackRunner(waitFactor).
  static Zephyr::Sdk::Forkline::LiveOpsClientConfig LoopbackClient(std::string host, double waitFactor = 0.1) {
    Zephyr::Sdk::Forkline::LiveOpsClientConfig config;
    config.LiveOpsHost = std::move(host);
    config.Runner = LoopbackRunner(waitFactor);
    return config;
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
