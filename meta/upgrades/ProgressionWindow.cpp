/*
 * Builds the upgrades window from tab data and carries out the purchases made on its cards. The
 * window's Show passes the first tab to the list, which stores it in Content and rebuilds groups
 * and cards from it; tabs watch Content to know whether they are focused. A purchase raises the
 * node and, after a short wait, has the list rebuild itself, so cards never update in place.
 * Readiness is polled upwards on updates, from cards through groups and tabs to the window.
 */
#include "meta/upgrades/ProgressionWindow.h"

#include <memory>
#include <stdexcept>

#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Format.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/World.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/ads/ServiceRewarded.h"
#include "world/looting/ServiceInventory.h"

namespace Modules::Progression::UIProgressionList {

using ::Core::MVVM::MakeListener;
using ::Core::Progression::ProgressionNode;
using ::Core::Progression::Prices::NodeLevelInfo;

namespace {

// Leaves the bought card on screen for a moment before Refresh destroys it, so that CommandBuy
// still reaches its listeners.
constexpr int kAfterPurchaseMs = 100;

// The card may be gone by the end of the wait (a rebuild replaces it); the
// list it belonged to is rebuilt all the same.
engine::Task<> AfterPurchase(engine::Ref<ProgressionCard> card, engine::Ref<ModelUILevelProgression> list) {
  co_await engine::DelayMs(kAfterPurchaseMs, engine::TimeKind::Real);
  if (auto* c = card.TryGet()) c->CommandBuy.Emit();
  if (auto* l = list.TryGet()) l->Refresh();
}

}  // namespace

// The price is looked up by the node's current level, so the result changes as soon as the node is
// raised. It points into this object's own upgrades and is valid only while they stay unchanged.
const NodeLevelInfo* DataProgressionCard::NextUpgrade() const {
  if (!node) return nullptr;
  const int level = node->Progress.Value();
  if (level < 0 || level >= static_cast<int>(upgrades.size())) return nullptr;
  return &upgrades[static_cast<std::size_t>(level)];
}

bool DataProgressionCard::CanUpgradeNow() const {
  if (!IsUnlocked()) return false;
  const NodeLevelInfo* next = NextUpgrade();
  if (next == nullptr) return false;
  // A missing inventory counts as not affordable, so polling readiness works without one.
  auto* inventory = ::World::Looting::ServiceInventory::Container().Resolve(true);
  return inventory != nullptr && inventory->CanPay(next->ComposePrice());
}

// Levels beyond the list reuse its last entry: with {true, false}, level 0 is allowed and level 5
// reads index 1, so it is not. A negative level reads the first entry, and an empty list allows
// nothing.
bool DataProgressionCard::RewardedAllowed(int level) const {
  if (allowRewarded.empty()) return false;
  const long last = static_cast<long>(allowRewarded.size()) - 1;
  const long i = level < 0 ? 0 : (level > last ? last : level);
  return allowRewarded[static_cast<std::size_t>(i)];
}

// One unlocked card is enough to show the whole group; a group without cards counts as locked.
bool DataProgressionCardGroup::IsUnlocked() const {
  for (const auto& c : cards)
    if (c.IsUnlocked()) return true;
  return false;
}

bool DataProgressionCardGroup::AnyReady() const {
  for (const auto& c : cards)
    if (c.CanUpgradeNow()) return true;
  return false;
}

bool DataProgressionCardList::AnyReady() const {
  for (const auto& g : groups)
    if (g.AnyReady()) return true;
  return false;
}

// Card.

void ProgressionCard::OnCreate() {
  AViewModel::OnCreate();
  BtnBuy.AddListener(MakeListener<&ProgressionCard::Buy>(this));
  BtnRewarded.AddListener(MakeListener<&ProgressionCard::Rewarded>(this));
}

void ProgressionCard::OnDestroy() {
  BtnBuy.RemoveListener(MakeListener<&ProgressionCard::Buy>(this));
  BtnRewarded.RemoveListener(MakeListener<&ProgressionCard::Rewarded>(this));
  AViewModel::OnDestroy();
}

std::string ProgressionCard::PlacementId() const {
  return ::Core::Utils::Format("Upgrade_{0}_{1}", data_.node ? data_.node->analyticsName : std::string(), Level());
}

// Fills the card once from a snapshot of its data. Levels gained later show up through a new card,
// not through another Init. The early return at the last level keeps both buttons hidden and sends
// no analytics event.
void ProgressionCard::Init(const DataProgressionCard& data) {
  data_ = data;
  Icon.SetValue(data.icon);
  Title.SetValue(data.title);
  Description.SetValue(data.description);
  const int n = Level();
  const int c = static_cast<int>(data.upgrades.size());
  LevelLabel.SetValue(::Core::Utils::Format("{0} / {1}", n, c));
  // A float division: 2 of 5 is 0.4, not 0.
  LevelBar.SetValue(c > 0 ? static_cast<float>(n) / static_cast<float>(c) : 1.f);
  // Also true for a card without prices at level 0, which then shows a full bar and MAX.
  if (n >= c) {
    CostLabel.SetValue("MAX");
    BuyVisible.SetValue(false);
    RwVisible.SetValue(false);
    return;
  }
  const NodeLevelInfo* next = data_.NextUpgrade();
  CostLabel.SetValue(next != nullptr ? next->BuildUpgradeLabel() : std::string());
  auto* inventory = ::World::Looting::ServiceInventory::Container().Resolve(true);
  // Only the button depends on the balance; the cost label above is shown even when the player
  // cannot pay.
  BuyVisible.SetValue(next != nullptr && inventory != nullptr && inventory->CanPay(next->ComposePrice()));
  // Offered whether or not the price is affordable. The suggestion event below goes out on each
  // Init that shows this button, rebuilds included.
  RwVisible.SetValue(data.RewardedAllowed(n));
  if (RwVisible.Value())
    if (auto* analytics = ::Core::Analytics::ServiceBrioAnalytics::Container().Resolve(true))
      analytics->Send(::Monetisation::Ads::EventRewardedSuggested(PlacementId()));
}

// Looks the price up again at the click, because balance and level may have changed since Init.
// The level is raised only after TryPay has succeeded.
void ProgressionCard::Buy() {
  const NodeLevelInfo* next = data_.NextUpgrade();
  if (next == nullptr) return;
  if (!::World::Looting::ServiceInventory::Container().Resolve()->TryPay(next->ComposePrice())) return;
  data_.node->Upgrade(false);
  // The parent list is resolved now, while the card still hangs under it, and handed to the task
  // along with the card.
  engine::Spawn(AfterPurchase(engine::Ref<ProgressionCard>(this), ResolveParent<ModelUILevelProgression>()));
}

void ProgressionCard::Rewarded() {
  const int end = static_cast<int>(data_.upgrades.size());
  // The end of the price list is the highest level a video can reach: with three prices, a node at
  // level 3 gets no video.
  if (Level() >= end) return;
  auto* videos = ::Monetisation::Ads::ServiceRewarded::Container().Resolve(true);
  if (videos == nullptr) return;
  auto granted = std::make_shared<bool>(false);
  // The node is captured by itself because the card may be destroyed while the video plays; the
  // reward then still counts, and the list is refreshed if it exists. The shared flag makes a
  // repeated callback harmless.
  videos->Show(
      [card = engine::Ref<ProgressionCard>(this), list = ResolveParent<ModelUILevelProgression>(), node = data_.node,
       end, granted](const std::string& /*impressionId*/) {
        auto* n = node.TryGet();
        // Tested against the level at the time of the reward, so a purchase made during the video
        // cannot push the node past its last price.
        if (*granted || n == nullptr || n->Progress.Value() >= end) return;
        *granted = true;
        n->Upgrade(true);
        engine::Spawn(AfterPurchase(card, list));
      },
      PlacementId());
}

// Group and tab.

void ProgressionGroup::Init(const DataProgressionCardGroup& group) {
  GroupTexture.SetValue(group.texture);
  HeaderVisible.SetValue(group.headerVisible);
  HeaderLabel.SetValue(group.headerLabel);
  HeaderColor.SetValue(group.headerColor);
}

// Must run before the tab can react to anything: it sets the two references that Click, OnContent
// and OnUpdate depend on. Both are weak in use, tested before each access.
void ModelLevelProgressionTab::Init(ModelUILevelProgression& ui, DataProgressionCardList& info) {
  UI = engine::Ref<ModelUILevelProgression>(&ui);
  TabInfo = engine::Ref<DataProgressionCardList>(&info);
  Title.SetValue(info.titleLabel);
  TabColor.SetValue(info.titleColor);
  TabIcon.SetValue(info.titleIcon);
  ui.Content.AddListener(MakeListener<&ModelLevelProgressionTab::OnContent>(this));
  BtnClick.AddListener(MakeListener<&ModelLevelProgressionTab::Click>(this));
}

void ModelLevelProgressionTab::OnContent(const engine::Ref<DataProgressionCardList>& shown) {
  // Without the first test, an empty Content and a missing TabInfo would both be null, compare
  // equal and mark the tab as focused.
  IsFocused.SetValue(shown && shown.TryGet() == TabInfo.TryGet());
}

void ModelLevelProgressionTab::Click() {
  if (auto* ui = UI.TryGet(); ui != nullptr && TabInfo) ui->Show(*TabInfo);
}

// Polled because readiness depends on balances, levels and unlocks together. The search stops at
// the first affordable card, but with none it composes the next price of every unlocked card that
// has one.
void ModelLevelProgressionTab::OnUpdate() { AnyReady.SetValue(TabInfo && TabInfo->AnyReady()); }

void ModelLevelProgressionTab::OnDestroy() {
  // The list may be destroyed before its tabs, hence the test before unsubscribing.
  if (auto* ui = UI.TryGet()) ui->Content.RemoveListener(MakeListener<&ModelLevelProgressionTab::OnContent>(this));
  BtnClick.RemoveListener(MakeListener<&ModelLevelProgressionTab::Click>(this));
  AViewModel::OnDestroy();
}

// List.

::Core::DependencyManagement::SingleContainer<ModelUILevelProgression>& ModelUILevelProgression::Container() {
  return ::Core::DependencyManagement::BrioLocator::Single<ModelUILevelProgression>();
}

void ModelUILevelProgression::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}

