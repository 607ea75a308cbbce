/*
 * Builds the shop window and its cards, plays a short scripted visit to it, and writes the run's
 * closing summary. CreateShopWindowContent turns the catalogue's products into card templates on
 * two tabs, and BuildShopWindowLevel wires models, views and presenters together in a level.
 * ObserveShopWindow then clicks through the window on fixed frames, and TakeThroughShopCard lets
 * the shop demo buy by clicking a card. Meanwhile RunLines sits inside the output stream and
 * counts the lines that report certain events. SummariseDemoRun must detach it before it prints
 * those counts.
 */
#include "app/ShopWindowDemo.h"

#include <array>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/Content.h"
#include "app/LootingDemo.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Application.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/rechargeable/RechargeableActions.h"
#include "monetisation/shop/ProductsCatalog.h"
#include "monetisation/shop/InAppPurchaseService.h"
#include "monetisation/shop/window/ShopCards.h"
#include "monetisation/shop/window/ShopWindow.h"

namespace brio::app {
namespace shopwindow {

using namespace Modules::InAppPurchases;
using Core::Progression::ProgressionNode;
using Modules::RechargeableActions::RechargeableActionDefinition;
using Modules::RechargeableActions::RechargeableActionModel;

// Passes the run's output through and counts, for each thing the closing
// summary names, the lines that reported it, keeping the frame of the last
// and what followed its pattern. The summary never repeats a line as printed:
// other readers of the output count those.
class RunLines : public std::streambuf {
 public:
  // The first four fields are fixed text and the last three are refilled by Attach and Put. The
  // pattern must match the reporting line's wording exactly; if that wording changes, the item
  // silently stays at "none".
  struct Item {
    const char* label;
    const char* pattern;
    const char* detail;  // written before what followed the pattern; none: nothing of it
    const char* none;
    int count = 0;
    std::string frame, rest;
  };

  // The order matters: SummariseDemoRun prints the first three items, then the quest line, then
  // the rest. An item moved across that border moves in the summary too.
  std::array<Item, 6> items{{
      {"upgrade bought", "upgrades: the oven's node rises to level ", "the oven's node to level ",
       "none in this run", 0, {}, {}},
      {"level-up", "player level: rises to ", "player level ", "none in this run (./run --frames 1200 shows one)", 0,
       {}, {}},
      {"travel on the map", "travel: ChangeLevel(", "to level ", "none in this run (./run --travel 1 shows one)", 0,
       {}, {}},
      // The venue bought on the map is entered by the next run on the same data.
      {"venue bought on the map", "levels map: bought ", nullptr, "none in this run", 0, {}, {}},
      // The game's ad services, over the mediation stand-in unless --dummy-ads.
      {"interstitial shown", "ads: interstitial shown under", nullptr,
       "none in this run (./run --frames 1500 shows one)", 0, {}, {}},
      // Every video the facade rewarded, whoever asked for it (the ad services' script, a world offer).
      {"rewarded video shown", "ads: rewarded AdRewardEarned(", nullptr, "none in this run", 0, {}, {}},
  }};

  // "N in this run, the last at frame F[, detail]", or the item's `none`.
  static std::string Text(const Item& i) {
    if (i.count == 0) return i.none;
    // With count 3, frame "frame 840", detail "player level " and rest "4" this gives "3 in this
    // run, the last at frame 840, player level 4". A last line without a frame head prints "?".
    std::string s = std::to_string(i.count) + " in this run, the last at " + (i.frame.empty() ? "?" : i.frame);
    if (i.detail != nullptr) s += ", " + std::string(i.detail) + i.rest;
    return s;
  }

  ~RunLines() override { Detach(); }

