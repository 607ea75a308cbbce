#pragma once
// The small shared pieces of the mediation plug-in: the ad and reward records
// its providers raise, the application's pause, focus and quit events (from a
// persistent host object), the one-per-type component, and the
// pre-initialisation hooks with the monitor that runs them.

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "engine/WorldLocal.h"
#include "sdk/ads/AdTypes.h"
#include "sdk/ads/mediation/AdMonitors.h"
#include "sdk/core/foundation/Event.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Mediation {

inline constexpr std::string_view kLoggerCategory = "Zephyr.Sdk.Mediation";

class AdInfo final : public Ads::IAdInfo {
 public:
  AdInfo(std::string adUnitId, std::string placementName)
      : _adUnitId(std::move(adUnitId)), _placementName(std::move(placementName)) {}
  std::string AdUnitId() const override { return _adUnitId; }
  std::string PlacementName() const override { return _placementName; }

 private:
  const std::string _adUnitId, _placementName;
};

class AdReward final : public Ads::IAdReward {
 public:
  AdReward(std::string name, int amount, std::string placement)
      : _name(std::move(name)), _amount(amount), _placement(std::move(placement)) {}
  std::string Name() const override { return _name; }
  int Amount() const override { return _amount; }
  std::string AdPlacementName() const override { return _placement; }

 private:
  const std::string _name;
  const int _amount;
  const std::string _placement;
};

// "Singleton of type {0} already exists. Destroying "{1}"" with the host's path.
class SingletonAlreadyExistsException : public std::runtime_error {
 public:
  SingletonAlreadyExistsException(const std::string& typeName, const std::string& path)
      : std::runtime_error("Singleton of type " + typeName + " already exists. Destroying \"" + path + "\"") {}
};

namespace detail {
struct OneGameObjectShared {
  bool IsAppQuitting = false;
};
template <class T>
struct OneGameObjectSlot {
  engine::Ref<T> instance;
};
}  // namespace detail

// A component that exists at most once per type in a world and makes its own
// host object on demand; the host is kept across scene loads. After the quit
// notification no host is made any more.
class OneGameObjectBase : public engine::Component {};

template <class T>
class OneGameObject : public OneGameObjectBase {
 public:
  static bool IsAppQuitting() { return engine::WorldLocal<detail::OneGameObjectShared>::Get().IsAppQuitting; }
  static void SetAppQuitting() { engine::WorldLocal<detail::OneGameObjectShared>::Get().IsAppQuitting = true; }

  // None while quitting.
  static T* Instance() {
    if (IsAppQuitting()) return nullptr;
    auto& slot = engine::WorldLocal<detail::OneGameObjectSlot<T>>::Get();
    if (T* live = slot.instance.TryGet()) return live;
    engine::Object* host = engine::World::Get().CreateObject(std::string(T::kTypeName));
    host->template AddComponent<T>();
    return slot.instance.TryGet();
  }

  void OnCreate() override {
    auto& slot = engine::WorldLocal<detail::OneGameObjectSlot<T>>::Get();
    T* self = static_cast<T*>(this);
    if (T* live = slot.instance.TryGet(); live != nullptr && live != self) {
      const std::string path = Owner().Path();
      engine::Destroy(&Owner());
      throw SingletonAlreadyExistsException(std::string(T::kTypeName), path);
    }
    if (!HasOneGameObjectAbove()) {
      Owner().SetParent(nullptr);
      engine::World::Get().KeepAcrossLoads(&Owner());
    }
    slot.instance = engine::Ref<T>(self);
  }
  void OnDestroy() override {
    if (auto* slot = engine::WorldLocal<detail::OneGameObjectSlot<T>>::Find()) {
      if (slot->instance.TryGet() == static_cast<T*>(this)) slot->instance = {};
    }
  }

 private:
  bool HasOneGameObjectAbove() const;
};

// The application's events, raised on the main thread from the broadcaster's
// engine callbacks. The first use makes the broadcaster, hidden and not saved.
class ApplicationEvents {
 public:
  static Foundation::Event<bool>& ApplicationPaused();
  static Foundation::Event<bool>& ApplicationFocused();
  static Foundation::Event<>& ApplicationQuit();
  static void EnsureBroadcaster();
};

class ApplicationEventBroadcaster final : public OneGameObject<ApplicationEventBroadcaster> {
 public:
  BRIO_COMPONENT(ApplicationEventBroadcaster, engine::Component)
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;
};

// Extension point for a service that prepares the mediation SDK before loads;
// the system itself defines none. Subscribers is the per-world list.
class MediationPreInitializationService {
 public:
  virtual ~MediationPreInitializationService() = default;
  virtual std::string ServiceName() const = 0;
  virtual void BeforeInitialization() = 0;
  virtual engine::Task<> BeforeBannerLoad(const std::string& bannerAdId) = 0;
  virtual engine::Task<> BeforeInterstitialLoad(const std::string& interstitialAdId) = 0;
  virtual engine::Task<> BeforeRewardedVideoLoad(const std::string& rewardedVideoAdId) = 0;
  static std::vector<std::shared_ptr<MediationPreInitializationService>>& Subscribers();
};

class PreInitializationController {
 public:
  PreInitializationController();
  void BeforeInitialization();
  engine::Task<> BeforeBannerLoad(const std::string& adUnitId);
  engine::Task<> BeforeInterstitialLoad(const std::string& adUnitId);
  engine::Task<> BeforeRewardedVideoLoad(const std::string& adUnitId);

 private:
  const std::vector<std::shared_ptr<MediationPreInitializationService>> services;
  std::shared_ptr<Logging::ILogger> logger;
};

class PreInitializationAdMonitor final : public InterstitialMonitorSide, public RewardedMonitorSide, public IBannerAdMonitor {
 public:
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Mediation.PreInitializationAdMonitor";
  engine::Task<> Initialize() override;
  engine::Task<> BeforeInterstitialAdLoadAsync(const std::string& adUnitId) override;
  engine::Task<> BeforeRewardedAdLoadAsync(const std::string& adUnitId) override;
  // The sides' one-argument hooks stay visible beside the banner's.
  using InterstitialMonitorSide::BeforeAdLoadAsync;
  using RewardedMonitorSide::BeforeAdLoadAsync;
  engine::Task<> BeforeAdLoadAsync(const std::string& adUnitId, const IReadOnlyBannerStyle& style) override;

 private:
  PreInitializationController controller;
};

template <class T>
bool OneGameObject<T>::HasOneGameObjectAbove() const {
  for (engine::Object* p = Owner().Parent(); p != nullptr; p = p->Parent())
    if (p->template GetComponent<OneGameObjectBase>() != nullptr) return true;
  return false;
}

}  // namespace Zephyr::Sdk::Mediation
