// The shop window switching between two tabs of 100 product cards each: every
// switch destroys the shown cards (card, view, presenter and button, each
// presenter leaving its five subscriptions) and makes the other tab's from
// their templates (each presenter joining five and refreshing). Goal: under
// 2 ms a switch. Beside it the floor: the same work as a plain loop: free 100
// heap records, unhook their five callbacks from the five lists they joined,
// then allocate 100 new ones, hook five callbacks each and compute their
// visibility.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "monetisation/shop/ProductsCatalog.h"
#include "monetisation/shop/ZephyrInAppPurchasesService.h"
#include "monetisation/shop/window/ShopCards.h"
#include "monetisation/shop/window/ShopWindow.h"

namespace {

using namespace Modules::InAppPurchases;

constexpr int kCards = 100;

struct Shop {
  std::unique_ptr<engine::World> world;
  UiShopWindow* window = nullptr;
  ShopTab* tabs[2] = {nullptr, nullptr};
};

Shop MakeShop() {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Shop s;
  s.world = std::make_unique<engine::World>(options);
  auto& w = *s.world;
  auto* gate = w.CreateAsset<Core::Progression::ProgressionNode>("Gate", [](auto& n) { n.guid = "gate"; });
  gate->SetProgress(1);
  std::vector<engine::Ref<PurchaseDefinition>> products;
  std::vector<engine::Ref<ShopCardModel>> cards[2];
  for (int i = 0; i < 2 * kCards; ++i) {
    const std::string id = "product" + std::to_string(i);
    auto* p = w.CreateAsset<PurchaseDefinition>(id, [&](PurchaseDefinition& d) {
      d.guid = id;
      d._id = id;
      d._productType = ProductType::Consumable;
      d._progressionNode = gate;
    });
    products.emplace_back(p);
    auto* t = w.CreateTemplate("Card" + std::to_string(i));
    auto& button = t->AddComponent<engine::Button>();
    auto& card = t->AddComponent<PurchaseProductCard>([&](PurchaseProductCard& c) { c._definition = p; });
    auto& view = t->AddComponent<PurchaseProductView>([&](auto& v) { v._purchaseButton = &button; });
    t->AddComponent<PurchaseProductPresenter>([&](auto& pr) {
      pr._purchaseProductCard = &card;
      pr._productView = &view;
    });
    cards[i / kCards].emplace_back(&card);
  }
  auto* catalog = w.CreateAsset<ProductsCatalog>("Catalog", [&](auto& c) { c._purchaseAllDefinitions = products; });
  engine::CreateObject("Shop")->AddComponent<ZephyrInAppPurchasesService>([&](auto& sv) { sv._catalog = catalog; });
  for (int t = 0; t < 2; ++t)
    s.tabs[t] = w.CreateAsset<ShopTab>("Tab" + std::to_string(t), [&](ShopTab& tab) { tab._cardModels = cards[t]; });
  auto* windowObject = engine::CreateObject("ShopWindow");
  auto& list = engine::CreateObject("List", windowObject)->AddComponent<engine::RectTransform>();
  s.window = &windowObject->AddComponent<UiShopWindow>([&](UiShopWindow& win) {
    win._allTabs = {s.tabs[0], s.tabs[1]};
    win._defaultTab = s.tabs[0];
    win._contentParent = &list;
  });
  w.Frames(2);
  return s;
}

void BM_SwitchTabsOf100Cards(benchmark::State& state) {
  Shop s = MakeShop();
  int next = 1;
  for (auto _ : state) {
    s.window->SetTab(s.tabs[next]);
    next ^= 1;
    // Memory of destroyed objects is released at the end of a frame; a frame
    // every 64 switches keeps it bounded without timing frames.
    if ((state.iterations() & 63) == 0) {
      state.PauseTiming();
      s.world->Frame();
      state.ResumeTiming();
    }
  }
  if (s.window->InstantiatedContent().size() != static_cast<std::size_t>(kCards))
    state.SkipWithError("the tab did not show its cards");
}

void BM_FloorPlainLoop(benchmark::State& state) {
  struct Card {
    int product = 0;
    bool visible = false, interactable = false;
  };
  using Hook = std::pair<Card*, std::function<void()>>;
  std::vector<Hook> lists[5];
  std::vector<std::unique_ptr<Card>> shown;
  std::vector<bool> owned(2 * kCards, false);
  int next = 1;
  auto unhook = [&](Card* c) {
    for (auto& l : lists)
      l.erase(std::remove_if(l.begin(), l.end(), [c](const Hook& h) { return h.first == c; }), l.end());
  };
  for (auto _ : state) {
    for (auto& c : shown) unhook(c.get());
    shown.clear();
    for (int i = 0; i < kCards; ++i) {
      auto c = std::make_unique<Card>();
      c->product = next * kCards + i;
      Card* raw = c.get();
      for (auto& l : lists) l.emplace_back(raw, [raw] { raw->visible = !raw->visible; });
      raw->interactable = true;
      raw->visible = !owned[static_cast<std::size_t>(raw->product)];
      shown.push_back(std::move(c));
    }
    benchmark::DoNotOptimize(shown.data());
    next ^= 1;
  }
}

}  // namespace

BENCHMARK(BM_SwitchTabsOf100Cards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorPlainLoop)->Unit(benchmark::kMicrosecond);
