/*
 * Builds the assets and templates of the offers, connects them to the shop, ad and player services
 * found at run time, and then plays the player's part by reading view models and emitting their
 * events. Content is created first, then a level is built, and the per-frame observer does the
 * rest. The store objects and the activator are added from that observer rather than from the
 * level builder, because they need services that may come up later. Two globals carry the state:
 * one holds the created definitions, the other what the run has seen and done. Most report lines
 * come from comparing a visible flag with its value on the previous frame.
 */
#include "app/OffersDemo.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

#include "app/AdServicesDemo.h"
#include "app/AdsDemo.h"
#include "app/Content.h"
#include "app/DemoRoute.h"
#include "app/LootingDemo.h"
#include "core/analytics/AAnalyticsProvider.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "meta/newlevel/UiNewLevelAnimation.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "monetisation/ads/ServiceRewarded.h"
#include "monetisation/offers/ModelRewardedOffer.h"
#include "monetisation/offers/ModelRewardedOfferDialog.h"
#include "monetisation/offers/ModelRewardedOfferTrigger.h"
#include "monetisation/offers/PurchasePopups.h"
#include "monetisation/offers/ServiceRewardedOfferSpawner.h"
#include "monetisation/offers/StoreOfferTriggers.h"
#include "monetisation/offers/StoreOffers.h"
#include "monetisation/shop/IShopWindow.h"
#include "monetisation/shop/InAppPurchaseService.h"
#include "monetisation/shop/ProductsCatalog.h"
#include "monetisation/shop/ZephyrInAppPurchasesService.h"
#include "world/looting/EventLootTransaction.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/ModelPlayer.h"
#include "world/player/NMWalkComponent.h"
#include "world/triggers/TriggerArea.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Modules::Boosters::Core::BoosterDefinition;
namespace IAP = Modules::InAppPurchases;
namespace MO = Monetisation::Offers;

// Where the demo's own shop would keep its button: nothing to show headless.
class OffersShopButton : public engine::Component, public IAP::IShopButtonCanvas {
  BRIO_COMPONENT(OffersShopButton, engine::Component)
};

// Plain pointers to what CreateOffersContent makes. Initialisers without captures read them from
// the global, so a member must be filled before the first asset or component that refers to it.
struct Content {
  MO::RewardedOfferDefinition* gift = nullptr;
  BoosterDefinition* bot = nullptr;
  // Serves as the launch counter of the booster, beside its one free attempt.
  ProgressionNode* botLaunches = nullptr;
  // Shared by the starter pack, the demo's own no-ads product and the start offer component, so a
  // change of this node is seen by all three.
  ProgressionNode* offersGate = nullptr;
  ProgressionNode* noAdsCounter = nullptr;
  IAP::PurchaseDefinition* starterPack = nullptr;
  IAP::PurchaseDefinition* ownNoAds = nullptr;
  IAP::ProductsCatalog* ownCatalog = nullptr;
  IAP::StoreOfferDefinition* starterOffer = nullptr;
  IAP::UiStoreOffersPopupModel* offerPopup = nullptr;
  IAP::StoreOfferButtonModel* offerButton = nullptr;
  IAP::PurchasePopupDataContainer* noAdsData = nullptr;
};
Content g_content;

// Flags and counters of one run. CreateOffersContent clears them all; a new level clears just
// storeSetUp and activatorAdded, so the totals carry over from level to level.
struct Run {
  std::ostream* out = nullptr;
  bool firstStart = false;
  bool storeSetUp = false;
  bool activatorAdded = false;
  engine::Ref<MO::ModelRewardedOfferAbstract> offer;
  // The dialog's state on the previous frame, so that an opening is printed once and not on every
  // frame it stays open.
  bool dialogOpen = false;
  bool accepted = false;
  int balanceBefore = 0, balanceAfter = 0;
  // True once OfferGrantWatch has taken both balances from the transaction itself; ObservePayout
  // then leaves them alone.
  bool grantHeard = false;
  int moneyPaid = 0, paidAmount = 0;
  bool zoneAccepted = false;
  int zonesPaid = 0;
  int startOffers = 0;
  int noAdsPopups = 0;
  bool popupVisible = false;
  bool startOfferVisible = false;
};
Run g_run;

