/*
 * Drives the map screen from two model events, Visible and LevelPartUnlocked. A change of Visible
 * passes through the fade-in callback, which spawns the show or the hide sequence as a coroutine;
 * the show sequence then starts the venue reveal and the fade-out side by side. An unlock only
 * prepares the floor and sets a flag, which the reveal reads and later resets, so it must arrive
 * before the reveal starts to be played in that showing. The coroutines are static and hold a Ref
 * to the presenter, which they test again after a wait.
 */
#include "meta/levelsmap/screen/LevelsMapPresenter.h"

#include "core/mvvm/Listener.h"
#include "core/services/startup/ScreenFadeModel.h"
#include "core/utils/AnimatorUtils.h"
#include "engine/Animator.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "meta/levelsmap/screen/UiNewCafePopupModel.h"
#include "world/camera/ServiceCamera.h"
#include "world/player/ServiceJoystick.h"

namespace Modules::LevelsMap::UI {
namespace {

using ::Core::MVVM::MakeListener;
using ::Core::Services::ScreenFadeModel;

void SetObjectActive(engine::Object* o, bool active) {
  if (o != nullptr) o->SetActive(active);
}

// Runs `then` once the screen is covered; at once without a fade.
void AfterFadeIn(std::function<void()> then) {
  if (auto* fade = ScreenFadeModel::Container().Resolve(true)) {
    fade->FadeIn(std::nullopt, std::move(then));
    // `then` has been moved into the fade, so going on to the call below would invoke a moved-from
    // function.
    return;
  }
  then();
}

void FadeOut() {
  if (auto* fade = ScreenFadeModel::Container().Resolve(true)) fade->FadeOut();
}

}  // namespace

int LevelsMapPresenter::IdleState() {
  // The name is hashed on the first call only; later calls return the stored value.
  static const int hash = engine::Animator::StringToHash("Idle");
  return hash;
}

void LevelsMapPresenter::OnStart() {
  Component::OnStart();
  // Looked up once. If no camera service is found here, both sequences leave the level's camera as
  // it is.
  if (auto* cameras = World::Camera::ServiceCamera::Container().Resolve(true)) _mainCamera = cameras->Camera();
  auto* map = _levelsMapModel.TryGet();
  if (map == nullptr) {
    engine::Console::LogError("LevelsMapPresenter: no levels map model");
    return;
  }
  // Tells OnDestroy that there are listeners to remove; it stays false when the start ended early
  // or never ran.
  _subscribed = true;
  map->LevelPartUnlocked.AddListener(MakeListener<&LevelsMapPresenter::OnLevelPartUnlocked>(this));
  map->Visible.AddListener(MakeListener<&LevelsMapPresenter::OnVisibleChanged>(this));
}

void LevelsMapPresenter::OnDestroy() {
  if (auto* map = _levelsMapModel.TryGet(); map != nullptr && _subscribed) {
    map->LevelPartUnlocked.RemoveListener(MakeListener<&LevelsMapPresenter::OnLevelPartUnlocked>(this));
    map->Visible.RemoveListener(MakeListener<&LevelsMapPresenter::OnVisibleChanged>(this));
  }
  Component::OnDestroy();
}

void LevelsMapPresenter::SetJoystickEnabled(bool enabled) {
  if (auto* joystick = World::Player::ServiceJoystick::Container().Resolve(true)) {
    if (!enabled) joystick->ForcePointerUp();
    joystick->SetEnabled(enabled);
  }
}

void LevelsMapPresenter::OnVisibleChanged(const bool& visible) {
  if (visible) {
    // Input and the map button go off before the fade begins, not once the screen is covered.
    SetJoystickEnabled(false);
    SetObjectActive(_mapButtonObject.TryGet(), false);
  }
  engine::Ref<LevelsMapPresenter> self(this);
  // The fade may end after this component is gone, hence the Ref. `visible` is captured by value,
  // so each fade runs the sequence for the change that started it, even if Visible has changed
  // since.
  AfterFadeIn([self, visible] {
    if (!self) return;
    engine::Spawn(visible ? ShowSequence(self) : HideSequence(self));
  });
}

void LevelsMapPresenter::OnLevelPartUnlocked() {
  auto* map = _levelsMapModel.TryGet();
  auto* part = map != nullptr ? map->LastUnlockedPart.Value() : nullptr;
  // The floor of the venue being revealed shows from its first venue on, so
  // the reveal is never played on an inactive floor.
  if (auto* floor = part != nullptr ? part->RootFloor.Value() : nullptr)
    floor->Owner().SetActive(floor->UnlockedPartsCount() >= 1);
  // Set even when no venue was found; Reveal checks the venue for itself.
  _hasNewUnlockedLevelPart = true;
}

engine::Task<> LevelsMapPresenter::ShowSequence(engine::Ref<LevelsMapPresenter> self) {
  if (auto* main = self->_mainCamera.TryGet()) main->Owner().SetActive(false);
  if (auto* mapCamera = self->_levelsMapCamera.TryGet()) mapCamera->Owner().SetActive(true);
  if (auto* map = self->_levelsMapModel.TryGet()) map->Owner().SetActive(true);
  // After the swap the screen stays covered for this long, 0.5 by default, before the fade-out is
  // requested.
  co_await engine::Delay(self->_inFadeDuration, engine::TimeKind::Scaled);
  if (!self) co_return;
  // Spawned, not awaited, so the fade-out does not wait for the end of the reveal animation.
  engine::Spawn(Reveal(self));
  FadeOut();
}

engine::Task<> LevelsMapPresenter::HideSequence(engine::Ref<LevelsMapPresenter> self) {
  if (auto* main = self->_mainCamera.TryGet()) main->Owner().SetActive(true);
  if (auto* mapCamera = self->_levelsMapCamera.TryGet()) mapCamera->Owner().SetActive(false);
  auto* map = self->_levelsMapModel.TryGet();
  if (map != nullptr) map->Owner().SetActive(false);
  // A blend time of 0 switches to Idle without a transition from the reveal state.
  if (auto* animator = map != nullptr ? map->Animator() : nullptr) animator->CrossFade(IdleState(), 0.f);
  self->LabelsCleared.Emit();
  co_await engine::Delay(self->_inFadeDuration, engine::TimeKind::Scaled);
  if (!self) co_return;
  SetObjectActive(self->_mapButtonObject.TryGet(), true);
  self->SetJoystickEnabled(true);
  FadeOut();
}

engine::Task<> LevelsMapPresenter::Reveal(engine::Ref<LevelsMapPresenter> self) {
  // Opening the map just to browse ends here, with no animation and no popup.
  if (!self->_hasNewUnlockedLevelPart) co_return;
  auto* map = self->_levelsMapModel.TryGet();
  auto* part = map != nullptr ? map->LastUnlockedPart.Value() : nullptr;
  if (part == nullptr) co_return;
  engine::Ref<LevelMapPartModel> spot(part);
  part->AppearingStarted.Emit();
  // Without a trigger key or an animator the wait is skipped, but the popup data and both
  // appearing events still go out.
  if (part->AnimationTriggerKey && map->Animator() != nullptr)
    co_await ::Core::Utils::AnimatorUtils::PlayAnimationCrossFadeAsync(map->Animator(), *part->AnimationTriggerKey,
                                                                      0, 0.f);
  if (!self || !spot) co_return;
  // Set before AppearingFinished, so listeners of that event find the popup data in place.
  if (auto* popup = UiNewCafePopupModel::Container().Resolve(true)) popup->CurrentData.SetValue(spot->CafeData());
  spot->AppearingFinished.Emit();
  // Reset only at the end: if the venue vanished during the animation, the flag stays set and the
  // next showing tries again.
  self->_hasNewUnlockedLevelPart = false;
}

}  // namespace Modules::LevelsMap::UI
