#include "app/MetaBDemo.h"

#include <array>
#include <ostream>
#include <string>

#include "app/Content.h"
#include "core/progression/ProgressionNode.h"
#include "core/utils/CameraDrag.h"
#include "core/utils/JsonDateTime.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/levelsmap/LevelMapPartPresenter.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "meta/notifications/ServiceNotificationScheduler.h"
#include "meta/passiveincome/ModelPassiveIncomeCard.h"
#include "meta/rechargeable/RechargeableActions.h"
#include "world/looting/ServiceInventory.h"
#include "platform/Notifications.h"
#include "world/looting/LootableDefinition.h"

namespace brio::app {
namespace {

using Modules::LevelsMap::CafeData;
using Modules::LevelsMap::CafeStatus;
using Modules::LevelsMap::LevelMapPartModel;
using Modules::LevelsMap::LevelsMapFloorModel;
using Modules::LevelsMap::LevelsMapModel;
using Modules::LevelsMap::PlayerCarModel;

constexpr int kVenues = 3;
constexpr const char* kVenueNames[kVenues] = {"Corner Cafe", "Harbour Diner", "Rooftop Bistro"};

struct MetaBContent {
  std::array<engine::Ref<Core::Progression::ProgressionNode>, kVenues> nodes;
  std::array<engine::Ref<CafeData>, kVenues> cafes;
  engine::Ref<World::Looting::LootableDefinition> money;
  engine::Ref<Modules::RechargeableActions::RechargeableActionDefinition> daily;
  engine::Ref<Modules::InAppPurchases::LootReward> dailyReward;
};
MetaBContent g_content;

struct MetaBState {
  engine::Ref<LevelsMapModel> map;
  bool reported = false;
  int browseFrame = -1;
  bool closed = false;
  engine::Ref<Modules::PassiveIncome::Core::ModelPassiveIncomeCard> card;
  bool collected = false;
  engine::Ref<Modules::RechargeableActions::RechargeableActionModel> dailyModel;
  engine::Ref<Modules::RechargeableActions::GetMoneyOnRechargeableActionPerformed> dailyGrant;
  bool dailyReported = false;
};
MetaBState g_state;

const char* StatusName(CafeStatus s) {
  switch (s) {
    case CafeStatus::Locked: return "locked";
    case CafeStatus::Unlocked: return "open";
    case CafeStatus::UnlockedAndSelected: return "open and current";
  }
  return "?";
}

std::string FireTime(const platform::LocalNotification& n) {
  const auto t = Core::Utils::LocalDateTime::FromUtcSeconds(n.fireUtcSeconds, engine::WallClock::LocalOffsetSeconds());
  return Core::Utils::FormatIsoDateTime((t.UtcTicks() / Core::Utils::kTicksPerSecond) * Core::Utils::kTicksPerSecond,
                                        t.OffsetSeconds());
}

}  // namespace

std::vector<engine::Object*> CreateMetaBContent(engine::World& world, std::ostream& /*out*/) {
  g_state = {};
  // The venues pay in a money of their own, so the other demos' balances stay as they print them.
  auto* money = world.CreateAsset<World::Looting::LootableDefinition>("Dollars", [](World::Looting::LootableDefinition& d) {
    d.guid = "8a1c3e5f7b9d0a2c4e6f8b0d2a4c6e9f";
    d.iconLabel = "dollar";
  });
  for (int i = 0; i < kVenues; ++i) {
    const std::string n = std::to_string(i);
    // The first venue is owned from the start; the others wait for their purchase.
    auto* node = world.CreateAsset<Core::Progression::ProgressionNode>(
        "VenueNode" + n, [&](Core::Progression::ProgressionNode& p) { p.guid = "3c5e7a9b1d2f4a6c8e0b2d4f6a8c0e1" + n; });
    if (i == 0 && node->Progress.Value() < 1) node->SetProgress(1);
    g_content.nodes[static_cast<std::size_t>(i)] = node;
    g_content.cafes[static_cast<std::size_t>(i)] = world.CreateAsset<CafeData>("Venue" + n, [&](CafeData& d) {
      d._name = kVenueNames[i];
      d._levelIndex = i;
      d._requiredLevel = 1 + 4 * i;
      d._passiveIncomeLevels = {{money, 0.5f + static_cast<float>(i), 60 * (i + 1), 5}};
    });
  }
  g_content.money = money;
  auto* dailyNode = world.CreateAsset<Core::Progression::ProgressionNode>(
      "DailyMoneyNode", [](Core::Progression::ProgressionNode& p) { p.guid = "5e7a9c1b3d5f7a9c1e3b5d7f9a1c3e5b"; });
  g_content.daily = world.CreateAsset<Modules::RechargeableActions::RechargeableActionDefinition>(
      "DailyMoney", [&](Modules::RechargeableActions::RechargeableActionDefinition& d) { d._node = dailyNode; });
  g_content.dailyReward = world.CreateAsset<Modules::InAppPurchases::LootReward>(
      "DailyMoneyReward", [](Modules::InAppPurchases::LootReward& r) { r._rewards = {15, 30, 45}; });
  auto* notifications = world.CreateTemplate("Notifications");
  notifications->AddComponent<Modules::Notifications::ServiceNotificationScheduler>();
  return {notifications};
}

void BuildMetaBLevel() {
  auto* root = engine::CreateObject("LevelsMapRoot");
  auto* cameraObject = engine::CreateObject("LevelsMapCamera", root);
  auto& camera = cameraObject->AddComponent<engine::Camera>();
  auto& drag = cameraObject->AddComponent<Core::Utils::CameraDrag>([&](Core::Utils::CameraDrag& d) { d._camera = &camera; });
  auto* canvas = engine::CreateObject("LevelsMapCanvas", root);
  canvas->AddComponent<engine::Canvas>();
  auto& marker = engine::CreateObject("LevelsMapMarker", canvas)->AddComponent<engine::RectTransform>();
  auto& ops = root->AddComponent<Modules::LevelsMap::UI::UiLevelsMapOperations>(
      [&](Modules::LevelsMap::UI::UiLevelsMapOperations& o) {
        o._camera = &camera;
        o._markerTransform = &marker;
      });
  std::array<engine::Object*, 2> floorObjects{engine::CreateObject("LevelsMapFloor0", root),
                                              engine::CreateObject("LevelsMapFloor1", root)};
  std::array<LevelMapPartModel*, kVenues> parts{};
  for (int i = 0; i < kVenues; ++i) {
    const std::string n = std::to_string(i);
    auto* spot = engine::CreateObject("VenueSpot" + n, floorObjects[i < 2 ? 0 : 1]);
    spot->Tf().SetPosition({12.f * static_cast<float>(i), 8.f * static_cast<float>(i / 2), 0.f});
    auto* carObject = engine::CreateObject("VenueCar" + n, spot);
    carObject->AddComponent<engine::Renderer>();
    auto& car = carObject->AddComponent<PlayerCarModel>();
    auto* markerPoint = engine::CreateObject("VenueMarkerPoint" + n, spot);
    markerPoint->Tf().SetLocalPosition({0.f, 3.f, 0.f});
    spot->AddComponent<Modules::LevelsMap::LevelMapPartPresenter>();
    parts[static_cast<std::size_t>(i)] = &spot->AddComponent<LevelMapPartModel>([&](LevelMapPartModel& p) {
      p._animationTriggerKey = "Reveal" + n;
      p._cameraLocalPosition = {12.f * static_cast<float>(i), 20.f, -15.f};
      p._progressionNode = g_content.nodes[static_cast<std::size_t>(i)];
      p._cafeData = g_content.cafes[static_cast<std::size_t>(i)];
      p._playerCarModel = &car;
      p._markerPoint = &markerPoint->Tf();
      p._cafeDataPoint = &spot->Tf();
    });
  }
  auto& floor0 = floorObjects[0]->AddComponent<LevelsMapFloorModel>(
      [&](LevelsMapFloorModel& f) { f._parts = {parts[0], parts[1]}; });
  auto& floor1 = floorObjects[1]->AddComponent<LevelsMapFloorModel>(
      [&](LevelsMapFloorModel& f) { f._parts = {parts[2]}; });
  auto* mapCarObject = engine::CreateObject("LevelsMapCar", root);
  mapCarObject->AddComponent<engine::Renderer>();
  auto& mapCar = mapCarObject->AddComponent<PlayerCarModel>();
  auto& map = root->AddComponent<LevelsMapModel>([&](LevelsMapModel& m) {
    m._uiLevelsMapOperations = &ops;
    m._playerCarModel = &mapCar;
    m._floors = {&floor0, &floor1};
    m._cameraScrolling = &drag;
    m._camera = &camera;
  });
  ops._levelsMapModel = &map;
  g_state.map = &map;
  // The daily money action in its window: it pays the venues' own money (a fixed entry here, so the
  // conveyor's map stand-in, which is the registered map, decides nothing).
  auto* daily = engine::CreateObject("DailyMoneyWindow");
  daily->AddComponent<Modules::RechargeableActions::RechargeableActionHandler>(
      [](Modules::RechargeableActions::RechargeableActionHandler& h) { h._definition = g_content.daily; });
  auto& dailyModel = daily->AddComponent<Modules::RechargeableActions::RechargeableActionModel>(
      [](Modules::RechargeableActions::RechargeableActionModel& m) { m._definition = g_content.daily; });
  g_state.dailyGrant = &daily->AddComponent<Modules::RechargeableActions::GetMoneyOnRechargeableActionPerformed>(
      [&](Modules::RechargeableActions::GetMoneyOnRechargeableActionPerformed& g) {
        g._lootReward = g_content.dailyReward;
        g._isHardCurrency = true;
        g._hardLootEntry = World::Looting::LootEntry(g_content.money, 15);
        g._rechargeableActionModel = &dailyModel;
      });
  daily->AddComponent<Modules::RechargeableActions::ScheduleNotificationOnActionRecharged>(
      [&](Modules::RechargeableActions::ScheduleNotificationOnActionRecharged& n) { n._action = &dailyModel; });
  g_state.dailyModel = &dailyModel;
  g_state.dailyReported = false;
  g_state.reported = false;
  g_state.browseFrame = -1;
  g_state.closed = false;
}

void ObserveMetaB(std::ostream& out) {
  auto* map = g_state.map.TryGet();
  if (map == nullptr || map->CurrentLevelPart.Value() == nullptr) return;
  if (!g_state.reported) {
    g_state.reported = true;
    const auto floors = map->FloorModels();
    out << Stamp() << "levels map: " << map->LevelModels().size() << " venues on " << floors.size()
        << " floors; current venue " << map->CurrentLevelPart.Value()->CafeData()->Name() << "; floors shown:";
    for (auto* f : floors) out << " " << (f->Owner().ActiveSelf() ? "yes" : "no");
    out << "\n";
    for (auto* part : map->LevelModels())
      out << Stamp() << "levels map: " << part->CafeData()->Name() << " (level " << part->CafeData()->LevelIndex()
          << ", requires player level " << part->CafeData()->RequiredLevel() << "): "
          << StatusName(map->GetCafeStatus(part->CafeData())) << "\n";
    // The first venue's income card, as the venue window would show it.
    auto* first = map->LevelModels().front();
    auto& card = engine::CreateObject("PassiveIncomeCard")->AddComponent<Modules::PassiveIncome::Core::ModelPassiveIncomeCard>();
    card.Init(first->CafeData()->LevelIndex(), first->CafeData()->GetPassiveIncomeData());
    card.Refresh();
    g_state.card = &card;
    out << Stamp() << "passive income: " << first->CafeData()->Name() << " holds " << card.LabelAccumulations.Value()
        << " (" << card.LabelFillProgress.Value() << ", collectable in " << card.LabelTimeToCollect.Value() << ")\n";
    map->Show();
    g_state.browseFrame = static_cast<int>(engine::Time::FrameCount());
    out << Stamp() << "levels map: shown for browsing at " << map->CurrentLevelPart.Value()->CafeData()->Name()
        << " (close button " << (map->CloseButtonActive.Value() ? "on" : "off") << ", camera at "
        << Vec(map->CameraScrolling()->Owner().Tf().LocalPosition()) << ")\n";
    return;
  }
  if (!g_state.closed && engine::Time::FrameCount() >= g_state.browseFrame + 30) {
    g_state.closed = true;
    map->Close.Emit();
    out << Stamp() << "levels map: closed (visible " << (map->Visible.Value() ? "yes" : "no") << ")\n";
  }
  auto* card = g_state.card.TryGet();
  if (card != nullptr && !g_state.collected && card->CanCollect.Value()) {
    g_state.collected = true;
    const std::string held = card->LabelCurrentAccumulations.Value();
    card->BtnCollect.Emit();
    auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
    const auto* currency = card->Data.currencyDefinition.TryGet();
    out << Stamp() << "passive income: collected " << held << " " << (currency != nullptr ? currency->Name() : "?")
        << " from " << map->LevelModels().front()->CafeData()->Name() << " (balance "
        << (inventory != nullptr && currency != nullptr ? inventory->GetAmount(currency) : 0) << ", now holds "
        << card->LabelAccumulations.Value() << ")\n";
  }
  auto* dailyModel = g_state.dailyModel.TryGet();
  auto* daily = dailyModel != nullptr ? dailyModel->Definition() : nullptr;
  if (daily != nullptr && g_state.collected && !g_state.dailyReported) {
    g_state.dailyReported = true;
    if (daily->InCooldown.Value()) {
      out << Stamp() << "daily action: recharging, " << Modules::RechargeableActions::CountdownText(daily->RemainingTime.Value())
          << " left\n";
    } else {
      auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
      const int before = inventory != nullptr ? inventory->GetAmount(g_content.money.TryGet()) : 0;
      daily->Performed.Emit();
      const int after = inventory != nullptr ? inventory->GetAmount(g_content.money.TryGet()) : 0;
      auto* scheduler = Modules::Notifications::ServiceNotificationScheduler::Container().Resolve(true);
      out << Stamp() << "daily action: used; " << after - before << " " << g_content.money->Name() << " granted (balance "
          << after << "); recharged in " << Modules::RechargeableActions::CountdownText(daily->RemainingTime.Value())
          << "; reminder stored for local second "
          << (scheduler != nullptr ? scheduler->DailyOfferReadyTimestamp.Value() : 0) << "\n";
    }
  }
}

void SummariseMetaB(std::ostream& out) {
  int owned = 0;
  for (const auto& n : g_content.nodes)
    if (auto* node = n.TryGet(); node != nullptr && node->Progress.Value() > 0) ++owned;
  out << "venues owned: " << owned << " of " << kVenues << "\n";
  const auto scheduled = platform::LocalNotifications::Scheduled();
  out << "notifications scheduled: " << scheduled.size();
  for (const auto& n : scheduled) out << "; " << n.title << " at " << FireTime(n);
  out << "\n";
}

}  // namespace brio::app
