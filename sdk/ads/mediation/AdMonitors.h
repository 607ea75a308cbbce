#pragma once
// Load monitors: plug-ins the mediation providers consult around every load of
// their format (start, before a load goes out, after a fill, before a show,
// when a loaded ad is used up or lost). Every member has a default body. Each
// provider owns a bundle of its format's monitors that visits them in list
// order and contains every monitor failure: no monitor breaks a load or a show.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Task.h"
#include "sdk/ads/BannerStyle.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Mediation {

using Ads::IReadOnlyBannerStyle;

class IInterstitialAdMonitor {
 public:
  virtual ~IInterstitialAdMonitor() = default;
  virtual engine::Task<> Initialize();
  virtual engine::Task<> BeforeAdLoadAsync(const std::string& adUnitId);
  virtual engine::Task<bool> ValidateAdLoadAsync(const std::string& adUnitId);
  virtual bool ValidateAdCanShow(const std::string&) { return true; }
  virtual void AdLoadConsumed(const std::string&) {}
};

class IRewardedAdMonitor {
 public:
  virtual ~IRewardedAdMonitor() = default;
  virtual engine::Task<> Initialize();
  virtual engine::Task<> BeforeAdLoadAsync(const std::string& adUnitId);
  virtual engine::Task<bool> ValidateAdLoadAsync(const std::string& adUnitId);
  virtual bool ValidateAdCanShow(const std::string&) { return true; }
  virtual void AdLoadConsumed(const std::string&) {}
};

class IBannerAdMonitor {
 public:
  virtual ~IBannerAdMonitor() = default;
  virtual engine::Task<> Initialize();
  virtual engine::Task<> BeforeAdLoadAsync(const std::string& adUnitId, const IReadOnlyBannerStyle& bannerStyle);
  virtual engine::Task<bool> ValidateAdLoadAsync(const std::string& adUnitId);
  virtual void AdLoadConsumed(const std::string&) {}
};

// For a class that monitors interstitials and rewarded videos: the two load
// hooks have one signature, so each side forwards to a name of its own.
class InterstitialMonitorSide : public IInterstitialAdMonitor {
 public:
  engine::Task<> BeforeAdLoadAsync(const std::string& adUnitId) final { return BeforeInterstitialAdLoadAsync(adUnitId); }
  virtual engine::Task<> BeforeInterstitialAdLoadAsync(const std::string& adUnitId) = 0;
};
class RewardedMonitorSide : public IRewardedAdMonitor {
 public:
  engine::Task<> BeforeAdLoadAsync(const std::string& adUnitId) final { return BeforeRewardedAdLoadAsync(adUnitId); }
  virtual engine::Task<> BeforeRewardedAdLoadAsync(const std::string& adUnitId) = 0;
};

namespace detail {
struct MonitorNames {
  std::string_view initialize, beforeLoad, validateLoad, validateShow, consumed;
};
template <class I>
constexpr MonitorNames NamesOf();
template <>
constexpr MonitorNames NamesOf<IInterstitialAdMonitor>() {
  return {"Exception while calling IInterstitialAdMonitor.Initialize",
          "Error while calling IInterstitialAdMonitor.BeforeAdLoadAsync",
          "Exception while calling IInterstitialAdMonitor.ValidateAdLoadAsync",
          "Exception while calling IInterstitialAdMonitor.ValidateAdCanShow",
          "Exception while calling IInterstitialAdMonitor.AdLoadConsumed"};
}
template <>
constexpr MonitorNames NamesOf<IRewardedAdMonitor>() {
  return {"Exception while calling IRewardedAdMonitor.Initialize",
          "Error while calling IRewardedAdMonitor.BeforeAdLoadAsync",
          "Exception while calling IRewardedAdMonitor.ValidateAdLoadAsync",
          "Exception while calling IRewardedAdMonitor.ValidateAdCanShow",
          "Exception while calling IRewardedAdMonitor.AdLoadConsumed"};
}
template <>
constexpr MonitorNames NamesOf<IBannerAdMonitor>() {
  return {"Exception while calling IBannerAdMonitor.Initialize", "Error while calling IBannerAdMonitor.BeforeAdLoadAsync",
          "Exception while calling IBannerAdMonitor.ValidateAdLoadAsync", "",
          "Exception while calling IBannerAdMonitor.AdLoadConsumed"};
}
}  // namespace detail