// Hears the money offer's grant: its balance before and after, exact even when
// something else spends in the same frame.
class OfferGrantWatch : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(OfferGrantWatch, Core::Analytics::AAnalyticsProvider)

 public:
  // Takes the first coin grant with the reason Rewarded after the acceptance and ignores every
  // other record. The cast gives null for other record types, and grantHeard keeps a later reward
  // from overwriting the figures.
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    const auto* r = dynamic_cast<const World::Looting::EventLootTransaction*>(&payload);
    if (r == nullptr || !g_run.accepted || g_run.grantHeard || r->Type != World::Looting::LootTransactionType::Get ||
        r->Reason != World::Looting::LootTransactionReason::Rewarded || r->Definition.TryGet() != DemoCoins())
      return;
    g_run.grantHeard = true;
    // The record carries the balance after the grant, so the one before is derived: a result of
    // 140 with an amount of 40 gives 100 -> 140.
    g_run.balanceBefore = r->ResultBalance - r->Amount;
    g_run.balanceAfter = r->ResultBalance;
  }
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char may hold.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The booster zone comes from the second run on a data folder: a first run's
// booster lines stay those of the other demos.
bool ZoneRun() { return engine::Prefs::GetInt("RunCount", 0) >= 2; }

// Gives 0 when the inventory service or the coin definition is missing, so callers need no check
// of their own.
int Balance() {
  auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
  return inventory != nullptr && DemoCoins() != nullptr ? inventory->GetAmount(DemoCoins()) : 0;
}

// The shop's no-ads product when the run's catalogue has one, else the demo's own.
IAP::PurchaseDefinition* NoAdsProduct(IAP::InAppPurchaseService& shop) {
  // The first product whose lower-cased id contains "noads" or "no_ads" wins, so "Shop.NoAds"
  // matches while "no-ads" with a hyphen does not.
  if (auto* catalog = shop.Catalog())
    for (auto* p : catalog->AcceptedDefinitionsList())
      if (const auto id = Lower(p->Id()); id.find("noads") != std::string::npos || id.find("no_ads") != std::string::npos)
        return p;
  // Reached when the shop has no catalogue or none of its ids match.
  return g_content.ownNoAds;
}

