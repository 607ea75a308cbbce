/*
 * Finds the ad monitor classes by reflection, creates them and sorts the objects into one list per
 * interface. It also holds the default steps of the three interfaces, which finish at once and let
 * a load pass validation.
 */
#include "sdk/ads/mediation/AdMonitors.h"

#include <algorithm>
#include <typeindex>

#include "sdk/core/foundation/ReflectionUtility.h"

namespace Zephyr::Sdk::Mediation {

engine::Task<> IInterstitialAdMonitor::Initialize() { co_return; }
engine::Task<> IInterstitialAdMonitor::BeforeAdLoadAsync(const std::string&) { co_return; }
engine::Task<bool> IInterstitialAdMonitor::ValidateAdLoadAsync(const std::string&) { co_return true; }
engine::Task<> IRewardedAdMonitor::Initialize() { co_return; }
engine::Task<> IRewardedAdMonitor::BeforeAdLoadAsync(const std::string&) { co_return; }
engine::Task<bool> IRewardedAdMonitor::ValidateAdLoadAsync(const std::string&) { co_return true; }
engine::Task<> IBannerAdMonitor::Initialize() { co_return; }
engine::Task<> IBannerAdMonitor::BeforeAdLoadAsync(const std::string&, const IReadOnlyBannerStyle&) { co_return; }
engine::Task<bool> IBannerAdMonitor::ValidateAdLoadAsync(const std::string&) { co_return true; }

MonitorInstances InstantiateMonitors() {
  using Foundation::ReflectionUtility;
  using Foundation::TypeInfo;
  std::vector<const TypeInfo*> classes;
  // A class that implements two of the interfaces is found twice. Keeping it once means that one
  // object serves both lists and shares its state between them.
  auto add = [&classes](std::vector<const TypeInfo*> found) {
    for (const TypeInfo* t : found)
      if (std::find(classes.begin(), classes.end(), t) == classes.end()) classes.push_back(t);
  };
  add(ReflectionUtility::GetImplementingTypes<IInterstitialAdMonitor>());
  add(ReflectionUtility::GetImplementingTypes<IRewardedAdMonitor>());
  add(ReflectionUtility::GetImplementingTypes<IBannerAdMonitor>());
  MonitorInstances out;
  for (const TypeInfo* t : classes) {
    std::shared_ptr<void> object;
    try {
      object = ReflectionUtility::CreateInstance(*t);
    } catch (...) {
      // A class whose creation throws is skipped, and the others are still created.
      continue;
    }
    // The three tests are independent, so one object can enter several lists. A static cast from
    // void adjusts no address, so it relies on CastTo returning the pointer for exactly this
    // interface.
    if (auto m = t->CastTo(object, typeid(IInterstitialAdMonitor)))
      out.Interstitial.push_back(std::static_pointer_cast<IInterstitialAdMonitor>(m));
    if (auto m = t->CastTo(object, typeid(IRewardedAdMonitor)))
      out.Rewarded.push_back(std::static_pointer_cast<IRewardedAdMonitor>(m));
    if (auto m = t->CastTo(object, typeid(IBannerAdMonitor)))
      out.Banner.push_back(std::static_pointer_cast<IBannerAdMonitor>(m));
  }
  return out;
}

}  // namespace Zephyr::Sdk::Mediation
