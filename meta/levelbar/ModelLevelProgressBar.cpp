/*
 * Shows experience on a bar while holding back the points whose stars are still flying.
 * AddExperience credits the node at once and adds the same amount to pendingExp_; each landing
 * star gives one point back, so the shown count climbs star by star. Tick eases the bar towards
 * that count and asks for the level animation when it has passed the node's level. Landed stars
 * wait in spare_ for the next launch.
 */
#include "meta/levelbar/ModelLevelProgressBar.h"

#include <algorithm>

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "core/tween/EZQueue.h"
#include "core/utils/Format.h"
#include "core/utils/Helper.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace Modules::Progression::ProgressBar {

using ::Core::MVVM::MakeListener;

::Core::DependencyManagement::SingleContainer<INewLevelAnimation>& INewLevelAnimation::Container() {
  return ::Core::DependencyManagement::BrioLocator::Single<INewLevelAnimation>();
}

::Core::DependencyManagement::SingleContainer<ModelLevelProgressBar>& ModelLevelProgressBar::Container() {
  return ::Core::DependencyManagement::BrioLocator::Single<ModelLevelProgressBar>();
}

void ModelLevelProgressBar::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}

void ModelLevelProgressBar::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void ModelLevelProgressBar::OnEnable() {
  AViewModel::OnEnable();
  // A new listener hears the current level at once, so the label is filled on every enable.
  if (auto* n = nodeLevel.TryGet()) n->Progress.AddListener(MakeListener<&ModelLevelProgressBar::OnLevel>(this));
}

void ModelLevelProgressBar::OnDisable() {
  if (auto* n = nodeLevel.TryGet()) n->Progress.RemoveListener(MakeListener<&ModelLevelProgressBar::OnLevel>(this));
  AViewModel::OnDisable();
}

void ModelLevelProgressBar::OnLevel(const int& level) { LevelLabel.SetValue(std::to_string(level)); }

int ModelLevelProgressBar::ShownExperience() const {
  // With 12 points on the node and 5 stars still to land, 7 are shown.
  return (nodeExperience ? nodeExperience->Progress.Value() : 0) - pendingExp_;
}

// Gives the 1-based number of the first level whose requirement lies above the shown count, so
// levels must be in ascending order. With requirements 10 and 25, a count of 9 gives 1, 10 gives
// 2, and 25 gives 0: nothing is left to fill.
int ModelLevelProgressBar::FillingLevel() const {
  const int x = ShownExperience();
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (x < levels[i].requiredExperience) return static_cast<int>(i) + 1;
  return 0;
}

void ModelLevelProgressBar::OnUpdate() { Tick(engine::Time::DeltaTime()); }

void ModelLevelProgressBar::Tick(float deltaTime) {
  const int x = ShownExperience();
  const int n = FillingLevel();
  if (n > 0) {
    const int r = levels[static_cast<std::size_t>(n - 1)].requiredExperience;
    // Float division: 12 of 25 heads for 0.48.
    const float goal = static_cast<float>(x) / static_cast<float>(r);
    // Closes a share of the remaining gap each frame: 16% at 0.016 s. From 0.1 s up the clamp
    // makes it land on the goal instead of overshooting.
    BarValue.SetValue(BarValue.Value() + (goal - BarValue.Value()) * std::clamp(deltaTime * 10.f, 0.f, 1.f));
    counter_ = std::to_string(x);
    counter_ += '/';
    counter_ += std::to_string(r);
    if (CounterLabel.Value() != counter_) CounterLabel.SetValue(counter_);
  }
  const int level = nodeLevel ? nodeLevel->Progress.Value() : 0;
  // Checked every frame, so the request repeats until the node's level catches up. It follows the
  // shown count, so it waits for the stars to land.
  if (level < n) INewLevelAnimation::Container().Resolve()->StartAnimation();
}

void ModelLevelProgressBar::AddExperience(const engine::Transform& starSource, int amount) {
  const engine::Vector3 start = starSource.Position();
  // Raised before the node is credited, so the shown count does not jump when the progress
  // changes.
  pendingExp_ += amount;
  if (auto* n = nodeExperience.TryGet()) n->AddProgress(amount, false);
  engine::Spawn(Fly(start, amount, engine::World::Get().OwnerToken(this)));
}