// The bundle of one format. It does not own a monitor's state: one object may
// sit in the bundles of several formats.
template <class I>
class AdMonitorBundle {
 public:
  AdMonitorBundle(std::vector<std::shared_ptr<I>> monitors, std::shared_ptr<Logging::ILogger> logger)
      : _monitors(std::move(monitors)), _logger(std::move(logger)) {}

  // One after another, each awaited; a failure is logged and the next runs.
  engine::Task<> Initialize() {
    auto monitors = _monitors;
    auto logger = _logger;
    for (const auto& m : monitors) {
      try {
        auto t = m->Initialize();
        co_await t;
      } catch (...) {
        Log(logger, kNames.initialize);
      }
    }
  }

  // Every monitor started before any is awaited; a throw before the task is
  // returned counts as a faulted task. One error, with the first failure in list order.
  template <class... Extra>
  engine::Task<> BeforeAdLoadAsync(const std::string& adUnitId, const Extra&... extra) {
    auto monitors = _monitors;
    auto logger = _logger;
    std::vector<engine::Task<>> tasks;
    std::vector<std::exception_ptr> thrown(monitors.size());
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      try {
        tasks.push_back(monitors[i]->BeforeAdLoadAsync(adUnitId, extra...));
      } catch (...) {
        thrown[i] = std::current_exception();
        tasks.emplace_back();
      }
    }
    std::exception_ptr first;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      if (!tasks[i].IsValid()) {
        if (!first) first = thrown[i];
        continue;
      }
      try {
        co_await tasks[i];
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    if (first && logger) logger->LogError(kNames.beforeLoad, first);
  }

  // AND of every answer; a failing monitor is logged and never vetoes.
  engine::Task<bool> ValidateAdLoadAsync(const std::string& adUnitId) {
    auto monitors = _monitors;
    auto logger = _logger;
    bool result = true;
    for (const auto& m : monitors) {
      try {
        auto t = m->ValidateAdLoadAsync(adUnitId);
        const bool ok = co_await t;
        result = result && ok;
      } catch (...) {
        Log(logger, kNames.validateLoad);
      }
    }
    co_return result;
  }

  bool ValidateAdCanShow(const std::string& adUnitId)
    requires(!std::is_same_v<I, IBannerAdMonitor>)
  {
    bool result = true;
    for (const auto& m : _monitors) {
      try {
        const bool ok = m->ValidateAdCanShow(adUnitId);
        result = result && ok;
      } catch (...) {
        Log(_logger, kNames.validateShow);
      }
    }
    return result;
  }

  void AdLoadConsumed(const std::string& adUnitId) {
    for (const auto& m : _monitors) {
      try {
        m->AdLoadConsumed(adUnitId);
      } catch (...) {
        Log(_logger, kNames.consumed);
      }
    }
  }

  const std::vector<std::shared_ptr<I>>& Monitors() const { return _monitors; }

 private:
  static constexpr detail::MonitorNames kNames = detail::NamesOf<I>();
  static void Log(const std::shared_ptr<Logging::ILogger>& logger, std::string_view message) {
    if (logger) logger->LogError(message, std::current_exception());
  }

  const std::vector<std::shared_ptr<I>> _monitors;
  std::shared_ptr<Logging::ILogger> _logger;
};

using InterstitialAdMonitorBundle = AdMonitorBundle<IInterstitialAdMonitor>;
using RewardedAdMonitorBundle = AdMonitorBundle<IRewardedAdMonitor>;
using BannerAdMonitorBundle = AdMonitorBundle<IBannerAdMonitor>;

// One object per registered monitor class (a class serving several formats is
// made once), in first-seen order over the interstitial, rewarded and banner
// interfaces; a class whose creation fails is left out without a message.
struct MonitorInstances {
  std::vector<std::shared_ptr<IInterstitialAdMonitor>> Interstitial;
  std::vector<std::shared_ptr<IRewardedAdMonitor>> Rewarded;
  std::vector<std::shared_ptr<IBannerAdMonitor>> Banner;
};
MonitorInstances InstantiateMonitors();

}  // namespace Zephyr::Sdk::Mediation
