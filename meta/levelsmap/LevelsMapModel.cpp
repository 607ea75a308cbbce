/*
 * Joins the floors' spots into one list and drives the map screen through observable values.
 * OnCreate initialises the floors before it looks for the last open spot, because that is when
 * each spot learns its floor; OnStart then turns the stored index into the current spot. Show()
 * opens the map for browsing from the current spot, while Show(part) makes a newly bought spot
 * both current and last opened and announces it.
 */
#include "meta/levelsmap/LevelsMapModel.h"

#include <stdexcept>
#include <string>

#include "core/mvvm/Listener.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Transform.h"

namespace Modules::LevelsMap {

using ::Core::Services::ServiceSceneManager;

// The scene manager's value wins; the preference is read only when no manager is registered, and
// gives 0 when nothing is stored.
int LevelsMapModel::CurrentIndex() {
  if (auto* sm = ServiceSceneManager::Container().Resolve(true)) return sm->Current.Value();
  return engine::Prefs::GetInt(ServiceSceneManager::kCurrentKey, 0);
}

void LevelsMapModel::SetCurrentIndex(int index) {
  if (auto* sm = ServiceSceneManager::Container().Resolve(true)) {
    sm->Current.SetValue(index);
    return;
  }
  engine::Prefs::SetInt(ServiceSceneManager::kCurrentKey, index);
}

void LevelsMapModel::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
  Close.AddListener(::Core::MVVM::MakeListener<&LevelsMapModel::OnClose>(this));
  if (auto* ops = UiOperations()) ops->HideMarker();
  for (auto* floor : FloorModels()) {
    floor->Initialize();
    // The order of adding fixes each spot's index: with floors of two and three spots, the second
    // floor's first spot gets index 2.
    for (auto* part : floor->PartModels()) _levelParts.push_back(part);
  }
  // Searched from the end, so the open spot with the highest index wins: with 0, 1 and 3 open it
  // is 3. With none open, both values stay as they were.
  for (auto it = _levelParts.rbegin(); it != _levelParts.rend(); ++it)
    if ((*it)->IsUnlocked()) {
      LastUnlockedPart.SetValue(*it);
      LastUnlockedFloor.SetValue((*it)->RootFloor.Value());
      break;
    }
  HideLevelCars();
}

void LevelsMapModel::OnStart() {
  AViewModel::OnStart();
  if (_levelParts.empty()) return;
  int current = CurrentIndex();
  // GetLevel throws outside the list, so the index is checked first; with five spots, 0 to 4 pass
  // and 5 falls back to 0.
  if (current < 0 || current >= static_cast<int>(_levelParts.size())) {
    engine::Console::LogError("LevelsMapModel: the stored level " + std::to_string(current) + " has no spot on the map (" +
                              std::to_string(_levelParts.size()) + " spots); the first venue is used");
    current = 0;
  }
  CurrentLevelPart.SetValue(&GetLevel(current));
}

