// The camera's frame: the service easing towards its state through two zoom
// areas, and 1,000 billboards turned to the camera by one transform job.
// Measured as frames of a world holding only that, beside the same world
// without billboards (the camera and the frame itself) and the floor: the
// same rotations written by a plain loop over the transforms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "world/camera/CameraState.h"
#include "world/camera/ComponentCameraZoomArea.h"
#include "world/camera/LookCameraComponent.h"
#include "world/camera/ServiceCamera.h"
#include "world/camera/ServiceLookCameraSystem.h"

namespace {

constexpr int kBillboards = 1000;

struct Level {
  std::unique_ptr<engine::World> world;
  engine::Transform* camera = nullptr;
  engine::Transform* anchor = nullptr;
  std::vector<engine::Transform*> billboards;
};

Level MakeLevel(int billboards) {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Level l;
  l.world = std::make_unique<engine::World>(options);
  auto* cam = engine::CreateObject("Main Camera");
  cam->AddComponent<engine::Camera>();
  cam->AddComponent<World::Camera::ServiceCamera>();
  l.camera = &cam->Tf();
  auto* state = engine::CreateObject("Follow");
  state->Tf().SetForward({0, -1, 1});
  state->AddComponent<World::Camera::CameraState>().Focus();
  l.anchor = &state->Tf();
  for (int i = 0; i < 2; ++i) {
    auto* zone = engine::CreateObject("Zoom" + std::to_string(i));
    zone->Tf().SetPosition({10.f * static_cast<float>(i), 0, 0});
    zone->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({6, 6, 6}); });
    zone->AddComponent<World::Camera::ComponentCameraZoomArea>(
        [](World::Camera::ComponentCameraZoomArea& a) { a.zoom = 0.5f; });
  }
  engine::CreateObject("Billboards")->AddComponent<World::Camera::ServiceLookCameraSystem>();
  for (int i = 0; i < billboards; ++i) {
    auto* b = engine::CreateObject("Sign" + std::to_string(i));
    b->Tf().SetPosition({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
    b->AddComponent<World::Camera::LookCameraComponent>();
    l.billboards.push_back(&b->Tf());
  }
  l.world->Frames(3);  // starts and the first rebuild
  return l;
}

void RunFrames(benchmark::State& state, int billboards) {
  Level l = MakeLevel(billboards);
  long frames = 0;
  const long before = brio::bench::Allocations();
  for (auto _ : state) {
    // The anchor walks, so the camera keeps easing and the zoom keeps changing.
    l.anchor->SetPosition({static_cast<float>(frames % 200) * 0.1f, 0, 0});
    l.world->Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
}

void BM_CameraAnd1000Billboards(benchmark::State& state) { RunFrames(state, kBillboards); }
void BM_CameraWithoutBillboards(benchmark::State& state) { RunFrames(state, 0); }

// The floor: the camera's rotation written to every billboard by a plain loop.
void BM_FloorPlainLoop(benchmark::State& state) {
  Level l = MakeLevel(kBillboards);
  for (auto _ : state) {
    const engine::Quaternion q = l.camera->Rotation();
    for (engine::Transform* t : l.billboards) t->SetRotation(q);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_CameraAnd1000Billboards);
BENCHMARK(BM_CameraWithoutBillboards);
BENCHMARK(BM_FloorPlainLoop);

}  // namespace