// Runs once for each level, from ObserveOffers. The product popup is always built; the no-ads
// trigger and the start offer are added only when the service each depends on is present.
void SetUpStore() {
  auto* shop = IAP::InAppPurchaseService::Container().Resolve(true);
  if (shop == nullptr) {
    *g_run.out << Stamp() << "offers: no shop service in this run; the offers bring a small one of their own\n";
    auto* holder = engine::CreateObject("OffersShop");
    engine::KeepAcrossLoads(holder);
    engine::CreateObject("ShopButton", holder)->AddComponent<OffersShopButton>();
    // From here on shop is not null on either path, which the dereference below relies on.
    shop = &holder->AddComponent<IAP::ZephyrInAppPurchasesService>(
        [](IAP::ZephyrInAppPurchasesService& s) { s._catalog = g_content.ownCatalog; });
  }
  // The product is known only now that a shop has been chosen. NoAdsPopupOpen compares the popup's
  // product with this same field, so it has to be set before the popup can open.
  g_content.noAdsData->_purchasePopupData._definition = NoAdsProduct(*shop);

  auto* store = engine::CreateObject("StoreOffers");
  store->AddComponent<IAP::StoreOffersContainer>([](auto& c) { c._allOffers = {g_content.starterOffer}; });
  store->AddComponent<IAP::StoreOfferButtonsModel>([](auto& b) { b._buttonPrefab = g_content.offerButton; });

  auto* popupObject = engine::CreateObject("PurchasesPopup");
  auto* popup = &popupObject->AddComponent<IAP::UiPurchasesPopup>();
  auto* view = &popupObject->AddComponent<IAP::UiPurchasesPopupView>();
  // Comes after the popup and its view because its initialiser stores both pointers. It captures
  // these locals by reference, so it has to run before AddComponent returns.
  popupObject->AddComponent<IAP::UiPurchasesPopupPresenter>([&](auto& p) {
    p._popup = popup;
    p._popupView = view;
  });
  // Without an interstitial service there is no no-ads node to hand over, and the component that
  // shows the popup is left out.
  if (auto* interstitial = Monetisation::Ads::ServiceInterstitial::Container().Resolve(true)) {
    popupObject->AddComponent<IAP::ShowNoAdsPopup>([&](IAP::ShowNoAdsPopup& s) {
      s._purchasePopupData = g_content.noAdsData;
      s._noAdsNode = interstitial->nodeNoAds;
      s._counter = g_content.noAdsCounter;
    });
  }
  if (Modules::NewLevelUI::UiNewLevelAnimation::Container().Resolve(true) != nullptr) {
    // A missing key counts as 1, which is a first start. firstStart keeps its earlier value when
    // there is no level animation, and the summary then says nothing new about it.
    g_run.firstStart = engine::Prefs::GetInt(IAP::ShowStoreOfferOnStart::IsFirstLaunchPath, 1) > 0;
    store->AddComponent<IAP::ShowStoreOfferOnStart>([](IAP::ShowStoreOfferOnStart& s) {
      s._node = g_content.offersGate;
      s._loadOffersType = IAP::LoadOffersType::Global;
    });
    if (g_run.firstStart)
      *g_run.out << Stamp() << "offers: first start of the game on this data folder: no start offer "
                 << "(a second ./run on it shows one)\n";
  }
}

// The activator goes on the level's player once it is up, and the spawner,
// which measures from the activator, with it.
void AddActivator() {
  auto* player = World::Player::ModelPlayer::Container().Resolve(true);
  // activatorAdded is still false here, so ObserveOffers tries again on the next frame until the
  // player exists.
  if (player == nullptr) return;
  g_run.activatorAdded = true;
  auto* walk = player->WalkComponent();
  player->Owner().AddComponent<MO::RewardedBundleActivator>([&](MO::RewardedBundleActivator& a) {
    a.walker = walk;
    a.lootRadius = 3.5f;
  });
  engine::CreateObject("OfferSpawner")->AddComponent<MO::ServiceRewardedOfferSpawner>([](MO::ServiceRewardedOfferSpawner& s) {
    s.offers = {g_content.gift};
    s.cooldown = 1.f;
    s.tooClose = 2.f;
  });
}

