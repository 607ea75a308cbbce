/*
 * Counts a customer's patience down from 1 to 0, shows a smile bubble for a while and passes the
 * remaining happiness to the service when the customer is served. Two per-world lists carry the
 * time: PatiencePass steps the models, SmileHides ends shown smiles. A model's _ticking mirrors
 * its place in the pass; Step reports when nothing is left to do, Park then takes the model out
 * and Join puts it back. The presenter listens to the model's observables and drives the view's
 * scale tweens.
 */
#include "customers/happiness/CustomerHappinessModel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/WorldLocal.h"

namespace Customers::Happiness {

using Core::MVVM::MakeListener;

namespace {

// The smiles' pending hides, one entry a shown smile, checked once a frame
// right after the engine's due delays (where a game-time delay would resume).
// A coroutine per wait would cost a frame and a shared state on the heap each
// time; this list only grows to the most smiles shown at once.
struct SmileHides {
  struct Pending {
    engine::Ref<CustomerHappinessModel> model;
    double due;
    std::int64_t shownInFrame;
    float blockDuration;
  };
  std::vector<Pending> pending;
  bool hooked = false;
  bool running = false;

  SmileHides() { pending.reserve(32); }

  void Add(CustomerHappinessModel& model, float duration, float blockDuration) {
    // Like a delay: none (or NaN) waits for the next frame.
    const double now = engine::Time::GameTimeAsDouble();
    const double due = duration > 0.f ? now + static_cast<double>(duration) : now;
    pending.push_back(Pending{engine::Ref<CustomerHappinessModel>(&model), due, engine::Time::FrameCount(),
                              blockDuration});
    if (engine::World* w = engine::World::Current(); w != nullptr && !hooked) {
      hooked = true;
      w->AddStageHook(engine::Stage::Documents, [] {
        if (auto* hides = engine::WorldLocal<SmileHides>::Find()) hides->Run();
      });
    }
  }

  // Walks the list once and closes the gaps in place: of three entries with only the middle one
  // due, the third moves to slot 1 and the list shrinks to 2.
  void Run() {
    if (running || pending.empty()) return;
    running = true;
    const double now = engine::Time::GameTimeAsDouble() + 1e-9;
    const std::int64_t frame = engine::Time::FrameCount();
    // Hides added while this pass runs sit past n and wait for a later frame.
    const std::size_t n = pending.size();
    std::size_t keep = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // A copy, because listeners of the writes below may show another smile, and that Add can
      // reallocate the vector.
      const Pending p = pending[i];
      if (p.shownInFrame >= frame || p.due > now) {
        pending[keep++] = p;
        continue;
      }
      if (CustomerHappinessModel* model = p.model.TryGet()) {
        // The block goes first, so a listener that answers the hide with ShowHappiness finds it
        // already running. The write also wakes a parked model, whose Step counts the block down.
        model->BlockVisibleTime.SetValue(p.blockDuration);
        model->Visible.SetValue(false);
      }
    }
    for (std::size_t i = n; i < pending.size(); ++i) pending[keep++] = pending[i];
    pending.resize(keep);
    running = false;
  }
};

}  // namespace

// The models' ticks, once a frame after the updates, in the order the models
// were made (the order the update list would have run them in). Nothing a model
// ticks is read by a component updated after it but before this pass: its
// customer and the smile service come first in the frame.
struct PatiencePass {
  // Plain pointers sorted by creation sequence: a model must leave through Remove before it is
  // destroyed. Slots are null only while a pass runs.
  std::vector<CustomerHappinessModel*> models;
  std::vector<CustomerHappinessModel*> joined;  // during a pass: next frame's
  bool hooked = false;
  bool running = false;

  PatiencePass() {
    models.reserve(64);
    joined.reserve(16);
  }

  static bool Older(const CustomerHappinessModel* a, const CustomerHappinessModel* b) {
    return a->CreationSequence() < b->CreationSequence();
  }

  void Add(CustomerHappinessModel* model) {
    if (engine::World* w = engine::World::Current(); w != nullptr && !hooked) {
      hooked = true;
      w->AddStageHook(engine::Stage::Motion, [] {
        if (auto* pass = engine::WorldLocal<PatiencePass>::Find()) pass->Run();
      });
    }
    // An insert now would shift the slots under the walk in Run.
    if (running) {
      joined.push_back(model);
      return;
    }
    // With sequences 3, 7 and 9 in the list, a model of 8 goes in before 9. The search reads
    // through the pointers, so no slot may be null here.
    models.insert(std::upper_bound(models.begin(), models.end(), model, Older), model);
  }

