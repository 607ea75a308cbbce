#include "core/services/startup/ModelSplashscreen.h"

#include "engine/Ref.h"

namespace Core::Services {

void ModelSplashscreen::Show(const std::string& label) {
  Message.SetValue(label);
  if (Visible.Value()) return;
  Visible.SetValue(true);
  Progress.SetValue(0.f);
  // One progress run at a time: a queue left over from an earlier show (hidden
  // before its 5 s were up) would otherwise keep writing its own, larger values.
  if (progress_) progress_->Clear();
  progress_ = Core::Tween::EZ::Spawn();
  engine::Ref<ModelSplashscreen> self(this);
  progress_->Tween(kProgressSeconds, [self](const Core::Tween::EZData& d) { self->Progress.SetValue(d.QuadOut()); });
}

void ModelSplashscreen::Hide() { Visible.SetValue(false); }

void ModelSplashscreen::OnDestroy() {
  if (progress_) progress_->Clear();
  Container().Detach(this);
}

}  // namespace Core::Services
