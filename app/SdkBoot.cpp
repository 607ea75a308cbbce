#include "app/SdkBoot.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <ostream>

#include "core/remote/DVR.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/http/Http.h"
#include "sdk/ads/analytics/AdsAnalytics.h"
#include "sdk/core/startup/ZephyrBridge.h"
#include "sdk/tessera/Config.h"
#include "sdk/tessera/ForklinePatchSource.h"

namespace brio::app {

namespace {

bool IsLoopbackHttp(const std::string& url) {
  for (const char* prefix : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    const std::string p(prefix);
    if (url.rfind(p, 0) == 0 && (url.size() == p.size() || url[p.size()] == ':' || url[p.size()] == '/')) return true;
  }
  return false;
}

// The build's manifest: the lab token comes from the environment, never from the code.
void RegisterManifest() {
  if (engine::Resources::LoadText("zephyr_data")) return;
  nlohmann::json entries = nlohmann::json::array();
  if (const char* token = std::getenv("BRIO_LAB_TOKEN"))
    entries.push_back({{"key", {"manifest", "token"}}, {"value", token}});
  entries.push_back({{"key", {"manifest", "version_id"}}, {"value", "headless"}});
  engine::Resources::RegisterText("zephyr_data", entries.dump());
}

template <class T>
std::string Text(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v;
  } else {
    return std::to_string(v);
  }
}

void PrintRemoteVariables(std::ostream& out) {
  using Core::Remote::DVR;
  namespace T = ZephyrGames::Tessera;
  out << "sdk: started; experiment " << T::Config::FORKLINE_ID().Value().value_or("none") << ", config hash \""
      << T::Config::LastConfigHash() << "\", live-ops "
      << (T::Config::Instance().IsSynchronized() ? "synchronised" : "not reached (offline)") << "\n";
  auto line = [&out](const char* name, const auto& cell) { out << "  remote " << name << " = " << Text(cell->Value()) << "\n"; };
  line("INTERSTITIAL_ENABLED", DVR::InterstitialEnabled());
  line("FORCED_INTERSTITAL", DVR::ForcedInterstital());
  line("FIRST_INTERSTITIAL", DVR::FirstInterstitial());
  line("INTERSTITAL_COOLDOWN", DVR::InterstitalCooldown());
  line("INTERSTITIAL_AFTER_RV", DVR::InterstitialAfterRv());
  line("BANNER_DELAY", DVR::BannerDelay());
  line("HVA_ENABLE", DVR::HvaEnable());
  line("VISUAL_CHOICE", DVR::VisualChoice());
  line("EVO_IS_COOLDOWN_DAY_ZERO", DVR::EvoIsCooldownDayZero());
  line("EVO_IS_SYSTEM_ENABLED_", DVR::EvoIsSystemEnabled());
  out << "  remote RESTAURANT_BALANCING = "
      << nlohmann::ordered_json::parse(DVR::RestaurantBalancing()->Value(), nullptr, false).dump() << "\n";
}

}  // namespace

std::optional<std::string> CheckLiveOpsHost(const std::string& url) {
  if (url.rfind("https://", 0) == 0 && url.size() > 8) return std::nullopt;
  if (IsLoopbackHttp(url)) return std::nullopt;
  return "--liveops needs an https:// address (plain http only to a loopback address)";
}

void PrepareSdk() {
  Zephyr::Sdk::TesseraConfiguration::RegisterTesseraConfigurationTypes();
  ZephyrGames::ZephyrKit::AdsAnalytics::Install();  // the analytics start makes the ad reporting
}

void StartSdk(engine::World& world, const std::optional<std::string>& liveOpsHost, std::ostream& out) {
  RegisterManifest();
  if (liveOpsHost) {
    std::string host = *liveOpsHost;
    while (!host.empty() && host.back() == '/') host.pop_back();
    // Plain HTTP stays limited to loopback servers (a local stand-in of live ops).
    if (IsLoopbackHttp(host)) Zephyr::Sdk::Foundation::HttpRequestRunner::SetAllowInsecureLoopbackForTests(true);
    auto& service = ZephyrGames::Tessera::Config::Instance();
    auto config = service.ClientConfig();
    config.LiveOpsHost = host;
    service.SetClientConfig(config);
    out << "sdk: live-ops server " << host << "\n";
    // The run's frames take no wall time, but the exchange does: until the SDK
    // has started, each frame lasts its step on the wall clock too, so the
    // client's time-outs and waits mean what they say.
    world.AddStageHook(engine::Stage::End, [] {
      if (ZephyrGames::Tessera::Config::Initialized()) return;
      std::this_thread::sleep_for(std::chrono::duration<double>(engine::Time::UnscaledDeltaTime()));
    });
  }
  ZephyrGames::ZephyrKit::Events::onInitialized().Add(
      ZephyrGames::ZephyrKit::Handler<>([&out] { PrintRemoteVariables(out); }));
  engine::Spawn(ZephyrGames::ZephyrKit::ZephyrBridge::StartSdk());
}

}  // namespace brio::app
