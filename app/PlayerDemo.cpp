#include "app/PlayerDemo.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "app/CameraDemo.h"
#include "app/Content.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Input.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/camera/CameraState.h"
#include "world/player/ModelPlayer.h"
#include "world/player/NMWalkComponent.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using World::Player::ModelPlayer;
using World::Player::NMWalkComponent;

constexpr float kPlayerX = -60.f;  // clear of the other demos' areas

struct Content {
  ProgressionNode* level = nullptr;
  ProgressionNode* speed = nullptr;
  Modules::Boosters::Core::BoosterDefinition* booster = nullptr;
};
Content g_content;

struct Script {
  engine::Ref<ModelPlayer> player;
  double start = 0;
  int step = 0;
  bool done = false;
};
Script g_script;

ModelPlayer* BuildPlayer() {
  auto* o = engine::CreateObject("Player");
  o->Tf().SetPosition({kPlayerX, 0.f, 0.f});
  o->AddComponent<engine::NavAgent>();
  auto* body = engine::CreateObject("Body", o);
  o->AddComponent<NMWalkComponent>([&](NMWalkComponent& w) {
    w.body = engine::Ref<engine::Transform>(&body->Tf());
    w.channelWalkSpeed.node = g_content.speed;
    w.channelWalkSpeed.levels = {4.f, 5.f, 6.f};
    w.booster = g_content.booster;
  });
  auto* view = engine::CreateObject("PlayerView", o);
  view->Tf().SetForward({0.f, -1.f, 1.f});
  auto* state = &view->AddComponent<World::Camera::CameraState>([](auto& s) { s.distance = 16.f; });
  return &o->AddComponent<ModelPlayer>([&](ModelPlayer& p) {
    p.nodePlayerLevel = g_content.level;
    p.cameraState = state;
  });
}

void Report(std::ostream& out, const ModelPlayer& p, const char* what) {
  out << "player: " << what << " at " << Vec(p.GetTransform().Position()) << ", MoveSpeed "
      << Fixed(p.MoveSpeed().Value()) << "\n";
}

}  // namespace

void CreatePlayerContent(engine::World& world) {
  g_content = {};
  g_script = {};
  g_content.level = world.CreateAsset<ProgressionNode>(
      "PlayerLevel", [](ProgressionNode& n) { n.guid = "2e4a6c8e0b2d4f6a8c0e2b4d6f8a0c2e"; });
  g_content.speed = world.CreateAsset<ProgressionNode>(
      "PlayerSpeed", [](ProgressionNode& n) { n.guid = "3f5b7d9f1c3e5a7b9d1f3c5e7a9b1d3f"; });
  g_content.booster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "SpeedBooster", [](auto& b) { b.guid = "4a6c8e0b2d4f6a8c0e2b4d6f8a0c2e4b"; });
}

void ObservePlayer(std::ostream& out) {
  if (g_script.done || !CameraDemoDone()) return;
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value()) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  if (g_script.step == 0) {
    g_script.player = BuildPlayer();
    g_script.start = now;
    g_script.step = 1;
    out << "player: takes the joystick and the camera at " << Vec(g_script.player->GetTransform().Position()) << "\n";
    return;
  }
  ModelPlayer* p = g_script.player.TryGet();
  if (p == nullptr) {
    g_script.done = true;
    return;
  }
  const double t = now - g_script.start;
  // Up the screen (forward), then a small nudge right: the stick sets only the direction.
  const engine::Vector2 press(540, 400);
  if (g_script.step == 1 && t >= 0.2) {
    engine::Input::PointerDown(press);
    engine::Input::PointerMove(press + engine::Vector2(0.f, 120.f));
    ++g_script.step;
  } else if (g_script.step == 2 && t >= 0.3) {
    Report(out, *p, "walks forward under the joystick");
    ++g_script.step;
  } else if (g_script.step == 3 && t >= 1.2) {
    engine::Input::PointerMove(press + engine::Vector2(10.f, 0.f));
    Report(out, *p, "turns right");
    ++g_script.step;
  } else if (g_script.step == 4 && t >= 2.2) {
    engine::Input::PointerUp(press + engine::Vector2(10.f, 0.f));
    ++g_script.step;
  } else if (g_script.step == 5 && t >= 2.3) {
    Report(out, *p, "stops");
    g_script.done = true;
  }
}

}  // namespace brio::app
