/*
 * Scripts the levels-map side of the demo and prints what it observes. The content step first
 * moves the wall clock on from the last run, then makes the assets that each level build wires
 * into a map, a popup, a venue window and a daily action. Per-frame observation then works through
 * one-shot steps held in a shared state: report and browse the map, close it, collect income, buy
 * the next venue and use the daily action. Two of these steps register this map for a while and
 * hand the registration back afterwards. The summary at the end stores the clock that the next run
 * starts from.
 */
#include "app/MetaBDemo.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string>

#include "app/Content.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "core/utils/CameraDrag.h"
#include "core/utils/JsonDateTime.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/levelsmap/LevelMapPartPresenter.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "meta/levelsmap/screen/LevelsMapPresenter.h"
#include "meta/levelsmap/screen/UiNewCafePopupModel.h"
#include "meta/levelsmap/window/CafeWindow.h"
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

// Sizes the content arrays and the reveal states, but the level wiring also counts on three: floor
// 0 is given parts 0 and 1 and floor 1 is given part 2. A fourth venue would get a spot under
// floor 1 without being in that floor's part list, so the floors have to change together with this
// number.
constexpr int kVenues = 3;
// The index here is also the venue's level index and its place in the node array; the summary
// looks up names by both, so the order has to stay the same everywhere.
constexpr const char* kVenueNames[kVenues] = {"Corner Cafe", "Harbour Diner", "Rooftop Bistro"};
// Where the last run's wall clock stopped: the next run on the same data starts ten minutes after it.
constexpr const char* kWallClockKey = "MetaBDemoWallClock";
// In seconds, added to the stored clock before anything of the new run is created.
constexpr double kBetweenRuns = 600.0;
// Frames before the run's end at which the next venue is bought: its reveal and popup fit in them.
constexpr long kPurchaseLead = 100;
// The map takes the screen, the camera and the joystick while it shows: never before the other
// demos' scripted walks and drags of the first 600 frames are over.
constexpr long kPurchaseEarliest = 552;
// A frame number, and not a hard limit: a purchase that falls due earlier brings the collection
// forward to its own frame.
constexpr std::int64_t kCollectEarliest = 600;

// The assets, made once before the scenes and then read by each level build, by the observation
// and by the summary. They stay the same when a level is built again, while the state below is
// pointed at the new level's objects.
struct MetaBContent {
  std::array<engine::Ref<Core::Progression::ProgressionNode>, kVenues> nodes;
  std::array<engine::Ref<CafeData>, kVenues> cafes;
  engine::Ref<World::Looting::LootableDefinition> money;
  engine::Ref<Modules::RechargeableActions::RechargeableActionDefinition> daily;
  engine::Ref<Modules::InAppPurchases::LootReward> dailyReward;
  engine::Ref<engine::AnimatorController> mapAnimation;
  engine::Ref<Modules::PassiveIncome::Core::ModelPassiveIncomeCard> cardTemplate;
};
MetaBContent g_content;

