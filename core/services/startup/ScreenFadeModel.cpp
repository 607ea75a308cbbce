#include "core/services/startup/ScreenFadeModel.h"

#include <algorithm>

#include "core/tween/EZQueue.h"
#include "engine/Ref.h"

namespace Core::Services {

void ScreenFadeModel::FadeIn(std::optional<float> duration, std::function<void()> callback) {
  Run(1.f, duration, &ScreenFadeModel::FadeInStarted, &ScreenFadeModel::FadeInCompleted, std::move(callback));
}

void ScreenFadeModel::FadeOut(std::optional<float> duration, std::function<void()> callback) {
  Run(0.f, duration, &ScreenFadeModel::FadeOutStated, &ScreenFadeModel::FadeOutCompleted, std::move(callback));
}

void ScreenFadeModel::Run(float end, std::optional<float> duration, Command started, Command completed,
                          std::function<void()> callback) {
  const float d = duration.value_or(_defaultDuration);
  const float from = Fade.Value();
  (this->*started).Emit();
  // Steps reach the model through a ref: once it is gone they throw and the
  // queue stops instead of touching freed memory.
  engine::Ref<ScreenFadeModel> self(this);
  Core::Tween::EZ::Spawn()
      ->Tween(d,
              [self, from, end](const Core::Tween::EZData& data) {
                const float t = std::clamp(data.Linear, 0.f, 1.f);
                // The last tick lands on the end value exactly.
                self->Fade.SetValue(t >= 1.f ? end : from + t * (end - from));
              })
      .Call([self, completed, callback = std::move(callback)] {
        ((*self).*completed).Emit();
        if (callback) callback();
      });
}

}  // namespace Core::Services