void ModelUILevelProgression::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}

// Creates one tab per filled entry, once; tabs added to the vector afterwards get no button. Empty
// entries are skipped, so the order of buttons may not match the vector's indices.
void ModelUILevelProgression::OnStart() {
  AViewModel::OnStart();
  if (!tabPrefab) return;
  engine::Object* parent = tabsGroup ? &tabsGroup->Owner() : &Owner();
  for (const auto& info : tabs) {
    if (!info) continue;
    engine::Object* copy = engine::Instantiate(&tabPrefab->Owner(), parent);
    if (auto* tab = copy->GetComponent<ModelLevelProgressionTab>()) tab->Init(*this, *info);
  }
}

// Returns a reference, so it has no way to say none: a negative index, one past the end or an
// empty entry throws instead.
DataProgressionCardList& ModelUILevelProgression::GetTabInfo(int index) const {
  if (index < 0 || index >= static_cast<int>(tabs.size()) || !tabs[static_cast<std::size_t>(index)])
    throw std::out_of_range("GetTabInfo: no tab " + std::to_string(index));
  return *tabs[static_cast<std::size_t>(index)];
}

void ModelUILevelProgression::Show(DataProgressionCardList& tab) {
  // Content has to be set first, since Refresh takes the tab to draw from it.
  Content.SetValue(engine::Ref<DataProgressionCardList>(&tab));
  Refresh();
}

