#pragma once
// Awaitable plays of animator states.

#include <functional>

#include "engine/Animator.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace Core::Utils {

class AnimatorUtils {
 public:
  // Starts the state at once on the layer, then waits as PlayAnimationBaseAsync.
  static engine::Task<> PlayAnimationAsync(engine::Ref<engine::Animator> animator, int stateHash, int layer,
                                           std::function<void()> callback = {});
  // Cross-fades to the state over `fadeTime` (a fraction of its length), then waits.
  static engine::Task<> PlayAnimationCrossFadeAsync(engine::Ref<engine::Animator> animator, int stateHash, int layer,
                                                    float fadeTime, std::function<void()> callback = {});
  // Once per frame until the layer's current state is the state; the callback
  // (may be none); then once per frame while it is still that state and its
  // normalised time is below 0.99. Completes early when another state takes
  // over, and quietly when the animator is destroyed.
  static engine::Task<> PlayAnimationBaseAsync(engine::Ref<engine::Animator> animator, int stateHash, int layer,
                                               std::function<void()> callback = {});
};

}  // namespace Core::Utils