  // Until Detach, or until the world ends (an aborted run included), so the
  // stream never keeps a buffer of ours past the run.
  void Attach(std::ostream& out) {
    // Comes first so that a second Attach to the same stream does not pick up this object as its
    // own target, which would make every write call itself without end.
    Detach();
    // Registered once, however often Attach runs; an id of 0 means that it has not been done yet.
    if (quitListener_ == 0) quitListener_ = engine::Application::AddQuitListener([this] { Detach(); });
    for (auto& i : items) {
      i.count = 0;
      i.frame.clear();
      i.rest.clear();
    }
    line_.clear();
    stream_ = &out;
    // Swaps the buffers: the stream now writes to this object, and its former buffer becomes the
    // target that everything is passed on to.
    target_ = out.rdbuf(this);
  }
  void Detach() {
    // The old buffer goes back only while the stream still uses this one. If another buffer has
    // been put on top since, it is left in place.
    if (stream_ != nullptr && stream_->rdbuf() == this) stream_->rdbuf(target_);
    // Makes a further Detach do nothing, which matters because the summary, the quit listener and
    // the destructor may each call it. The target is kept, so a buffer layered on top can still
    // write through.
    stream_ = nullptr;
  }

 protected:
  // No put area is ever set, so single characters written to the buffer arrive here one by one;
  // longer runs take xsputn.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    Put(traits_type::to_char_type(c));
    return target_ != nullptr ? target_->sputc(traits_type::to_char_type(c)) : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    // The text is scanned first and then passed on in one piece, so the target still gets whole
    // runs and not single characters.
    for (std::streamsize i = 0; i < n; ++i) Put(s[i]);
    return target_ != nullptr ? target_->sputn(s, n) : n;
  }
  int sync() override { return target_ != nullptr ? target_->pubsync() : 0; }

 private:
  // Bounds the memory for output without line breaks. Text after the first 1024 characters of a
  // line is still printed but no longer searched.
  static constexpr std::size_t kLongestLine = 1024;
  void Put(char c) {
    // Matching waits for the line break, so a pattern written in several pieces is still found,
    // and a last line without a break is not counted.
    if (c != '\n') {
      if (line_.size() < kLongestLine) line_ += c;
      return;
    }
    for (auto& i : items) {
      const std::size_t at = line_.find(i.pattern);
      // Goes on to the next item, so one line may count for several items, but at most once for
      // each.
      if (at == std::string::npos) continue;
      ++i.count;
      // "frame N (real S s): ..." is the head of every timed line.
      const std::size_t head = line_.find(" (real ");
      // "frame 840 (real 14.0 s): ..." is cut to "frame 840". A line without that head leaves an
      // empty string, so the frame of an earlier match is not shown by mistake.
      i.frame = line_.rfind("frame ", 0) == 0 && head != std::string::npos ? line_.substr(0, head) : std::string();
      i.rest = line_.substr(at + std::strlen(i.pattern));
      // Drops a closing bracket whose opening one was part of the pattern: "ChangeLevel(2)" leaves
      // "2)", which becomes "2". If the rest has an opening bracket of its own, the closing one is
      // kept.
      if (!i.rest.empty() && i.rest.back() == ')' && i.rest.find('(') == std::string::npos) i.rest.pop_back();
    }
    line_.clear();
  }

