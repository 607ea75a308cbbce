// The levels-map screen while browsing: 50 venue labels re-projected through
// the map camera after every frame and 50 passive-income cards computing their
// accumulations and labels. Measured as whole frames of a world holding only
// that (goal: under 0.2 ms a frame), beside the floor: the same projections
// and per-card arithmetic and texts as a plain loop over plain records.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "meta/levelsmap/window/CafeLabels.h"
#include "meta/passiveincome/ModelPassiveIncomeCard.h"
#include "world/looting/LootableDefinition.h"

namespace {

using namespace Modules::LevelsMap;
using Modules::PassiveIncome::Core::ModelPassiveIncomeCard;

// One count sizes the venues, cards, projected points and the label check, so the frame benchmark
// and its floor stay the same size.
constexpr int kVenues = 50;

// The raw pointers refer to objects made inside world, so they are used only while the Screen
// holding it is alive.
struct Screen {
  std::unique_ptr<engine::World> world;
  UI::UiShowCafeData* labels = nullptr;
  std::vector<ModelPassiveIncomeCard*> cards;
  engine::Camera* camera = nullptr;
  std::vector<engine::Transform*> points;
};

Screen MakeScreen() {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Screen s;
  // The world comes first because CreateObject below takes no world argument and needs one to
  // exist already.
  s.world = std::make_unique<engine::World>(options);
  auto& w = *s.world;
  auto* coins = w.CreateAsset<World::Looting::LootableDefinition>("Coins", [](auto& d) { d.guid = "c01"; });
  auto* cameraObject = engine::CreateObject("MapCamera");
  cameraObject->Tf().SetPosition({0, 10, -40});
  s.camera = &cameraObject->AddComponent<engine::Camera>();
  auto* floorObject = engine::CreateObject("Floor");
  std::vector<engine::Ref<LevelMapPartModel>> parts;
  for (int i = 0; i < kVenues; ++i) {
    const std::string n = std::to_string(i);
    auto* node = w.CreateAsset<Core::Progression::ProgressionNode>("Venue" + n, [&](auto& p) { p.guid = "v" + n; });
    node->SetProgress(1);
    auto* cafe = w.CreateAsset<CafeData>("Cafe" + n, [&](CafeData& d) {
      d._name = "Cafe " + n;
      d._levelIndex = i;
      // The second value runs from 0.5 at i = 0 to 0.99 at i = 49, so the venues differ.
      d._passiveIncomeLevels = {{coins, 0.5f + 0.01f * static_cast<float>(i), 1000000, 10}};
    });
    auto* spot = engine::CreateObject("Spot" + n, floorObject);
    // Integer division lays the spots out ten to a row, 3 units apart: i = 23 lands at x = 9, z =
    // 6.
    spot->Tf().SetPosition({static_cast<float>(i % 10) * 3.f, 0, static_cast<float>(i / 10) * 3.f});
    s.points.push_back(&spot->Tf());
    parts.emplace_back(&spot->AddComponent<LevelMapPartModel>([&](LevelMapPartModel& p) {
      p._progressionNode = node;
      p._cafeData = cafe;
      // The same transform goes into s.points, so the floor projects the very points given to
      // these parts.
      p._cafeDataPoint = &spot->Tf();
    }));
  }
  // This waits until the loop has filled parts, because the initializer hands over the finished
  // list.
  auto& floor = floorObject->AddComponent<LevelsMapFloorModel>([&](LevelsMapFloorModel& f) { f._parts = parts; });
  auto& map = engine::CreateObject("Map")->AddComponent<LevelsMapModel>([&](LevelsMapModel& m) { m._floors = {&floor}; });
  auto* label = w.CreateTemplate("Label");
  auto& model = label->AddComponent<UI::UiCafeDataModel>();
  auto* root = engine::CreateObject("Labels");
  s.labels = &root->AddComponent<UI::UiShowCafeData>([&](UI::UiShowCafeData& d) {
    d._template = &model;
    d._root = &root->AddComponent<engine::RectTransform>();
    d._camera = s.camera;
    d._levelsMapModel = &map;
  });
  for (int i = 0; i < kVenues; ++i) {
    auto& card = engine::CreateObject("Card" + std::to_string(i))->AddComponent<ModelPassiveIncomeCard>();
    // Each card gets the income data of the venue with its own index, so card i and parts[i] must
    // stay in step.
    card.Init(i, parts[static_cast<std::size_t>(i)]->CafeData()->GetPassiveIncomeData());
    s.cards.push_back(&card);
  }
  // Frames run before and after Show so that start-up and spawning work happens here, outside the
  // timed loop.
  w.Frames(2);
  map.Show();
  w.Frames(2);
  return s;
}

void BM_MapFrame50LabelsAnd50Cards(benchmark::State& state) {
  Screen s = MakeScreen();
  long frames = 0;
  // Read after MakeScreen, so the allocations of the set-up are not counted.
  const long before = brio::bench::Allocations();
  for (auto _ : state) {
    // The wall clock moves a second a frame, so every card's texts change.
    engine::WallClock::SetUtcNow(engine::WallClock::UtcNowSeconds() + 1.0);
    s.world->Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
  // Without this check, a map that showed no labels would report a very good time. It sits after
  // the loop and costs the frames nothing.
  if (s.labels->Labels().size() != kVenues) state.SkipWithError("the labels were not spawned");
}

// The floor: per label one projection; per card the accumulation, its texts and percent.
void BM_FloorPlainLoop(benchmark::State& state) {
  // The floor builds the real screen only to read its card data, points and camera; its loop runs
  // no world frame.
  Screen s = MakeScreen();
  struct Card {
    float rate, capacity;
    int stamp, minGet;
    std::string current, accumulations, percent, time;
    float fill;
    bool can;
  };
  std::vector<Card> cards;
  for (auto* c : s.cards)
    cards.push_back({c->Data.incomePerSecond, static_cast<float>(c->Data.capacity), c->CollectTime.Value(),
                     c->Data.minGet, {}, {}, {}, {}, 0.f, false});
  std::vector<engine::Vector3> screen(kVenues);
  // Time starts at the first card's collect stamp and gains one second an iteration, the same step
  // as the wall clock in the frame benchmark.
  int now = cards.front().stamp;
  for (auto _ : state) {
    ++now;
    for (int i = 0; i < kVenues; ++i) screen[i] = s.camera->WorldToScreenPoint(s.points[i]->Position());
    for (Card& c : cards) {
      // Income grows with time up to the capacity. With rate 0.5, 25 seconds give 12.5, so amount
      // is 12 and a minGet of 10 is met.
      const float acc = std::min(c.rate * static_cast<float>(now - c.stamp), c.capacity);
      const int amount = static_cast<int>(std::floor(acc));
      c.can = amount >= c.minGet;
      c.current = std::to_string(amount);
      c.accumulations = c.current + "/" + std::to_string(static_cast<int>(c.capacity));
      // Adding capacity - 1 rounds the percent up: 1 of 1000000 shows "1%", while 0 stays "0%".
      // The long long keeps amount * 100 from overflowing an int, and the capacity must not be
      // zero.
      c.percent = std::to_string((static_cast<long long>(amount) * 100 + static_cast<long long>(c.capacity) - 1) /
                                 static_cast<long long>(c.capacity)) + "%";
      c.fill = static_cast<float>(amount) / c.capacity;
      // Seconds until minGet is reached, held at 0 once it is: nothing accumulated, rate 0.5 and
      // minGet 10 give 20.
      const int left = std::max(0, static_cast<int>((static_cast<float>(c.minGet) - acc) / c.rate));
      char buf[8];
      // Minutes wrap at 60, so the text is always five characters and fits buf: 3700 seconds print
      // as "01:40".
      std::snprintf(buf, sizeof buf, "%02d:%02d", left / 60 % 60, left % 60);
      c.time = buf;
    }
    benchmark::DoNotOptimize(screen.data());
    benchmark::DoNotOptimize(cards.data());
  }
}

BENCHMARK(BM_MapFrame50LabelsAnd50Cards);
BENCHMARK(BM_FloorPlainLoop);

}  // namespace
