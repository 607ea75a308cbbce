// One frame of the venue's periphery: 100 decorative NPCs on their behaviours
// (machine step and animator parameter), 20 vehicles on a lane each casting
// its halting ray (all but the head one blocked by the one ahead) and the
// venue rating summing 200 skinnable machines. Goal: under 100 us a frame.
// Beside it, the floor: the same work as plain loops over arrays (a distance
// test per NPC, a ray against every vehicle box per vehicle, a sum of scores).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "customers/drive/ModelCashboxDrive.h"
#include "customers/drive/ModelCustomerDrive.h"
#include "customers/happiness/rating/ServiceRestaurantRating.h"
#include "customers/npc/VisualNpc.h"
#include "engine/Animator.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/World.h"

namespace {

using engine::Vector3;
using namespace Customers::Npc;  // NOLINT

// Builds a world once through MakeVenue, then times three groups of direct calls on it: the NPCs
// tick, the vehicles tick and cast their rays, and the rating ticks last. Venue carries the raw
// pointers that the timed loop walks, while its world owns the objects behind them. The timed loop
// never calls World::Frame; the one whole frame runs at the end of the setup. The floor benchmark
// repeats the grid, spacing and scores by hand, so a change to one set of numbers has to be made
// in the other as well.
constexpr int kNpcs = 100;
constexpr int kVehicles = 20;
constexpr int kMachines = 200;

class Machine : public Core::MVVM::AViewModel, public Modules::Skins::ISkinnable {
  BRIO_COMPONENT(Machine, Core::MVVM::AViewModel)

 public:
  int score = 1;
  Core::Progression::ProgressionNode* Node() const override { return nullptr; }
  int RatingScore() const override { return score; }

 protected:
  // A machine is in the shared set only while it is enabled. The two hooks have to stay paired:
  // without the removal the set would keep a pointer to a disabled machine.
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

// The raw pointers do not own anything and hold only as long as world lives. Moving a Venue keeps
// them valid, because the world stays at the same heap address.
struct Venue {
  std::unique_ptr<engine::World> world;
  std::vector<ModelVisualNpc*> npcs;
  std::vector<Modules::Customers::Drive::ModelCustomerDrive*> vehicles;
  Customers::Happiness::Rating::ServiceRestaurantRating* rating = nullptr;
};

Venue MakeVenue() {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Venue v;
  v.world = std::make_unique<engine::World>(options);
  auto& w = *v.world;
  auto* open = w.CreateAsset<Core::Progression::ProgressionNode>("Open", [](auto& n) { n.guid = "open"; });
  open->Progress.SetValue(1);
  open->IsUnlocked.SetValue(true);
  w.CreateObject("Npcs")->AddComponent<ServiceVisualNpc>([&](ServiceVisualNpc& s) { s._node = open; });
  auto* controller = w.CreateAsset<engine::AnimatorController>("C", [](engine::AnimatorController& c) {
    c.parameters = {{"Movement", engine::AnimatorParameterType::Float},
                    {"IsTalking", engine::AnimatorParameterType::Bool},
                    {"IsSitting", engine::AnimatorParameterType::Bool}};
  });
  auto* t = w.CreateTemplate("Npc");
  auto* agent = &t->AddComponent<engine::NavAgent>();
  auto* body = w.CreateTemplateChild(t, "Body");
  auto* animator = &body->AddComponent<engine::Animator>([&](engine::Animator& a) { a.SetController(controller); });
  auto* npc = &t->AddComponent<ModelVisualNpc>([&](ModelVisualNpc& m) {
    m._animator = animator;
    m._viewTransform = &body->Tf();
    m._navMeshAgent = agent;
  });
  std::vector<engine::Ref<VisualNpcIdlePoint>> points;
  for (int i = 0; i < kNpcs; ++i) {
    auto* p = w.CreateObject("Idle");
    // Lays the points out as a 10 by 10 grid two units apart, using integer division for the row:
    // i = 37 lands at (14, 0, 6).
    p->Tf().SetPosition({static_cast<float>(i % 10) * 2.f, 0, static_cast<float>(i / 10) * 2.f});
    points.push_back(&p->AddComponent<VisualNpcIdlePoint>([&](VisualNpcIdlePoint& c) { c._node = open; }));
  }
  w.CreateObject("IdlePoints")->AddComponent<VisualNpcIdlePoints>([&](VisualNpcIdlePoints& p) { p._components = points; });
  for (int i = 0; i < kNpcs; ++i) {
    auto* copy = w.Instantiate(&npc->Owner(), Vector3(0, 0, -20), engine::Quaternion(1, 0, 0, 0));
    auto* m = copy->GetComponent<ModelVisualNpc>();
    m->Init<StayInPointNpcState>(engine::Vector2(1e6f, 1e6f));
    v.npcs.push_back(m);
  }

  auto* lane = w.CreateObject("Lane");
  lane->Tf().SetPosition({-1000, 0, 50});
  auto* spline = &lane->AddComponent<engine::Spline>([](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {1e6f, 0, 0}});
  });
  auto* car = w.CreateTemplate("Car");
  car->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({1, 1, 2}); });
  auto* scanner = w.CreateTemplateChild(car, "Scanner");
  // The box is 2 long and so reaches 1.0 ahead of the car's centre. At 1.1 the scanner sits just
  // beyond it, which keeps the car's own collider out of its ray.
  scanner->Tf().SetLocalPosition({0, 0, 1.1f});
  auto* carModel = &car->AddComponent<Modules::Customers::Drive::ModelCustomerDrive>(
      [&](auto& c) { c.queueScanner = &scanner->Tf(); });
  for (int i = 0; i < kVehicles; ++i) {
    auto* copy = w.Instantiate(&carModel->Owner());
    auto* vehicle = copy->GetComponent<Modules::Customers::Drive::ModelCustomerDrive>();
    vehicle->Init(nullptr, 1, spline, spline, nullptr);
    // Vehicle 0 leads at 60 and vehicle 19 comes last at 3. Vehicle 1 at 57 scans from 58.1 and
    // meets the back of vehicle 0 at 59, only 0.9 away.
    const float along = 3.f * static_cast<float>(kVehicles - i);
    copy->Tf().SetPosition({-1000.f + along, 0, 50});
    // The static_cast is unchecked, so it relies on Init leaving the machine in
    // SCustomerDriveEnter. Progress is a fraction of the 1e6 long lane: 60 units become 0.00006,
    // the same place as the position set just above.
    static_cast<Modules::Customers::Drive::CustomerStates::SCustomerDriveEnter&>(vehicle->Fsm.State())._progress =
        along / 1e6f;
    copy->Tf().SetForward({1, 0, 0});
    v.vehicles.push_back(vehicle);
  }
  for (int i = 0; i < kMachines; ++i) w.CreateObject("Machine")->AddComponent<Machine>([&](Machine& m) { m.score = i % 7; });
  auto* node = w.CreateAsset<Core::Progression::ProgressionNode>("Rating", [](auto& n) { n.guid = "rating"; });
  v.rating = &w.CreateObject("Rating")->AddComponent<Customers::Happiness::Rating::ServiceRestaurantRating>(
      [&](auto& r) { r.nodeRating = node; });
  w.Frame(1.0 / 60.0);
  return v;
}