  std::ostream* stream_ = nullptr;
  std::streambuf* target_ = nullptr;
  engine::Application::ListenerId quitListener_ = 0;
  std::string line_;
};

// The assets and templates that level scenes are built from. They are made once, before the
// scenes, and every level refers to the same ones.
struct Content {
  ShopTab* shop = nullptr;
  ShopTab* deals = nullptr;
  ProgressionNode* gate = nullptr;
  engine::Object* tabTemplate = nullptr;
  // Used twice: by the tab asset itself and by the level's local content, which hands the same
  // cards to the window.
  std::vector<engine::Ref<ShopCardModel>> dealsCards;
};
Content g_content;

struct Run {
  bool scripted = false;
  // Counts the frames on which the window and its button can be used, and so serves as the
  // script's clock.
  long readyFrames = 0;
  int opened = 0;
  int switched = 0;
  std::size_t cardsMade = 0;
  // The service that already has the purchase listener; comparing with it keeps a purchase from
  // being counted twice.
  engine::Ref<InAppPurchaseService> service;
  int purchases = 0;
  std::string lastPurchase;
};
Run g_run;
// Has static lifetime, so the stream can hold a pointer to it for the whole run.
RunLines g_lines;
// Kept for TakeThroughShopCard, which gets no stream from its caller. It is null until the content
// has been created.
std::ostream* g_out = nullptr;

// Puts the card's data, its view and the presenter that joins them on one template object. The
// presenter comes last because it needs the addresses of the other two.
engine::Object* ProductCard(engine::World& world, PurchaseDefinition* product) {
  auto* t = world.CreateTemplate("Card " + product->_id);
  auto& button = t->AddComponent<engine::Button>();
  auto& card = t->AddComponent<PurchaseProductCard>([&](PurchaseProductCard& c) { c._definition = product; });
  auto& view = t->AddComponent<PurchaseProductView>([&](PurchaseProductView& v) { v._purchaseButton = &button; });
  t->AddComponent<PurchaseProductPresenter>([&](PurchaseProductPresenter& p) {
    p._purchaseProductCard = &card;
    p._productView = &view;
  });
  return t;
}

// Needs the gate node in g_content, so it is called after that has been made. The card and the
// model it shows share one template.
ShopCardModel* DailyCard(engine::World& world) {
  auto* daily = world.CreateAsset<RechargeableActionDefinition>("ShopDailyGift", [](RechargeableActionDefinition& d) {
    d._node = g_content.gate;
  });
  auto* t = world.CreateTemplate("Card daily gift");
  auto& model = t->AddComponent<RechargeableActionModel>([&](RechargeableActionModel& m) { m._definition = daily; });
  return &t->AddComponent<RechargeableShopCard>([&](RechargeableShopCard& c) {
    c._rechargeableActionModel = &model;
    c._minNodeLevel = 0;
  });
}

ShopCardModel* ExchangeCard(engine::World& world) {
  auto* t = world.CreateTemplate("Card exchange");
  auto& button = t->AddComponent<engine::Button>();
  auto& reward = world.CreateTemplateChild(t, "Reward")->AddComponent<engine::TextLabel>();
  auto& cost = world.CreateTemplateChild(t, "Cost")->AddComponent<engine::TextLabel>();
  auto& model = t->AddComponent<LootForLootCardModel>([&](LootForLootCardModel& m) {
    m._node = g_content.gate;
    // The price is 5 of the looting demo's coins, so the card can be paid for with what the player
    // collects there.
    m._cost = World::Looting::LootEntry(DemoCoins(), 5);
    RewardLootablePairs pairs;
    pairs._rewards = {{20}, {40}};
    m._levels = {pairs};
  });
  auto& view = t->AddComponent<LootForLootCardView>([&](LootForLootCardView& v) {
    v._button = &button;
    v._rewardLootText = &reward;
    v._costLootText = &cost;
  });
  t->AddComponent<LootForLootCardPresenter>([&](LootForLootCardPresenter& p) {
    p._model = &model;
    p._view = &view;
  });
  return &model;
}

// Fills g_content.tabTemplate, from which BuildShopWindowLevel takes the tab prefab; it must
// therefore run before a level is built.
void TabTemplate(engine::World& world) {
  auto* t = g_content.tabTemplate = world.CreateTemplate("ShopTabButton");
  auto& button = t->AddComponent<engine::Button>();
  auto& title = t->AddComponent<engine::TextLabel>();
  auto& image = world.CreateTemplateChild(t, "Image")->AddComponent<engine::Image>();
  auto& model = t->AddComponent<UiShopTabModel>();
  auto& view = t->AddComponent<UiShopTabView>([&](UiShopTabView& v) {
    v._button = &button;
    v._title = &title;
    v._transformToAnimate = &image.Owner().Tf();
    v._positionOnSelected = {0.f, 12.f, 0.f};
  });
  t->AddComponent<UiShopTabPresenter>([&](UiShopTabPresenter& p) {
    p._model = &model;
    p._view = &view;
  });
}

std::string Describe(const ShopCardModel* card) {
  // The cast finds out which kind of card this is; a kind not handled here falls through to the
  // object's name, and a null card to "(none)".
  if (auto* p = dynamic_cast<const PurchaseProductCard*>(card)) {
    const auto* d = p->Definition();
    std::string s = d != nullptr ? d->_id : std::string("(no product)");
    if (d != nullptr && d->Active.Value()) s += " owned";
    // Ownership and visibility are noted separately, so a card can read "no_ads owned (hidden)".
    if (!p->Owner().ActiveSelf()) s += " (hidden)";
    return s;
  }
  if (auto* r = dynamic_cast<const RechargeableShopCard*>(card)) {
    auto* m = r->_rechargeableActionModel.TryGet();
    auto* d = m != nullptr ? m->Definition() : nullptr;
    return std::string("daily gift (") + (d != nullptr && d->InCooldown.Value() ? "recharging" : "ready") + ")";
  }
  if (auto* e = dynamic_cast<const LootForLootCardModel*>(card)) {
    auto* view = e->Owner().GetComponent<LootForLootCardView>();
    // The reward is optional and is dereferenced below, so a card whose reward has not been worked
    // out must leave here.
    if (view == nullptr || !e->RewardLootData.Value()) return "exchange (reward not known)";
    const auto& reward = *e->RewardLootData.Value();
    // Takes the texts from the card's own labels and not from its data, so the line shows what the
    // player would see.
    return "exchange " + view->_costLootText->GetText() + " for " + view->_rewardLootText->GetText() + " " +
           (reward.type ? reward.type->Name() : std::string("?"));
  }
  return card != nullptr ? card->Owner().Name() : std::string("(none)");
}

void PrintCards(std::ostream& out, UiShopWindow& window) {
  ShopTab* tab = window.CurrentTab();
  out << Stamp() << "shop: tab " << (tab != nullptr ? "\"" + tab->_title + "\"" : std::string("(none)"))
      << (tab != nullptr ? (tab->_grid == ShopTabGrid::Cell ? " (grid)" : " (list)") : "") << ":";
  const char* sep = " ";
  for (const auto& cell : window.InstantiatedContent()) {
    out << sep << Describe(cell.Model.TryGet());
    sep = ", ";
  }
  out << "\n";
  // Adds up over all printings: a tab of 4 cards printed twice counts as 8.
  g_run.cardsMade += window.InstantiatedContent().size();
}

std::string TabButtons(const UiShopWindowView& view) {
  std::string s;
  for (const auto& b : view.InstantiatedTabButtons()) {
    // Skips buttons that are gone or have no tab yet, since the title is read through the tab.
    if (!b || b->GetShopTab() == nullptr) continue;
    s += (s.empty() ? "" : ", ") + b->GetShopTab()->_title;
  }
  return s.empty() ? std::string("(none)") : s;
}

// Called every frame, because the service may appear late or be replaced. The same service is left
// alone and a new one gets its own listener.
void WatchPurchases() {
  auto* service = InAppPurchaseService::Container().Resolve(true);
  if (service == nullptr || g_run.service.TryGet() == service) return;
  g_run.service = engine::Ref<InAppPurchaseService>(service);
  service->PurchaseCompleted.AddListener(Core::MVVM::Listener<PurchaseDefinition*>(service, [](PurchaseDefinition* d) {
    // Counts completed purchases by whatever route they came, so the summary does not depend on
    // the card clicks having worked.
    ++g_run.purchases;
    g_run.lastPurchase = d != nullptr ? d->_id : std::string("?");
  }));
}

}  // namespace shopwindow

