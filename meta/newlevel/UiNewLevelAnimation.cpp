/*
 * Plays the new-level celebration as queues of timed steps. OnCreate records the authored look,
 * StartAnimation resets everything to it and runs the first half: a star flies to the level badge,
 * the number rises, the card turns over and the collect button slides in. Pressing that button
 * starts the second half, which turns the card back, fades the screen out and emits Finished.
 * InProgress spans both halves and collecting_ marks the second, and together they keep a half
 * from being started twice. The small reward, card and button models above serve these two halves.
 */
#include "meta/newlevel/UiNewLevelAnimation.h"

#include <algorithm>
#include <cmath>

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "core/tween/EZCurve.h"
#include "core/utils/TransformExtensions.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"

namespace Modules::NewLevelUI {

using ::Core::MVVM::MakeListener;
using ::Core::Tween::EZCurve;
using ::Core::Tween::EZData;

namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
engine::Vector3 Lerp(const engine::Vector3& a, const engine::Vector3& b, float t) { return a + (b - a) * t; }
// Switching off and on again restarts an effect that is still active; setting true alone would
// change nothing on it.
void Play(const engine::Ref<engine::Object>& effect) {
  if (auto* e = effect.TryGet()) {
    e->SetActive(false);
    e->SetActive(true);
  }
}
void Stop(const engine::Ref<engine::Object>& effect) {
  if (auto* e = effect.TryGet()) e->SetActive(false);
}
void Show(const engine::Ref<engine::Object>& o, bool shown) {
  if (auto* x = o.TryGet()) x->SetActive(shown);
}

}  // namespace

// Reward lines and card.

void UiMoneyRewardModel::OnCreate() {
  AViewModel::OnCreate();
  LootData.AddListener(MakeListener<&UiMoneyRewardModel::OnLoot>(this));
}

void UiMoneyRewardModel::OnDestroy() {
  LootData.RemoveListener(MakeListener<&UiMoneyRewardModel::OnLoot>(this));
  AViewModel::OnDestroy();
}

// An empty entry hides the line, but a filled one only sets the text: making the line visible
// again is left to others.
void UiMoneyRewardModel::OnLoot(const std::optional<::World::Looting::LootEntry>& entry) {
  if (!entry) {
    Visible.SetValue(false);
    return;
  }
  Text.SetValue(_moneyPrefix + std::to_string(entry->amount));
}

void UiLevelRewardsCardModel::OnCreate() {
  AViewModel::OnCreate();
  // Turns the front half a turn about Y, back to back with the other side, so that it faces the
  // right way once the whole card is turned. The turn is added to the present rotation, so it must
  // happen just once; a second one would undo it.
  if (auto* front = _frontSide.TryGet())
    front->Tf().SetLocalRotation(front->Tf().LocalRotation() * engine::Rotations::FromEuler(0, 180, 0));
  SetBackSide();
}

// Flag and objects change together, here and in SetBackSide, because the turning steps of the
// celebration check which side is shown before they swap.
void UiLevelRewardsCardModel::SetFrontSide() {
  front_ = true;
  Show(_frontSide, true);
  Show(_backSide, false);
}

void UiLevelRewardsCardModel::SetBackSide() {
  front_ = false;
  Show(_frontSide, false);
  Show(_backSide, true);
}

void UiLevelRewardsCardModel::HideRewardModels() {
  for (auto& line : _moneyRewardModels)
    if (auto* l = line.TryGet()) l->Visible.SetValue(false);
}

// Collect button.

void UiCollectButton::OnCreate() {
  AViewModel::OnCreate();
  Clicked.AddListener(MakeListener<&UiCollectButton::OnClicked>(this));
}

void UiCollectButton::OnDestroy() {
  Clicked.RemoveListener(MakeListener<&UiCollectButton::OnClicked>(this));
  AViewModel::OnDestroy();
}

void UiCollectButton::OnClicked() {
  // Not interactable: the image is no touch target, so the press never arrives.
  if (!Interactable.Value()) return;
  if (auto* celebration = UiNewLevelAnimation::Container().Resolve(true)) celebration->StartCollectAnimation();
}

// Celebration.