// Discards everything drawn and builds it again from Content, which is how new prices, levels and
// unlocks reach the screen. Calling it with no tab chosen just clears the list.
void ModelUILevelProgression::Refresh() {
  // Despite its name, Cards holds the group objects; the cards are created beneath them.
  for (auto& old : Cards)
    if (auto* o = old.TryGet()) engine::World::Get().Destroy(o);
  Cards.clear();
  DataProgressionCardList* shown = Content.Value().TryGet();
  if (shown == nullptr) return;
  TitleLabel.SetValue(shown->titleLabel);
  TitleColor.SetValue(shown->titleColor);
  TitleIcon.SetValue(shown->titleIcon);
  if (!groupPrefab) return;
  engine::Object* parent = listParent ? &listParent->Owner() : &Owner();
  for (const auto& group : shown->groups) {
    if (!group.IsUnlocked()) continue;
    engine::Object* groupObject = engine::Instantiate(&groupPrefab->Owner(), parent);
    // Recorded before the component is checked, so that even a group object lacking it is
    // destroyed by the next Refresh.
    Cards.emplace_back(groupObject);
    auto* g = groupObject->GetComponent<ProgressionGroup>();
    if (g == nullptr) continue;
    g->Init(group);
    if (!g->cardPrefab) continue;
    // Cards go under the group's layout object if it has one, otherwise directly under the group.
    engine::Object* cardParent = g->layoutGroup ? &g->layoutGroup->Owner() : groupObject;
    for (const auto& card : group.cards) {
      if (!card.IsUnlocked()) continue;
      engine::Object* cardObject = engine::Instantiate(&g->cardPrefab->Owner(), cardParent);
      if (auto* c = cardObject->GetComponent<ProgressionCard>()) c->Init(card);
    }
  }
}

bool ModelUILevelProgression::AnyReady() const {
  for (const auto& tab : tabs)
    if (tab && tab->AnyReady()) return true;
  return false;
}

}  // namespace Modules::Progression::UIProgressionList

// Window.

::Core::DependencyManagement::SingleContainer<ModelProgressionWindow>& ModelProgressionWindow::Container() {
  return ::Core::DependencyManagement::BrioLocator::Single<ModelProgressionWindow>();
}

void ModelProgressionWindow::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
  BtnShow.AddListener(::Core::MVVM::MakeListener<&ModelProgressionWindow::Show>(this));
  BtnHide.AddListener(::Core::MVVM::MakeListener<&ModelProgressionWindow::Hide>(this));
}

void ModelProgressionWindow::OnDestroy() {
  BtnShow.RemoveListener(::Core::MVVM::MakeListener<&ModelProgressionWindow::Show>(this));
  BtnHide.RemoveListener(::Core::MVVM::MakeListener<&ModelProgressionWindow::Hide>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

// Each opening returns to the first tab, and since that rebuilds the list, its cards reflect the
// present balance.
void ModelProgressionWindow::Show() {
  Visible.SetValue(true);
  auto* list = uiLevelProgression.TryGet();
  // A list without tabs shows nothing (and logs nothing): the window opens empty.
  if (list != nullptr && !list->tabs.empty() && list->tabs.front()) list->Show(*list->tabs.front());
}

// Publishes whether any tab holds an affordable upgrade; a missing list reads as false.
void ModelProgressionWindow::OnUpdate() {
  const auto* list = uiLevelProgression.TryGet();
  AnyReady.SetValue(list != nullptr && list->AnyReady());
}