using namespace shopwindow;

void CreateShopWindowContent(engine::World& world, std::ostream& out) {
  g_content = {};
  g_run = {};
  // Attached before the first line is written, and emptied of old counts, so the whole run from
  // here on is seen.
  g_lines.Attach(out);
  g_out = &out;
  g_content.gate = world.CreateAsset<ProgressionNode>(
      "ShopGate", [](ProgressionNode& n) { n.guid = "2f4a6c8e0b2d4f6a8c0e2b4d6f8a0c2e"; });
  // Finds the catalogue among the world's assets, so the shop's content has to be created first.
  // Without one the tabs still get the daily gift and the exchange card, but no products.
  auto catalogs = world.FindAssets<ProductsCatalog>();
  ProductsCatalog* catalog = catalogs.empty() ? nullptr : catalogs.front();
  std::vector<engine::Ref<ShopCardModel>> shopCards;
  for (const auto& p : catalog != nullptr ? catalog->_purchaseAllDefinitions
                                          : std::vector<engine::Ref<PurchaseDefinition>>{}) {
    auto* d = p.TryGet();
    if (d == nullptr) continue;
    auto* card = ProductCard(world, d)->GetComponent<PurchaseProductCard>();
    // Sorts the products: bundles go to the level's deals and the rest to the common tab. For the
    // shop demo's four products that makes 3 + 1 and, with the two cards added below, 4 cards on
    // "Shop" and 2 on "Level deals".
    if (d->_isBundle) g_content.dealsCards.emplace_back(card);
    else shopCards.emplace_back(card);
  }
  shopCards.emplace_back(DailyCard(world));
  g_content.dealsCards.emplace_back(ExchangeCard(world));
  g_content.shop = world.CreateAsset<ShopTab>("ShopTab", [&](ShopTab& t) {
    t._title = "Shop";
    t._cardModels = shopCards;
  });
  g_content.deals = world.CreateAsset<ShopTab>("LevelDealsTab", [&](ShopTab& t) {
    t._title = "Level deals";
    t._grid = ShopTabGrid::Cell;
    t._cardModels = g_content.dealsCards;
  });
  TabTemplate(world);
  out << "shop window: common tab \"Shop\" with " << shopCards.size() << " cards, level tab \"Level deals\" with "
      << g_content.dealsCards.size() << " cards\n";
}

