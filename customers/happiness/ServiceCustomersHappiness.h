#pragma once
// ServiceCustomersHappiness: the level's global customer happiness (0..1),
// moved by each served customer through the authored bands and set back to
// its default on creation and on every prewarm; never stored. It also ticks
// the random smiles (ShowCustomerSmileHappiness) each frame.
//
// An empty _ranges leaves the global happiness as it is (logged once as a
// content error); a value in no band applies row 0.

#include <memory>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "customers/happiness/CustomerHappinessModel.h"
#include "customers/happiness/HappinessTypes.h"
#include "engine/Ref.h"

namespace Core::Services { class ServiceSceneManager; }

namespace Customers::Happiness {

class ShowCustomerSmileHappiness : public IShowCustomerHappinessBehaviour {
 public:
  static constexpr std::size_t kCandidatesCapacity = 32;

  explicit ShowCustomerSmileHappiness(const ShowCustomersHappinessViewSettings& settings);

  void Init() override;
  void OnUpdate(float deltaTime) override;

  int FailedAttemptsCount() const { return _failedAttemptsCount; }
  float CurrentDelay() const { return _currentDelay; }

 private:
  void Reset();
  void TryShow();

  const ShowCustomersHappinessViewSettings& _settings;
  Core::DependencyManagement::EntitySet<CustomerHappinessModel>& _happinessSet;
  std::vector<CustomerHappinessModel*> _modelsTemp;
  float _currentDelay = 0.f;
  float _elapsedTime = 0.f;
  int _failedAttemptsCount = 0;
};

class ServiceCustomersHappiness : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ServiceCustomersHappiness, Core::MVVM::AViewModel)

 public:
  float _defaultHappiness = 0.5f;
  ShowCustomersHappinessViewSettings _showViewSettings;
  std::vector<HappinessRangeData> _ranges;
  BRIO_FIELDS(_defaultHappiness, _showViewSettings, _ranges)

  Core::MVVM::ObservableData<float> GlobalHappiness{0.f};

  ServiceCustomersHappiness() { BRIO_EXPOSE(GlobalHappiness); }

  static Core::DependencyManagement::SingleContainer<ServiceCustomersHappiness>& Container();

  float Value() const { return GlobalHappiness.Value(); }
  void ApplyHappiness(CustomerHappinessModel& model) { ApplyHappiness(model.Happiness.Value()); }
  // Throws std::out_of_range for an apply type that is neither Add nor Remove.
  void ApplyHappiness(float happiness);
  // The first band containing the value, else row 0; none when there are none.
  const HappinessRangeData* GetRangeData(float happiness);
  IShowCustomerHappinessBehaviour* ShowBehaviour() const { return _showCustomerHappinessBehaviour.get(); }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void OnPrewarm();

  std::unique_ptr<IShowCustomerHappinessBehaviour> _showCustomerHappinessBehaviour;
  engine::Ref<Core::Services::ServiceSceneManager> _sceneManager;
  bool _warnedNoRanges = false;
};

}  // namespace Customers::Happiness
