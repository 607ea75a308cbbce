/*
 * Builds a small shop and plays a scripted customer in it. CreateShopContent resets the shared
 * state and makes the assets, BuildShopLevel adds the grants, the balance label and the coin burst
 * to a level, and ObserveShop runs once a frame to make the purchases when they are due and to
 * print what they did. The assets are shared through g_content and the script's progress through
 * g_run, so the content must be created before the other two run. Purchases go through
 * PurchaseFromDemo, which tries the shop window's card before it turns to the service itself.
 */
#include "app/ShopDemo.h"
#include "app/OffersDemo.h"
#include "app/ShopWindowDemo.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "monetisation/ads/ServiceBanner.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "monetisation/shop/IShopWindow.h"
#include "monetisation/shop/MoneyParticles.h"
#include "monetisation/shop/ProductGrants.h"
#include "monetisation/shop/ProductsCatalog.h"
#include "monetisation/shop/ZephyrInAppPurchasesService.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelBalanceLabel.h"
#include "world/looting/ServiceInventory.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Modules::Boosters::Core::BoosterDefinition;
using Modules::InAppPurchases::InAppPurchaseService;
using Modules::InAppPurchases::MoneyParticlesAnimation;
using Modules::InAppPurchases::ProductsCatalog;
using Modules::InAppPurchases::ProductType;
using Modules::InAppPurchases::PurchaseDefinition;
using Monetisation::Ads::ServiceBanner;
using Monetisation::Ads::ServiceInterstitial;

// These ids tie the script to the assets: CreateShopContent gives them to the products and
// PurchaseFromDemo searches by them, so both sides must use the same constant.
constexpr const char* kGoldPack = "7a1c3e5b9d2f4a6c8e0b1d3f5a7c9e2b";
constexpr const char* kNoAds = "8b2d4f6a0c3e5b7d9f1a2c4e6b8d0f3c";
constexpr const char* kEndless = "9c3e5a7b1d4f6a8c0e2b3d5f7a9c1e4d";
constexpr const char* kBundle = "0d4f6b8c2e5a7c9e1f3b4d6a8c0e2f5e";
constexpr int kGoldAmount = 500;
constexpr double kMoneyAfter = 4.0;    // real seconds after the level is ready
// Half a second after the money product, so the two purchases fall in separate frames and their
// output can be told apart.
constexpr double kEndlessAfter = 4.5;
constexpr double kNoAdsAfter = 5.0;    // and not before the banner has shown
constexpr long kNoAdsLateShare = 10;   // the first run takes no-ads in its last tenth

// The holder of the shop button among the shop service's children, until the
// shop window module brings its own.
class DemoShopButtonHolder : public engine::Component, public Modules::InAppPurchases::IShopButtonCanvas {
  BRIO_COMPONENT(DemoShopButtonHolder, engine::Component)
};

// Plain pointers to assets made through the world, not owned here. They are null until
// CreateShopContent fills them, and it clears them first so that nothing from an earlier world
// remains.
struct ShopContent {
  World::Looting::LootableDefinition* gold = nullptr;
  BoosterDefinition* turbo = nullptr;
  ProgressionNode* turboInfinite = nullptr;
  ProductsCatalog* catalog = nullptr;
  PurchaseDefinition* goldPack = nullptr;
  PurchaseDefinition* noAds = nullptr;
  PurchaseDefinition* endless = nullptr;
  PurchaseDefinition* bundle = nullptr;
};
ShopContent g_content;

