/*
 * Builds the dummy ad documents in code and runs the screens on top of them: a banner, two
 * full-screen ads and the load prompts. RegisterDummyAdDocuments has to run before a template is
 * loaded; each template pairs a document with a screen component, whose OnEnable prepares the
 * elements it needs. Full-screen ads report their outcome through events and then destroy their
 * own object. Show shares one prompt container per world, counts its users and destroys it after
 * the last, while each prompt ticks until it is cancelled, skipped or out of time.
 */
#include "sdk/ads/dummy/DummyAdScreens.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "engine/Camera.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/WorldLocal.h"
#include "sdk/core/facades/BannerSafeAreaHelper.h"

namespace Zephyr::Sdk::Ads::Dummy {

using engine::UiElement;

namespace {

template <class T = UiElement>
std::shared_ptr<T> Find(const UiElement& root, std::string_view name) {
  // A missing element is logged and comes back as null. Callers therefore test each pointer, and
  // the rest of the screen keeps working.
  auto found = root.Q<T>(name);
  if (!found) engine::Console::LogError("Dummy ad document lacks the element \"" + std::string(name) + "\".");
  return found;
}

template <class T, class... A>
void AddTo(UiElement& parent, A&&... args) {
  parent.Add(std::make_shared<T>(std::forward<A>(args)...));
}

// The element names are the contract with the OnEnable and SubscribeButtons lookups; a name
// changed here must change there too.
void BuildFullScreen(UiElement& root, bool rewarded) {
  auto background = std::make_shared<UiElement>("background");
  background->Style().flexGrow = 1;
  background->Style().backgroundColor = engine::Color(0, 0, 0, 0.8f);
  auto page = std::make_shared<UiElement>("page");
  page->Style().flexGrow = 1;
  AddTo<engine::UiLabel>(*page, "title", rewarded ? "Dummy rewarded ad" : "Dummy interstitial ad");
  AddTo<engine::UiTextField>(*page, "placement-name-field");
  AddTo<engine::UiTextField>(*page, "ad-unit-id-field");
  if (rewarded) {
    AddTo<engine::UiTextField>(*page, "reward-name-field");
    AddTo<engine::UiIntegerField>(*page, "amount-field");
    AddTo<engine::UiButton>(*page, "grant-reward-button", "Grant reward");
  }
  AddTo<engine::UiButton>(*page, "fail-to-show-button", "Fail to show");
  AddTo<engine::UiButton>(*page, "close-button", "Close");
  background->Add(page);
  root.Add(background);
}

template <class Screen>
void RegisterScreen(std::string_view path) {
  // The lambdas keep the string_view itself, so path must refer to text that outlives the
  // registration.
  engine::UiResources::RegisterTemplate(std::string(path), [path](engine::Object& root) {
    // The document goes in before the screen, because the screen looks for it beside itself when
    // it is enabled.
    root.AddComponent<engine::UiDocument>(
        [path](engine::UiDocument& d) { d.source = engine::UiResources::LoadDocument(path); });
    root.AddComponent<Screen>();
  });
}

}  // namespace

void RegisterDummyAdDocuments() {
  static std::once_flag once;
  std::call_once(once, [] {
    using engine::UiResources;
    UiResources::RegisterDocument(std::string(kBannerAdPath), [](UiElement& root) {
      auto container = std::make_shared<UiElement>("banner-container");
      container->Style().flexGrow = 1;
      // The container fills the whole screen and would otherwise catch clicks meant for what lies
      // below; the banner button inside still takes its own.
      container->SetPickingMode(engine::PickingMode::Ignore);
      auto background = std::make_shared<UiElement>("banner-background");
      auto banner = std::make_shared<engine::UiButton>("banner", "Dummy banner");
      banner->Style().height = engine::UiLength::Pixels(50);
      background->Add(banner);
      container->Add(background);
      root.Add(container);
    });
    RegisterScreen<DummyBannerAd>(kBannerAdPath);
    UiResources::RegisterDocument(std::string(kInterstitialAdPath), [](UiElement& r) { BuildFullScreen(r, false); });
    RegisterScreen<DummyInterstitialAd>(kInterstitialAdPath);
    UiResources::RegisterDocument(std::string(kRewardedAdPath), [](UiElement& r) { BuildFullScreen(r, true); });
    RegisterScreen<DummyRewardedAd>(kRewardedAdPath);
    // Empty on purpose: LoadAdPromptContainer adds its panel to the root when it is enabled.
    UiResources::RegisterDocument(std::string(kLoadAdPromptContainerPath), [](UiElement&) {});
    RegisterScreen<LoadAdPromptContainer>(kLoadAdPromptContainerPath);
    UiResources::RegisterDocument(std::string(kAdLoadPromptPath), [](UiElement& root) {
      AddTo<engine::UiLabel>(root, "ad-load-header");
      AddTo<engine::UiLabel>(root, "ad-unit-id-label");
      AddTo<engine::UiButton>(root, "cancel-button", "Cancel");
      AddTo<engine::UiButton>(root, "skip-button", "Skip");
      AddTo<engine::UiButton>(root, "add-time-button", "+1 s");
      auto frame = std::make_shared<UiElement>("progress-bar-container");
      auto bar = std::make_shared<UiElement>("progress-bar");
      bar->Style().width = engine::UiLength::Percent(0);
      frame->Add(bar);
      root.Add(frame);
    });
  });
}

// --- banner -------------------------------------------------------------------

void DummyBannerAd::OnEnable() {
  _document = GetComponent<engine::UiDocument>();
  if (_document == nullptr || !_document->Root()) {
    engine::Console::LogError("DummyBannerAd needs a UI document beside it.");
    return;
  }
  auto root = _document->Root();
  _bannerContainer = Find(*root, "banner-container");
  _bannerBackground = Find(*root, "banner-background");
  _banner = Find<engine::UiButton>(*root, "banner");
  if (_banner) {
    _banner->Clicked.Add(engine::Delegate<>(this, [this] {
      if (BannerClicked.Count() > 0) BannerClicked.Invoke();
    }));
  }
  if (_bannerContainer) {
    _bannerContainer->GeometryChanged.Add(engine::Delegate<engine::Rect, engine::Rect>(
        this, [this](const engine::Rect&, const engine::Rect&) {
          // The insets depend on the screen, so each layout change applies the style again. The
          // copy is needed: SetBannerStyle replaces _currentBannerStyle and goes on reading its
          // argument, which could be freed by then.
          if (_currentBannerStyle) SetBannerStyle(BannerStyle(*_currentBannerStyle));
        }));
  }
  // Applies a style that was set before the elements existed.
  if (_currentBannerStyle) SetBannerStyle(BannerStyle(*_currentBannerStyle));
}

void DummyBannerAd::SetBannerStyle(const IReadOnlyBannerStyle& bannerStyle) {
  const BannerPosition position = bannerStyle.Position();
  // Checked before storing: a bad style kept would throw again on every resize.
  if (position != BannerPosition::Top && position != BannerPosition::Bottom)
    throw std::out_of_range("bannerStyle: position out of range");
  _currentBannerStyle = std::make_shared<const BannerStyle>(bannerStyle);
  // Before OnEnable has found the elements the style is only remembered; OnEnable applies it
  // later.
  if (!_bannerContainer || !_bannerBackground) return;
  // The background is the only child, so the direction alone decides which edge it sits on: the
  // start of a column is the top, that of a reversed column the bottom.
  _bannerContainer->Style().flexDirection =
      position == BannerPosition::Top ? engine::FlexDirection::Column : engine::FlexDirection::ColumnReverse;
  ApplyPaddings(position);
  _bannerBackground->Style().backgroundColor = bannerStyle.BackgroundColor();
}

void DummyBannerAd::ApplyPaddings(BannerPosition position) {
  const engine::UiPanel& panel = _document->Panel();
  auto toPanel = [&panel](float pixels) { return panel.ScreenToPanel({pixels, 0}).x; };
  const engine::Rect safe = engine::Screen::SafeArea();
  const auto width = static_cast<float>(engine::Screen::Width());
  const auto height = static_cast<float>(engine::Screen::Height());
  auto& s = _bannerBackground->Style();
  s.paddingLeft = toPanel(safe.x);
  s.paddingRight = toPanel(width - (safe.x + safe.width));
  // Screen y counts from the bottom. On a screen 2400 high with a safe area at y 60 and height
  // 2200, the bottom inset is 60 and the top one 2400 - 2260 = 140, before conversion to panel
  // units. The opposite side is set to 0 so that moving the banner leaves no old padding behind.
  if (position == BannerPosition::Bottom) {
    s.paddingBottom = toPanel(safe.y);
    s.paddingTop = 0;
  } else {
    s.paddingTop = toPanel(height - (safe.y + safe.height));
    s.paddingBottom = 0;
  }
}

engine::Rect DummyBannerAd::GetBannerRect() const {
  if (!_banner || !_bannerContainer) return {};
  const engine::Rect b = _banner->Bounds();
  const engine::Rect c = _bannerContainer->Bounds();
  // Not laid out yet: no size to scale by.
  if (c.height <= 0) return {};
  const float k = static_cast<float>(engine::Screen::Height()) / c.height;
  // Layout y runs down from the top while the result runs up from the bottom, hence the flip. With
  // a screen 2400 high and a container 800 high, k is 3; a banner 50 high at the top gets y (800 -
  // 0 - 50) * 3 = 2250 and height 150.
  return engine::Rect{b.x * k, (c.height - b.y - b.height) * k, b.width * k, b.height * k};
}

// --- full-screen screens ------------------------------------------------------

void DummyFullScreenAd::OnEnable() {
  _doc = GetComponent<engine::UiDocument>();
  if (_doc == nullptr || !_doc->Root()) {
    engine::Console::LogError("Dummy ad screen needs a UI document beside it.");
    return;
  }
  auto root = _doc->Root();
  _background = Find(*root, "background");
  _page = Find(*root, "page");
  _title = Find<engine::UiLabel>(*root, "title");
  _placementNameField = Find<engine::UiTextField>(*root, "placement-name-field");
  _adUnitIdField = Find<engine::UiTextField>(*root, "ad-unit-id-field");
  _failToShowButton = Find<engine::UiButton>(*root, "fail-to-show-button");
  _closeButton = Find<engine::UiButton>(*root, "close-button");
  if (_page) {
    const float scale = _doc->Panel().ResolvedScale();
    const engine::Rect safe = engine::Screen::SafeArea();
    auto& s = _page->Style();
    // As for the banner, safe.y is the inset at the bottom, and the top margin takes what remains
    // above the safe area.
    s.marginBottom = safe.y * scale;
    s.marginLeft = safe.x * scale;
    s.marginTop = (static_cast<float>(engine::Screen::Height()) - (safe.y + safe.height)) * scale;
    s.marginRight = (static_cast<float>(engine::Screen::Width()) - (safe.x + safe.width)) * scale;
  }
  // SetAdInfo may have come before the fields were found; calling it again fills them.
  if (_adInfo) SetAdInfo(_adInfo);
  // Comes last because the derived screens attach handlers to the buttons found above.
  SubscribeButtons();
}

void DummyFullScreenAd::SetAdInfo(std::shared_ptr<const IAdInfo> adInfo) {
  _adInfo = std::move(adInfo);
  if (_placementNameField) _placementNameField->SetValue(_adInfo ? _adInfo->PlacementName() : std::string());
  if (_adUnitIdField) _adUnitIdField->SetValue(_adInfo ? _adInfo->AdUnitId() : std::string());
}

void DummyFullScreenAd::DestroySelf() {
  // The flag is also what the button handlers test, so a further click before the object is gone
  // raises no second event.
  if (_destroyRequested) return;
  _destroyRequested = true;
  engine::Destroy(&Owner());
}

void DummyInterstitialAd::SubscribeButtons() {
  if (_closeButton) {
    _closeButton->Clicked.Add(engine::Delegate<>(this, [this] {
      if (_destroyRequested) return;
      // Raised before the destruction is requested, so listeners still find the screen in place.
      Closed.Invoke();
      DestroySelf();
    }));
  }
  if (_failToShowButton) {
    _failToShowButton->Clicked.Add(engine::Delegate<>(this, [this] {
      if (_destroyRequested) return;
      FailedToShow.Invoke();
      DestroySelf();
    }));
  }
}

void DummyRewardedAd::SubscribeButtons() {
  // _doc needs no check: OnEnable returns early without a document and never gets here.
  auto root = _doc->Root();
  _rewardNameField = Find<engine::UiTextField>(*root, "reward-name-field");
  _amountField = Find<engine::UiIntegerField>(*root, "amount-field");
  _grantRewardButton = Find<engine::UiButton>(*root, "grant-reward-button");
  if (_closeButton) _closeButton->Clicked.Add(engine::Delegate<>(this, [this] { Close(); }));
  if (_grantRewardButton) {
    _grantRewardButton->Clicked.Add(engine::Delegate<>(this, [this] {
      if (_destroyRequested) return;
      // Stored before Close so that a listener to Closed can already read it; the plain close
      // button sets no reward. Missing fields give an empty name or an amount of 0.
      _reward = std::make_shared<const AdReward>(_rewardNameField ? _rewardNameField->Value() : std::string(),
                                                 _amountField ? _amountField->Value() : 0,
                                                 _adInfo ? _adInfo->PlacementName() : std::string());
      Close();
    }));
  }
  if (_failToShowButton) {
    _failToShowButton->Clicked.Add(engine::Delegate<>(this, [this] {
      if (_destroyRequested) return;
      FailedToShow.Invoke();
      DestroySelf();
    }));
  }
}

void DummyRewardedAd::Close() {
  if (_destroyRequested) return;
  Closed.Invoke();
  DestroySelf();
}

// --- load prompts -------------------------------------------------------------

AdLoadPrompt::AdLoadPrompt() : UiElement("ad-load-prompt") {
  // Without the document the lookups give null and the prompt has no visible parts, yet it still
  // runs out its time and completes.
  if (auto doc = engine::UiResources::LoadDocument(kAdLoadPromptPath)) doc->CloneInto(*this);
  _adLoadHeader = Find<engine::UiLabel>(*this, "ad-load-header");
  _adUnitIdLabel = Find<engine::UiLabel>(*this, "ad-unit-id-label");
  _cancelButton = Find<engine::UiButton>(*this, "cancel-button");
  _addTimeButton = Find<engine::UiButton>(*this, "add-time-button");
  _skipButton = Find<engine::UiButton>(*this, "skip-button");
  _progressBarContainer = Find(*this, "progress-bar-container");
  _progressBar = Find(*this, "progress-bar");
}

engine::Task<bool> AdLoadPrompt::Run(std::string adUnitId, std::string adName, double loadTimeSeconds) {
  auto tcs = Start(std::move(adUnitId), std::move(adName), loadTimeSeconds);
  // The wait condition holds the completion itself, so neither it nor the return below reads a
  // member of this prompt.
  co_await engine::WaitUntil(Done(tcs));
  co_return tcs->value;
}

// Kept out of the coroutine: its lambdas capture nothing of the frame.
std::shared_ptr<AdLoadPrompt::Completion> AdLoadPrompt::Start(std::string adUnitId, std::string adName,
                                                              double loadTimeSeconds) {
  // Each call adds its handlers to the same buttons, so a prompt serves one run; PromptAdLoad
  // makes a new one for each load.
  auto tcs = std::make_shared<Completion>();
  _tcs = tcs;
  // A negative time becomes 0, which completes on the first tick.
  _loadTime = std::max(0.0, loadTimeSeconds);
  _elapsedTime = 0;
  _completed = false;
  if (_adLoadHeader) _adLoadHeader->SetText(adName + " loading");
  if (_adUnitIdLabel) _adUnitIdLabel->SetText(adUnitId);
  // The buttons are this element's children: they cannot outlive it attached.
  if (_cancelButton) _cancelButton->Clicked.Add([this] { Complete(false); });
  if (_skipButton) _skipButton->Clicked.Add([this] { Complete(true); });
  if (_addTimeButton) {
    _addTimeButton->Clicked.Add([this] {
      if (!_completed) _loadTime += 1.0;
    });
  }
  if (_progressBar) _progressBar->Style().width = engine::UiLength::Percent(0);
  // The second function tells the scheduler when to stop: once any outcome is in.
  ScheduleTick([this] { Tick(); }, [this] { return _completed; });
  return tcs;
}

std::function<bool()> AdLoadPrompt::Done(std::shared_ptr<Completion> tcs) {
  return [tcs] { return tcs->done; };
}

void AdLoadPrompt::Tick() {
  if (_completed) return;
  // Unscaled frame time: a paused game (time scale 0) still loads, and never
  // divides by zero.
  _elapsedTime += engine::Time::UnscaledDeltaTime();
  // At 1 s of 4 s the bar shows 25 percent. One press of the add-time button makes it 1 of 5, so
  // the bar steps back to 20.
  const double share = _loadTime <= 0 ? 1.0 : std::clamp(_elapsedTime / _loadTime, 0.0, 1.0);
  if (_progressBar) _progressBar->Style().width = engine::UiLength::Percent(static_cast<float>(share * 100));
  if (_elapsedTime >= _loadTime) Complete(true);
}

void AdLoadPrompt::Complete(bool value) {
  // The first outcome wins: a cancel followed by a skip stays false. Before Start there is no
  // completion to fill in.
  if (_completed || !_tcs) return;
  _completed = true;
  if (_progressBar) _progressBar->Style().width = engine::UiLength::Percent(0);
  if (_adUnitIdLabel) _adUnitIdLabel->SetText({});
  // The value is written before done, since done is what releases the waiter.
  _tcs->value = value;
  _tcs->done = true;
}

namespace {
// The one prompt container of a world and the prompts that use it.
struct PromptContainerState {
  // A plain pointer that owns nothing; Show and OnDestroy must clear it when the container goes.
  LoadAdPromptContainer* instance = nullptr;
  int usage = 0;
};
PromptContainerState& Prompts() { return engine::WorldLocal<PromptContainerState>::Get(); }
}  // namespace

LoadAdPromptContainer* LoadAdPromptContainer::Instance() { return Prompts().instance; }
int LoadAdPromptContainer::UsageCounter() { return Prompts().usage; }

engine::Task<bool> LoadAdPromptContainer::Show(std::string adUnitId, std::string adName, double adLoadDurationSeconds) {
  if (Prompts().instance == nullptr) {
    RegisterDummyAdDocuments();
    engine::Ref<engine::Object> source = engine::UiResources::LoadTemplate(kLoadAdPromptContainerPath);
    engine::Object* made = source ? engine::Instantiate(source.Get()) : nullptr;
    auto* container = made ? made->GetComponent<LoadAdPromptContainer>() : nullptr;
    // _promptContainer is set at the end of a successful OnEnable, so null means the container has
    // no document to draw on. Returning here leaves the usage count untouched.
    if (container == nullptr || !container->_promptContainer) {
      // Logged by the resource load; nobody can answer the prompt.
      if (made) engine::Destroy(made);
      co_return false;
    }
    engine::KeepAcrossLoads(made);
    Prompts().instance = container;
  }
  LoadAdPromptContainer* self = Prompts().instance;
  // Counted before the wait so that overlapping calls share one container. With two calls running
  // the count is 2; the first to finish leaves 1 and the container stays, the second brings it to
  // 0 and destroys it.
  ++Prompts().usage;
  bool result = false;
  std::exception_ptr failure;
  try {
    result = co_await self->PromptAdLoad(std::move(adUnitId), std::move(adName), adLoadDurationSeconds);
  } catch (...) {
    // Held back so that the usage count is also released on failure; the exception goes on to the
    // caller afterwards.
    failure = std::current_exception();
  }
  // The world may have ended during the wait: its state is gone with it.
  if (auto* state = engine::WorldLocal<PromptContainerState>::Find()) {
    if (state->usage > 0) --state->usage;
    if (state->usage == 0 && state->instance != nullptr) {
      engine::Destroy(&state->instance->Owner());
      // Cleared at once, so the next Show builds a new container instead of using one that is
      // being destroyed.
      state->instance = nullptr;
    }
  }
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

engine::Task<bool> LoadAdPromptContainer::PromptAdLoad(std::string adUnitId, std::string adName,
                                                       double loadTimeSeconds) {
  auto container = _promptContainer;  // kept: `this` is not touched after the wait
  auto prompt = std::make_shared<AdLoadPrompt>();
  prompt->SetPickingMode(engine::PickingMode::Ignore);
  container->Add(prompt);
  const bool result = co_await prompt->Run(std::move(adUnitId), std::move(adName), loadTimeSeconds);
  prompt->SetVisible(false);
  // Earlier finished prompts wait, hidden, until the ones after them finish.
  for (const auto& child : container->ChildrenFromEnd()) {
    // Removal runs from the end and stops at the first visible prompt. If B of A, B, C finishes
    // first, it stays hidden because C is still shown; when C finishes, both go and A remains.
    if (child->Visible()) break;
    container->Remove(*child);
  }
  co_return result;
}

void LoadAdPromptContainer::OnEnable() {
  auto* doc = GetComponent<engine::UiDocument>();
  if (doc == nullptr || !doc->Root()) {
    engine::Console::LogError("LoadAdPromptContainer needs a UI document beside it.");
    return;
  }
  _panel = std::make_shared<UiElement>("panel");
  // The panel covers the screen only as a frame for layout: it is fully transparent and takes no
  // pointer input.
  _panel->Style().backgroundColor = engine::Color(0, 0, 0, 0);
  _panel->Style().flexGrow = 1;
  _panel->SetPickingMode(engine::PickingMode::Ignore);
  _promptContainer = std::make_shared<UiElement>("prompt-container");
  _promptContainer->SetPickingMode(engine::PickingMode::Ignore);
  _panel->Add(_promptContainer);
  doc->Root()->Add(_panel);
  // A new source for each enable, because the one OnDisable cancelled would stop the loop at once.
  _safeAreaUpdaterTcs = std::make_shared<engine::CancelSource>();
  engine::Spawn(UpdateSafeArea(_safeAreaUpdaterTcs->Token()));
}

void LoadAdPromptContainer::OnDisable() {
  if (_safeAreaUpdaterTcs) _safeAreaUpdaterTcs->Cancel();
}

void LoadAdPromptContainer::OnDestroy() {
  // Clears only its own entry: Show may already have put a newer container there.
  if (auto* state = engine::WorldLocal<PromptContainerState>::Find(); state && state->instance == this)
    state->instance = nullptr;
  // Detached prompts get no more ticks: fail their loads rather than hang them.
  if (!_promptContainer) return;
  for (const auto& child : _promptContainer->Children()) {
    // Completes the prompt's wait, so that the Show call behind it can return.
    if (auto prompt = std::dynamic_pointer_cast<AdLoadPrompt>(child)) prompt->Abort();
  }
}

engine::Task<> LoadAdPromptContainer::UpdateSafeArea(engine::CancelToken token) {
  while (!token.IsCancelled()) {
    bool cancelled = false;
    try {
      co_await engine::DelayMs(300, engine::TimeKind::Real, token);
    } catch (const engine::OperationCancelledError&) {
      cancelled = true;
    }
    // Tested before any member is touched, because after a cancel this object may be disabled or
    // already gone.
    if (cancelled || token.IsCancelled()) co_return;
    RefreshSafeArea();
  }
}

void LoadAdPromptContainer::RefreshSafeArea() {
  if (!_panel || !_promptContainer) return;
  const engine::Rect r = ZephyrGames::ZephyrKit::BannerSafeAreaHelper::GetBannerAdjustedSafeArea();
  const auto height = static_cast<float>(engine::Screen::Height());
  // Guards the divisions below.
  if (height <= 0) return;
  const float panelHeight = _panel->ResolvedHeight();
  // Insets are carried over as shares of the screen height. With a panel of 800, a screen of 2400
  // and an area at y 150 with height 2130, the top padding is 800 * 120 / 2400 = 40 and the bottom
  // one 800 * 150 / 2400 = 50.
  _promptContainer->Style().paddingTop = panelHeight * (height - (r.y + r.height)) / height;
  _promptContainer->Style().paddingBottom = panelHeight * r.y / height;
}

}  // namespace Zephyr::Sdk::Ads::Dummy
