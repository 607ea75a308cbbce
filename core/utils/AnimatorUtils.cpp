/*
 * Starts a state by direct play or cross-fade, then hands the waiting to one shared coroutine that
 * polls in two phases: until the state is current, then until it is nearly over or left. The
 * callback runs between them, so it marks entry into the state, not its end.
 */
#include "core/utils/AnimatorUtils.h"

namespace Core::Utils {

namespace {

bool InState(const engine::Ref<engine::Animator>& animator, int stateHash, int layer) {
  engine::Animator* a = animator.TryGet();
  return a != nullptr && a->CurrentState(layer).shortNameHash == stateHash;
}

}  // namespace

engine::Task<> AnimatorUtils::PlayAnimationAsync(engine::Ref<engine::Animator> animator, int stateHash, int layer,
                                                 std::function<void()> callback) {
  animator->Play(stateHash, layer);
  auto wait = PlayAnimationBaseAsync(animator, stateHash, layer, std::move(callback));
  co_await wait;
}

engine::Task<> AnimatorUtils::PlayAnimationCrossFadeAsync(engine::Ref<engine::Animator> animator, int stateHash,
                                                          int layer, float fadeTime, std::function<void()> callback) {
  animator->CrossFade(stateHash, fadeTime, layer);
  auto wait = PlayAnimationBaseAsync(animator, stateHash, layer, std::move(callback));
  co_await wait;
}

engine::Task<> AnimatorUtils::PlayAnimationBaseAsync(engine::Ref<engine::Animator> animator, int stateHash, int layer,
                                                     std::function<void()> callback) {
  // Predicates read the animator through its Ref: a destroyed one ends the wait.
  auto entered = engine::WaitUntil([animator, stateHash, layer] { return !animator || InState(animator, stateHash, layer); });
  co_await entered;
  // The first wait also ends when the animator is gone; leaving here skips the callback.
  if (!animator) co_return;
  if (callback) callback();
  // InState comes first because it is false for a destroyed animator, so the dereference after it
  // is not reached.
  auto playing = engine::WaitWhile([animator, stateHash, layer] {
    return InState(animator, stateHash, layer) && animator->CurrentState(layer).normalizedTime < 0.99f;
  });
  co_await playing;
}

}  // namespace Core::Utils