  // During a pass the slot is only emptied: the walk keeps its place.
  void Remove(CustomerHappinessModel* model) {
    for (auto* list : {&models, &joined}) {
      const auto it = std::find(list->begin(), list->end(), model);
      if (it == list->end()) continue;
      if (running) {
        *it = nullptr;
      } else {
        list->erase(it);
      }
    }
  }

  void Run() {
    if (running || models.empty()) return;
    running = true;
    const float dt = engine::Time::DeltaTime();
    for (std::size_t i = 0; i < models.size(); ++i) {
      CustomerHappinessModel* m = models[i];
      // The update list's own test (the model's IsStarted field hides the component's).
      const engine::Component* c = m;
      if (c == nullptr || !c->IsStarted() || !c->IsActiveAndEnabled() || c->IsPendingDestroy()) continue;
      // Stays false when Step throws, so the model keeps its slot and is stepped again next frame.
      bool idle = false;
      try {
        idle = m->Step(dt);
      } catch (const std::exception& e) {
        engine::Console::LogException(e, m);
      } catch (...) {
        engine::Console::LogUnknownException(m);
      }
      // Listeners called by Step may have made the model leave and join again. Its slot is then
      // null, and parking it would clear the _ticking that belongs to its new entry in joined.
      if (idle && models[i] == m) {
        models[i] = nullptr;
        m->Park();
      }
    }
    // Slots emptied by this pass or by a model leaving during it.
    std::erase(models, nullptr);
    std::erase(joined, nullptr);
    // Cleared before the loop below: with running still true, Add would push onto joined while it
    // is being walked.
    running = false;
    for (CustomerHappinessModel* m : joined) Add(m);
    joined.clear();
  }
};

Core::DependencyManagement::EntitySet<CustomerHappinessModel>& CustomerHappinessModel::Set() {
  return Core::DependencyManagement::BrioLocator::Set<CustomerHappinessModel>();
}

// Searches once and remembers even a miss, so a customer attached above later is not found. The
// pointer is handed out only while the Ref still holds its object.
IHappinessCustomer* CustomerHappinessModel::HappinessCustomer() {
  if (!_searched) {
    _searched = true;
    _happinessCustomer = Owner().GetComponentInParent<IHappinessCustomer>(true);
    if (_happinessCustomer != nullptr) _customerOwner = engine::Ref<IHappinessCustomer>(_happinessCustomer);
  }
  return _customerOwner ? _happinessCustomer : nullptr;
}

void CustomerHappinessModel::OnCreate() {
  AViewModel::OnCreate();
  IsStarted.AddListener(MakeListener<&CustomerHappinessModel::OnWatched>(this));
  BlockVisibleTime.AddListener(MakeListener<&CustomerHappinessModel::OnWatchedTime>(this));
  if (IHappinessCustomer* customer = HappinessCustomer()) {
    customer->StartHappiness.AddListener(MakeListener<&CustomerHappinessModel::OnStartHappiness>(this));
    customer->ApplyHappiness.AddListener(MakeListener<&CustomerHappinessModel::OnApplyHappiness>(this));
  }
}

void CustomerHappinessModel::OnDestroy() {
  // Comes first, so the pass holds no pointer to a model being torn down.
  Leave();
  IsStarted.RemoveListener(MakeListener<&CustomerHappinessModel::OnWatched>(this));
  BlockVisibleTime.RemoveListener(MakeListener<&CustomerHappinessModel::OnWatchedTime>(this));
  if (IHappinessCustomer* customer = HappinessCustomer()) {
    customer->StartHappiness.RemoveListener(MakeListener<&CustomerHappinessModel::OnStartHappiness>(this));
    customer->ApplyHappiness.RemoveListener(MakeListener<&CustomerHappinessModel::OnApplyHappiness>(this));
  }
  AViewModel::OnDestroy();
}

void CustomerHappinessModel::OnStartHappiness() { IsStarted.SetValue(true); }
void CustomerHappinessModel::OnApplyHappiness() { ApplyHappiness.Emit(); }

void CustomerHappinessModel::OnEnable() {
  _happinessOverEmitted = false;
  _currentTime = _duration;
  Happiness.SetValue(1.f);
  IsStarted.SetValue(false);
  WasHappinessApplied.SetValue(false);
  Set().Add(this);
  // Joins even before the patience starts, because a block kept from the last visit may still have
  // to run down. With none left, the first Step reports idle and the model parks.
  Join();
}

void CustomerHappinessModel::OnDisable() {
  Set().Remove(this);
  Leave();
}

// The value does not matter: a join with nothing to do costs one Step, then the model parks again.
void CustomerHappinessModel::OnWatched(const bool& /*value*/) { Join(); }
void CustomerHappinessModel::OnWatchedTime(const float& /*value*/) { Join(); }