// References into the level built last, together with the flags that make each scripted step
// happen once. The references go through TryGet before use, since the steps run frames after the
// build and must cope with an object that is gone.
struct MetaBState {
  engine::Ref<LevelsMapModel> map;
  bool reported = false;
  // The frame on which the map was opened for browsing; the closing step counts from it. It is -1
  // until the first report, and the closing step cannot be reached before that report.
  int browseFrame = -1;
  bool closed = false;
  engine::Ref<Modules::PassiveIncome::Core::ModelPassiveIncomeCard> card;
  bool collected = false;
  engine::Ref<Modules::RechargeableActions::RechargeableActionModel> dailyModel;
  engine::Ref<Modules::RechargeableActions::GetMoneyOnRechargeableActionPerformed> dailyGrant;
  bool dailyReported = false;
  engine::Ref<Modules::LevelsMap::UI::UiNewCafePopupModel> popup;
  engine::Ref<Modules::LevelsMap::UI::UiNewCafePopupView> popupView;
  engine::Ref<Modules::LevelsMap::UI::UiNewCafePopupAnimation> popupEntrance;
  bool bought = false;
  // Set by the popup's entrance when its animation completes. The button press waits for it, so a
  // run that ends before the entrance does presses nothing.
  bool popupReady = false;
  bool loadRequested = false;
  // The map that was registered when the purchase began, kept across frames because it is given
  // back on a later frame than it was displaced. It stays null if this map was the registered one
  // already.
  engine::Ref<LevelsMapModel> registeredBefore;
  engine::Ref<Modules::LevelsMap::UI::UiCafeWindowModel> window;
  engine::Ref<Modules::LevelsMap::UI::UiCafeWindowPresenter> windowPresenter;
  engine::Ref<engine::Button> takeIncome;
  engine::Ref<engine::TextLabel> windowIncome;
  engine::Ref<engine::TextLabel> windowCapacity;  // given back its place once the purchase has shown its venue
  bool purchaseReported = false;
};
MetaBState g_state;

// The question mark covers a value outside the three named statuses, so the report prints
// something in that case too.
const char* StatusName(CafeStatus s) {
  switch (s) {
    case CafeStatus::Locked: return "locked";
    case CafeStatus::Unlocked: return "open";
    case CafeStatus::UnlockedAndSelected: return "open and current";
  }
  return "?";
}

// Gives the reminder's fire time in local time. The integer division followed by the
// multiplication drops the part of a second, so 12.7 seconds' worth of ticks becomes 12 and the
// text shows whole seconds.
std::string FireTime(const platform::LocalNotification& n) {
  const auto t = Core::Utils::LocalDateTime::FromUtcSeconds(n.fireUtcSeconds, engine::WallClock::LocalOffsetSeconds());
  return Core::Utils::FormatIsoDateTime((t.UtcTicks() / Core::Utils::kTicksPerSecond) * Core::Utils::kTicksPerSecond,
                                        t.OffsetSeconds());
}

}  // namespace