// Works in three steps: note the first live offer, print a dialog that has just opened, then
// answer it according to its kind. A free offer is taken, the zone's paid one is dismissed, and
// the money offer waits for a video.
void ObserveWorldOffers() {
  auto& out = *g_run.out;
  if (!g_run.offer) {
    const auto& live = MO::ModelRewardedOfferAbstract::Offers().Items();
    if (!live.empty()) {
      g_run.offer = live.back();
      auto* player = World::Player::ModelPlayer::Container().Resolve(true);
      const auto at = g_run.offer->GetTransform().Position();
      out << Stamp() << "offers: a rewarded money offer spawned at " << Vec(at);
      if (player != nullptr) out << ", " << Fixed(engine::Vectors::Distance(at, player->GetTransform().Position())) << " m from the player";
      // The unchecked cast holds because the gift is the one offer allowed here and uses the money
      // template for both its common and its rare prefab. Adding another kind of offer to the
      // spawner means changing this line.
      out << "; label \"" << static_cast<MO::ModelRewardedOfferMoney*>(g_run.offer.Get())->ComposeHintLabel() << "\"\n";
    }
  }
  auto* dialog = MO::ModelRewardedOfferDialog::Container().Resolve(true);
  if (dialog == nullptr) return;
  const bool open = dialog->Visible.Value();
  if (open && !g_run.dialogOpen)
    out << Stamp() << "offers: offer dialog opened: \"" << dialog->Title.Value() << "\", \"" << dialog->Description.Value()
        << "\", placement \"" << MO::ModelRewardedOfferDialog::kPlacementPrefix << dialog->PlacementId() << "\""
        << (dialog->Free.Value() ? ", free" : "") << "\n";
  g_run.dialogOpen = open;
  if (!open) return;
  if (dialog->Free.Value() && !g_run.zoneAccepted) {
    g_run.zoneAccepted = true;
    out << Stamp() << "offers: the booster zone's offer taken for free\n";
    dialog->AcceptFree.Emit();
    // Looked at once, straight after the emit: the zone counts as paid only if the booster is
    // already running by then. zoneAccepted is set by now, so no later frame repeats the check.
    if (g_content.bot->Active()) {
      ++g_run.zonesPaid;
      out << Stamp() << "offers: booster \"" << g_content.bot->Name() << "\" runs for " << Fixed(g_content.bot->TotalSeconds())
          << " s\n";
    }
    return;
  }
  if (dialog->PlacementId() == "HelperBot" && !dialog->Free.Value()) {
    // Its free use is spent: the run leaves the zone's paid offer.
    dialog->Dismiss.Emit();
    // The dialog counts as closed from this point, so if it opens again by the next frame that
    // opening is printed too.
    g_run.dialogOpen = false;
    return;
  }
  auto* videos = Monetisation::Ads::ServiceRewarded::Container().Resolve(true);
  // After the ad services' scripted video: the offer takes the next one the
  // mediation stand-in fills, never the one that request waits for.
  if (!dialog->Free.Value() && !g_run.accepted && videos != nullptr && videos->Ready.Value() &&
      AdServicesRewardedDone()) {
    // Set before Accept is emitted, because OfferGrantWatch drops records until this flag is true
    // and a grant could otherwise go unheard. The balance is read before the emit for the same
    // reason: afterwards it may already include the reward.
    g_run.accepted = true;
    g_run.balanceBefore = Balance();
    // The amount is copied now because the offer may be gone by the time the payout is printed. It
    // stays 0 if the offer is no longer there.
    if (auto* money = dynamic_cast<MO::ModelRewardedOfferMoney*>(g_run.offer.TryGet())) g_run.paidAmount = money->Amount();
    const std::string providers = AdProvidersInUse();
    out << Stamp() << "offers: the money offer accepted: a rewarded video through the "
        << (providers == "mediation providers" ? std::string("mediation stand-in") : providers) << "\n";
    dialog->Accept.Emit();
  }
}

// Waits for the accepted offer to leave the list of live offers, then reports the payout. An offer
// reference that has become null counts as having left.
void ObservePayout() {
  if (!g_run.accepted || g_run.moneyPaid > 0) return;
  // Paid once the offer has gone back to its pool.
  auto* offer = g_run.offer.TryGet();
  if (offer != nullptr && MO::ModelRewardedOfferAbstract::Offers().Contains(offer)) return;
  ++g_run.moneyPaid;
  // The fallback when no grant was heard: the difference then covers everything since the
  // acceptance. With 100 coins, a payout of 40 and 5 spent meanwhile, it prints 100 -> 135, where
  // a heard grant gives 100 -> 140.
  if (!g_run.grantHeard) g_run.balanceAfter = Balance();
  *g_run.out << Stamp() << "offers: the money offer paid " << g_run.paidAmount << " Coins after the video: balance "
             << g_run.balanceBefore << " -> " << g_run.balanceAfter << "\n";
}