// Runs for each level scene and relies on the tabs and templates in g_content. The window, its
// view and its presenter are joined by hand here, as an editor would do for a prefab.
void BuildShopWindowLevel() {
  auto* windowObject = engine::CreateObject("ShopWindow");
  auto& list = engine::CreateObject("Cards", windowObject)->AddComponent<engine::RectTransform>();
  auto& grid = engine::CreateObject("CardGrid", windowObject)->AddComponent<engine::RectTransform>();
  auto& tabs = engine::CreateObject("Tabs", windowObject)->AddComponent<engine::RectTransform>();
  auto* window = &windowObject->AddComponent<UiShopWindow>([&](UiShopWindow& w) {
    w._defaultTab = g_content.shop;
    // Only the common tab is listed on the window itself; the deals tab comes from the level's
    // local content below.
    w._allTabs = {g_content.shop};
    w._contentParent = &list;
    w._contentGridParent = &grid;
  });
  auto* view = &windowObject->AddComponent<UiShopWindowView>([&](UiShopWindowView& v) {
    v._tabPrefab = g_content.tabTemplate->GetComponent<UiShopTabModel>();
    v._tabsParent = &tabs;
  });
  windowObject->AddComponent<UiShopWindowPresenter>([&](UiShopWindowPresenter& p) {
    p._model = window;
    p._view = view;
  });

  engine::CreateObject("LevelShopContent")->AddComponent<UiShopWindowLocalContent>([](UiShopWindowLocalContent& c) {
    c._localShopContent = {std::make_shared<ShopContentData>(g_content.deals, g_content.dealsCards)};
  });

  auto* canvas = engine::CreateObject("ShopButtonCanvas");
  auto* buttonObject = engine::CreateObject("ShopButton", canvas);
  auto& button = buttonObject->AddComponent<engine::Button>();
  auto* shopButton = &buttonObject->AddComponent<UiShopButton>([&](UiShopButton& b) {
    b._button = &button;
    // The shop button uses the same gate node as the daily gift and the exchange card.
    b._node = g_content.gate;
  });
  buttonObject->AddComponent<UiShopButtonPresenter>([&](UiShopButtonPresenter& p) { p._uiShopButton = shopButton; });
  canvas->AddComponent<CanvasShopButton>([&](CanvasShopButton& c) { c._uiShopButton = shopButton; });
  // The two indicator names are also looked up as text by ObserveShopWindow; an object renamed
  // here alone would be printed as "missing".
  engine::CreateObject("DailyGiftIndicator", buttonObject)
      ->AddComponent<SetActiveByDailyRewardAvailability>([&](auto& s) { s._uiShopWindow = window; });
  engine::CreateObject("LevelDealsIndicator", buttonObject)
      ->AddComponent<SetActiveByShopTabCompletedStatus>([](auto& s) { s._connectedTab = g_content.deals; });
}