// The script's progress over one run. The "taken" flags mean that a purchase was tried, not that
// it succeeded, which limits each product to one attempt.
struct ShopRun {
  std::ostream* out = nullptr;
  // Negative until the first frame on which the level and the shop service are both ready; the
  // script's delays count from that moment.
  double readyAt = -1;
  bool moneyTaken = false, endlessTaken = false, noAdsTaken = false, noAdsNoted = false;
  bool bannerSeen = false;
  int goldBefore = 0, goldAfter = 0;
  // The burst's running total of coins before the purchase; ReportBurst subtracts it to count this
  // purchase's coins alone.
  int coinsAtPurchase = 0;
  bool burstReported = false;
  engine::Ref<World::Looting::ModelBalanceLabel> goldLabel;  // the level's Gold label, kept: no scene search a frame
  // The no-ads effect, watched over the frames after the purchase.
  int noAdsFrames = -1;
  // Read before the product is taken and compared again some frames later to tell whether the
  // timer has stopped.
  float countdownAtPurchase = 0.f;
  bool effectReported = false;
  std::vector<std::string> granted;
};
ShopRun g_run;

// Reads as zero while there is no inventory service, so callers can print it without a check.
int Gold() {
  auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
  return inventory != nullptr ? inventory->GetAmount(g_content.gold) : 0;
}

// The timer uses a special value for "no countdown yet", which must not be printed as a number of
// seconds.
std::string CountdownText(float timer) {
  return timer == ServiceInterstitial::kNotStarted ? std::string("not started") : Fixed(timer) + " s";
}

MoneyParticlesAnimation* Burst() { return MoneyParticlesAnimation::Container().Resolve(true); }

void TakeMoney(std::ostream& out) {
  // Set before the attempt, so a refused purchase is not tried again on each later frame.
  g_run.moneyTaken = true;
  g_run.goldBefore = Gold();
  auto* burst = Burst();
  // Must be read before the purchase, which may already spawn coins within the call.
  g_run.coinsAtPurchase = burst != nullptr ? burst->CoinsSpawned() : 0;
  if (!PurchaseFromDemo(kGoldPack)) return;
  // The balance is read again in the same frame, so the grant must have run by then for the line
  // to show it. With 120 Gold before and the pack's 500 added, the line says 120 -> 620 and the
  // summary lists "gold_pack (500 Gold)".
  g_run.goldAfter = Gold();
  out << Stamp() << "shop: takes \"" << g_content.goldPack->Id() << "\" (money product); Gold balance "
      << g_run.goldBefore << " -> " << g_run.goldAfter << "; the coins burst towards the Gold balance label\n";
  g_run.granted.push_back(g_content.goldPack->Id() + " (" + std::to_string(g_run.goldAfter - g_run.goldBefore) +
                          " Gold)");
}

void TakeEndless(std::ostream& out) {
  g_run.endlessTaken = true;
  // The endless booster is a one-time product. If its ownership has come over from an earlier run,
  // the state is printed and nothing is bought or added to this run's grants.
  if (g_content.endless->Active.Value()) {
    out << Stamp() << "shop: \"" << g_content.endless->Id() << "\" is owned from an earlier run; booster "
        << g_content.turbo->title << " endless: " << (g_content.turbo->IsInfinite() ? "yes" : "no") << "\n";
    return;
  }
  if (!PurchaseFromDemo(kEndless)) return;
  // Compared with the exact marker for "no end", so that the marker is printed as "never" and not
  // as a time.
  const bool forever = g_content.turbo->EndTime() == BoosterDefinition::kForever;
  out << Stamp() << "shop: takes \"" << g_content.endless->Id() << "\" (endless booster); booster "
      << g_content.turbo->title << " active: " << (g_content.turbo->Active() ? "yes" : "no")
      << ", ends: " << (forever ? "never" : Fixed(g_content.turbo->EndTime()) + " s")
      << ", kept across runs: " << (g_content.turbo->IsInfinite() ? "yes" : "no") << "; bundle \""
      << g_content.bundle->Id() << "\" " << (g_content.bundle->Active.Value() ? "hidden" : "still offered") << "\n";
  g_run.granted.push_back(g_content.endless->Id() + " (" + g_content.turbo->title + " endless)");
}