// Counts openings, not frames: a visibility of no, yes, yes, no, yes over five frames adds two.
void ObservePopups() {
  // All the offer popups share one flag, so a second one that opens while the first is still
  // visible is not counted apart.
  bool anyOffer = false;
  for (auto* p : IAP::StoreOffersUtil::PopupModels().Items())
    if (p->Visible.Value()) anyOffer = true;
  if (anyOffer && !g_run.startOfferVisible) {
    ++g_run.startOffers;
    *g_run.out << Stamp() << "offers: start offer popped up: \"" << g_content.starterOffer->OfferButtonData().Text()
               << "\" (" << g_content.starterPack->Id() << ")\n";
  }
  g_run.startOfferVisible = anyOffer;
  auto* popup = IAP::UiPurchasesPopup::Container().Resolve(true);
  const bool visible = popup != nullptr && popup->Visible.Value();
  if (visible && !g_run.popupVisible) {
    ++g_run.noAdsPopups;
    // The data may be empty even while the popup is visible; the line then prints an empty title.
    const auto data = popup->CurrentPurchaseData.Value();
    *g_run.out << Stamp() << "offers: product popup opened after the interstitial closed: \""
               << (data ? data->PopupTitle() : std::string()) << "\"\n";
  }
  g_run.popupVisible = visible;
}

}  // namespace

// One popup serves any product, so being visible is not enough: the definition it shows must be
// the one SetUpStore put into noAdsData. The null checks let this be called before the content or
// the popup exists.
bool NoAdsPopupOpen() {
  auto* popup = IAP::UiPurchasesPopup::Container().Resolve(true);
  return popup != nullptr && popup->Visible.Value() && g_content.noAdsData != nullptr && popup->CurrentPurchaseData.Value() &&
         popup->CurrentPurchaseData.Value()->Definition() == g_content.noAdsData->_purchasePopupData.Definition();
}

bool TakeFromNoAdsPopup(std::ostream& out) {
  if (!NoAdsPopupOpen()) return false;
  auto* popup = IAP::UiPurchasesPopup::Container().Resolve(true);
  // SetUpStore puts the view on the same object as the popup, which is why it is looked up through
  // the popup's owner.
  auto* view = popup->Owner().GetComponent<IAP::UiPurchasesPopupView>();
  if (view == nullptr) return false;
  out << Stamp() << "offers: the take button of the no-ads popup is pressed\n";
  // The purchase closes the popup that announced it, within this call.
  view->ButtonClicked.Emit();
  // Brings the flag up to date at once, so that if the popup closes here and opens again before
  // ObservePopups next runs, the new opening is still counted.
  g_run.popupVisible = popup->Visible.Value();
  out << Stamp() << "offers: the no-ads popup " << (g_run.popupVisible ? "is still open" : "closed with the purchase")
      << "\n";
  // True means that the button was pressed; whether the popup closed with it is told by the
  // printed line alone.
  return true;
}