void ObserveShopWindow(std::ostream& out) {
  // Runs before the early returns, so purchases are counted after the script has finished and
  // while no level is ready.
  WatchPurchases();
  if (g_run.scripted) return;
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  auto* window = UiShopWindow::Container().Resolve(true);
  auto* shopButton = UiShopButton::Container().Resolve(true);
  // The presenters need window and button together. Frames without them do not count, so the
  // script waits and does not skip its steps.
  if (window == nullptr || shopButton == nullptr || shopButton->Button() == nullptr) return;
  auto* view = window->Owner().GetComponent<UiShopWindowView>();
  ++g_run.readyFrames;
  if (view == nullptr) return;
  auto indicator = [&](const char* name) {
    for (auto* c : shopButton->Owner().Children())
      if (c->Name() == name) return c->ActiveSelf() ? "on" : "off";
    return "missing";
  };
  auto open = [&] {
    out << Stamp() << "shop: the shop button (daily gift indicator " << indicator("DailyGiftIndicator")
        << ", level deals indicator " << indicator("LevelDealsIndicator") << ") is clicked\n";
    // The click goes through the real button, so the window opens by the presenter's path and the
    // lines below report its true state. The indicators were read before it because the click may
    // change them.
    shopButton->Button()->OnClick.Invoke();
    ++g_run.opened;
    out << Stamp() << "shop: window " << (window->Visible.Value() ? "open" : "closed") << ", shop button "
        << (shopButton->Owner().ActiveSelf() ? "shown" : "hidden") << "; tab buttons: " << TabButtons(*view) << "\n";
    PrintCards(out, *window);
  };
  auto close = [&] {
    window->CloseButton.Emit();
    out << Stamp() << "shop: closed with its close button; shop button "
        << (shopButton->Owner().ActiveSelf() ? "shown" : "hidden") << "\n";
  };
  // A second after ready: open, switch, close; again once the shop demo's
  // purchases are in (it takes its products 4 s and 4.5 s after ready).
  switch (g_run.readyFrames) {
    case 60: open(); break;
    case 61:
      // The break inside this loop leaves the loop alone, not the switch, so the cards are printed
      // even if no deals button was found.
      for (const auto& b : view->InstantiatedTabButtons()) {
        if (!b || b->GetShopTab() != g_content.deals) continue;
        out << Stamp() << "shop: the \"Level deals\" tab button is clicked\n";
        b->Owner().GetComponent<engine::Button>()->OnClick.Invoke();
        ++g_run.switched;
        break;
      }
      PrintCards(out, *window);
      break;
    case 62: close(); break;
    // At 60 frames a second this is 5.5 s after ready, behind the purchases at 4 s and 4.5 s, so
    // the second visit shows the cards as they are once bought.
    case 330: open(); break;
    case 331:
      close();
      // Ends the script; from now on the function only watches for purchases.
      g_run.scripted = true;
      break;
    default: break;
  }
}