void TakeNoAds(std::ostream& out) {
  g_run.noAdsTaken = true;
  auto* interstitial = ServiceInterstitial::Container().Resolve(true);
  auto* node = interstitial != nullptr ? interstitial->nodeNoAds.TryGet() : nullptr;
  // Taken before the purchase, since the grant raises this same node. In the output -1 stands for
  // "no service or no node", not for a level.
  const int before = node != nullptr ? node->Progress.Value() : -1;
  g_run.countdownAtPurchase = interstitial != nullptr ? interstitial->TimerActive() : 0.f;
  // Remembered before the purchase, because taking the product may close the popup and the line
  // below still has to say where it came from.
  const bool fromPopup = NoAdsPopupOpen();
  // Both routes report only whether the purchase was set off. On false the script ends here, and
  // since noAdsTaken is already set there is no second attempt.
  if (fromPopup ? !TakeFromNoAdsPopup(out) : !PurchaseFromDemo(kNoAds)) return;
  // Setting off a purchase does not prove that it was granted, so ownership is tested before
  // success is printed.
  if (!g_content.noAds->Active.Value()) {
    out << Stamp() << "shop: \"" << g_content.noAds->Id() << "\" was not granted\n";
    return;
  }
  out << Stamp() << "shop: takes \"" << g_content.noAds->Id() << "\" (no ads" << (fromPopup ? ", from its popup" : "")
      << "); no-ads node " << before << " -> " << (node != nullptr ? node->Progress.Value() : -1)
      << ", interstitial countdown " << CountdownText(g_run.countdownAtPurchase) << "\n";
  // Leaving -1 arms ReportNoAdsEffect, which counts up from here.
  g_run.noAdsFrames = 0;
  g_run.granted.push_back(g_content.noAds->Id() + " (ads off)");
}

// The countdown holds still and the banner is down once the services have run a few frames.
void ReportNoAdsEffect(std::ostream& out) {
  if (g_run.noAdsFrames < 0 || g_run.effectReported) return;
  // ObserveShop calls this in the purchase frame too, so the count is 1 there, 2 on the next call
  // and 3 on the one after, when the line is printed. That gives the services time to react to the
  // node.
  if (++g_run.noAdsFrames < 3) return;
  g_run.effectReported = true;
  auto* interstitial = ServiceInterstitial::Container().Resolve(true);
  auto* banner = ServiceBanner::Container().Resolve(true);
  const float now = interstitial != nullptr ? interstitial->TimerActive() : 0.f;
  out << Stamp() << "shop: with no ads the interstitial countdown "
      << (now == g_run.countdownAtPurchase ? "stopped at " + CountdownText(now) : "still runs: " + CountdownText(now))
      << "; banner " << (banner != nullptr && banner->BannerVisible() ? "still shown" : "hidden")
      << ", ads allowed: " << (banner != nullptr && banner->AdsAllowed() ? "yes" : "no") << "\n";
}

void ReportBurst(std::ostream& out) {
  // Waits over as many frames as the coins need and prints once. Each early return below means
  // "not yet", so the function is simply called again on the next frame.
  if (!g_run.moneyTaken || g_run.burstReported) return;
  auto* burst = Burst();
  if (burst == nullptr) return;
  // Coins made since the purchase: a total of 7 before and 13 now gives 6.
  const int flown = burst->CoinsSpawned() - g_run.coinsAtPurchase;
  auto* label = g_run.goldLabel.TryGet();
  // A destroyed or inactive label cannot show the landing, and with no new coins an empty icon
  // would pass for a finished burst.
  if (label == nullptr || !label->Owner().ActiveInHierarchy() || flown == 0) return;
  // Every coin of the burst has been made and has landed (none left on the icon).
  auto* icon = label->moneyIcon.TryGet();
  const bool landed = icon != nullptr && icon->Owner().Children().empty();
  // The label must also have received the new balance. Its text may still be counting up at this
  // point, which is why the line prints both the text and the amount.
  if (!landed || label->Amount != g_run.goldAfter) return;
  g_run.burstReported = true;
  out << Stamp() << "shop: " << flown << " coins landed on the Gold balance label, which shows " << label->Label.Value()
      << " on its way to " << label->Amount << "\n";
}

}  // namespace