// Order matters throughout: initialisers copy pointers to assets made earlier, so nodes come
// before the definitions that use them, products before the catalogue, and the popup template
// before the starter offer.
void CreateOffersContent(engine::World& world, std::ostream& out) {
  g_content = {};
  g_run = {};
  g_run.out = &out;
  auto* amounts = world.CreateAsset<ProgressionNode>(
      "OfferAmounts", [](ProgressionNode& n) { n.guid = "7e1a3c5e7a9c1e3a5c7e9a1c3e5a7c9e"; });
  auto* moneyTemplate = world.CreateTemplate("MoneyOffer");
  auto* money = &moneyTemplate->AddComponent<MO::ModelRewardedOfferMoney>([&](MO::ModelRewardedOfferMoney& m) {
    m.title = "A gift of coins";
    // The coin definition is read at this moment, so the looting content has to be created before
    // the offers.
    m.definition = DemoCoins();
    m.rewardAmount.node = amounts;
    m.rewardAmount.levels = {MO::RewardAmountEntry{{25, 40, 60}}};
  });
  g_content.gift = world.CreateAsset<MO::RewardedOfferDefinition>("CoinGift", [&](MO::RewardedOfferDefinition& d) {
    d.guid = "8f2b4d6f8b0d2f4b6d8f0b2d4f6b8d0f";
    d.prefabCommon = money;
    d.prefabRare = money;
    d.cooldownRecentlySpawned = 20.f;
  });
  g_content.botLaunches = world.CreateAsset<ProgressionNode>(
      "OfferBotLaunches", [](ProgressionNode& n) { n.guid = "5a9c1e3a5c7e9a1c3e5a7c9e1a3c5e7a"; });
  // With one free attempt the zone's first offer is free; a later one is paid, and
  // ObserveWorldOffers dismisses it.
  g_content.bot = world.CreateAsset<BoosterDefinition>("OfferBot", [](BoosterDefinition& b) {
    b.guid = "9a3c5e7a9c1e3a5c7e9a1c3e5a7c9e1a";
    b.title = "Helper bot";
    b.freeAttempts = 1;
    b.launchCounter = g_content.botLaunches;
  });
  g_content.offersGate = world.CreateAsset<ProgressionNode>(
      "OffersGate", [](ProgressionNode& n) { n.guid = "0b4d6f8b0d2f4b6d8f0b2d4f6b8d0f2b"; });
  g_content.noAdsCounter = world.CreateAsset<ProgressionNode>(
      "NoAdsOfferCounter", [](ProgressionNode& n) { n.guid = "1c5e7a9c1e3a5c7e9a1c3e5a7c9e1a3c"; });
  g_content.starterPack = world.CreateAsset<IAP::PurchaseDefinition>("StarterPack", [](IAP::PurchaseDefinition& p) {
    p.guid = "2d6f8b0d2f4b6d8f0b2d4f6b8d0f2b4d";
    p._id = "offer_starter_pack";
    p._progressionNode = g_content.offersGate;
  });
  // The id contains "noads", so the search in NoAdsProduct and its fallback lead to the same
  // product when the demo's own shop is in use.
  g_content.ownNoAds = world.CreateAsset<IAP::PurchaseDefinition>("OffersNoAds", [](IAP::PurchaseDefinition& p) {
    p.guid = "3e7a9c1e3a5c7e9a1c3e5a7c9e1a3c5e";
    p._id = "offers_noads";
    p._progressionNode = g_content.offersGate;
  });
  g_content.ownCatalog = world.CreateAsset<IAP::ProductsCatalog>(
      "OffersCatalog", [](IAP::ProductsCatalog& c) { c._purchaseAllDefinitions = {g_content.starterPack, g_content.ownNoAds}; });
  auto* popupTemplate = world.CreateTemplate("StoreOfferPopup");
  g_content.offerPopup = &popupTemplate->AddComponent<IAP::UiStoreOffersPopupModel>();
  popupTemplate->AddComponent<IAP::UiStoreOffersPopupPresenter>([](auto& p) { p._model = g_content.offerPopup; });
  auto* buttonTemplate = world.CreateTemplate("StoreOfferButton");
  g_content.offerButton = &buttonTemplate->AddComponent<IAP::StoreOfferButtonModel>();
  buttonTemplate->AddComponent<IAP::StoreOfferButtonPresenter>([](auto& p) { p._model = g_content.offerButton; });
  g_content.starterOffer = world.CreateAsset<IAP::StoreOfferDefinition>("StarterOffer", [](IAP::StoreOfferDefinition& o) {
    o.guid = "4f8b0d2f4b6d8f0b2d4f6b8d0f2b4d6f";
    o._popupModel = g_content.offerPopup;
    o._purchaseDefinition = g_content.starterPack;
    o._offerButtonData._text = "Starter pack";
  });
  // Only the texts are set here. The product itself is left for SetUpStore, which knows the shop.
  g_content.noAdsData = world.CreateAsset<IAP::PurchasePopupDataContainer>("NoAdsPopupData", [](auto& c) {
    c._purchasePopupData._popupTitle = "Play without ads";
    c._purchasePopupData._purchaseTitle = "No ads";
  });
}

