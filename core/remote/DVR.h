#pragma once
// DVR: the game's remote variables with their declared defaults. Each call asks
// the store for the cell of its key, creating it with the default when the
// store does not hold it yet, and returns that live cell (read its Value()).
// Only the keys are made once; the cells are not kept here (the store hands
// out the same cell for the same key).
//
// "FORCED_INTERSTITAL" and "INTERSTITAL_COOLDOWN" lack an I, and
// "EVO_IS_SYSTEM_ENABLED_" ends with an underscore: live ops knows them only
// under these names.

#include <memory>
#include <string>
#include <string_view>

#include "sdk/tessera/Observable.h"

namespace Core::Remote {

class DVR {
 public:
  template <class T>
  using Cell = std::shared_ptr<ZephyrGames::Tessera::Observable<T>>;

  static Cell<std::string> AppharbrSdk();
  static Cell<int> BannerDelay();
  static Cell<int> EvoIsCooldownDayOne();
  static Cell<int> EvoIsCooldownDaySeven();
  static Cell<int> EvoIsCooldownDayThree();
  static Cell<int> EvoIsCooldownDayZero();
  static Cell<bool> EvoIsSystemEnabled();
  static Cell<int> FirstInterstitial();
  static Cell<bool> ForcedInterstital();
  static Cell<bool> HvaEnable();
  static Cell<int> InterstitalCooldown();
  static Cell<int> InterstitialAfterRv();
  static Cell<bool> InterstitialEnabled();
  static Cell<std::string> RestaurantBalancing();
  static Cell<bool> VisualChoice();
  static Cell<std::string> WaterfallBanner();
  static Cell<std::string> WaterfallInterstitial();
  static Cell<std::string> WaterfallRewarded();

  // The declared defaults of the JSON variables (indented, two spaces).
  static const std::string& AppharbrSdkDefault();
  static const std::string& RestaurantBalancingDefault();
  static const std::string& WaterfallBannerDefault();
  static const std::string& WaterfallInterstitialDefault();
  static const std::string& WaterfallRewardedDefault();
};

}  // namespace Core::Remote
