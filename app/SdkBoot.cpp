/*
 * Starts the SDK for a headless run and reports on it. PrepareSdk registers the SDK's types, loads
 * its start data and hooks in the ad reporting; StartSdk then registers the manifest, points the
 * client at a live-ops server if one is given, and spawns the start as a task. The end of that
 * start arrives through the onInitialized event, which prints the remote variables, while
 * SummariseSdk reads how far the bridge has got. Addresses are judged by the parts curl finds in
 * them, both when the option is checked and when the transport is chosen.
 */
#include "app/SdkBoot.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "core/remote/DVR.h"
#include "core/remote/RemoteConfigPayload.h"
#include "engine/JsonLimits.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "sdk/ads/Adverts.h"
#include "sdk/ads/analytics/AdsAnalytics.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "sdk/core/http/Http.h"
#include "sdk/core/startup/ZephyrBridge.h"
#include "sdk/tessera/Config.h"
#include "sdk/tessera/ForklinePatchSource.h"

namespace brio::app {

namespace {

// A part the address lacks is an empty string, so callers test with empty() and cannot tell
// "absent" from "present but empty".
struct UrlParts {
  std::string scheme, host, user, password, query, fragment;
};

// The parts as curl will use them: a prefix of the text says nothing of the
// host ("http://localhost:80@elsewhere" goes to "elsewhere").
std::optional<UrlParts> ParseUrl(const std::string& url) {
  // The deleter releases the handle on every return path. With no flags set, curl refuses text
  // without a scheme, so a bare "example.com" gives nullopt.
  std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&u](CURLUPart which) {
    char* value = nullptr;
    std::string out;
    // For an absent part curl reports an error and the result stays empty. The value is curl's own
    // allocation, copied here and then released with curl_free, which accepts null.
    if (curl_url_get(u.get(), which, &value, 0) == CURLUE_OK && value != nullptr) out = value;
    curl_free(value);
    return out;
  };
  return UrlParts{part(CURLUPART_SCHEME), part(CURLUPART_HOST),  part(CURLUPART_USER),
                  part(CURLUPART_PASSWORD), part(CURLUPART_QUERY), part(CURLUPART_FRAGMENT)};
}

bool IsLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool IsLoopbackHttp(const std::string& url) {
  const auto parts = ParseUrl(url);
  return parts && parts->scheme == "http" && IsLoopbackHost(parts->host);
}

// The build's manifest: the lab token comes from the environment, never from the code.
void RegisterManifest() {
  // A manifest that is already registered wins; nothing is added to it or replaced.
  if (engine::Resources::LoadText("zephyr_data")) return;
  nlohmann::json entries = nlohmann::json::array();
  // Without the variable the manifest simply has no token entry; an empty one is not written.
  if (const char* token = std::getenv("BRIO_LAB_TOKEN"))
    entries.push_back({{"key", {"manifest", "token"}}, {"value", token}});
  entries.push_back({{"key", {"manifest", "version_id"}}, {"value", "headless"}});
  // The ad network pre-bid's ids (build data, not secrets).
  for (const auto& [key, value] : {std::pair<const char*, const char*>{"s_android_app_id", "brio-headless-app"},
                                   {"s_android_banner_ad_unit_id", "brio-banner-slot"},
                                   {"s_android_interstitial_ad_unit_id", "brio-interstitial-slot"},
                                   {"s_android_rewarded_video_ad_unit_id", "brio-rewarded-slot"}})
    entries.push_back({{"key", {"mediation_prebid", key}}, {"value", value}});
  engine::Resources::RegisterText("zephyr_data", entries.dump());
}

template <class T>
std::string Text(const T& v) {
  // Booleans need their own branch because std::to_string would print them as 1 and 0. Strings
  // pass unchanged; numbers go through to_string, so a float 2.5 prints as 2.500000.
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
  // Takes any kind of cell, since Text picks the format from the type of its value.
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
  out << "  remote RESTAURANT_BALANCING = " << BalancingLine(DVR::RestaurantBalancing()->Value()) << "\n";
}

}  // namespace

std::string BalancingLine(std::string_view text) {
  // The ordered JSON type keeps the keys in the order they were sent, and dump() without an indent
  // puts everything on one line: {"b": 1, "a": 2} prints as {"b":1,"a":2}.
  auto parsed = engine::ReadJson<nlohmann::ordered_json>(text, Core::RemoteConfig::RemoteConfigPayload::DefaultLimits());
  if (!parsed) return "(not readable: " + parsed.error + ")";
  return parsed->dump();
}

std::optional<std::string> CheckLiveOpsHost(const std::string& url) {
  const auto parts = ParseUrl(url);
  if (!parts || parts->host.empty())
    return "--liveops needs a server address such as https://host, not \"" + url + "\"";
  if (!parts->user.empty() || !parts->password.empty())
    return std::string("--liveops takes no user name or password in the address");
  if (!parts->query.empty() || !parts->fragment.empty())
    return std::string("--liveops needs the server's base address, without a query or fragment");
  if (parts->scheme == "https") return std::nullopt;
  if (parts->scheme == "http" && IsLoopbackHost(parts->host)) return std::nullopt;
  return std::string("--liveops needs an https:// address (plain http only to a loopback address)");
}

