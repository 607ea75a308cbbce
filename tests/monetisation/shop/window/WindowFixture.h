#pragma once
// A shop scene with the real window: the shop's fixture (currencies, gate,
// products, grants, the service), a scene manager slot for the level index,
// and a window with two common tabs: "Goods" (a list of the coins pack, the
// no-ads product and the endless booster) and "Offers" (a grid with the
// bundle). Card templates are made with MakeCard / MakeExchange.

#include <string>
#include <vector>

#include "core/services/startup/ServiceSceneManager.h"
#include "engine/UI.h"
#include "monetisation/shop/window/ShopCards.h"
#include "monetisation/shop/window/ShopWindow.h"
#include "tests/monetisation/shop/ShopFixture.h"

namespace shop_window_test {

using namespace Modules::InAppPurchases;
using Core::Services::ServiceSceneManager;

class WindowFixture : public shop_test::ShopFixture {
 protected:
  // The product card template: card, view with its button, presenter.
  PurchaseProductCard* MakeCard(PurchaseDefinition* product, int minLevel = 0) {
    auto* t = World().CreateTemplate("Card_" + product->_id);
    auto& button = t->AddComponent<engine::Button>();
    auto& card = t->AddComponent<PurchaseProductCard>([&](PurchaseProductCard& c) {
      c._definition = product;
      c._minNodeLevel = minLevel;
    });
    auto& view = t->AddComponent<PurchaseProductView>([&](PurchaseProductView& v) { v._purchaseButton = &button; });
    t->AddComponent<PurchaseProductPresenter>([&](PurchaseProductPresenter& p) {
      p._purchaseProductCard = &card;
      p._productView = &view;
    });
    return &card;
  }

  ShopTab* MakeTab(const std::string& title, ShopTabGrid grid, std::vector<engine::Ref<ShopCardModel>> cards) {
    return World().CreateAsset<ShopTab>(title, [&](ShopTab& t) {
      t._title = title;
      t._grid = grid;
      t._cardModels = std::move(cards);
    });
  }

  // The level index the cards read.
  void SceneManagerSlot(int current) {
    auto* o = World().CreateObject("SceneManager");
    o->SetActive(false);  // never starts a load; only its Current is read
    sceneManager = &o->AddComponent<ServiceSceneManager>();
    sceneManager->Current.SetValue(current);
    ServiceSceneManager::Container().Attach(sceneManager);
  }

  // Content, services, the two tabs and the window (not yet started).
  void Build(bool oneTab = false) {
    Content();
    Services(1, /*window=*/false);
    StandardGrants();
    SceneManagerSlot(0);
    coinsCard = MakeCard(coinsPack);
    noAdsCard = MakeCard(noAds);
    endlessCard = MakeCard(endless);
    bundleCard = MakeCard(bundle);
    goods = MakeTab("Goods", ShopTabGrid::Vertical, {coinsCard, noAdsCard, endlessCard});
    offers = MakeTab("Offers", ShopTabGrid::Cell, {bundleCard});
    Window({goods, offers}, goods, oneTab);
  }

  void Window(std::vector<engine::Ref<ShopTab>> tabs, ShopTab* defaultTab, bool oneTab) {
    auto& w = World();
    tabTemplate = w.CreateTemplate("TabButton");
    auto& tabButton = tabTemplate->AddComponent<engine::Button>();
    auto& tabTitle = tabTemplate->AddComponent<engine::TextLabel>();
    auto* image = w.CreateTemplateChild(tabTemplate, "Image");
    image->Tf().SetLocalPosition({0.f, -5.f, 0.f});
    auto& tabModel = tabTemplate->AddComponent<UiShopTabModel>();
    auto& tabView = tabTemplate->AddComponent<UiShopTabView>([&](UiShopTabView& v) {
      v._button = &tabButton;
      v._title = &tabTitle;
      v._transformToAnimate = &image->Tf();
      v._positionOnSelected = {0.f, 10.f, 0.f};
    });
    tabTemplate->AddComponent<UiShopTabPresenter>([&](UiShopTabPresenter& p) {
      p._model = &tabModel;
      p._view = &tabView;
    });

    windowObject = w.CreateObject("ShopWindow");
    auto* list = listObject = w.CreateObject("List", windowObject);
    auto& listRect = list->AddComponent<engine::RectTransform>();
    auto* grid = gridObject = w.CreateObject("Grid", windowObject);
    auto& gridRect = grid->AddComponent<engine::RectTransform>();
    auto* tabsRow = w.CreateObject("Tabs", windowObject);
    auto& tabsRect = tabsRow->AddComponent<engine::RectTransform>();
    engine::World::ConstructionScope scope(w);
    shopWindow = &windowObject->AddComponent<UiShopWindow>([&](UiShopWindow& s) {
      s._composeInOneTab = oneTab;
      s._defaultTab = defaultTab;
      s._allTabs = tabs;
      s._contentParent = &listRect;
      s._contentGridParent = &gridRect;
    });
    view = &windowObject->AddComponent<UiShopWindowView>([&](UiShopWindowView& v) {
      v._tabPrefab = &tabModel;
      v._tabsParent = &tabsRect;
    });
    windowObject->AddComponent<UiShopWindowPresenter>([&](UiShopWindowPresenter& p) {
      p._model = shopWindow;
      p._view = view;
    });
  }

  // Names of the made cards' products, in order (only those not hidden by their presenters).
  std::vector<std::string> Shown(bool visibleOnly = false) const {
    std::vector<std::string> out;
    for (const auto& cell : shopWindow->InstantiatedContent())
      if (visibleOnly && cell.Model && !cell.Model->Owner().ActiveSelf()) continue;
      else if (auto* card = dynamic_cast<PurchaseProductCard*>(cell.Model.TryGet())) out.push_back(card->Definition()->_id);
      else if (cell.Model) out.push_back(cell.Model->Owner().Name());
    return out;
  }
  std::vector<std::string> TabButtons() const {
    std::vector<std::string> out;
    for (const auto& b : view->InstantiatedTabButtons())
      if (b) out.push_back(b->GetShopTab()->_title);
    return out;
  }
  // The shown card of that product, or null.
  engine::Object* ShownCard(const PurchaseDefinition* product) const {
    for (const auto& cell : shopWindow->InstantiatedContent())
      if (auto* card = dynamic_cast<PurchaseProductCard*>(cell.Model.TryGet()); card && card->Definition() == product)
        return &card->Owner();
    return nullptr;
  }
  static void Click(engine::Object* card) { card->GetComponent<engine::Button>()->OnClick.Invoke(); }

 public:
  ServiceSceneManager* sceneManager = nullptr;
  PurchaseProductCard* coinsCard = nullptr;
  PurchaseProductCard* noAdsCard = nullptr;
  PurchaseProductCard* endlessCard = nullptr;
  PurchaseProductCard* bundleCard = nullptr;
  ShopTab* goods = nullptr;
  ShopTab* offers = nullptr;
  engine::Object* tabTemplate = nullptr;
  engine::Object* windowObject = nullptr;
  engine::Object* listObject = nullptr;
  engine::Object* gridObject = nullptr;
  UiShopWindow* shopWindow = nullptr;
  UiShopWindowView* view = nullptr;
};

}  // namespace shop_window_test