// Called while a level is being built, so it makes only what needs no running service and clears
// the two flags that let ObserveOffers add the rest.
void BuildOffersLevel() {
  // ObserveOffers does nothing with the offers until this dialog is registered, so a level built
  // without it has neither activator nor store.
  auto* dialog = engine::CreateObject("OfferDialog");
  dialog->AddComponent<MO::ModelRewardedOfferDialog>();
  dialog->AddComponent<OfferGrantWatch>();
  // Beside the counter, where the player stops twice and ends the route.
  auto* point = engine::CreateObject("OfferPoint");
  point->Tf().SetPosition({route::kCounterX, 0.f, -1.f});
  point->AddComponent<MO::RewardedOfferSpawnPoint>([](MO::RewardedOfferSpawnPoint& sp) { sp.allowed = {g_content.gift}; });
  // Without the zone the function ends here, so the two resets stand in both paths; a new level
  // needs its own store objects and activator.
  if (!ZoneRun()) {
    g_run.storeSetUp = false;
    g_run.activatorAdded = false;
    return;
  }
  auto* zone = engine::CreateObject("BoosterOfferZone");
  zone->Tf().SetPosition({route::kShelfX, 0.f, 0.f});
  zone->AddComponent<MO::ModelBoosterOfferTrigger>([](MO::ModelBoosterOfferTrigger& z) {
    z.booster = g_content.bot;
    // The description below states the same 30 s in words, so the two have to change together.
    z.seconds = 30.f;
    z.windowData.title = "Helper bot";
    z.windowData.description = "A helper for 30 s";
    // ObserveWorldOffers recognises the zone's paid offer by this exact text; if the two differ,
    // that offer would be handled as the money offer.
    z.windowData.placementId = "HelperBot";
  });
  auto* area = engine::CreateObject("Area", zone);
  area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  area->AddComponent<World::Triggers::TriggerArea>([](World::Triggers::TriggerArea& a) { a.property = "Trigger"; });
  g_run.storeSetUp = false;
  g_run.activatorAdded = false;
}

// Safe to call from the first frame on: it returns early until the scene manager is ready and the
// dialog exists. The activator is tried before the readiness test, so it may be added sooner than
// the store.
void ObserveOffers(std::ostream& out) {
  g_run.out = &out;
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (!g_run.activatorAdded && MO::ModelRewardedOfferDialog::Container().Resolve(true) != nullptr) AddActivator();
  if (sm == nullptr || !sm->Ready.Value() || MO::ModelRewardedOfferDialog::Container().Resolve(true) == nullptr) return;
  if (!g_run.storeSetUp) {
    // Set before the call, so the store is set up once for each level whatever services SetUpStore
    // finds.
    g_run.storeSetUp = true;
    SetUpStore();
  }
  // The acceptance comes before the payout check, so an offer that pays and leaves the list within
  // the emit is reported on the same frame.
  ObserveWorldOffers();
  ObservePayout();
  ObservePopups();
}

void SummariseOffers(std::ostream& out) {
  out << "offers: rewarded money offers paid " << g_run.moneyPaid;
  // ObservePayout stops after one payment, so moneyPaid is 0 or 1 and paidAmount is the whole sum.
  if (g_run.moneyPaid > 0) out << " (" << g_run.paidAmount << " Coins after a rewarded video)";
  out << ", booster zones paid " << g_run.zonesPaid << "\n";
  out << "offers: start offers shown " << g_run.startOffers << (g_run.firstStart ? " (first start of the game)" : "")
      << ", no-ads popups " << g_run.noAdsPopups << "\n";
}

}  // namespace brio::app
