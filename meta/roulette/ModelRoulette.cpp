/*
 * Runs a reward wheel from the button press to the reward. Roll starts a tween that advances
 * RouletteAngle step by step, and Finish then reads the sector under the final angle, shows its
 * title and applies the reward. The rewards published at start make BindSectorBuilder create one
 * VisualSector per usable entry, and each sector listens to its own reward's OnReward. IsRun is
 * the shared gate: while it is true, further rolls and Close are ignored.
 */
#include "meta/roulette/ModelRoulette.h"

#include <cmath>

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "core/tween/EZCurve.h"
#include "core/tween/EZQueue.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace Modules::Roulette {

using ::Core::MVVM::MakeListener;

void RouletteReward::Apply() {
  if (OnReward.ListenerCount() > 0) OnReward.Emit();
  engine::Console::Log("reward applied");
}

::Core::DependencyManagement::SingleContainer<ModelRoulette>& ModelRoulette::Container() {
  return ::Core::DependencyManagement::BrioLocator::Single<ModelRoulette>();
}

void ModelRoulette::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}

void ModelRoulette::OnStart() {
  AViewModel::OnStart();
  BtnClose.AddListener(MakeListener<&ModelRoulette::Close>(this));
  BtnRoll.AddListener(MakeListener<&ModelRoulette::Roll>(this));
  // CalculateReward reads the plain list while the sectors are built from this published value, so
  // both must keep the same entries in the same order.
  Rewards.SetValue(rewards);
}

void ModelRoulette::OnDestroy() {
  BtnClose.RemoveListener(MakeListener<&ModelRoulette::Close>(this));
  BtnRoll.RemoveListener(MakeListener<&ModelRoulette::Roll>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void ModelRoulette::Show() {
  Message.SetValue(kRollMessage);
  Visible.SetValue(true);
}

void ModelRoulette::Close() {
  if (!IsRun.Value()) Hide();
}

// The upper limit on count keeps the width at one degree or more, so the division below is never
// by zero. With 7 sectors, 355 / 51 gives index 6, while 358 / 51 gives 7 and is held at 6. With 8
// sectors, -10 becomes 350 and gives index 7.
int ModelRoulette::SectorIndex(float angle, int count) {
  if (count <= 0 || count > 360) return -1;
  const int width = 360 / count;  // integer division: 7 sectors are 51 degrees wide
  float a = std::fmod(angle, 360.f);
  if (!(a >= 0.f)) a = a < 0.f ? a + 360.f : 0.f;  // negative angles and NaN
  const int index = static_cast<int>(std::floor(a / static_cast<float>(width)));
  return index < count ? index : count - 1;
}

RouletteReward* ModelRoulette::CalculateReward() const {
  const int i = SectorIndex(RouletteAngle.Value(), static_cast<int>(rewards.size()));
  return i < 0 ? nullptr : rewards[static_cast<std::size_t>(i)].TryGet();
}

void ModelRoulette::Roll() {
  if (IsRun.Value()) return;
  // Angle 0 only tests whether the count is usable. Refusing before IsRun is set leaves the window
  // closable.
  if (SectorIndex(0.f, static_cast<int>(rewards.size())) < 0) {
    engine::Console::LogError("The roulette cannot spin with " + std::to_string(rewards.size()) + " rewards", this);
    return;
  }
  IsRun.SetValue(true);
  // Drawn once per roll: the default 512 gives a starting speed between 409.6 and 614.4 degrees
  // per second.
  const float speed = spinSpeed * engine::Random::Range(0.8f, 1.2f);
  const engine::Ref<ModelRoulette> self(this);
  ::Core::Tween::EZ::Spawn()
      ->Tween(spinDuration,
              [self, speed](const ::Core::Tween::EZData& d) {
                auto* me = self.TryGet();
                if (me == nullptr) return;
                // The step runs on real time; the frame time is the game's (scaled).
                const float step = (1.f - d.QuadOut()) * engine::Time::DeltaTime() * speed;
                // The angle continues from where the last roll stopped; 355 plus a step of 10
                // becomes 5.
                me->RouletteAngle.SetValue(std::fmod(me->RouletteAngle.Value() + step, 360.f));
              })
      .Call([self] {
        if (auto* me = self.TryGet()) me->Finish();
      });
}

void ModelRoulette::Finish() {
  // Cleared before the reward is applied, so whatever reacts to the message or the reward finds
  // the wheel at rest and may close it or roll again.
  IsRun.SetValue(false);
  RouletteReward* reward = CalculateReward();
  if (reward == nullptr) return;
  Message.SetValue(kRewardMessage + reward->title);
  reward->Apply();
}

void VisualSector::Init(RouletteReward& reward) {
  // A second Init must leave the former reward first, or this sector would answer to both.
  if (auto* old = _reward.TryGet()) old->OnReward.RemoveListener(MakeListener<&VisualSector::OnReward>(this));
  _reward = engine::Ref<RouletteReward>(&reward);
  Title.SetValue(reward.title);
  Icon.SetValue(reward.icon);
  reward.OnReward.AddListener(MakeListener<&VisualSector::OnReward>(this));
}

void VisualSector::OnDestroy() {
  if (auto* r = _reward.TryGet()) r->OnReward.RemoveListener(MakeListener<&VisualSector::OnReward>(this));
  AViewModel::OnDestroy();
}

void BindSectorBuilder::OnValue(const RewardList& value) {
  if (value.empty() || !prefab) return;
  if (value.size() > 360) {
    engine::Console::LogError("The roulette cannot show " + std::to_string(value.size()) + " sectors", this);
    return;
  }
  const int width = 360 / static_cast<int>(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto* reward = value[i].TryGet();
    // An empty entry leaves a gap, but i still advances, so the other sectors stay aligned with
    // SectorIndex.
    if (reward == nullptr) continue;
    engine::Object* copy = engine::Instantiate(&prefab->Owner(), &Owner());
    // The half step aims at the middle of the sector: with 8 rewards, index 2 is turned by 2.5 *
    // 45 = 112.5 degrees, an angle for which SectorIndex also returns 2.
    copy->Tf().SetLocalRotation(copy->Tf().LocalRotation() *
                                engine::Rotations::FromEuler(0, 0, (static_cast<float>(i) + 0.5f) * static_cast<float>(width)));
    if (auto* sector = copy->GetComponent<VisualSector>()) sector->Init(*reward);
  }
}

void BindRotateFloat::OnValue(const float& value) {
  // The minus sign cancels a sector's own turn: at angle 112.5, a child sector placed at 112.5
  // comes to rest at zero rotation.
  GetTransform().SetLocalRotation(engine::Rotations::FromEuler(0, 0, -value));
}

}  // namespace Modules::Roulette
