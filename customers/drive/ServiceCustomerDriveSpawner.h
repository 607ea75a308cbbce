#pragma once
// The lanes' spawners. While the window is bought and fewer than queueLength
// vehicles live (the courier lane also waits for the scene to be ready), the
// timer runs; past the current cooldown a vehicle of a random template comes
// with an order from the demand rows. Cooldown starts at 0: the first vehicle
// comes on the first frame both gates pass.
//
// Decided behaviour: with no templates, no demand rows or no window nothing
// spawns (logged once) and the timer is restarted as after a spawn.

#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/progression/ProgressionTable.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "core/utils/IntRange.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/drive/ModelCashboxDrive.h"
#include "customers/drive/ModelCustomerDrive.h"
#include "engine/Ref.h"
#include "engine/Spline.h"

namespace Modules::Customers::Drive {

class ServiceCustomerDriveSpawner : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceCustomerDriveSpawner, Core::MVVM::BrioBehaviour)

 public:
  int queueLength = 2;
  std::vector<Core::Utils::IntRange> demandBySeats;
  float minCooldown = 1.f;
  float maxCooldown = 10.f;
  std::vector<engine::Ref<ModelCustomerDrive>> prefabs;
  engine::Ref<engine::Spline> splineEnter, splineLeave;
  engine::Ref<ModelCashboxDrive> cashbox;
  BRIO_FIELDS(queueLength, demandBySeats, minCooldown, maxCooldown, prefabs, splineEnter, splineLeave, cashbox)

  float _timer = 0.f;
  float Cooldown = 0.f;

  static Core::DependencyManagement::SingleContainer<ServiceCustomerDriveSpawner>& Container();
  static Core::DependencyManagement::EntitySet<ModelCustomerDrive>& Customers() { return ModelCustomerDrive::Set(); }
  static Core::DependencyManagement::EntitySet<::Customers::Cafe::ModelSeatCaffe>& Seats() {
    return ::Customers::Cafe::ModelSeatCaffe::Set();
  }

  int Spawned() const { return _spawned; }
  // The frame's work, also for benchmarks.
  void Tick();
  void SpawnCustomer();
  const ModelCustomerDrive* GetRandomPrefab() const;

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
  void OnUpdate() override { Tick(); }

 private:
  int _spawned = 0;
  bool _warned = false;
};

}  // namespace Modules::Customers::Drive

namespace Runtime::Modules::Customers::Courier {

class ServiceCustomerCourierSpawner : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceCustomerCourierSpawner, Core::MVVM::BrioBehaviour)

 public:
  int queueLength = 2;
  Core::Progression::ProgressionTable<Core::Utils::IntRange> demandBySeats;
  float minCooldown = 1.f;
  float maxCooldown = 10.f;
  std::vector<engine::Ref<ModelCustomerCourier>> prefabs;
  engine::Ref<engine::Spline> splineEnter, splineLeave;
  engine::Ref<ModelCashboxCourier> cashbox;
  BRIO_FIELDS(queueLength, demandBySeats, minCooldown, maxCooldown, prefabs, splineEnter, splineLeave, cashbox)

  float _timer = 0.f;
  float Cooldown = 0.f;

  static Core::DependencyManagement::SingleContainer<ServiceCustomerCourierSpawner>& Container();
  static Core::DependencyManagement::EntitySet<ModelCustomerCourier>& Customers() {
    return ModelCustomerCourier::Set();
  }

  int Spawned() const { return _spawned; }
  void Tick();
  void SpawnCustomer();
  const ModelCustomerCourier* GetRandomPrefab() const;

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
  void OnUpdate() override { Tick(); }

 private:
  int _spawned = 0;
  bool _warned = false;
};

}  // namespace Runtime::Modules::Customers::Courier