std::vector<engine::Object*> CreateShopContent(engine::World& world, std::ostream& /*out*/) {
  // Both records are cleared before anything is built, so a second world in the same process
  // starts its script afresh.
  g_content = {};
  g_run = {};
  // The coin is a template, not a live object; the currency refers to it as its particle.
  auto* coin = &world.CreateTemplate("GoldCoin")->AddComponent<engine::RectTransform>();
  g_content.gold = world.CreateAsset<World::Looting::LootableDefinition>("Gold", [&](World::Looting::LootableDefinition& d) {
    d.guid = "1e5a7c9d3f6b8d0a2c4e5f7b9d1a3c6f";
    d.iconLabel = "gold";
    d.particle = coin;
  });
  // One gate node is shared by all four products.
  auto* gate = world.CreateAsset<ProgressionNode>("ShopGate", [](ProgressionNode& n) { n.guid = "2f6b8d0e4a7c9e1b3d5f6a8c0e2b4d7a"; });
  g_content.turboInfinite = world.CreateAsset<ProgressionNode>(
      "TurboInfinite", [](ProgressionNode& n) { n.guid = "3a7c9e1f5b8d0f2c4e6a7b9d1f3c5e8b"; });
  g_content.turbo = world.CreateAsset<BoosterDefinition>("Turbo", [&](BoosterDefinition& b) {
    b.guid = "4b8d0f2a6c9e1a3d5f7b8c0e2a4d6f9c";
    b.title = "Turbo";
    // The link that makes the booster permanent: BuildShopLevel adds a grant that upgrades this
    // same node when the endless product is bought.
    b.infinitePurchased = g_content.turboInfinite;
  });
  // The body runs while the asset is being created, so guid, id, type and gate are set together
  // for every product.
  auto product = [&](const char* name, const char* id, const char* guid, ProductType type) {
    return world.CreateAsset<PurchaseDefinition>(name, [&](PurchaseDefinition& d) {
      d.guid = guid;
      d._id = id;
      d._productType = type;
      d._progressionNode = gate;
    });
  };
  // In a store a consumable can be bought again and again, whereas a non-consumable is owned from
  // then on. The ownership checks of the script concern the second kind.
  g_content.goldPack = product("GoldPack", "gold_pack", kGoldPack, ProductType::Consumable);
  g_content.noAds = product("NoAdsProduct", "no_ads", kNoAds, ProductType::NonConsumable);
  g_content.endless = product("EndlessTurbo", "endless_turbo", kEndless, ProductType::NonConsumable);
  g_content.bundle = product("StarterBundle", "starter_bundle", kBundle, ProductType::NonConsumable);
  g_content.bundle->_isBundle = true;
  // Needs the two products made above; built any earlier, the bundle would hold null references.
  g_content.bundle->_bundleDefinitions = {g_content.noAds, g_content.endless};
  g_content.catalog = world.CreateAsset<ProductsCatalog>("Products", [&](ProductsCatalog& c) {
    c._purchaseAllDefinitions = {g_content.goldPack, g_content.noAds, g_content.endless, g_content.bundle};
  });

  auto* shop = world.CreateTemplate("Shop");
  auto* holder = world.CreateTemplateChild(shop, "ShopButtonCanvas");
  holder->SetActive(false);
  holder->AddComponent<DemoShopButtonHolder>();
  // The service gets its catalogue as the component is added to the template, so every spawned
  // copy refers to the same products.
  shop->AddComponent<Modules::InAppPurchases::ZephyrInAppPurchasesService>(
      [&](Modules::InAppPurchases::ZephyrInAppPurchasesService& s) { s._catalog = g_content.catalog; });
  // Returned as a template; spawning it is the caller's task.
  return {shop};
}