::Core::DependencyManagement::SingleContainer<UiNewLevelAnimation>& UiNewLevelAnimation::Container() {
  return ::Core::DependencyManagement::BrioLocator::Single<UiNewLevelAnimation>();
}

void UiNewLevelAnimation::OnCreate() {
  AViewModel::OnCreate();
  // Read once, before a step has moved anything. Prepare returns to these values, so a run that
  // was cut short can't shift the starting point of the next one.
  const auto& r = _references;
  if (auto* s = r._animatedStar.TryGet()) {
    look_.starPosition = s->Position();
    look_.starScale = s->LocalScale();
  }
  if (auto* b = r._currentLevelStar.TryGet()) look_.badgeScale = b->LocalScale();
  if (auto* t = r._levelOutput.TryGet()) {
    look_.levelTextScale = t->GetTransform().LocalScale();
    look_.levelTextColor = t->GetColor();
  }
  if (auto* h = r._headerOutput.TryGet()) look_.headerScale = h->GetTransform().LocalScale();
  if (auto* f = r._progressFill.TryGet()) look_.fill = f->FillAmount();
  if (auto* c = r._card.TryGet()) {
    look_.cardPosition = c->Card().Position();
    look_.cardScale = c->Card().LocalScale();
    look_.cardRotation = c->Card().Rotation();
  }
  // Registered both under its own type, which the collect button resolves, and under the interface
  // below. This happens before the object is switched off, so it can be found while inactive.
  Container().Attach(this);
  ::Modules::Progression::ProgressBar::INewLevelAnimation::Container().Attach(this);
  Owner().SetActive(false);
}

void UiNewLevelAnimation::OnDestroy() {
  // First of all, so that no queued step runs on while the object is being taken apart.
  ClearSequences();
  Container().Detach(this);
  ::Modules::Progression::ProgressBar::INewLevelAnimation::Container().Detach(this);
  AViewModel::OnDestroy();
}

::Core::Progression::ProgressionNode* UiNewLevelAnimation::ProgressBarNode() const {
  // A level progress bar must be registered by the time this is called. Its node may be null, and
  // FirstHalf then counts the level as 0.
  auto* bar = ::Modules::Progression::ProgressBar::ModelLevelProgressBar::Container().Resolve();
  return bar->nodeLevel.TryGet();
}

// Opens a new queue on each call, so its steps run alongside those of other queues. The queue is
// kept in the list so that ClearSequences can stop it.
std::shared_ptr<::Core::Tween::EZQueue> UiNewLevelAnimation::Sequence() {
  sequences_.push_back(::Core::Tween::EZ::Spawn());
  return sequences_.back();
}

void UiNewLevelAnimation::ClearSequences() {
  // The queues are shared pointers that others may hold too, so each is cleared explicitly;
  // dropping them from the list alone need not stop them.
  for (auto& q : sequences_) q->Clear();
  sequences_.clear();
}

const LevelRewardsCardSettings* UiNewLevelAnimation::SettingsFor(int level) {
  if (_levels.empty()) {
    engine::Console::LogWarning("The celebration has no per-level settings", this);
    return nullptr;
  }
  // The level is used directly as an index, so entry 0 belongs to level 0. With 10 entries, level
  // 3 gives entry 3 and level 14 logs a warning and gives entry 9. The returned pointer points
  // into _levels and holds only while that list is unchanged.
  const int last = static_cast<int>(_levels.size()) - 1;
  if (level > last)
    engine::Console::LogWarning("The celebration has no settings for level " + std::to_string(level) +
                                    "; the last entry is used",
                                this);
  return &_levels[static_cast<std::size_t>(std::clamp(level, 0, last))];
}

// When no button is assigned, collecting is allowed as soon as the celebration runs.
bool UiNewLevelAnimation::CanCollect() const {
  auto* button = _references._collectButton.TryGet();
  return InProgress.Value() && !collecting_ && (button == nullptr || button->Interactable.Value());
}

void UiNewLevelAnimation::StartAnimation() {
  if (InProgress.Value()) return;
  // Resets while the object is still off, so leftovers of the previous run don't flash up when it
  // is switched on.
  Prepare();
  Owner().SetActive(true);
  Visible.SetValue(true);
  FirstHalf();
  // Set before Started is emitted, so listeners already find the celebration in progress.
  InProgress.SetValue(true);
  Started.Emit();
}