// Resets the state, sets the clock and creates the content, in that order: whatever reads the wall
// clock later in the run already sees the ten minutes as passed. On the first run with fresh data
// there is no stored clock, and the wall clock is left as it is.
std::vector<engine::Object*> CreateMetaBContent(engine::World& world, std::ostream& out) {
  g_state = {};
  if (engine::Prefs::HasKey(kWallClockKey)) {
    // The preference is a signed 32-bit number holding an unsigned count of seconds, so it goes
    // back through the unsigned type before it becomes a double. A clock of 3000000000 is stored
    // as -1294967296 and comes back as 3000000000; without the cast the run would start at a
    // negative time.
    const double last = static_cast<double>(static_cast<std::uint32_t>(engine::Prefs::GetInt(kWallClockKey)));
    engine::WallClock::SetUtcNow(last + kBetweenRuns);
    out << "wall clock: ten minutes after the last run, " << Core::Utils::FormatIsoDateTime(
        static_cast<std::int64_t>(last + kBetweenRuns) * Core::Utils::kTicksPerSecond, engine::WallClock::LocalOffsetSeconds())
        << "\n";
  }
  // The venues pay in a money of their own, so the other demos' balances stay as they print them.
  auto* money = world.CreateAsset<World::Looting::LootableDefinition>("Dollars", [](World::Looting::LootableDefinition& d) {
    d.guid = "8a1c3e5f7b9d0a2c4e6f8b0d2a4c6e9f";
    d.iconLabel = "dollar";
  });
  // The loop index goes into the asset names, the last character of each node's guid, the level
  // index and the array slots. Ten or more venues would make the guid longer than the others.
  for (int i = 0; i < kVenues; ++i) {
    const std::string n = std::to_string(i);
    // The first venue is owned from the start; the others wait for their purchase.
    auto* node = world.CreateAsset<Core::Progression::ProgressionNode>(
        "VenueNode" + n, [&](Core::Progression::ProgressionNode& p) { p.guid = "3c5e7a9b1d2f4a6c8e0b2d4f6a8c0e1" + n; });
    // Raised only from below 1, so a first venue that already has progress keeps it and no second
    // write happens.
    if (i == 0 && node->Progress.Value() < 1) node->SetProgress(1);
    g_content.nodes[static_cast<std::size_t>(i)] = node;
    g_content.cafes[static_cast<std::size_t>(i)] = world.CreateAsset<CafeData>("Venue" + n, [&](CafeData& d) {
      d._name = kVenueNames[i];
      d._levelIndex = i;
      // Gives required player levels 1, 5 and 9.
      d._requiredLevel = 1 + 4 * i;
      // One entry per venue, all in the same money: the second figure is 0.5, 1.5 and 2.5 and the
      // third is 60, 120 and 180 for venues 0, 1 and 2.
      d._passiveIncomeLevels = {{money, 0.5f + static_cast<float>(i), 60 * (i + 1), 4}};
    });
  }
  g_content.money = money;
  auto* dailyNode = world.CreateAsset<Core::Progression::ProgressionNode>(
      "DailyMoneyNode", [](Core::Progression::ProgressionNode& p) { p.guid = "5e7a9c1b3d5f7a9c1e3b5d7f9a1c3e5b"; });
  g_content.daily = world.CreateAsset<Modules::RechargeableActions::RechargeableActionDefinition>(
      "DailyMoney", [&](Modules::RechargeableActions::RechargeableActionDefinition& d) { d._node = dailyNode; });
  g_content.dailyReward = world.CreateAsset<Modules::InAppPurchases::LootReward>(
      "DailyMoneyReward", [](Modules::InAppPurchases::LootReward& r) { r._rewards = {15, 30, 45}; });
  // The map's reveal of each venue: short, so a purchase near the run's end fits in it.
  g_content.mapAnimation = world.CreateAsset<engine::AnimatorController>("LevelsMapAnimation", [](engine::AnimatorController& c) {
    engine::AnimatorLayerSpec layer;
    layer.states = {{"Idle", 1.f, true, {}}};
    // The state names must match the trigger keys that the level build gives its map parts,
    // Reveal0 to Reveal2; a part whose key has no state here would have no reveal to play.
    for (int i = 0; i < kVenues; ++i) layer.states.push_back({"Reveal" + std::to_string(i), 0.2f, false, {}});
    c.layers = {layer};
  });
  // The template that the venue window's presenter makes its card from. The card that the
  // observation watches is a separate object, created in the level on the first report.
  g_content.cardTemplate =
      &world.CreateTemplate("PassiveIncomeCard")->AddComponent<Modules::PassiveIncome::Core::ModelPassiveIncomeCard>();
  auto* notifications = world.CreateTemplate("Notifications");
  notifications->AddComponent<Modules::Notifications::ServiceNotificationScheduler>();
  return {notifications};
}