// Runs once for each level scene, since the objects made here belong to that scene. Assets are not
// made again: the grants point at those in g_content, so CreateShopContent must have run.
void BuildShopLevel() {
  auto* canvas = engine::CreateObject("ShopCanvas");
  canvas->AddComponent<engine::Canvas>();
  auto* start = engine::CreateObject("BurstStart", canvas);
  auto& startRect = start->AddComponent<engine::RectTransform>();
  start->Tf().SetPosition({0.f, -200.f, 0.f});
  canvas->AddComponent<MoneyParticlesAnimation>([&](MoneyParticlesAnimation& a) { a._startPoint = &startRect; });
  auto* labelObject = engine::CreateObject("GoldLabel", canvas);
  auto* icon = engine::CreateObject("GoldIcon", labelObject);
  icon->Tf().SetPosition({-300.f, 400.f, 0.f});
  auto& image = icon->AddComponent<engine::Image>();
  // Points at the label of the level built last, so after a level change the script watches the
  // new label. The Ref lets users find out through TryGet that an old label is gone.
  g_run.goldLabel = &labelObject->AddComponent<World::Looting::ModelBalanceLabel>([&](World::Looting::ModelBalanceLabel& l) {
    l.definition = g_content.gold;
    l.moneyIcon = &image;
  });

  auto* grants = engine::CreateObject("ShopGrants");
  auto* money = engine::CreateObject("GoldPackGrant", grants);
  money->AddComponent<Modules::InAppPurchases::GetMoneyOnPurchaseCompleted>(
      [](Modules::InAppPurchases::GetMoneyOnPurchaseCompleted& g) {
        g._purchaseDefinition = g_content.goldPack;
        g._isHardCurrency = true;
        // The pack's content: 500 of the demo's own Gold, the same currency that Gold() reads and
        // the label shows.
        g._hardLootEntry = World::Looting::LootEntry(g_content.gold, kGoldAmount);
      });
  money->AddComponent<Modules::InAppPurchases::MoneyParticlesOnPurchaseCompleted>(
      [](Modules::InAppPurchases::MoneyParticlesOnPurchaseCompleted& m) { m._randomParticlesAmount = {5, 8}; });
  auto* endless = engine::CreateObject("EndlessTurboGrant", grants);
  // Buying the endless product sets off two grants. This one starts the booster now; the next
  // raises the node that lets later runs know it was bought.
  endless->AddComponent<Modules::InAppPurchases::ExecuteInfiniteBoosterOnPurchaseCompleted>(
      [](Modules::InAppPurchases::ExecuteInfiniteBoosterOnPurchaseCompleted& g) {
        g._purchaseDefinition = g_content.endless;
        g._boosterDefinition = g_content.turbo;
      });
  endless->AddComponent<Modules::InAppPurchases::UpgradeNodeOnPurchaseCompleted>(
      [](Modules::InAppPurchases::UpgradeNodeOnPurchaseCompleted& g) {
        g._purchaseDefinition = g_content.endless;
        g._progressionNode = g_content.turboInfinite;
      });
  // The node belongs to the interstitial service, so it is looked up while the level is being
  // built. Without that service the grant is made with no node to raise.
  auto* interstitial = ServiceInterstitial::Container().Resolve(true);
  engine::CreateObject("NoAdsGrant", grants)
      ->AddComponent<Modules::InAppPurchases::UpgradeNodeOnPurchaseCompleted>(
          [&](Modules::InAppPurchases::UpgradeNodeOnPurchaseCompleted& g) {
            g._purchaseDefinition = g_content.noAds;
            if (interstitial != nullptr) g._progressionNode = interstitial->nodeNoAds;
          });
}