void UiNewLevelAnimation::Prepare() {
  // Old queues go first; a step still running could otherwise overwrite the values restored below.
  ClearSequences();
  collecting_ = false;
  const auto& r = _references;
  for (const auto* e : {&r._currentLevelStarEffect, &r._levelTextEffect, &r._nextLevelStarEffect, &r._headerTextEffect,
                        &r._cardEffect})
    Stop(*e);
  // Hidden through alpha alone: the colour stays as authored, and the first half fades it back in.
  if (auto* t = r._levelOutput.TryGet()) {
    engine::Color c = look_.levelTextColor;
    c.a = 0.f;
    t->SetColor(c);
  }
  if (auto* g = r._canvasGroupRoot.TryGet()) g->SetAlpha(1.f);
  if (auto* c = r._card.TryGet()) {
    if (auto* g = c->_canvasGroup.TryGet()) g->SetAlpha(0.f);
    c->Card().SetPosition(look_.cardPosition);
    c->Card().SetLocalScale(look_.cardScale);
    c->Card().SetRotation(look_.cardRotation);
    c->SetBackSide();
  }
  if (auto* g = r._progressBar.TryGet()) {
    g->SetAlpha(0.f);
    if (auto* rt = g->Owner().GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition(_settings._defaultProgressBarPosition);
  }
  if (auto* f = r._progressFill.TryGet()) f->SetFillAmount(look_.fill);
  if (auto* s = r._animatedStar.TryGet()) {
    s->SetPosition(look_.starPosition);
    s->SetLocalScale(look_.starScale);
    s->Owner().SetActive(false);
  }
  Show(r._animatedStarBackground, false);
  Show(r._animatedStarMask, true);
  Show(r._nextLevelStar, false);
  if (auto* h = r._headerOutput.TryGet()) h->Owner().SetActive(false);
  if (auto* b = r._collectButton.TryGet()) {
    // Parked out of the way, switched off and not interactable; the last steps of FirstHalf undo
    // these one by one, so an early press is ignored.
    if (auto* rt = b->_rectTransform.TryGet()) rt->SetAnchoredPosition(_settings._hiddenButtonPosition);
    b->Owner().SetActive(false);
    b->Interactable.SetValue(false);
  }
  // While the celebration is up, the blur takes the touches that would reach what lies behind it.
  // The end of the collect half releases them.
  if (auto* blur = r._blur.TryGet()) blur->SetRaycastTarget(true);
}

void UiNewLevelAnimation::FirstHalf() {
  // The steps below run after this method has returned, so they capture by value: [s] copies the
  // settings although s is a reference, and the references in r let each step notice an object
  // that has since been destroyed.
  const auto& s = _settings;
  const auto r = _references;
  const engine::Ref<UiNewLevelAnimation> self(this);
  const Look look = look_;
  auto* node = ProgressBarNode();
  // This is the level shown first, and the card is set up for the same number. A later step writes
  // level + 1, so a node value of 4 shows "4" and then "5".
  const int level = node != nullptr ? node->Progress.Value() : 0;
  if (auto* t = r._levelOutput.TryGet()) t->SetText(std::to_string(level));
  if (auto* c = r._card.TryGet())
    if (const auto* settings = SettingsFor(std::max(level, 0))) c->ChangeConfig(*settings);

  // Has its own queue, so the background dims while the main chain already plays. With a _blurFade
  // of 0.6 the alpha is 0.3 halfway through.
  Sequence()->Tween(s._fadeDuration, [r, s](const EZData& d) {
    if (auto* blur = r._blur.TryGet()) {
      engine::Color c = blur->GetColor();
      c.a = d.Linear * s._blurFade;
      blur->SetColor(c);
    }
  });

  // Steps within this queue follow one another. Where things must overlap, a step opens extra
  // queues and the main chain then waits with a Delay of matching length, so changing a duration
  // in only one of the two places would break the timing.
  auto main = Sequence();
  main->Call([r, self] {
        if (auto* st = r._animatedStar.TryGet()) st->Owner().SetActive(true);
        if (auto* me = self.TryGet()) me->StarAppearing.Emit();
      })
      .Tween(s._rotateStarDuration,
             [r, s, look](const EZData& d) {
               if (auto* st = r._animatedStar.TryGet()) {
                 st->SetLocalRotation(engine::Rotations::FromEuler(0, d.Linear * s._rotateStarEndAngle, 0));
                 st->SetLocalScale(look.starScale * d.Linear);
               }
             })
      .Call([r] {
        Show(r._animatedStarMask, false);
        Show(r._animatedStarBackground, true);
      })
      .Delay(s._backgroundStarDuration + s._flyStarDelay)
      .Call([r] { Show(r._animatedStarBackground, false); })
      .Call([r, s, self, look] {
        auto* me = self.TryGet();
        if (me == nullptr) return;
        me->StarFlyingStarted.Emit();
        // Taken when the flight begins, not when the chain is built; the recorded position stands
        // in if the star is gone.
        const engine::Vector3 from = r._animatedStar ? r._animatedStar->Position() : look.starPosition;
        me->Sequence()->Tween(s._flyStarDuration, [r, from, look](const EZData& d) {
          auto* st = r._animatedStar.TryGet();
          auto* badge = r._currentLevelStar.TryGet();
          if (st == nullptr || badge == nullptr) return;
          const float e = Clamp01(d.QuadInOut());
          // Read again at each step, so the star still lands on the badge if the badge moves
          // during the flight.
          const engine::Vector3 to = badge->Position();
          engine::Vector3 p = Lerp(from, to, e);
          // Measured from where the star is now, so the shift fades as it arrives.
          const float dist = engine::Vectors::Distance(st->Position(), to);
          // Bends the path towards smaller x. At e = 0 the sine is 0, so there is no jump at the
          // start; at e = 0.5 it is about 0.71, so with 100 units still to go the shift is about
          // 35.
          p.x += -0.5f * std::sin(e * 3.14159265f / 2.f) * dist;
          st->SetPosition(p);
          st->SetLocalScale(Lerp(look.starScale, badge->LocalScale(), e));
        });
        // Card, progress bar and level text fade in during the first fifth of the flight: 0.2 s of
        // a flight of 1 s.
        me->Sequence()
            ->Tween(0.2f * s._flyStarDuration,
                    [r, look](const EZData& d) {
                      if (auto* c = r._card.TryGet())
                        if (auto* g = c->_canvasGroup.TryGet()) g->SetAlpha(d.Linear);
                      if (auto* g = r._progressBar.TryGet()) g->SetAlpha(d.Linear);
                      if (auto* t = r._levelOutput.TryGet()) {
                        engine::Color c = look.levelTextColor;
                        // Scales the authored alpha instead of running to 1, so a text authored at
                        // 0.5 ends at 0.5 again.
                        c.a = look.levelTextColor.a * d.Linear;
                        t->SetColor(c);
                      }
                    })
            .Call([r] { Show(r._nextLevelStar, true); });
      })
      .Delay(s._flyStarDuration)
      .Call([r, self] {
        // On landing the flying star is switched off and the badge, which stays, takes over with
        // its effect and bounce.
        Play(r._currentLevelStarEffect);
        if (auto* st = r._animatedStar.TryGet()) st->Owner().SetActive(false);
        if (auto* me = self.TryGet()) me->CurrentLevelStarBounceStarted.Emit();
      })
      .Tween(s._scaleLevelStarDuration,
             [r, s, look](const EZData& d) {
               // Bounce() blends between the recorded scale and that scale times the factor: with
               // scale 1 and factor 1.2, a bounce value of 0.5 gives 1.1.
               if (auto* b = r._currentLevelStar.TryGet())
                 b->SetLocalScale(look.badgeScale + (look.badgeScale * s._scaleLevelStarFactor - look.badgeScale) * d.Bounce());
             })
      .Call([r, self, level] {
        Play(r._levelTextEffect);
        // Counts on from the level captured at the start, so a change of the node during the
        // animation doesn't alter the number.
        if (auto* t = r._levelOutput.TryGet()) t->SetText(std::to_string(level + 1));
        if (auto* me = self.TryGet()) me->LevelTextBounceStarted.Emit();
      })
      .Tween(s._lerpProgressFillDuration,
             [r, s, look](const EZData& d) {
               // Runs from the recorded fill to _newProgressFill in either direction: from 0.9 to
               // 0.1 the eased midpoint is 0.5.
               if (auto* f = r._progressFill.TryGet()) f->SetFillAmount(look.fill + (s._newProgressFill - look.fill) * Clamp01(d.QuadOut()));
               if (auto* t = r._levelOutput.TryGet())
                 t->GetTransform().SetLocalScale(look.levelTextScale +
                                                 (look.levelTextScale * s._scaleLevelTextFactor - look.levelTextScale) * d.Bounce());
             })
      .Call([r] { Play(r._nextLevelStarEffect); })
      .Delay(s._cardMoveAnimationDelay)
      .Call([r, s, self, look] {
        auto* me = self.TryGet();
        if (me == nullptr) return;
        Play(r._headerTextEffect);
        if (auto* h = r._headerOutput.TryGet()) h->Owner().SetActive(true);
        me->CardMovingStarted.Emit();
        // Without a fly point the target equals the starting position, so the card simply stays
        // where it is.
        const engine::Vector3 fly = r._cardFlyPoint ? r._cardFlyPoint->Position() : look.cardPosition;
        // The card's move and the header's bounce below get separate queues so that they play
        // together; the main chain waits only for the move.
        me->Sequence()->Tween(s._moveCardDuration, [r, look, fly](const EZData& d) {
          if (auto* c = r._card.TryGet()) c->Card().SetPosition(Lerp(look.cardPosition, fly, Clamp01(d.QuadOut())));
        });
        me->HeaderAppearing.Emit();
        me->Sequence()->Tween(s._scaleHeaderTextDuration, [r, s, look](const EZData& d) {
          if (auto* h = r._headerOutput.TryGet())
            h->GetTransform().SetLocalScale(look.headerScale + (look.headerScale * s._scaleHeaderTextFactor - look.headerScale) * d.Bounce());
        });
      })
      .Delay(s._moveCardDuration + s._cardScaleAnimationDelay)
      .Tween(s._scaleCardDuration,
             [r, s, look](const EZData& d) {
               if (auto* c = r._card.TryGet()) c->Card().SetLocalScale(Lerp(look.cardScale, look.cardScale * s._scaleCardFactor, Clamp01(d.QuadOut())));
             })
      .Delay(s._rotateCardDelay)
      .Call([self] {
        if (auto* me = self.TryGet()) me->CardRotatingStarted.Emit();
      })
      .Tween(s._rotateCardDuration,
             [r, s, look](const EZData& d) {
               auto* c = r._card.TryGet();
               if (c == nullptr) return;
               const float e = Clamp01(d.QuadOut());
               c->Card().SetRotation(::Core::Utils::TransformExtensions::Nlerp(look.cardRotation, engine::Rotations::FromEuler(s._newCardEulerAngles), e));
               // Swaps the sides halfway, where a card making a half turn is seen edge-on and the
               // change doesn't show. Checking FrontShown makes the swap happen only once.
               if (e >= 0.5f && !c->FrontShown()) c->SetFrontSide();
             })
      .Call([r] { Play(r._cardEffect); })
      .Delay(s._showButtonDelay)
      .Call([r] {
        if (auto* b = r._collectButton.TryGet()) b->Owner().SetActive(true);
      })
      .Tween(s._showButtonDuration,
             [r, s](const EZData& d) {
               // Slides in while already active but not yet interactable; presses count only from
               // the next step on.
               if (auto* b = r._collectButton.TryGet())
                 if (auto* rt = b->_rectTransform.TryGet())
                   rt->SetAnchoredPosition(s._hiddenButtonPosition + (s._defaultButtonPosition - s._hiddenButtonPosition) * Clamp01(d.QuadInOut()));
             })
      .Call([r] {
        if (auto* b = r._collectButton.TryGet()) b->Interactable.SetValue(true);
      });
}

void UiNewLevelAnimation::StartCollectAnimation() {
  // Checks only the state of the run, not whether the button is interactable, so a direct call can
  // cut the first half short.
  if (!InProgress.Value() || collecting_) return;  // a second press does nothing
  collecting_ = true;
  // Stops what is left of the first half, which would otherwise move the same card and button
  // against the steps below.
  ClearSequences();
  const auto& s = _settings;
  const auto r = _references;
  const engine::Ref<UiNewLevelAnimation> self(this);
  const Look look = look_;
  Stop(r._cardEffect);
  if (auto* b = r._collectButton.TryGet()) b->Interactable.SetValue(false);
  // Taken from the card at the moment of the press, so the shrinking starts from its present size
  // without a jump.
  const engine::Vector3 pressScale = r._card ? r._card->Card().LocalScale() : look.cardScale;
  const engine::Vector3 fly = r._cardFlyPoint ? r._cardFlyPoint->Position() : look.cardPosition;

  Sequence()
      ->Call([r, s, self, look] {
        auto* me = self.TryGet();
        if (me == nullptr) return;
        // Three queues play together: the button slides out, the card turns back and the progress
        // bar leaves. Mind the settings when tuning: the button uses _moveProgressBarDuration and
        // the progress bar uses _showButtonDuration.
        me->Sequence()->Tween(s._moveProgressBarDuration, [r, s](const EZData& d) {
          if (auto* b = r._collectButton.TryGet())
            if (auto* rt = b->_rectTransform.TryGet())
              rt->SetAnchoredPosition(s._defaultButtonPosition + (s._hiddenButtonPosition - s._defaultButtonPosition) * Clamp01(d.QuadInOut()));
        });
        me->CardRotatingStarted.Emit();
        me->Sequence()->Tween(s._rotateCardOnCollectDuration, [r, s, look](const EZData& d) {
          auto* c = r._card.TryGet();
          if (c == nullptr) return;
          const float e = Clamp01(d.QuadOut());
          c->Card().SetRotation(::Core::Utils::TransformExtensions::Nlerp(engine::Rotations::FromEuler(s._newCardEulerAngles), look.cardRotation, e));
          // Mirrors the turn of the first half: the back returns once, halfway through.
          if (e >= 0.5f && c->FrontShown()) c->SetBackSide();
        });
        me->Sequence()->Tween(s._showButtonDuration, [r, s](const EZData& d) {
          if (auto* g = r._progressBar.TryGet())
            if (auto* rt = g->Owner().GetComponent<engine::RectTransform>())
              rt->SetAnchoredPosition(s._defaultProgressBarPosition + (s._hiddenProgressBarPosition - s._defaultProgressBarPosition) * Clamp01(d.QuadOut()));
        });
      })
      .Delay(std::max(s._moveProgressBarDuration, s._moveCardOnCollectDuration))
      .Delay(s._moveCardOnCollectDelay)
      .Call([self] {
        if (auto* me = self.TryGet()) me->CardMovingStarted.Emit();
      })
      .Tween(s._moveCardOnCollectDuration,
             [r, look, pressScale, fly](const EZData& d) {
               // Size and position both end on the recorded values, so the card is back where the
               // next run expects it.
               auto* c = r._card.TryGet();
               if (c == nullptr) return;
               const float e = Clamp01(d.QuadOut());
               c->Card().SetLocalScale(Lerp(pressScale, look.cardScale, e));
               c->Card().SetPosition(Lerp(fly, look.cardPosition, e));
             })
      .Delay(s._fadeOutDelay)
      .Tween(s._fadeOutDuration,
             [r](const EZData& d) {
               // Fades the whole celebration through its root group; Prepare sets this alpha back
               // to 1.
               if (auto* g = r._canvasGroupRoot.TryGet()) g->SetAlpha(1.f - d.Linear);
             })
      .Call([r, self] {
        auto* me = self.TryGet();
        if (me == nullptr) return;
        me->Owner().SetActive(false);
        me->Visible.SetValue(false);
        if (auto* blur = r._blur.TryGet()) blur->SetRaycastTarget(false);
        // Both flags are cleared before Finished is emitted, so a listener can start the next
        // celebration right away; StartAnimation would return at once while InProgress is still
        // true.
        me->InProgress.SetValue(false);
        me->collecting_ = false;
        me->Finished.Emit();
      });
  // Emitted during the press itself, not when the chain ends; Finished marks that later point.
  Collected.Emit();
}

}  // namespace Modules::NewLevelUI