// The start position is taken by value and the bar through a reference tested after each wait,
// because the source or the bar may be gone by then.
engine::Task<> ModelLevelProgressBar::Fly(engine::Vector3 start, int amount, engine::CancelToken token) {
  const engine::Ref<ModelLevelProgressBar> self(this);
  co_await engine::WaitWhile([self] { return self && self->IsBlocked.Value(); }, token);
  for (int k = 0; k < amount; ++k) {
    if (auto* bar = self.TryGet()) bar->Launch(start);
    // The gaps shrink as the burst goes on: 0.2 s, 0.1 s, 0.067 s and so on.
    co_await engine::Delay(0.2 / (k + 1), engine::TimeKind::Scaled, token);
  }
}

void ModelLevelProgressBar::Launch(const engine::Vector3& start) {
  engine::Object* star = nullptr;
  // A spare star may have been destroyed meanwhile; such dead entries are dropped until a live one
  // turns up or the queue is empty.
  while (star == nullptr && !spare_.empty()) {
    star = spare_.front().TryGet();
    spare_.pop_front();
  }
  if (star == nullptr) {
    if (!starParticlePrefab) {
      --pendingExp_;  // nothing to fly: the point shows at once
      return;
    }
    star = engine::Instantiate(&starParticlePrefab->Owner(), starParticleContainer ? &starParticleContainer->Owner() : nullptr);
  }
  star->SetActive(true);
  star->Tf().SetLocalScale(engine::Vector3(starElevation));
  star->Tf().SetPosition(start);
  const engine::Vector3 top = start + engine::Vector3(0, 3, 0) + engine::Random::OnUnitSphere() * starSpread;
  // The steps below run over later frames, so they capture references and test them instead of
  // holding raw pointers.
  const engine::Ref<engine::Object> ref(star);
  const engine::Ref<ModelLevelProgressBar> self(this);
  const engine::Ref<engine::Transform> target = starTarget;
  ::Core::Tween::EZ::Spawn()
      ->Tween(secondsExplode,
              [ref, start, top](const ::Core::Tween::EZData& d) {
                if (auto* s = ref.TryGet()) {
                  s->Tf().SetPosition(::Core::Utils::Helper::LerpParabolic(start, top, d.Linear, 1.f));
                  s->Tf().SetLocalScale(engine::Vector3(20.f * d.BackOut()));
                }
              })
      .Delay(secondsDelay)
      .Tween(secondsCollect,
             [ref, target](const ::Core::Tween::EZData& d) {
               auto* s = ref.TryGet();
               auto* t = target.TryGet();
               if (s == nullptr || t == nullptr) return;
               const float f = std::clamp(d.Linear, 0.f, 1.f);
               const engine::Vector3 p = s->Tf().Position();
               // Moves by a fraction of the distance left from the current position, so a moving
               // target is followed and f = 1 lands exactly on it.
               s->Tf().SetPosition(p + (t->Position() - p) * f);
               const engine::Vector3 scale = s->Tf().LocalScale();
               s->Tf().SetLocalScale(scale + (engine::Vector3(1.f) - scale) * f);
             })
      .Call([ref, self] {
        auto* bar = self.TryGet();
        auto* s = ref.TryGet();
        if (bar != nullptr && s != nullptr) bar->Landed(*s);
        else if (s != nullptr) s->SetActive(false);
      });
}

void ModelLevelProgressBar::Landed(engine::Object& star) {
  ExpBounce.Emit();
  --pendingExp_;
  // Hidden before it joins the queue; Launch activates it again and resets its scale and position.
  star.SetActive(false);
  spare_.emplace_back(&star);
}

void ProgressBarAppender::OnCommand() {
  // Without a registered bar nothing is credited either, since AddExperience is what adds the
  // points to the node.
  if (auto* bar = ModelLevelProgressBar::Container().Resolve(true)) bar->AddExperience(Tf(), amount);
}

}  // namespace Modules::Progression::ProgressBar