void CustomerHappinessModel::Join() {
  // The Happiness listener is for parked models only. It comes off here and in Leave, so the next
  // Park cannot add it twice.
  if (_parkedAtZero) {
    _parkedAtZero = false;
    Happiness.RemoveListener(MakeListener<&CustomerHappinessModel::OnWatchedTime>(this));
  }
  if (_ticking || !IsActiveAndEnabled() || IsPendingDestroy()) return;
  _ticking = true;
  engine::WorldLocal<PatiencePass>::Get().Add(this);
}

void CustomerHappinessModel::Leave() {
  if (_parkedAtZero) {
    _parkedAtZero = false;
    Happiness.RemoveListener(MakeListener<&CustomerHappinessModel::OnWatchedTime>(this));
  }
  if (!_ticking) return;
  _ticking = false;
  if (auto* pass = engine::WorldLocal<PatiencePass>::Find()) pass->Remove(this);
}

// Called by the pass once the slot is empty. At zero patience a tick would put a Happiness written
// from outside back to 0, so that field is watched; in the other idle states Step does not write
// it.
void CustomerHappinessModel::Park() {
  // Added while still in the pass: the call it makes at once changes nothing.
  const bool atZero = IsStarted.Value() && _currentTime == 0.f;
  if (atZero) Happiness.AddListener(MakeListener<&CustomerHappinessModel::OnWatchedTime>(this));
  // Cleared only after AddListener: its immediate call ends in Join, which would put the model
  // straight back if _ticking were false.
  _ticking = false;
  _parkedAtZero = atZero;
}

void CustomerHappinessModel::Tick(float deltaTime) { Step(deltaTime); }

// With _duration 60, 30.5 seconds left and a step of 0.5, the time left becomes 30 and Happiness
// 0.5. The block runs down first, even for a customer that has not started.
bool CustomerHappinessModel::Step(float deltaTime) {
  BlockVisibleTime.SetValue(std::max(0.f, BlockVisibleTime.Value() - deltaTime));
  if (!IsStarted.Value() || HappinessCustomer() == nullptr) return BlockVisibleTime.Value() <= 0.f;
  // std::clamp needs a low bound no higher than the high one, hence the max for a negative
  // _duration.
  _currentTime = std::clamp(_currentTime - deltaTime, 0.f, std::max(_duration, 0.f));
  // A patience of 0 or less is over at once.
  Happiness.SetValue(_duration > 0.f ? _currentTime / _duration : 0.f);
  if (Happiness.Value() == 0.f && !_happinessOverEmitted) {
    _happinessOverEmitted = true;
    HappinessOver.Emit();
  }
  // At zero the next tick writes the same 0 again (the time step is never negative).
  if (BlockVisibleTime.Value() > 0.f) return false;
  if (!IsStarted.Value()) return true;
  // Happiness is read again because a HappinessOver listener may have written it; the model then
  // stays for another tick, which writes 0.
  return _currentTime == 0.f && _happinessOverEmitted && Happiness.Value() == 0.f;
}

// The block counts from the hide, not the show: with 2 and 3 seconds, a smile shown at 10 hides at
// about 12 and can show again at about 15 if the model stays enabled.
void CustomerHappinessModel::ShowHappiness(float duration, float blockDuration) {
  if (BlockVisibleTime.Value() > 0.f) return;
  Visible.SetValue(true);
  engine::WorldLocal<SmileHides>::Get().Add(*this, duration, blockDuration);
}

// Bounds are inclusive and list order decides, so with bands 0 to 0.5 and 0.5 to 1 a happiness of
// 0.5 takes the first.
const SpriteRange* CustomerHappinessModel::GetSmileRange() {
  if (_smileRanges.empty()) {
    if (!_warnedNoSmiles) engine::Console::LogError("CustomerHappinessModel on " + Name() + " has no smile ranges.", this);
    _warnedNoSmiles = true;
    return nullptr;
  }
  const float h = Happiness.Value();
  for (const SpriteRange& r : _smileRanges) {
    if (RangeContains(r._range, h)) return &r;
  }
  return &_smileRanges.front();
}

// Tests the row again, since GetSmileRange falls back to row 0: with bands 0 to 0.3 and 0.7 to 1,
// a happiness of 0.5 gets a row but not a suitable one.
bool CustomerHappinessModel::HasSuitableRange() {
  const SpriteRange* r = GetSmileRange();
  return r != nullptr && RangeContains(r->_range, Happiness.Value());
}

// --- view -----------------------------------------------------------------

