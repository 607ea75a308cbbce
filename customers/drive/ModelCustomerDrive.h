#pragma once
// A vehicle of a lane, pooled per template: Enter (along the entry spline,
// halted while its ray ahead hits something) -> Wait (at the window, the start
// of the exit spline) -> Checkout (the hand-over runs on as a task; the vehicle
// leaves after 1 s) -> Leave (along the exit spline, then back to its pool).
//
// The hand-over belongs to the visit that started it: once the vehicle is
// unloaded, later items and the payment go to where it last stood during that
// visit, never to the vehicle in its next life. An item the pile will not give
// (a pop refused while a flight runs into it) is skipped: no cost, no flight.
// The task ends with the window (a level change).

#include <memory>
#include <string>

#include "core/fsm/FSM.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Spline.h"
#include "engine/Task.h"
#include "engine/Transform.h"

namespace Modules::Customers::Drive {

class ModelCashboxDrive;
class ModelCustomerDrive;

namespace CustomerStates {

class SCustomerDriveAbstract : public Core::Fsm::AState<ModelCustomerDrive, SCustomerDriveAbstract> {
 public:
  virtual void Update() = 0;
  virtual const char* Name() const = 0;
};

// Entry and exit share the way along a path.
class SCustomerDrivePath : public SCustomerDriveAbstract {
 public:
  engine::Ref<engine::Spline> _path;
  float _progress = 0.f;
  float _pathLength = 0.f;

 protected:
  void Begin(engine::Spline* path);
  // One frame along the path unless the way is blocked.
  void Follow();

 private:
  // The turn of the last tangent faced: a road's tangent rarely changes.
  engine::Vector3 _facedTangent{0, 0, 0};
  engine::Quaternion _facedTurn{1, 0, 0, 0};
  bool _faced = false;   // _facedTangent holds a tangent
  bool _turns = false;   // and it is not too short to face
};

class SCustomerDriveEnter : public SCustomerDrivePath {
 public:
  const char* Name() const override { return "Enter"; }
  void Enter() override;
  void Update() override;
};

class SCustomerDriveWait : public SCustomerDriveAbstract {
 public:
  const char* Name() const override { return "Wait"; }
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class SCustomerDriveCheckout : public SCustomerDriveAbstract {
 public:
  static constexpr float kLeaveAfter = 1.f;
  static constexpr double kItemWait = 0.1;
  static constexpr double kPayWait = 0.3;
  float _delay = 0.f;
  const char* Name() const override { return "Checkout"; }
  void Enter() override;
  void Update() override;
};

class SCustomerDriveLeave : public SCustomerDrivePath {
 public:
  const char* Name() const override { return "Leave"; }
  void Enter() override;
  void Update() override;
};

}  // namespace CustomerStates

class ModelCustomerDrive : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelCustomerDrive, Core::MVVM::AViewModel)

 public:
  static constexpr float kTangentLag = 0.01f;

  engine::Ref<engine::Transform> queueScanner;
  float queueStep = 5.f;
  float moveSpeed = 5.f;
  BRIO_FIELDS(queueScanner, queueStep, moveSpeed)

  Core::Fsm::FSM<ModelCustomerDrive, CustomerStates::SCustomerDriveAbstract> Fsm;
  const ModelCustomerDrive* Prefab = nullptr;
  int Amount = 0;
  engine::Ref<engine::Spline> SplineLeave, SplineEnter;
  engine::Ref<ModelCashboxDrive> Cashbox;

  Core::MVVM::ObservableData<bool> OrderVisible{false};
  Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> OrderIcon{engine::Ref<engine::Sprite>()};
  Core::MVVM::ObservableData<std::string> OrderLabel{std::string()};

  ModelCustomerDrive();

  static Core::DependencyManagement::EntitySet<ModelCustomerDrive>& Set();

  void Init(const ModelCustomerDrive* prefab, int amount, engine::Spline* enter, engine::Spline* leave,
            ModelCashboxDrive* cashbox);
  void Unload();
  // The state's step of this frame, also for benchmarks.
  void TickUpdate();
  // True while something lies within queueStep in front of the scanner.
  bool IsBlocked() const;
  // Counts the vehicle's visits: a hand-over serves only the visit it began in.
  unsigned Visit() const { return _visit; }
  // After each handed-over item's wait.
  virtual void OnItemLooted() {}

  static engine::Task<> HandOver(engine::Ref<ModelCustomerDrive> vehicle, unsigned visit,
                                 engine::Ref<ModelCashboxDrive> window, int amount, engine::CancelToken token);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override { TickUpdate(); }
  virtual void JoinSet(bool on);

 private:
  // The collider the last blocked ray hit, and what that answer stood on. While
  // the ray and that collider's live box are as they were, the ray still hits
  // it, so the vehicle is still blocked whatever else moved.
  struct BlockedBy {
    engine::Ref<engine::Collider> collider;
    std::uint32_t version = 0;  // the collider's transform WorldVersion()
    std::uint64_t boxWrites = 0;
    engine::Vector3 origin{0, 0, 0}, direction{0, 0, 0};
    float reach = 0.f;
    int layer = 0;
  };
  unsigned _visit = 0;
  mutable BlockedBy _blockedBy;
};

}  // namespace Modules::Customers::Drive

namespace Runtime::Modules::Customers::Courier {

class ModelCustomerCourier : public ::Modules::Customers::Drive::ModelCustomerDrive {
  BRIO_COMPONENT(ModelCustomerCourier, ::Modules::Customers::Drive::ModelCustomerDrive)

 public:
  Core::MVVM::ObservableCommand<> ItemLooted;

  ModelCustomerCourier();
  static Core::DependencyManagement::EntitySet<ModelCustomerCourier>& Set();
  void OnItemLooted() override { ItemLooted.Emit(); }

 protected:
  void JoinSet(bool on) override;
};

// The courier lane runs the same states.
namespace CustomerStates {
using SCustomerCourierAbstract = ::Modules::Customers::Drive::CustomerStates::SCustomerDriveAbstract;
using SCustomerCourierEnter = ::Modules::Customers::Drive::CustomerStates::SCustomerDriveEnter;
using SCustomerCourierWait = ::Modules::Customers::Drive::CustomerStates::SCustomerDriveWait;
using SCustomerCourierCheckout = ::Modules::Customers::Drive::CustomerStates::SCustomerDriveCheckout;
using SCustomerCourierLeave = ::Modules::Customers::Drive::CustomerStates::SCustomerDriveLeave;
}  // namespace CustomerStates

}  // namespace Runtime::Modules::Customers::Courier
