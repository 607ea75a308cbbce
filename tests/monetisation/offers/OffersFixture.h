/*
 * Wires the reward path that offer tests walk through by hand: standing near an offer opens the
 * dialog, accepting it calls ScriptedVideos, and Reward() plays the part of the finished video.
 * Analytics records end up in the Recorder, which sorts them into plain lists to compare. SetUp()
 * builds parts before the parts that point to them and ends with one frame, so that tests begin
 * with started components. Offers, points and spawners are left to the tests.
 */
#pragma once
// A world with analytics that record the offer records, an inventory with
// coins, a camera at the origin looking down +z (points behind it, z < 0, are
// out of sight), a player with the offer activator and a walker, the offer
// dialog, and a scripted rewarded-video service.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/EventBoosterOffer.h"
#include "core/analytics/EventBotOffer.h"
#include "core/analytics/EventMoneyOffer.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/ads/ServiceRewarded.h"
#include "monetisation/offers/ModelRewardedOffer.h"
#include "monetisation/offers/ModelRewardedOfferDialog.h"
#include "monetisation/offers/ServiceRewardedOfferSpawner.h"
#include "tests/support/EngineTest.h"
#include "world/camera/ServiceCamera.h"
#include "world/looting/EventLootTransaction.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/NMWalkComponent.h"

namespace offers_test {

using ::Core::Progression::ProgressionNode;
using ::Modules::Boosters::Core::BoosterDefinition;
using ::World::Looting::LootableDefinition;
using ::World::Looting::ServiceInventory;

class Recorder : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(Recorder, Core::Analytics::AAnalyticsProvider)

 public:
  std::vector<std::string> suggested;
  // Copies, because a payload may be a temporary that is gone after Send().
  std::vector<Core::Analytics::EventMoneyOffer> money;
  std::vector<std::string> boosters;
  int bots = 0;
  std::vector<std::string> references;  // reason references of money received
  // The checks are independent, not an else chain: a payload of two kinds lands in both lists, a
  // subclass counts as its base, and other records are ignored.
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    if (auto* r = dynamic_cast<const Monetisation::Ads::EventRewardedSuggested*>(&payload)) suggested.push_back(r->PlacementId);
    if (auto* r = dynamic_cast<const Core::Analytics::EventMoneyOffer*>(&payload)) money.push_back(*r);
    if (auto* r = dynamic_cast<const Core::Analytics::EventBoosterOffer*>(&payload)) boosters.push_back(r->BoosterName());
    if (dynamic_cast<const Core::Analytics::EventBotOffer*>(&payload) != nullptr) ++bots;
    if (auto* t = dynamic_cast<const ::World::Looting::EventLootTransaction*>(&payload))
      references.push_back(t->ReasonReference.value_or("<none>"));
  }
};

// Records every show; the test decides when a reward arrives.
class ScriptedVideos : public Monetisation::Ads::ServiceRewarded {
  BRIO_COMPONENT(ScriptedVideos, Monetisation::Ads::ServiceRewarded)

 public:
  std::vector<std::string> placements;
  // One entry per show, at the same index as in placements. Entries stay after they fire, so a
  // test can send a second reward for the same show.
  std::vector<RewardCallback> callbacks;
  void Show(RewardCallback callback, const std::string& placement) override {
    placements.push_back(placement);
    callbacks.push_back(std::move(callback));
  }
  void Reward(const std::string& id = "imp-1") {
    // Needs at least one earlier Show(). The callback is copied because it may lead to another
    // Show(), which can reallocate the vector while the stored one still runs.
    auto cb = callbacks.back();
    cb(id);
  }
};

class OffersTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* analytics = World().CreateObject("Analytics");
    analytics->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    recorder = &analytics->AddComponent<Recorder>();
    inventory = &World().CreateObject("Inventory")->AddComponent<ServiceInventory>();
    // The definition below points at the component on this template, so the template comes first.
    auto* itemTemplate = World().CreateTemplate("CoinItem");
    auto* item = &itemTemplate->AddComponent<::World::Looting::ModelLootable>();
    coins = World().CreateAsset<LootableDefinition>("Coins", [&](LootableDefinition& d) {
      d.guid = "coins";
      d.iconLabel = "coin";
      d.template_ = item;
    });
    auto* cam = World().CreateObject("Main Camera");
    cam->Tf().SetPosition({0, 0, 0});
    cam->AddComponent<engine::Camera>();
    cam->AddComponent<::World::Camera::ServiceCamera>();
    videos = &World().CreateObject("Videos")->AddComponent<ScriptedVideos>();
    dialog = &World().CreateObject("Dialog")->AddComponent<Monetisation::Offers::ModelRewardedOfferDialog>();
    // Made before the player, since the walker's set-up reads it, just as the activator's reads
    // the walker.
    speedBooster = Booster("Speed");
    auto* p = World().CreateObject("Player");
    walker = &p->AddComponent<::World::Player::NMWalkComponent>([&](auto& w) { w.booster = speedBooster; });
    activator = &p->AddComponent<Monetisation::Offers::RewardedBundleActivator>([&](auto& a) { a.walker = walker; });
    World().Frames(1);
  }

  // The name doubles as guid and title. Tests that expect a free offer pass 1 as freeAttempts.
  BoosterDefinition* Booster(const std::string& name, int freeAttempts = 0) {
    return World().CreateAsset<BoosterDefinition>(name, [&](BoosterDefinition& b) {
      b.guid = name;
      b.title = name;
      b.freeAttempts = freeAttempts;
    });
  }

  ProgressionNode* Node(const std::string& guid, int level) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    n->SetProgress(level);
    return n;
  }

  // The point accepts the one given definition. A negative z puts it behind the camera, where an
  // ignored offer may be moved.
  Monetisation::Offers::RewardedOfferSpawnPoint* Point(const engine::Vector3& at,
                                                      Monetisation::Offers::RewardedOfferDefinition* allowed) {
    auto* o = World().CreateObject("Point");
    o->Tf().SetPosition(at);
    return &o->AddComponent<Monetisation::Offers::RewardedOfferSpawnPoint>([&](auto& p) { p.allowed = {allowed}; });
  }

  // Jumps without touching the walker's MoveSpeed, so the player still counts as standing unless a
  // test sets a speed.
  void MovePlayer(const engine::Vector3& at) { activator->Owner().Tf().SetPosition(at); }
  // At the default step 60 frames are one second: Frames(70) is about 1.17 s and Frames(15) is
  // 0.25 s.
  void Frames(int n, double dt = 1.0 / 60.0) { World().Frames(n, dt); }

  Recorder* recorder = nullptr;
  ServiceInventory* inventory = nullptr;
  LootableDefinition* coins = nullptr;
  ScriptedVideos* videos = nullptr;
  Monetisation::Offers::ModelRewardedOfferDialog* dialog = nullptr;
  BoosterDefinition* speedBooster = nullptr;
  ::World::Player::NMWalkComponent* walker = nullptr;
  Monetisation::Offers::RewardedBundleActivator* activator = nullptr;
};

}  // namespace offers_test
