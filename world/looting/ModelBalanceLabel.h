#pragma once
// ModelBalanceLabel: the on-screen balance of one currency. It joins
// BalanceLabels() when created, and on its first frame subscribes to the
// inventory's balance of `definition`. Each frame the shown value closes the
// frame-time fraction of the gap to Amount and at least one more unit, and
// Label shows round-half-to-even of it in short number form, so it counts up
// (or down) from 0 to every new balance. Visible while the balance is above 0.

#include <optional>
#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Ref.h"
#include "engine/UI.h"
#include "world/looting/LootableDefinition.h"

namespace World::Looting {

class ServiceInventory;

class ModelBalanceLabel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelBalanceLabel, Core::MVVM::AViewModel)

 public:
  engine::Ref<LootableDefinition> definition;
  engine::Ref<engine::Image> moneyIcon;
  BRIO_FIELDS(definition, moneyIcon)

  Core::MVVM::ObservableData<bool> Visible{false};
  Core::MVVM::ObservableData<std::string> Label{std::string()};
  int Amount = 0;
  float VisualAmount = 0.f;

  ModelBalanceLabel() { BRIO_EXPOSE(Visible, Label); }

  static Core::DependencyManagement::EntitySet<ModelBalanceLabel>& BalanceLabels();

  void OnBalance(const int& value);
  // The frame's work.
  void Tick(float deltaTime);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  engine::Ref<ServiceInventory> inventory_;
  Core::MVVM::ObservableData<int>* balance_ = nullptr;
  // The rounded amount the label was last built from: built again only on a change.
  std::optional<float> shown_;
};

}  // namespace World::Looting