void BM_NpcsLanesAndRatingFrame(benchmark::State& state) {
  Venue v = MakeVenue();
  for (auto _ : state) {
    for (ModelVisualNpc* n : v.npcs) n->Tick();
    for (auto* vehicle : v.vehicles) vehicle->TickUpdate();  // each casts its ray
    v.rating->Tick(1.f / 60.f);
  }
  int blocked = 0;  // the lane closes up behind its head as it drives on
  for (auto* vehicle : v.vehicles) blocked += vehicle->IsBlocked() ? 1 : 0;
  state.counters["blocked"] = blocked;
}
BENCHMARK(BM_NpcsLanesAndRatingFrame);

// The floor: the same decisions over plain arrays.
void BM_Floor_PlainLoops(benchmark::State& state) {
  std::vector<Vector3> npc(kNpcs), target(kNpcs);
  for (int i = 0; i < kNpcs; ++i) {
    npc[static_cast<std::size_t>(i)] = {0, 0, -20};
    target[static_cast<std::size_t>(i)] = {static_cast<float>(i % 10) * 2.f, 0, static_cast<float>(i / 10) * 2.f};
  }
  std::vector<float> carX(kVehicles);
  for (int i = 0; i < kVehicles; ++i) carX[static_cast<std::size_t>(i)] = 3.f * static_cast<float>(kVehicles - i);
  std::vector<int> scores(kMachines);
  for (int i = 0; i < kMachines; ++i) scores[static_cast<std::size_t>(i)] = i % 7;
  std::vector<float> movement(kNpcs);
  for (auto _ : state) {
    for (std::size_t i = 0; i < npc.size(); ++i) {
      const Vector3 d = npc[i] - target[i];
      // Nothing moves the NPCs here. They stand at z = -20 and the nearest target is 20 units
      // away, so the result is 1 on every pass.
      movement[i] = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= 0.5f ? 0.f : 1.f;
    }
    int blocked = 0;
    for (std::size_t i = 0; i < carX.size(); ++i) {
      const float origin = carX[i] + 1.1f;
      bool hit = false;
      for (std::size_t j = 0; j < carX.size(); ++j) {
        if (j == i) continue;
        const float back = carX[j] - 1.f;
        // Only a car ahead and within 5 units blocks. The gap behind the head starts at 0.9 and
        // grows by 5/60 a pass, so the second car is held for 49 passes and first moves in the
        // fiftieth, when the gap is about 5.07.
        if (back >= origin && back - origin <= 5.f) hit = true;
      }
      if (!hit) carX[i] += 5.f / 60.f;
      blocked += hit ? 1 : 0;
    }
    int sum = 0;
    for (int s : scores) sum += s;
    benchmark::DoNotOptimize(movement.data());
    benchmark::DoNotOptimize(blocked);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Floor_PlainLoops);

}  // namespace
