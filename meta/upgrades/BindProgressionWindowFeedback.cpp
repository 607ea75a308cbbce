/*
 * Plays a short feedback scene when the bound command fires. OnCommand closes the open shop
 * windows, focuses the camera state, registers a joystick hold and starts PlayFeedback, which
 * waits, emits the feedback command, waits again, then undoes the focus and the hold.
 */
#include "meta/upgrades/BindProgressionWindowFeedback.h"

#include "engine/Task.h"
#include "meta/upgrades/IClosableShopWindow.h"
#include "meta/upgrades/ProgressionWindow.h"
#include "world/camera/CameraState.h"
#include "world/player/ServiceJoystick.h"

namespace {

using ::World::Player::JoystickListener;

engine::Task<> PlayFeedback(engine::Ref<BindProgressionWindowFeedback> self, engine::Ref<World::Camera::CameraState> state,
                            JoystickListener hold, double before, double after) {
  co_await engine::Delay(before, engine::TimeKind::Scaled);
  // If the component is gone after the first wait, only the emit is skipped; the camera and
  // joystick are still released at the end.
  if (auto* s = self.TryGet())
    if (auto* feedback = s->Feedback()) feedback->Emit();
  co_await engine::Delay(after, engine::TimeKind::Scaled);
  if (auto* st = state.TryGet()) st->Forget();
  if (auto* joystick = World::Player::ServiceJoystick::Container().Resolve(true)) joystick->Release(hold);
}

}  // namespace

::Core::MVVM::ObservableCommand<>* BindProgressionWindowFeedback::Feedback() {
  if (!looked_) {
    // Set before the lookup, so a missing view model or an empty command name is remembered as
    // null and not looked up again.
    looked_ = true;
    if (auto vm = VM(); vm && !commandFeedback.empty()) feedback_ = vm->GetCommand(commandFeedback);
  }
  return feedback_;
}

void BindProgressionWindowFeedback::OnCommand() {
  if (auto* window = ModelProgressionWindow::Container().Resolve(true)) window->Hide();
  if (auto* shop = Modules::Progression::UIProgressionList::IClosableShopWindow::Container().Resolve(true))
    shop->CloseWindow();
  auto state = ResolveComponent<World::Camera::CameraState>(true);
  // Tried only when the first lookup finds nothing. With no camera state at all, the rest of the
  // sequence still runs.
  if (!state) state = ResolveComponent<World::Camera::CameraState>(false);
  if (auto* s = state.TryGet()) s->Focus();
  // The same listener value goes to Register here and to Release in the coroutine, which pairs the
  // two calls.
  const JoystickListener hold = ::Core::MVVM::MakeListener<&BindProgressionWindowFeedback::Hold>(this);
  if (auto* joystick = World::Player::ServiceJoystick::Container().Resolve(true)) joystick->Register(hold);
  engine::Spawn(PlayFeedback(engine::Ref<BindProgressionWindowFeedback>(this), state, hold, delayBeforeFeedback,
                             delayAfterFeedback));
}
