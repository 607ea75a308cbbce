#pragma once
// The dummy ads' test screens: the banner panel, the interstitial and rewarded
// screens and the stacked load prompts. Layouts are UI documents registered by
// RegisterDummyAdDocuments; the code relies only on the element names.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Cancel.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Task.h"
#include "engine/UiDocument.h"
#include "sdk/ads/AdTypes.h"
#include "sdk/ads/BannerStyle.h"
#include "sdk/ads/dummy/DummyAdRecords.h"
#include "sdk/core/foundation/Event.h"

namespace Zephyr::Sdk::Ads::Dummy {

inline constexpr std::string_view kBannerAdPath = "ZephyrDummyAds/BannerAd";
inline constexpr std::string_view kInterstitialAdPath = "ZephyrDummyAds/InterstitialAd";
inline constexpr std::string_view kRewardedAdPath = "ZephyrDummyAds/RewardedAd";
inline constexpr std::string_view kLoadAdPromptContainerPath = "ZephyrDummyAds/LoadAdPromptContainer";
inline constexpr std::string_view kAdLoadPromptPath = "ZephyrDummyAds/AdLoadPrompt";

// Documents and templates of the five paths; idempotent.
void RegisterDummyAdDocuments();

class DummyBannerAd : public engine::Component {
  BRIO_COMPONENT(DummyBannerAd, engine::Component)

 public:
  // Out-of-range error for a position other than Top and Bottom.
  void SetBannerStyle(const IReadOnlyBannerStyle& bannerStyle);
  // Screen pixels, x from the left, y from the bottom.
  engine::Rect GetBannerRect() const;
  Foundation::Event<> BannerClicked;

 protected:
  void OnEnable() override;

 private:
  void ApplyPaddings(BannerPosition position);

  engine::UiDocument* _document = nullptr;
  std::shared_ptr<const BannerStyle> _currentBannerStyle;
  std::shared_ptr<engine::UiElement> _bannerContainer;
  std::shared_ptr<engine::UiElement> _bannerBackground;
  std::shared_ptr<engine::UiButton> _banner;
};

// Shared by both full-screen screens: element lookups, safe-area margins and
// the ad info fields.
class DummyFullScreenAd : public engine::Component {
  BRIO_COMPONENT(DummyFullScreenAd, engine::Component)

 public:
  void SetAdInfo(std::shared_ptr<const IAdInfo> adInfo);
  const std::shared_ptr<const IAdInfo>& AdInfo() const { return _adInfo; }
  Foundation::Event<> Closed;
  Foundation::Event<> FailedToShow;

 protected:
  void OnEnable() override;
  virtual void SubscribeButtons() = 0;
  // Destroys the screen's object once; later calls (a second button in the
  // same frame, the provider's own destroy) do nothing.
  void DestroySelf();

  engine::UiDocument* _doc = nullptr;
  std::shared_ptr<engine::UiElement> _background;
  std::shared_ptr<engine::UiElement> _page;
  std::shared_ptr<engine::UiLabel> _title;
  std::shared_ptr<engine::UiTextField> _placementNameField;
  std::shared_ptr<engine::UiTextField> _adUnitIdField;
  std::shared_ptr<engine::UiButton> _failToShowButton;
  std::shared_ptr<engine::UiButton> _closeButton;
  std::shared_ptr<const IAdInfo> _adInfo;
  bool _destroyRequested = false;
};

class DummyInterstitialAd final : public DummyFullScreenAd {
  BRIO_COMPONENT(DummyInterstitialAd, DummyFullScreenAd)

 protected:
  void SubscribeButtons() override;
};

class DummyRewardedAd final : public DummyFullScreenAd {
  BRIO_COMPONENT(DummyRewardedAd, DummyFullScreenAd)

 public:
  // None until the tester grants one.
  const std::shared_ptr<const AdReward>& Reward() const { return _reward; }

 protected:
  void SubscribeButtons() override;

 private:
  void Close();

  std::shared_ptr<engine::UiTextField> _rewardNameField;
  std::shared_ptr<engine::UiIntegerField> _amountField;
  std::shared_ptr<engine::UiButton> _grantRewardButton;
  std::shared_ptr<const AdReward> _reward;
};

// One running load: a header, the unit, three buttons and a progress bar.
class AdLoadPrompt final : public engine::UiElement {
 public:
  AdLoadPrompt();
  // True when the time runs out or the tester skips, false on cancel.
  engine::Task<bool> Run(std::string adUnitId, std::string adName, double loadTimeSeconds);
  double LoadTime() const { return _loadTime; }
  double ElapsedTime() const { return _elapsedTime; }
  bool Completed() const { return _completed; }
  // Fails a running prompt (its container is going away).
  void Abort() { Complete(false); }

 private:
  struct Completion {
    bool done = false;
    bool value = false;
  };
  std::shared_ptr<Completion> Start(std::string adUnitId, std::string adName, double loadTimeSeconds);
  static std::function<bool()> Done(std::shared_ptr<Completion> tcs);
  void Tick();
  void Complete(bool value);

  double _loadTime = 0;
  double _elapsedTime = 0;
  std::shared_ptr<Completion> _tcs;
  bool _completed = false;
  std::shared_ptr<engine::UiLabel> _adLoadHeader;
  std::shared_ptr<engine::UiLabel> _adUnitIdLabel;
  std::shared_ptr<engine::UiButton> _cancelButton;
  std::shared_ptr<engine::UiButton> _addTimeButton;
  std::shared_ptr<engine::UiButton> _skipButton;
  std::shared_ptr<engine::UiElement> _progressBarContainer;
  std::shared_ptr<engine::UiElement> _progressBar;
};

class LoadAdPromptContainer final : public engine::Component {
  BRIO_COMPONENT(LoadAdPromptContainer, engine::Component)

 public:
  // True when the load is to succeed. Creates the shared container for the
  // first running prompt and destroys it after the last.
  static engine::Task<bool> Show(std::string adUnitId, std::string adName, double adLoadDurationSeconds);
  static LoadAdPromptContainer* Instance();
  static int UsageCounter();
  const std::shared_ptr<engine::UiElement>& PromptContainer() const { return _promptContainer; }
  const std::shared_ptr<engine::UiElement>& PanelElement() const { return _panel; }
  void RefreshSafeArea();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Task<bool> PromptAdLoad(std::string adUnitId, std::string adName, double loadTimeSeconds);
  engine::Task<> UpdateSafeArea(engine::CancelToken token);

  std::shared_ptr<engine::UiElement> _panel;
  std::shared_ptr<engine::UiElement> _promptContainer;
  std::shared_ptr<engine::CancelSource> _safeAreaUpdaterTcs;
};

}  // namespace Zephyr::Sdk::Ads::Dummy
