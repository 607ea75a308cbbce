/*
 * Keeps one happiness value for the level and now and then makes a customer smile. A served
 * customer's happiness selects an authored band, whose value is added to or taken from the global
 * one. Each frame the service drives the smile behaviour, which waits out a random delay, draws
 * against a chance and picks among the models in CustomerHappinessModel's set.
 */
#include "customers/happiness/ServiceCustomersHappiness.h"

#include <algorithm>
#include <stdexcept>

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Console.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "world/camera/ServiceCamera.h"

namespace Customers::Happiness {

using Core::DependencyManagement::BrioLocator;

namespace {

// Both ends included, bounds in either order.
float Between(const engine::Vector2& r) { return engine::Random::Range(std::min(r.x, r.y), std::max(r.x, r.y)); }

}  // namespace

float ShowCustomersHappinessViewSettings::RandomDelay() const { return Between(_delay); }
float ShowCustomersHappinessViewSettings::RandomDuration() const { return Between(_duration); }
float ShowCustomersHappinessViewSettings::BlockViewDuration() const { return Between(_blockViewDuration); }

// --- random smiles ----------------------------------------------------------

ShowCustomerSmileHappiness::ShowCustomerSmileHappiness(const ShowCustomersHappinessViewSettings& settings)
    : _settings(settings), _happinessSet(CustomerHappinessModel::Set()) {
  _modelsTemp.reserve(kCandidatesCapacity);
}

void ShowCustomerSmileHappiness::Init() { Reset(); }

// Time past the delay is dropped: with a delay of 1, reaching 1.2 starts again from 0, not 0.2.
void ShowCustomerSmileHappiness::Reset() {
  _currentDelay = _settings.RandomDelay();
  _elapsedTime = 0.f;
}

void ShowCustomerSmileHappiness::OnUpdate(float deltaTime) {
  _elapsedTime += deltaTime;
  if (_elapsedTime < _currentDelay) return;
  if (engine::Random::Value() <= _settings.Chance()) {
    TryShow();
  } else if (_settings.CheckForFailures()) {
    // With a limit of 4, the fourth miss forces a try. The count returns to 0 only here, even when
    // the forced try finds no candidate.
    if (++_failedAttemptsCount >= _settings.FailuresCountToForce()) {
      TryShow();
      _failedAttemptsCount = 0;
    }
  }
  Reset();
}

void ShowCustomerSmileHappiness::TryShow() {
  World::Camera::ServiceCamera* camera = World::Camera::ServiceCamera::Container().Resolve(true);
  _modelsTemp.clear();
  for (CustomerHappinessModel* m : _happinessSet) {
    if (m->WasHappinessApplied.Value() || m->Visible.Value() || m->BlockVisibleTime.Value() > 0.f) continue;
    // GetSmileRange would fall back to row 0 for a happiness between bands; such a customer is
    // passed over instead.
    if (!m->HasSuitableRange()) continue;
    const engine::Transform* point = m->_viewPoint.TryGet();
    // With no camera service, no model is ruled out by sight.
    if (camera != nullptr && camera->CantSee(point != nullptr ? *point : m->Tf())) continue;
    _modelsTemp.push_back(m);
  }
  if (_modelsTemp.empty()) return;
  CustomerHappinessModel* chosen =
      _modelsTemp[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(_modelsTemp.size())))];
  chosen->ShowHappiness(_settings.RandomDuration(), _settings.BlockViewDuration());
}

// --- the service ------------------------------------------------------------

Core::DependencyManagement::SingleContainer<ServiceCustomersHappiness>& ServiceCustomersHappiness::Container() {
  return BrioLocator::Single<ServiceCustomersHappiness>();
}

void ServiceCustomersHappiness::OnCreate() {
  AViewModel::OnCreate();
  // The behaviour keeps a reference to _showViewSettings. That member is declared before the
  // pointer, so it is destroyed after the behaviour.
  _showCustomerHappinessBehaviour = std::make_unique<ShowCustomerSmileHappiness>(_showViewSettings);
  _showCustomerHappinessBehaviour->Init();
  GlobalHappiness.SetValue(_defaultHappiness);
  // Attached last, so whoever resolves the service finds the value and the behaviour set up.
  Container().Attach(this);
}

void ServiceCustomersHappiness::OnStart() {
  Core::Services::ServiceSceneManager* manager = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (manager == nullptr) {
    engine::Console::LogWarning("ServiceCustomersHappiness: no scene manager, so no prewarm reset", this);
    return;
  }
  _sceneManager = engine::Ref<Core::Services::ServiceSceneManager>(manager);
  manager->Prewarm.AddListener(Core::MVVM::MakeListener<&ServiceCustomersHappiness::OnPrewarm>(this));
}

void ServiceCustomersHappiness::OnDestroy() {
  if (auto* manager = _sceneManager.TryGet())
    manager->Prewarm.RemoveListener(Core::MVVM::MakeListener<&ServiceCustomersHappiness::OnPrewarm>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void ServiceCustomersHappiness::OnPrewarm() { GlobalHappiness.SetValue(_defaultHappiness); }

void ServiceCustomersHappiness::OnUpdate() {
  if (_showCustomerHappinessBehaviour) _showCustomerHappinessBehaviour->OnUpdate(engine::Time::DeltaTime());
}

// The bar's presenter also calls this with the global value, so the same bands grade both one
// customer's happiness and the level's.
const HappinessRangeData* ServiceCustomersHappiness::GetRangeData(float happiness) {
  if (_ranges.empty()) {
    if (!_warnedNoRanges) engine::Console::LogError("ServiceCustomersHappiness has no happiness ranges.", this);
    _warnedNoRanges = true;
    return nullptr;
  }
  for (const HappinessRangeData& r : _ranges) {
    if (RangeContains(r._range, happiness)) return &r;
  }
  return &_ranges.front();
}

// A global 0.95 with an Add band of 0.1 ends at 1, and 0.5 with a Remove band of 0.1 ends at 0.4.
void ServiceCustomersHappiness::ApplyHappiness(float happiness) {
  const HappinessRangeData* row = GetRangeData(happiness);
  if (row == nullptr) return;
  float value = GlobalHappiness.Value();
  switch (row->_applyType) {
    case ApplyHappinessType::Add: value += row->_value; break;
    case ApplyHappinessType::Remove: value -= row->_value; break;
    // Thrown before the write below, so an unknown type leaves the global happiness unchanged.
    default: throw std::out_of_range("ApplyHappinessType");
  }
  GlobalHappiness.SetValue(std::clamp(value, 0.f, 1.f));
}

}  // namespace Customers::Happiness
