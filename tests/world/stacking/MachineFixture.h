#pragma once
// Machines beside their piles, and a worker who stands in work areas.

#include <string>

#include "core/mvvm/AViewModel.h"
#include "engine/Physics.h"
#include "tests/world/stacking/ExchangeFixture.h"
#include "world/triggers/TriggerArea.h"
#include "world/triggers/TriggerInvoker.h"

namespace stacking_test {

// The walker's model with its working pose flag.
class WorkerModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(WorkerModel, Core::MVVM::AViewModel)
 public:
  Core::MVVM::ObservableData<bool> IsWorking{false};
  WorkerModel() { BRIO_EXPOSE(IsWorking); }
};

class MachineTest : public StackExchangeTest {
 protected:
  // dt of exact binary steps, below the frame-time cap.
  static constexpr double kStep = 0.25;

  engine::Transform& Point(const std::string& name, const engine::Vector3& at) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    return o->Tf();
  }

  // A trigger area (a 2 x 2 x 2 box) under the machine's object, bound to `property`.
  World::Triggers::TriggerArea& WorkArea(engine::Object& machine, const engine::Vector3& at,
                                         const std::string& property = "ChannelHitbox") {
    auto* o = World().CreateObject(machine.Name() + "/WorkArea", &machine);
    o->Tf().SetPosition(at);
    o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    return o->AddComponent<World::Triggers::TriggerArea>(
        [&](World::Triggers::TriggerArea& a) { a.property = property; });
  }

  // A walker with a view model and a trigger invoker, standing at `at`.
  WorkerModel& Walker(const engine::Vector3& at, const std::string& name = "Player") {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    auto& vm = o->AddComponent<WorkerModel>();
    o->AddComponent<World::Triggers::TriggerInvoker>();
    return vm;
  }
};

}  // namespace stacking_test
