// Navigation cost: 1,000 agents walking to their destinations, 600 frames at
// 60 frames a second (goal: well under 2 ms a frame on one core).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace {

constexpr int kAgents = 1000;
constexpr int kFrames = 600;

// Asks for its destination every frame, as the game's customers and workers do.
class Walker : public engine::Component {
  BRIO_COMPONENT(Walker, engine::Component)
 public:
  engine::Vector3 goal{0, 0, 0};
  // Populate fills this in right after adding the component; it must be set before the first
  // frame, because OnUpdate dereferences it unchecked.
  engine::NavAgent* agent = nullptr;

 protected:
  void OnUpdate() override { agent->SetDestination(goal); }
};

void Populate(engine::World& world, bool everyFrame) {
  // Starts and goals are drawn from -50 to 50 on x and z, so the rectangle leaves a margin of 10
  // around them.
  engine::Navigation::AddWalkableRect({-60, -60}, {60, 60});
  for (int i = 0; i < kAgents; ++i) {
    engine::Object* o = world.CreateObject("Agent");
    o->Tf().SetPosition({engine::Random::Range(-50.f, 50.f), 0, engine::Random::Range(-50.f, 50.f)});
    auto& agent = o->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
      a.SetSpeed(3.5f);
      a.SetStoppingDistance(0.5f);
    });
    const engine::Vector3 goal{engine::Random::Range(-50.f, 50.f), 0, engine::Random::Range(-50.f, 50.f)};
    agent.SetDestination(goal);
    if (everyFrame) {
      auto& w = o->AddComponent<Walker>();
      // The goal the agent was already given, so the repeated asks never change where it walks.
      w.goal = goal;
      w.agent = &agent;
    }
  }
}

void RunAgents(benchmark::State& state, bool everyFrame) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<engine::World>();
    Populate(*world, everyFrame);
    state.ResumeTiming();
    // 600 frames are 10 seconds of walking, at most 35 units at speed 3.5, so agents with farther
    // goals are still under way at the end.
    for (int f = 0; f < kFrames; ++f) world->Frame(1.0 / 60.0);
    state.PauseTiming();
    // Destroyed here, while the clock is paused, rather than at the end of the loop body, where
    // the teardown would be timed.
    world.reset();
    state.ResumeTiming();
  }
  // Seconds of frame time per frame.
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AgentsWalk(benchmark::State& state) { RunAgents(state, false); }
void BM_AgentsWalkAskingEveryFrame(benchmark::State& state) { RunAgents(state, true); }

// The time shown is for a whole iteration of 600 frames: 600 ms there means 1 ms in per_frame.
BENCHMARK(BM_AgentsWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgentsWalkAskingEveryFrame)->Unit(benchmark::kMillisecond);

// The floor: the same walks as a plain loop over an array of floor points.
void BM_AgentsWalkFloor(benchmark::State& state) {
  struct Walk {
    float x, z, gx, gz;
  };
  std::vector<Walk> walks;
  // The fixed seed gives the same walks each time the library calls this function.
  engine::Random::InitState(12345);
  for (int i = 0; i < kAgents; ++i) {
    const float x = engine::Random::Range(-50.f, 50.f), z = engine::Random::Range(-50.f, 50.f);
    walks.push_back({x, z, engine::Random::Range(-50.f, 50.f), engine::Random::Range(-50.f, 50.f)});
  }
  for (auto _ : state) {
    // Each iteration walks a fresh copy; otherwise later ones would find the walkers already
    // moved. The copy is inside the timing.
    std::vector<Walk> w = walks;
    for (int f = 0; f < kFrames; ++f)
      for (Walk& a : w) {
        const float dx = a.gx - a.x, dz = a.gz - a.z, h = std::sqrt(dx * dx + dz * dz);
        // Also keeps h away from zero for the divisions below.
        if (h <= 0.25f) continue;
        const float step = std::min(3.5f / 60.f, h);
        // With dx = 3 and dz = 4, h is 5 and the step about 0.058, so x gains 0.035 and z 0.047.
        a.x += dx / h * step;
        a.z += dz / h * step;
      }
    benchmark::DoNotOptimize(w.data());
  }
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AgentsWalkFloor)->Unit(benchmark::kMillisecond);

}  // namespace