// Creates the objects from the inside out, since each component is handed pointers to ones that
// exist already: parts before floors, floors before the map, the map before its screen. It ends by
// pointing the shared state at the new objects and restarting the flags, so that the observation
// begins afresh in this level.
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
  // Filled by the loop below and then read by the two floors, which therefore have to be created
  // after it.
  std::array<LevelMapPartModel*, kVenues> parts{};
  for (int i = 0; i < kVenues; ++i) {
    const std::string n = std::to_string(i);
    auto* spot = engine::CreateObject("VenueSpot" + n, floorObjects[i < 2 ? 0 : 1]);
    // The integer division puts venues 0 and 1 on the ground and venue 2 one storey up, in step
    // with the floor chosen above: the spots are at (0, 0), (12, 0) and (24, 8) in x and y.
    spot->Tf().SetPosition({12.f * static_cast<float>(i), 8.f * static_cast<float>(i / 2), 0.f});
    auto* carObject = engine::CreateObject("VenueCar" + n, spot);
    carObject->AddComponent<engine::Renderer>();
    auto& car = carObject->AddComponent<PlayerCarModel>();
    auto* markerPoint = engine::CreateObject("VenueMarkerPoint" + n, spot);
    markerPoint->Tf().SetLocalPosition({0.f, 3.f, 0.f});
    spot->AddComponent<Modules::LevelsMap::LevelMapPartPresenter>();
    parts[static_cast<std::size_t>(i)] = &spot->AddComponent<LevelMapPartModel>([&](LevelMapPartModel& p) {
      p._animationTriggerKey = "Reveal" + n;
      // The camera follows the venue's x, giving 0, 12 and 24, but keeps the height of 20 for the
      // upper floor as well.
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
  // The map and its operations point at each other. The operations had to exist first to be passed
  // to the map, so this half of the link can be made only now.
  ops._levelsMapModel = &map;
  g_state.map = &map;
  auto& animator = root->AddComponent<engine::Animator>();
  animator.SetController(g_content.mapAnimation.TryGet());
  // The animator is added after the map and so is assigned by hand; its controller holds the
  // reveal states that the parts name in their trigger keys.
  map._animator = &animator;
  engine::CreateObject("LevelsMapScreen")->AddComponent<Modules::LevelsMap::UI::LevelsMapPresenter>(
      [&](Modules::LevelsMap::UI::LevelsMapPresenter& p) {
        p._inFadeDuration = 0.05f;
        p._levelsMapModel = &map;
        p._levelsMapCamera = &camera;
      });
  // The new-venue popup, with a quick entrance.
  auto* popupObject = engine::CreateObject("NewVenuePopup");
  auto& popup = popupObject->AddComponent<Modules::LevelsMap::UI::UiNewCafePopupModel>();
  auto& backdrop = engine::CreateObject("Backdrop", popupObject)->AddComponent<engine::Image>();
  auto& icon = engine::CreateObject("Icon", popupObject)->AddComponent<engine::Image>();
  auto& title = engine::CreateObject("Title", popupObject)->AddComponent<engine::TextLabel>();
  // The canvas group and the button sit on one object, so fading the group fades the button along
  // with the header.
  auto* headerObject = engine::CreateObject("HeaderAndButton", popupObject);
  auto& header = headerObject->AddComponent<engine::CanvasGroup>();
  auto& button = headerObject->AddComponent<engine::Button>();
  auto& popupView = popupObject->AddComponent<Modules::LevelsMap::UI::UiNewCafePopupView>(
      [&](Modules::LevelsMap::UI::UiNewCafePopupView& v) {
        v._title = &title;
        v._icon = &icon;
        v._button = &button;
      });
  // Kept in the state because its completion event is what allows the button press at the run's
  // end. The five times of 0.05 come to 0.25 even if they run one after another, which limits how
  // long the press has to wait.
  g_state.popupEntrance = &popupObject->AddComponent<Modules::LevelsMap::UI::UiNewCafePopupAnimation>(
      [&](Modules::LevelsMap::UI::UiNewCafePopupAnimation& a) {
        a._animationDelay = 0.05f;
        a._fadeInDuration = 0.05f;
        a._scaleIconDurationIn = 0.05f;
        a._scaleIconDurationOut = 0.05f;
        a._appearingDuration = 0.05f;
        a._popupModel = &popup;
        a._fade = &backdrop;
        a._icon = &icon;
        a._button = &button;
        a._buttonAndHeaderGroup = &header;
      });
  popupObject->AddComponent<Modules::LevelsMap::UI::UiNewCafePopupPresenter>(
      [&](Modules::LevelsMap::UI::UiNewCafePopupPresenter& p) {
        p._model = &popup;
        p._view = &popupView;
      });
  // The venue window with its passive-income card.
  auto* windowObject = engine::CreateObject("VenueWindow");
  auto& window = windowObject->AddComponent<Modules::LevelsMap::UI::UiCafeWindowModel>();
  auto& income = engine::CreateObject("Income", windowObject)->AddComponent<engine::TextLabel>();
  auto& capacity = engine::CreateObject("Capacity", windowObject)->AddComponent<engine::TextLabel>();
  auto& take = engine::CreateObject("TakeIncome", windowObject)->AddComponent<engine::Button>();
  auto& windowView = windowObject->AddComponent<Modules::LevelsMap::UI::UiCafeWindowView>(
      [&](Modules::LevelsMap::UI::UiCafeWindowView& v) {
        v._currentIncomeOutput = &income;
        v._maxIncomeOutput = &capacity;
        v._takeIncomeButton = &take;
      });
  // The presenter is kept because the card it makes is reachable through it; the collecting step
  // reads the currency and the remaining amount from that card.
  g_state.windowPresenter = &windowObject->AddComponent<Modules::LevelsMap::UI::UiCafeWindowPresenter>(
      [&](Modules::LevelsMap::UI::UiCafeWindowPresenter& p) {
        p._model = &window;
        p._view = &windowView;
        p._passiveIncomeCardTemplate = g_content.cardTemplate;
      });
  g_state.window = &window;
  g_state.takeIncome = &take;
  g_state.windowIncome = &income;
  g_state.windowCapacity = &capacity;
  g_state.popup = &popup;
  g_state.popupView = &popupView;
  // The purchase flags start again with each level. The flag for collected income is not among
  // them: it is cleared when the content is created, so a level built again in the same run does
  // not collect a second time.
  g_state.bought = false;
  g_state.popupReady = false;
  g_state.loadRequested = false;
  g_state.purchaseReported = false;
  // The daily money action in its window: it pays the venues' own money (a fixed entry here, so the
  // conveyor's map stand-in, which is the registered map, decides nothing).
  auto* daily = engine::CreateObject("DailyMoneyWindow");
  // The handler and the model share one definition. The observation fires the action and reads its
  // cooldown through that definition, so a different one in either place would split the action
  // from what is reported.
  daily->AddComponent<Modules::RechargeableActions::RechargeableActionHandler>(
      [](Modules::RechargeableActions::RechargeableActionHandler& h) { h._definition = g_content.daily; });
  auto& dailyModel = daily->AddComponent<Modules::RechargeableActions::RechargeableActionModel>(
      [](Modules::RechargeableActions::RechargeableActionModel& m) { m._definition = g_content.daily; });
  // Pays the fixed entry of 15, in the same money as the venues, so the income and the daily grant
  // show up in one balance.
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

// The first venue's income taken from its venue window. The window's card pays in the money of the
// registered map's current venue: this map is registered for the while (the conveyor's stand-in,
// registered after it, keeps deciding the level's money otherwise).
void CollectFromTheWindow(LevelsMapModel& map, std::ostream& out) {
  auto* window = g_state.window.TryGet();
  auto* first = map.LevelModels().empty() ? nullptr : map.LevelModels().front();
  // Leaves before the registry is touched, so the registration is unchanged. The caller has
  // already marked the income as collected, so there is no second try on a later frame.
  if (window == nullptr || first == nullptr) return;
  auto& registry = LevelsMapModel::Container();
  // Has to be read before the next line, after which the registry would answer with this map and
  // the earlier one would be lost.
  engine::Ref<LevelsMapModel> registered(registry.Resolve(true));
  registry.Attach(&map);
  // The venue is set before the window is shown, so the window opens with its data in place. The
  // card is asked for further down, once both values have been set.
  window->CurrentData.SetValue(first->CafeData());
  window->Visible.SetValue(true);
  auto* take = g_state.takeIncome.TryGet();
  auto* shown = g_state.windowIncome.TryGet();
  auto* capacity = g_state.windowCapacity.TryGet();
  auto* windowCard = g_state.windowPresenter.TryGet() != nullptr ? g_state.windowPresenter->Card() : nullptr;
  out << Stamp() << "venue window: " << first->CafeData()->Name() << " shows " << (shown != nullptr ? shown->GetText() : "?")
      << (capacity != nullptr ? capacity->GetText() : "?") << " (take button "
      << (take != nullptr && take->Interactable() ? "on" : "off") << ")\n";
  auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
  const auto* currency = windowCard != nullptr ? windowCard->Data.currencyDefinition.TryGet() : nullptr;
  // The balance is read on both sides of the press, and the report prints the difference instead
  // of trusting the card's label: 12 before and 16 after prints 4. Without an inventory or a
  // currency both readings are 0 and so is the printed amount.
  const int before = inventory != nullptr && currency != nullptr ? inventory->GetAmount(currency) : 0;
  // Goes through the button's own click event, so the income takes the same path as a player's
  // press.
  if (take != nullptr) take->OnClick.Invoke();
  const int after = inventory != nullptr && currency != nullptr ? inventory->GetAmount(currency) : 0;
  out << Stamp() << "passive income: collected " << after - before << " " << (currency != nullptr ? currency->Name() : "?")
      << " from " << first->CafeData()->Name() << "'s window (balance " << after << ", now holds "
      << (windowCard != nullptr ? windowCard->LabelAccumulations.Value() : "?") << ")\n";
  window->CloseButton.Emit();
  // Puts the earlier map back if there was one and it was a different map. If nothing was
  // registered before, this map stays registered.
  if (auto* before = registered.TryGet(); before != nullptr && before != &map) registry.Attach(before);
}

// The next venue bought near the end of a run on the first venue: the purchase
// shows the map, reveals the venue and fills the popup, whose button starts
// the load of the venue's level.
bool PurchaseDue(const LevelsMapModel& map, const RunReport& report) {
  // Changes nothing, so it can be asked twice in a frame: first to bring the collection forward,
  // then to make the purchase.
  const auto frame = static_cast<long>(engine::Time::FrameCount());
  auto* scenes = Core::Services::ServiceSceneManager::Container().Resolve(true);
  const auto& parts = map.LevelModels();
  // A negative last frame means no purchase at all. For a last frame of 900 the purchase is due
  // from max(800, 552) = 800, for 600 from max(500, 552) = 552. The first venue must be the
  // current one and the second still locked, so a run that continues at the second venue buys
  // nothing.
  return !g_state.bought && !report.travelTo && report.lastFrame >= 0 &&
         frame >= std::max(report.lastFrame - kPurchaseLead, kPurchaseEarliest) && scenes != nullptr &&
         scenes->Ready.Value() && parts.size() >= 2 && map.CurrentLevelPart.Value() == parts[0] && !parts[1]->IsUnlocked();
}

// Moves through three steps on separate frames: buy, then report and give the registration back
// once the map has taken in the purchase, then press the popup's button on the last frame. Each
// step has its own flag, so calling this every frame repeats none of them.
void ObservePurchase(LevelsMapModel& map, const RunReport& report, std::ostream& out) {
  const auto frame = static_cast<long>(engine::Time::FrameCount());
  auto* scenes = Core::Services::ServiceSceneManager::Container().Resolve(true);
  const auto& parts = map.LevelModels();
  if (!g_state.bought) {
    if (!PurchaseDue(map, report)) return;
    g_state.bought = true;
    auto* next = parts[1];
    // The listeners are added before the upgrade below, so a reveal that starts inside that call
    // is still reported. They hold the output stream by reference, so the stream has to outlive
    // the reveal.
    next->AppearingStarted.AddListener(Core::MVVM::Listener<>(next, [&out, next] {
      auto* floor = next->RootFloor.Value();
      out << Stamp() << "levels map: revealing " << next->CafeData()->Name() << " (its floor shown "
          << (floor != nullptr && floor->Owner().ActiveSelf() ? "yes" : "no") << ")\n";
    }));
    next->AppearingFinished.AddListener(Core::MVVM::Listener<>(next, [&out, next] {
      auto* popup = g_state.popup.TryGet();
      out << Stamp() << "levels map: " << next->CafeData()->Name() << " revealed; the popup shows "
          << (popup != nullptr && popup->CurrentData.Value() != nullptr ? popup->CurrentData.Value()->Name() : "nothing")
          << "\n";
    }));
    if (auto* entrance = g_state.popupEntrance.TryGet())
      entrance->AnimationCompleted.AddListener(Core::MVVM::Listener<>(entrance, [] { g_state.popupReady = true; }));
    // The purchase shows the venue on the registered map: this one, for the purchase's steps only (the
    // conveyor's map stand-in, registered after it, keeps deciding the level's money).
    auto& registry = LevelsMapModel::Container();
    // Remembered before this map is attached, for the same reason as in the collecting step, but
    // in the shared state because the hand-back comes on a later frame.
    if (LevelsMapModel* registered = registry.Resolve(true); registered != &map) g_state.registeredBefore = registered;
    registry.Attach(&map);
    // Comes last, because it sets the purchase in motion: the listeners and the registration must
    // be in place by then.
    if (auto* node = g_content.nodes[1].TryGet()) node->Upgrade();
    // The outcome is looked at from the next frame on, which leaves the map time to react.
    return;
  }
  if (!g_state.purchaseReported && parts.size() >= 2 && map.LastUnlockedPart.Value() == parts[1]) {
    // The second venue being the last one unlocked shows that the map has handled the purchase.
    // Until then this map must stay registered; from here on the earlier one can take over again.
    g_state.purchaseReported = true;
    auto& registry = LevelsMapModel::Container();
    if (auto* before = g_state.registeredBefore.TryGet()) registry.Attach(before);
    auto* node = g_content.nodes[1].TryGet();
    out << Stamp() << "levels map: bought " << parts[1]->CafeData()->Name() << " (node level "
        << (node != nullptr ? node->Progress.Value() : -1) << "); current venue "
        << map.CurrentLevelPart.Value()->CafeData()->Name() << ", stored level "
        << (scenes != nullptr ? scenes->Current.Value() : -1) << "; map visible " << (map.Visible.Value() ? "yes" : "no")
        << ", close button " << (map.CloseButtonActive.Value() ? "on" : "off") << "\n";
  }
  // The popup's button on the run's last frame: the load it starts is the next run's (the other demos'
  // summaries still read this level).
  if (g_state.popupReady && !g_state.loadRequested && frame >= report.lastFrame) {
    g_state.loadRequested = true;
    auto* button = g_state.popupView.TryGet() != nullptr ? g_state.popupView->_button.TryGet() : nullptr;
    // Read and printed before the press, so the line shows the button and the stored level as the
    // press finds them.
    const bool interactable = button != nullptr && button->Interactable();
    out << Stamp() << "levels map: the popup's button pressed (interactable " << (interactable ? "yes" : "no")
        << "); loading level " << (scenes != nullptr ? scenes->Current.Value() : -1) << "\n";
    if (button != nullptr) button->OnClick.Invoke();
    map.Hide();
  }
}

// Waits until the map has a current venue. The first frame with one prints the report and opens
// the map; the frames after it close the map, collect, buy and use the daily action, in that
// order.
void ObserveMetaB(const RunReport& report, std::ostream& out) {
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
    // A card of its own, not tied to the window, whose collectable flag decides when the income is
    // taken. It needs its level index and income data before the refresh, which fills the labels
    // printed below.
    auto& card = engine::CreateObject("PassiveIncomeCard")->AddComponent<Modules::PassiveIncome::Core::ModelPassiveIncomeCard>();
    card.Init(first->CafeData()->LevelIndex(), first->CafeData()->GetPassiveIncomeData());
    card.Refresh();
    g_state.card = &card;
    out << Stamp() << "passive income: " << first->CafeData()->Name() << " holds " << card.LabelAccumulations.Value()
        << " (" << card.LabelFillProgress.Value() << ", collectable in " << card.LabelTimeToCollect.Value() << ")\n";
    if (map->CurrentLevelPart.Value() != first)
      out << Stamp() << "levels map: continuing at " << map->CurrentLevelPart.Value()->CafeData()->Name()
          << ", bought in an earlier run; " << first->CafeData()->Name() << " accrued " << card.LabelCurrentAccumulations.Value()
          << " meanwhile\n";
    map->Show();
    g_state.browseFrame = static_cast<int>(engine::Time::FrameCount());
    out << Stamp() << "levels map: shown for browsing at " << map->CurrentLevelPart.Value()->CafeData()->Name()
        << " (close button " << (map->CloseButtonActive.Value() ? "on" : "off") << ", camera at "
        << Vec(map->CameraScrolling()->Owner().Tf().LocalPosition()) << ")\n";
    return;
  }
  // A map opened on frame 5 closes on the first observed frame from 35 on.
  if (!g_state.closed && engine::Time::FrameCount() >= g_state.browseFrame + 30) {
    g_state.closed = true;
    map->Close.Emit();
    out << Stamp() << "levels map: closed (visible " << (map->Visible.Value() ? "yes" : "no") << ")\n";
  }
  auto* card = g_state.card.TryGet();
  // Collected at its minimum, and not before the other demos' money of the first 600 frames (a later
  // run finds it full at once), unless the venue is left for the next one first.
  if (card != nullptr && !g_state.collected && card->CanCollect.Value() &&
      (engine::Time::FrameCount() >= kCollectEarliest || PurchaseDue(*map, report))) {
    g_state.collected = true;
    CollectFromTheWindow(*map, out);
  }
  // Comes after the collection on purpose: when both fall on one frame, the income is taken while
  // the first venue is still the current one.
  ObservePurchase(*map, report, out);
  auto* dailyModel = g_state.dailyModel.TryGet();
  auto* daily = dailyModel != nullptr ? dailyModel->Definition() : nullptr;
  // Waits for the venue income, so the two payments into the shared money are reported one after
  // the other. If the income never becomes collectable, the daily action is not used in this run.
  if (daily != nullptr && g_state.collected && !g_state.dailyReported) {
    g_state.dailyReported = true;
    if (daily->InCooldown.Value()) {
      out << Stamp() << "daily action: recharging, " << Modules::RechargeableActions::CountdownText(daily->RemainingTime.Value())
          << " left\n";
    } else {
      auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
      const int before = inventory != nullptr ? inventory->GetAmount(g_content.money.TryGet()) : 0;
      // The definition's event triggers the grant and the cooldown. The balance, the remaining
      // time and the reminder are read straight after it, so its listeners have to do their work
      // within this call.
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

// Counts a venue as owned when its node has any progress, the same measure that makes the first
// one owned at the start.
void SummariseMetaB(std::ostream& out) {
  int owned = 0;
  std::string names;
  for (std::size_t i = 0; i < g_content.nodes.size(); ++i)
    if (auto* node = g_content.nodes[i].TryGet(); node != nullptr && node->Progress.Value() > 0) {
      ++owned;
      names += (names.empty() ? "" : ", ") + std::string(kVenueNames[i]);
    }
  // Checked against both ends of the name list before it is used as an index, so having no current
  // venue prints a question mark.
  const int current = LevelsMapModel::CurrentIndex();
  out << "venues owned: " << owned << " of " << kVenues << " (" << names << "); current venue "
      << (current >= 0 && current < kVenues ? kVenueNames[current] : "?") << "\n";
  const auto scheduled = platform::LocalNotifications::Scheduled();
  out << "notifications scheduled: " << scheduled.size();
  for (const auto& n : scheduled) out << "; " << n.title << " at " << FireTime(n);
  out << "\n";
  // Drops any part of a second and keeps the low 32 bits, which the next run reads back as
  // unsigned. A clock that stops at 1700000000 makes the next run start at 1700000600.
  engine::Prefs::SetInt(kWallClockKey, static_cast<std::int32_t>(static_cast<std::uint32_t>(engine::WallClock::UtcNowSeconds())));
}

}  // namespace brio::app
