/*
 * Sets up the product assets and the purchase service that offer tests run against. SetUp calls
 * Products once, and a test that restarts the world calls it again so that the pointers held here
 * name objects of the current world. Nodes, products, catalogue and service are made in that
 * order, because later steps store pointers made by earlier ones.
 */
#pragma once
// A world with the shop service over a small catalogue, for the store offers
// and the product popups. Products are gated by one unlocked root node.

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "monetisation/shop/InAppPurchaseService.h"
#include "monetisation/shop/ProductsCatalog.h"
#include "monetisation/shop/PurchaseDefinition.h"
#include "monetisation/shop/ZephyrInAppPurchasesService.h"
#include "tests/support/EngineTest.h"

namespace offers_test {

using Modules::InAppPurchases::ProductType;
using Modules::InAppPurchases::PurchaseDefinition;

class ShopTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Products();
  }

  // The catalogue and the service again (after a restart too).
  void Products() {
    // Must come first: locked and the products below copy this pointer, and would otherwise hold
    // null or a node of the previous world.
    gate = World().CreateAsset<Core::Progression::ProgressionNode>("Gate", [](auto& n) { n.guid = "gate"; });
    locked = World().CreateAsset<Core::Progression::ProgressionNode>("Locked", [&](auto& n) {
      n.guid = "locked";
      n.parent = gate;
      n.parentStep = 5;
    });
    noAds = Product("noads", ProductType::NonConsumable);
    coinsPack = Product("coins", ProductType::Consumable);
    magnet = Product("magnet", ProductType::NonConsumable);
    auto* catalog = World().CreateAsset<Modules::InAppPurchases::ProductsCatalog>("Catalog", [&](auto& c) {
      c._purchaseAllDefinitions = {noAds, coinsPack, magnet};
    });
    shop = &World().CreateObject("Shop")->AddComponent<Modules::InAppPurchases::ZephyrInAppPurchasesService>(
        [&](auto& s) { s._catalog = catalog; });
  }

  PurchaseDefinition* Product(const std::string& id, ProductType type) {
    return World().CreateAsset<PurchaseDefinition>(id, [&](PurchaseDefinition& d) {
      // The guid differs from the id: Product("magnet", ...) gets p_magnet, which is the form that
      // turns up in stored keys such as OfferPerformed_p_magnet.
      d.guid = "p_" + id;
      d._id = id;
      d._productType = type;
      d._progressionNode = gate;
    });
  }

  // Steps are a fixed 1/60 s, so 20 frames are about 0.33 s and 60 frames are 1 s.
  void Frames(int n = 1) { World().Frames(n, 1.0 / 60.0); }

  Core::Progression::ProgressionNode* gate = nullptr;
  Core::Progression::ProgressionNode* locked = nullptr;
  PurchaseDefinition* noAds = nullptr;
  PurchaseDefinition* coinsPack = nullptr;
  PurchaseDefinition* magnet = nullptr;
  Modules::InAppPurchases::ZephyrInAppPurchasesService* shop = nullptr;
};

}  // namespace offers_test