void SummariseSdk(std::ostream& out) {
  // The tests below run from the most final state to the least: a finished start is reported
  // first, then an unfinished first phase, then a failed one, and what is left must be the second
  // phase.
  const auto bridge = ZephyrGames::ZephyrKit::ZephyrKit::Bridge();
  out << "sdk: ";
  if (!bridge) {
    out << "not started (the start-up was never reached)\n";
  } else if (bridge->IsInitialized()) {
    out << "started\n";
  } else if (!bridge->FirstPhaseDone()) {
    out << "still starting at the end of the run (first phase: configuration, privacy, identifiers)\n";
  } else if (!bridge->FirstPhaseSucceeded()) {
    out << "not started: its first phase failed\n";
  } else {
    out << "still starting at the end of the run (second phase: "
        << (ZephyrGames::Tessera::Config::Initialized() ? "experiments ready, ads and analytics pending"
                                                        : "experiments pending")
        << ")\n";
  }
}

void PrepareSdk() {
  Zephyr::Sdk::TesseraConfiguration::RegisterTesseraConfigurationTypes();
  ZephyrGames::Tessera::Config::ApplyStartData();
  Zephyr::Sdk::Ads::InstallAdLayer();  // ZephyrKit's Ads() once the second phase has run
  ZephyrGames::ZephyrKit::AdsAnalytics::Install();  // the analytics start makes the ad reporting
  // Ad reporting listens to the providers and the banner of the facade, once there is one.
  ZephyrGames::ZephyrKit::AdsAnalytics::SetAdLayerSource(
      []() -> std::optional<ZephyrGames::ZephyrKit::AdsAnalytics::AdLayer> {
        // Looked up each time the source is called, because the facade may have no ads yet. The
        // cast gives null both then and for an ad object of another type, and either case is
        // reported as "no layer".
        auto ads = std::dynamic_pointer_cast<Zephyr::Sdk::Ads::Adverts>(ZephyrGames::ZephyrKit::ZephyrKit::Ads());
        if (!ads) return std::nullopt;
        return ZephyrGames::ZephyrKit::AdsAnalytics::AdLayer{
            ads->BannerAdProvider(), ads->InterstitialAdProvider(), ads->RewardedAdProvider(),
            std::shared_ptr<Zephyr::Sdk::Ads::IBannerAds>(ads, &ads->Banner())};
      });
}

void StartSdk(engine::World& world, const std::optional<std::string>& liveOpsHost, std::ostream& out) {
  RegisterManifest();
  if (liveOpsHost) {
    std::string host = *liveOpsHost;
    while (!host.empty() && host.back() == '/') host.pop_back();
    auto& service = ZephyrGames::Tessera::Config::Instance();
    // A copy is edited and handed back with SetClientConfig below, so the settings not touched
    // here keep their values.
    auto config = service.ClientConfig();
    config.LiveOpsHost = host;
    // Plain HTTP stays limited to loopback servers (a local stand-in of live ops):
    // the transport checks the host the URL parser finds.
    if (IsLoopbackHttp(host)) {
      namespace F = Zephyr::Sdk::Foundation;
      F::HttpRunnerOptions options;
      options.Transport = std::make_shared<const F::CurlTransport>(F::CurlTransportOptions{.AllowPlainHttpToLoopback = true});
      // Replaced for loopback http only; for an https address the configuration keeps the runner
      // it had.
      config.Runner = std::make_shared<const F::HttpRequestRunner>(std::move(options));
    }
    service.SetClientConfig(config);
    out << "sdk: live-ops server " << host << "\n";
    // The run's frames take no wall time, but the exchange does: until the SDK
    // has started, each frame lasts its step on the wall clock too, so the
    // client's time-outs and waits mean what they say.
    world.AddStageHook(engine::Stage::End, [] {
      // The hook stays registered after the start but costs nothing from then on. Before that, a
      // frame with a step of 1/60 s sleeps about 17 ms.
      if (ZephyrGames::Tessera::Config::Initialized()) return;
      std::this_thread::sleep_for(std::chrono::duration<double>(engine::Time::UnscaledDeltaTime()));
    });
  }
  // Added before the start is spawned, so that even a start that finishes at once is heard. The
  // handler holds a reference to the stream, which must therefore outlive the event.
  ZephyrGames::ZephyrKit::Events::onInitialized().Add(
      ZephyrGames::ZephyrKit::Handler<>([&out] { PrintRemoteVariables(out); }));
  engine::Spawn(ZephyrGames::ZephyrKit::ZephyrBridge::StartSdk());
}

}  // namespace brio::app