void LevelsMapModel::OnDestroy() {
  Close.RemoveListener(::Core::MVVM::MakeListener<&LevelsMapModel::OnClose>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

std::vector<LevelsMapFloorModel*> LevelsMapModel::FloorModels() const {
  std::vector<LevelsMapFloorModel*> out;
  for (const auto& f : _floors)
    if (auto* floor = f.TryGet()) out.push_back(floor);
  return out;
}

LevelMapPartModel& LevelsMapModel::GetLevel(int index) const {
  if (index < 0 || index >= static_cast<int>(_levelParts.size()))
    throw std::out_of_range("LevelsMapModel: no spot at index " + std::to_string(index));
  return *_levelParts[static_cast<std::size_t>(index)];
}

int LevelsMapModel::GetLevelIndex(const LevelMapPartModel& part) const {
  for (std::size_t i = 0; i < _levelParts.size(); ++i)
    if (_levelParts[i] == &part) return static_cast<int>(i);
  throw std::invalid_argument("LevelsMapModel: the spot is not on this map");
}

CafeStatus LevelsMapModel::GetCafeStatus(const CafeData* cafe) const {
  for (auto* part : _levelParts) {
    // The first spot holding the venue decides. A null venue is skipped on each pass, so spots
    // without venue data never match it and the answer is Locked.
    if (part->CafeData() != cafe || cafe == nullptr) continue;
    if (!part->IsUnlocked()) return CafeStatus::Locked;
    return GetLevelIndex(*part) == CurrentIndex() ? CafeStatus::UnlockedAndSelected : CafeStatus::Unlocked;
  }
  return CafeStatus::Locked;
}

std::vector<LevelMapPartModel*> LevelsMapModel::GetLockedLevelsOnFloor(const LevelsMapFloorModel* floor) const {
  std::vector<LevelMapPartModel*> out;
  for (auto* part : _levelParts)
    if (!part->IsUnlocked() && part->RootFloor.Value() == floor) out.push_back(part);
  return out;
}

CafeData* LevelsMapModel::CurrentCafe() {
  auto* map = Container().Resolve(true);
  auto* part = map != nullptr ? map->CurrentLevelPart.Value() : nullptr;
  return part != nullptr ? part->CafeData() : nullptr;
}

// The result tells only whether there is a current spot. It can be true with a null `out`, when
// that spot has no venue data or its entry no currency, so callers must check both.
bool LevelsMapModel::TryGetCurrentLootableDefinition(World::Looting::LootableDefinition*& out) const {
  out = nullptr;
  auto* part = CurrentLevelPart.Value();
  if (part == nullptr) return false;
  if (auto* cafe = part->CafeData()) out = cafe->GetPassiveIncomeData().currencyDefinition.TryGet();
  return true;
}

void LevelsMapModel::HideLevelCars() {
  for (auto* part : _levelParts)
    if (auto* car = part->PlayerCarModel()) car->Visible.SetValue(false);
}

void LevelsMapModel::Show() {
  HideLevelCars();
  auto* current = CurrentLevelPart.Value();
  if (auto* car = PlayerCarModel()) {
    car->Owner().SetActive(true);
    car->Visible.SetValue(true);
    if (current != nullptr && current->PlayerCarModel() != nullptr) {
      // The map's own car takes the place and rotation of the spot's parked car, which
      // HideLevelCars has just hidden.
      const auto& from = current->PlayerCarModel()->Owner().Tf();
      car->Owner().Tf().SetPositionAndRotation(from.Position(), from.Rotation());
    }
  }
  if (auto* drag = CameraScrolling(); drag != nullptr && current != nullptr)
    drag->SetLocalPosition(current->CameraLocalPosition());
  if (auto* ops = UiOperations()) ops->HideMarker();
  CloseButtonActive.SetValue(true);
  AnimationState.SetValue(false);
  Visible.SetValue(true);
}

void LevelsMapModel::Show(LevelMapPartModel& part) {
  HideLevelCars();
  // Taken before LastUnlockedPart is overwritten below: the marker and the parked car must start
  // from the spot opened before this one.
  auto* previous = LastUnlockedPart.Value();
  if (auto* ops = UiOperations(); ops != nullptr && previous != nullptr) ops->SetMarker(*previous);
  if (auto* car = PlayerCarModel()) {
    car->Owner().SetActive(false);
    car->Visible.SetValue(false);
  }
  if (previous != nullptr)
    if (auto* car = previous->PlayerCarModel()) {
      // Undoes any move since the car's creation, so it is shown at its parked pose.
      car->Restore();
      car->Visible.SetValue(true);
    }
  // The spot, floor, button and animation values are set before Visible notifies, so its listeners
  // already read the new venue's state.
  LastUnlockedPart.SetValue(&part);
  LastUnlockedFloor.SetValue(part.RootFloor.Value());
  CurrentLevelPart.SetValue(&part);
  CloseButtonActive.SetValue(false);
  AnimationState.SetValue(true);
  // Already visible (the map was open when the venue was bought): the screen's
  // show sequence must still run, or the player is left on a map without its
  // close button and no reveal. Touch notifies with the value unchanged.
  if (Visible.Value())
    Visible.Touch();
  else
    Visible.SetValue(true);
  if (auto* drag = CameraScrolling()) drag->SetLocalPosition(part.CameraLocalPosition());
  LevelPartUnlocked.Emit();
}

// The current and last opened spots are kept, so the next Show() opens at the same venue.
void LevelsMapModel::Hide() {
  CloseButtonActive.SetValue(false);
  AnimationState.SetValue(false);
  Visible.SetValue(false);
}

}  // namespace Modules::LevelsMap
