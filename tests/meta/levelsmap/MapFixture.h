/*
 * Builds a fully wired levels map in code for the tests derived from the fixture. BuildMap works
 * from the parts upwards: money, camera and screen operations first, then the node, data, car,
 * marker point and models of each venue, then the floors and last the map, since each component
 * receives pointers to earlier objects in its creation callback. The link from the operations back
 * to the map closes a circle and is therefore set at the end. Tests then reach the objects through
 * the fixture's fields, and run a frame when they need the map's start step.
 */
#pragma once
// A levels map of two floors and three venues: spots 0 and 1 on the lower
// floor, spot 2 on the upper one. Each spot has its node, venue, car, marker
// point and purchase presenter; the map has its own car, camera with drag and
// screen operations with a marker.

#include <array>
#include <string>

#include "core/progression/ProgressionNode.h"
#include "core/utils/CameraDrag.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/levelsmap/LevelMapPartPresenter.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "tests/support/EngineTest.h"
#include "world/looting/LootableDefinition.h"

namespace map_test {

using Core::Progression::ProgressionNode;
using Modules::LevelsMap::CafeData;
using Modules::LevelsMap::LevelMapPartModel;
using Modules::LevelsMap::LevelMapPartPresenter;
using Modules::LevelsMap::LevelsMapFloorModel;
using Modules::LevelsMap::LevelsMapModel;
using Modules::LevelsMap::PlayerCarModel;

class MapFixture : public brio::testing::EngineTest {
 protected:
  // Node level per spot: -1 locked, 0 unlocked but not bought, 1+ open.
  void BuildMap(std::array<int, 3> levels) {
    auto& w = World();
    money = w.CreateAsset<World::Looting::LootableDefinition>("Coins", [](World::Looting::LootableDefinition& d) {
      d.guid = "coins";
      d.iconLabel = "coins";
    });
    root = w.CreateObject("MapRoot");
    cameraObject = w.CreateObject("MapCamera", root);
    cameraObject->Tf().SetLocalPosition({10, 2, -20});
    camera = &cameraObject->AddComponent<engine::Camera>();
    drag = &cameraObject->AddComponent<Core::Utils::CameraDrag>([&](Core::Utils::CameraDrag& d) { d._camera = camera; });
    auto* canvas = w.CreateObject("MapCanvas", root);
    canvas->AddComponent<engine::Canvas>();
    // Placed under the canvas, so the marker is positioned as part of the user interface and not
    // among the floors.
    marker = &w.CreateObject("Marker", canvas)->AddComponent<engine::RectTransform>();
    ops = &root->AddComponent<Modules::LevelsMap::UI::UiLevelsMapOperations>(
        [&](Modules::LevelsMap::UI::UiLevelsMapOperations& o) {
          o._camera = camera;
          o._markerTransform = marker;
        });
    for (int f = 0; f < 2; ++f) floorObjects[f] = w.CreateObject("Floor" + std::to_string(f), root);
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      // A locked spot's node waits for a gate that is never raised.
      if (levels[i] < 0 && gate == nullptr)
        gate = w.CreateAsset<ProgressionNode>("Gate", [](ProgressionNode& p) { p.guid = "gate"; });
      nodes[i] = w.CreateAsset<ProgressionNode>("Venue" + n, [&](ProgressionNode& p) {
        p.guid = "venue" + n;
        // The gate gets no progress, and a node whose parent has none stays locked. One gate
        // serves all the locked spots.
        if (levels[i] < 0) p.parent = gate;
      });
      // Levels of 0 and below set nothing: 0 is simply a node with neither a parent nor progress,
      // which reads as unlocked but not bought.
      if (levels[i] > 0) nodes[i]->SetProgress(levels[i]);
      cafes[i] = w.CreateAsset<CafeData>("Cafe" + n, [&](CafeData& d) {
        d._name = "Cafe " + n;
        d._levelIndex = i;
        // Gives required levels 0, 3 and 6, so a label for venue 1 reads Level 3.
        d._requiredLevel = 3 * i;
        d._passiveIncomeLevels = {{money, 1.f + i, 100, 10}};
      });
      auto* spot = w.CreateObject("Spot" + n, floorObjects[i < 2 ? 0 : 1]);
      // Spots stand 10 apart, at x = 0, 10 and 20, so a position read in a test tells which venue
      // it belongs to.
      spot->Tf().SetPosition({10.f * i, 0, 0});
      auto* carObject = w.CreateObject("Car" + n, spot);
      // One unit beside the spot, which puts car 1 at world x = 11 and keeps it distinct from the
      // spot itself.
      carObject->Tf().SetLocalPosition({1, 0, 0});
      carObject->AddComponent<engine::Renderer>();
      cars[i] = &carObject->AddComponent<PlayerCarModel>();
      auto* markerPoint = w.CreateObject("MarkerPoint" + n, spot);
      markerPoint->Tf().SetLocalPosition({0, 2, 0});
      // Added ahead of the model, so it is already on the object when the model is created and
      // passes itself on.
      presenters[i] = &spot->AddComponent<LevelMapPartPresenter>();
      parts[i] = &spot->AddComponent<LevelMapPartModel>([&](LevelMapPartModel& p) {
        p._animationTriggerKey = "Reveal" + n;
        // Each venue has its own x here too: 0, 10 or 20. That is what tests compare the map
        // camera with after it has moved.
        p._cameraLocalPosition = {10.f * i, 5, -10};
        p._progressionNode = nodes[i];
        p._cafeData = cafes[i];
        p._playerCarModel = cars[i];
        p._markerPoint = &markerPoint->Tf();
        p._cafeDataPoint = &spot->Tf();
      });
    }
    for (int f = 0; f < 2; ++f)
      floors[f] = &floorObjects[f]->AddComponent<LevelsMapFloorModel>([&](LevelsMapFloorModel& fl) {
        if (f == 0) fl._parts = {parts[0], parts[1]};
        else fl._parts = {parts[2]};
      });
    auto* mapCarObject = w.CreateObject("MapCar", root);
    mapCarObject->AddComponent<engine::Renderer>();
    mapCar = &mapCarObject->AddComponent<PlayerCarModel>();
    // Floors and spots must all exist by now, because the map gathers them as it is created,
    // before any frame has run.
    map = &root->AddComponent<LevelsMapModel>([&](LevelsMapModel& m) {
      m._uiLevelsMapOperations = ops;
      m._playerCarModel = mapCar;
      m._floors = {floors[0], floors[1]};
      m._cameraScrolling = drag;
      m._camera = camera;
    });
    // The operations were created before the map and the map needs them in its callback, so this
    // direction can only be filled in now.
    ops->_levelsMapModel = map;
  }
  // A car is hidden by switching off its renderer while its object may stay active, so the
  // renderer is what to ask. It must sit on the car's own object, since the result is used without
  // a null check.
  static bool RenderersOn(PlayerCarModel* car) { return car->Owner().GetComponent<engine::Renderer>()->Enabled(); }

  // The world owns everything these fields point to. They are null until BuildMap has run, and
  // gate remains null when no spot is locked.
  World::Looting::LootableDefinition* money = nullptr;
  ProgressionNode* gate = nullptr;
  engine::Object* root = nullptr;
  engine::Object* cameraObject = nullptr;
  engine::Camera* camera = nullptr;
  Core::Utils::CameraDrag* drag = nullptr;
  engine::RectTransform* marker = nullptr;
  Modules::LevelsMap::UI::UiLevelsMapOperations* ops = nullptr;
  std::array<engine::Object*, 2> floorObjects{};
  std::array<LevelsMapFloorModel*, 2> floors{};
  std::array<ProgressionNode*, 3> nodes{};
  std::array<CafeData*, 3> cafes{};
  std::array<PlayerCarModel*, 3> cars{};
  std::array<LevelMapPartPresenter*, 3> presenters{};
  std::array<LevelMapPartModel*, 3> parts{};
  PlayerCarModel* mapCar = nullptr;
  LevelsMapModel* map = nullptr;
};

}  // namespace map_test