// Every false return tells PurchaseFromDemo to buy through the service instead. So false must
// never be returned once the card has been clicked, or the product would be bought twice.
bool TakeThroughShopCard(const std::string& guid) {
  auto* window = UiShopWindow::Container().Resolve(true);
  auto* shopButton = UiShopButton::Container().Resolve(true);
  if (window == nullptr || shopButton == nullptr || shopButton->Button() == nullptr || g_out == nullptr) return false;
  ShopTab* tab = nullptr;
  // Finds the tab that holds the product among all content, shown or not. The search runs to the
  // end, so of several tabs with the product the last one is used.
  for (const auto& content : window->AllContentData())
    for (const auto& c : content->Contents())
      if (auto* card = dynamic_cast<PurchaseProductCard*>(c.TryGet());
          card != nullptr && card->Definition() != nullptr && card->Definition()->guid == guid)
        tab = content->Tab();
  if (tab == nullptr || !window->IsTabUnlocked(tab)) return false;
  std::ostream& out = *g_out;
  // Opens the window by its button unless it is open already, in which case a further click is
  // neither needed nor counted.
  if (!window->Visible.Value()) {
    shopButton->Button()->OnClick.Invoke();
    ++g_run.opened;
  }
  // Comes before the search for the card, because the instantiated cells are those of the tab now
  // shown. The card found earlier belongs to the content list and is not the one to click.
  window->SetTab(tab);
  engine::Button* button = nullptr;
  std::string id;
  for (const auto& cell : window->InstantiatedContent())
    if (auto* card = dynamic_cast<PurchaseProductCard*>(cell.Model.TryGet());
        card != nullptr && card->Definition() != nullptr && card->Definition()->guid == guid &&
        card->Owner().ActiveSelf()) {
      button = card->Owner().GetComponent<engine::Button>();
      // Copied as text now, since the lines after the click still need the name when the card
      // itself may be gone.
      id = card->Definition()->_id;
    }
  // No visible card or a disabled button means that a player could not buy here either. The window
  // is closed again before the caller falls back to the service.
  if (button == nullptr || !button->IsInteractable()) {
    window->CloseWindow();
    return false;
  }
  out << Stamp() << "shop: the \"" << id << "\" card is clicked in the open window (tab \"" << tab->_title << "\")\n";
  // The grant may close the window (a coin burst does) and rebuilds the card.
  button->OnClick.Invoke();
  // After the click only the window and the copied id are used, not the card or its button.
  if (window->Visible.Value()) {
    window->CloseButton.Emit();
    out << Stamp() << "shop: closed after \"" << id << "\" with its close button\n";
  } else {
    out << Stamp() << "shop: the window closed itself after \"" << id << "\"\n";
  }
  return true;
}

void SummariseShopWindow(std::ostream& out) {
  out << "shop window: opened " << g_run.opened << ", tabs switched " << g_run.switched << ", cards printed "
      << g_run.cardsMade << "\n";
}

void SummariseDemoRun(std::ostream& out, const std::string& questLine) {
  // Flushes through RunLines and then takes it off the stream, so the summary's own lines are not
  // counted as events.
  out << std::flush;
  g_lines.Detach();
  out << "Demo summary\n";
  auto line = [&out](const std::string& label, const std::string& text) { out << "  " << label << ": " << text << "\n"; };
  for (std::size_t i = 0; i < 3; ++i) line(g_lines.items[i].label, RunLines::Text(g_lines.items[i]));
  line("quest completed", questLine.empty() ? "no quest in this demo yet" : questLine);
  for (std::size_t i = 3; i < g_lines.items.size(); ++i) line(g_lines.items[i].label, RunLines::Text(g_lines.items[i]));
  // Comes from the purchase listener and not from counted lines, so it covers purchases that
  // printed nothing.
  line("shop purchase granted", g_run.purchases == 0 ? std::string("none in this run")
                                                     : std::to_string(g_run.purchases) + ", the last \"" +
                                                           g_run.lastPurchase + "\"");
}

}  // namespace brio::app