// True means that the purchase was set off, not that it was granted; callers who need to know
// check the product's Active value or the balance.
bool PurchaseFromDemo(const std::string& guid) {
  if (TakeThroughShopCard(guid)) return true;  // through the shop window's card, as a player would
  auto* shop = InAppPurchaseService::Container().Resolve(true);
  auto* catalog = shop != nullptr ? shop->Catalog() : nullptr;
  if (catalog == nullptr) return false;
  // The fallback when no card can be clicked, for instance when there is no window or its tab is
  // locked. It searches the accepted products, so one the catalogue has not accepted gives false.
  for (auto* d : catalog->AcceptedDefinitionsList()) {
    if (d->guid != guid) continue;
    shop->InitiatePurchase(d);
    return true;
  }
  return false;
}

// The first run takes the no-ads product from the popup that an interstitial's
// close opened, late in the run, so the interstitials the ad demos show before
// still come; a run in seconds takes it as soon as the popup is open.
bool NoAdsFromPopupDue(const RunReport& report) {
  if (!NoAdsPopupOpen()) return false;
  // A negative last frame means the run is limited in another way, so there is no last tenth to
  // wait for.
  if (report.lastFrame < 0) return true;
  // With a last frame of 600 this is due from 600 - 60 = 540 on. The division drops the remainder:
  // with a last frame of 5 the tenth is 0 and only frame 5 itself qualifies.
  return engine::Time::FrameCount() >= report.lastFrame - report.lastFrame / kNoAdsLateShare;
}

void ObserveShop(const RunReport& report, std::ostream& out) {
  g_run.out = &out;
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  // Nothing happens until the scenes are ready and the shop service exists. The same test also
  // pauses the script if either goes away later.
  if (sm == nullptr || !sm->Ready.Value() || InAppPurchaseService::Container().Resolve(true) == nullptr) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  // Set once. A later spell without readiness does not restart the clock: ready at 10 s means
  // money at 14 s, the booster at 14.5 s and no-ads at 15 s at the earliest.
  if (g_run.readyAt < 0) g_run.readyAt = now;
  const double since = now - g_run.readyAt;
  // Latched, because the banner may be hidden again by the time the no-ads product is due.
  if (auto* banner = ServiceBanner::Container().Resolve(true); banner != nullptr && banner->BannerVisible())
    g_run.bannerSeen = true;
  if (!g_run.moneyTaken && since >= kMoneyAfter) TakeMoney(out);
  if (!g_run.endlessTaken && since >= kEndlessAfter) TakeEndless(out);
  // Checked on every frame after the delay, since the popup or the banner may come much later.
  // Either flag ends the waiting: one for a purchase tried, the other for a product found to be
  // owned.
  if (!g_run.noAdsTaken && !g_run.noAdsNoted && since >= kNoAdsAfter) {
    if (g_content.noAds->Active.Value()) {
      g_run.noAdsNoted = true;
      out << Stamp() << "shop: \"" << g_content.noAds->Id() << "\" is owned from an earlier run: no interstitials, no banner\n";
    } else if (NoAdsFromPopupDue(report) || (engine::Prefs::GetInt("RunCount", 0) >= 2 && g_run.bannerSeen)) {
      TakeNoAds(out);
    }
  }
  // The reports follow the purchases, so they see the state that a purchase has left in this same
  // frame.
  ReportBurst(out);
  ReportNoAdsEffect(out);
}

// Prints two different things: the grants this run's script made, and everything owned now, which
// includes products from earlier runs.
void SummariseShop(std::ostream& out) {
  std::string granted;
  for (const auto& g : g_run.granted) granted += (granted.empty() ? "" : ", ") + g;
  out << "shop purchase granted: " << (granted.empty() ? std::string("none") : granted) << "\n";
  std::string owned;
  if (g_content.catalog != nullptr)
    for (auto* d : g_content.catalog->AcceptedDefinitionsList())
      if (d->Active.Value()) owned += (owned.empty() ? "" : ", ") + d->Id();
  out << "shop: products owned: " << (owned.empty() ? std::string("none") : owned) << "; Gold balance " << Gold()
      << "\n";
}

}  // namespace brio::app