void CustomerHappinessView::OnCreate() {
  if (engine::Transform* bubble = _uiParent.TryGet()) {
    _defaultScale = bubble->LocalScale();
    bubble->Owner().SetActive(false);
    bubble->SetLocalScale(engine::Vector3(0.f));
  }
  // Detached to the scene root so the bubble is not turned with the customer.
  if (engine::Canvas* canvas = _canvas.TryGet()) canvas->Owner().SetParent(nullptr, true);
}

void CustomerHappinessView::OnDestroy() {
  if (_sequence) _sequence->Clear();
  // OnCreate moved the canvas out from under this object, so it has to be destroyed separately.
  if (engine::Canvas* canvas = _canvas.TryGet()) engine::World::Get().Destroy(&canvas->Owner());
}

void CustomerHappinessView::SetSprite(engine::Ref<engine::Sprite> sprite) {
  if (engine::Image* image = _smile.TryGet()) image->SetSprite(sprite);
}

void CustomerHappinessView::Show() {
  engine::Transform* bubble = _uiParent.TryGet();
  if (bubble == nullptr) return;
  // Drops a hide still running, whose last call would switch the bubble off.
  if (_sequence) _sequence->Clear();
  const engine::Vector3 from = bubble->LocalScale();
  const engine::Vector3 to = _defaultScale;
  bubble->Owner().SetActive(true);
  engine::Ref<engine::Transform> ref(bubble);
  if (!_sequence) _sequence = Core::Tween::EZ::Spawn();
  _sequence->Tween(kTweenSeconds, [ref, from, to](const Core::Tween::EZData& d) {
    const float t = std::clamp(d.QuadOut(), 0.f, 1.f);
    ref->SetLocalScale(from + (to - from) * t);
  });
}

void CustomerHappinessView::Hide() {
  engine::Transform* bubble = _uiParent.TryGet();
  if (bubble == nullptr || !bubble->Owner().ActiveSelf()) return;
  if (_sequence) _sequence->Clear();
  const engine::Vector3 from = bubble->LocalScale();
  engine::Ref<engine::Transform> ref(bubble);
  if (!_sequence) _sequence = Core::Tween::EZ::Spawn();
  // The call is queued behind the tween, so the bubble goes inactive only after it has shrunk to
  // 0.
  _sequence
      ->Tween(kTweenSeconds,
              [ref, from](const Core::Tween::EZData& d) {
                const float t = std::clamp(d.QuadOut(), 0.f, 1.f);
                ref->SetLocalScale(from * (1.f - t));
              })
      .Call([ref] { ref->Owner().SetActive(false); });
}

// --- presenter ------------------------------------------------------------

void CustomerHappinessPresenter::OnCreate() {
  CustomerHappinessModel* model = _model.TryGet();
  if (model == nullptr) return;
  model->Happiness.AddListener(MakeListener<&CustomerHappinessPresenter::OnHappiness>(this));
  model->Visible.AddListener(MakeListener<&CustomerHappinessPresenter::OnVisible>(this));
  model->ApplyHappiness.AddListener(MakeListener<&CustomerHappinessPresenter::OnApply>(this));
}

void CustomerHappinessPresenter::OnDestroy() {
  CustomerHappinessModel* model = _model.TryGet();
  if (model == nullptr) return;
  model->Happiness.RemoveListener(MakeListener<&CustomerHappinessPresenter::OnHappiness>(this));
  model->Visible.RemoveListener(MakeListener<&CustomerHappinessPresenter::OnVisible>(this));
  model->ApplyHappiness.RemoveListener(MakeListener<&CustomerHappinessPresenter::OnApply>(this));
}

void CustomerHappinessPresenter::OnHappiness(const float& /*value*/) {
  CustomerHappinessModel* model = _model.TryGet();
  CustomerHappinessView* view = _view.TryGet();
  // The empty test keeps GetSmileRange from logging its content error on plain happiness changes.
  if (model == nullptr || view == nullptr || model->_smileRanges.empty()) return;
  if (const SpriteRange* r = model->GetSmileRange()) view->SetSprite(r->_sprite);
}

void CustomerHappinessPresenter::OnVisible(const bool& visible) {
  CustomerHappinessView* view = _view.TryGet();
  if (view == nullptr) return;
  if (visible)
    view->Show();
  else
    view->Hide();
}

void CustomerHappinessPresenter::OnApply() {
  CustomerHappinessModel* model = _model.TryGet();
  if (model == nullptr) return;
  ServiceCustomersHappiness::Container().Resolve()->ApplyHappiness(*model);
  model->Visible.SetValue(false);
  // From here until the next enable, the random smiles skip this customer.
  model->WasHappinessApplied.SetValue(true);
}

}  // namespace Customers::Happiness
