/*
 * Builds the camera, the joystick surface, the zoom square and the player of a level, then prints
 * how the camera follows the player along the route. BuildCameraLevel runs while a level is being
 * built; ObserveCamera runs after each frame and waits until the scene manager is ready before it
 * takes hold of the player. Progress sits in g_script, which ResetCameraDemo clears for a new run.
 * The clock is the player's route time, and CameraDemoDone turns true shortly after the route has
 * passed the counter walk.
 */
#include "app/CameraDemo.h"

#include <cmath>
#include <ostream>
#include <string>

#include "app/Content.h"
#include "app/DemoRoute.h"
#include "app/PlayerDemo.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "world/camera/CameraState.h"
#include "world/camera/ComponentCameraZoomArea.h"
#include "world/camera/ServiceCamera.h"
#include "world/player/CommandJoystick.h"
#include "world/player/ModelPlayer.h"
#include "world/player/ServiceJoystick.h"

namespace brio::app {
namespace {

using World::Camera::CameraState;
using World::Camera::ComponentCameraZoomArea;
using World::Camera::ServiceCamera;
using World::Player::CommandJoystick;
using World::Player::JoystickState;
using World::Player::ModelPlayer;
using World::Player::ServiceJoystick;

constexpr double kSettle = 0.3;  // real seconds the report goes on after the route

// Progress of the report. nextReport and routeDone are in route seconds; routeDone is negative
// until the route is over, as 0 could be a real time.
struct Script {
  engine::Ref<ModelPlayer> player;
  bool began = false;
  double nextReport = 0;
  double routeDone = -1;
  bool inZone = false;
  bool done = false;
};
Script g_script;

const char* StateName(JoystickState s) {
  switch (s) {
    case JoystickState::Press:
      return "Press";
    case JoystickState::Move:
      return "Move";
    case JoystickState::Release:
      return "Release";
  }
  return "?";
}

// Prints nothing when the player, the camera or the joystick is missing. ObserveCamera moves
// nextReport on all the same, so a line skipped this way is not made up later.
void Report(std::ostream& out, double t) {
  ModelPlayer* p = g_script.player.TryGet();
  ServiceCamera* cam = ServiceCamera::Container().Resolve(true);
  ServiceJoystick* joystick = ServiceJoystick::Container().Resolve(true);
  if (p == nullptr || cam == nullptr || joystick == nullptr) return;
  const CameraState* follow = cam->CurrentState();
  const CommandJoystick& last = joystick->JoyValue();
  out << "camera: t=" << Fixed(static_cast<float>(t)) << " s, joystick " << StateName(last.state) << " ("
      << Fixed(last.value.x) << ", " << Fixed(last.value.y) << "), player " << Vec(p->GetTransform().Position())
      << ", camera " << Vec(cam->GetTransform().Position());
  if (follow != nullptr) out << ", zoom " << Fixed(follow->Zoom) << ", distance " << Fixed(follow->Distance());
  out << "\n";
}

}  // namespace

bool CameraDemoDone() { return g_script.done; }

void ResetCameraDemo() { g_script = {}; }

void BuildCameraLevel() {
  auto* camObject = engine::CreateObject("Main Camera");
  camObject->SetTag("MainCamera");
  camObject->AddComponent<engine::Camera>();
  camObject->AddComponent<ServiceCamera>();

  // The joystick surface: a full-screen element; base and knob in pixels from the bottom left.
  auto* hud = engine::CreateObject("JoystickCanvas");
  hud->AddComponent<engine::RectTransform>();
  // 50 is lower than the splash's 100 and the fade curtain's 200 in app/Content.cpp.
  hud->AddComponent<engine::Canvas>([](engine::Canvas& c) { c.SetSortingOrder(50); });
  hud->AddComponent<engine::UiRaycaster>();
  auto pixelElement = [hud](const char* name) {
    auto* o = engine::CreateObject(name, hud);
    auto& r = o->AddComponent<engine::RectTransform>();
    r.SetAnchor({0, 0});
    return engine::Ref<engine::RectTransform>(&r);
  };
  const auto anchor = pixelElement("JoystickBase");
  const auto stick = pixelElement("JoystickKnob");
  auto* surface = engine::CreateObject("JoystickSurface", hud);
  // The size is read from the screen once, as the level is built.
  surface->AddComponent<engine::RectTransform>([](engine::RectTransform& r) {
    r.SetSizeDelta({static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())});
  });
  // Alpha 0 lets the level show through the full-screen surface.
  surface->AddComponent<engine::Image>([](engine::Image& i) { i.SetColor({1, 1, 1, 0}); });
  surface->AddComponent<ServiceJoystick>([&](ServiceJoystick& j) {
    j.anchor = anchor;
    j.stick = stick;
  });

  auto* zone = engine::CreateObject("CloseUp");
  zone->Tf().SetPosition({route::kZoomX, 0.f, route::kZoomZ});
  zone->AddComponent<engine::BoxCollider>(
      [](engine::BoxCollider& b) { b.SetSize({route::kZoomSize, 4.f, route::kZoomSize}); });
  zone->AddComponent<ComponentCameraZoomArea>([](ComponentCameraZoomArea& a) { a.zoom = route::kZoom; });

  BuildPlayer();
}

void ObserveCamera(std::ostream& out) {
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value() || g_script.done) return;
  if (!g_script.began) {
    auto* p = ModelPlayer::Container().Resolve(true);
    auto* cam = ServiceCamera::Container().Resolve(true);
    if (p == nullptr || cam == nullptr) return;
    // Happens once per run: began stays true until ResetCameraDemo, so the report keeps to the
    // player found here.
    g_script = {};
    g_script.began = true;
    g_script.player = engine::Ref<ModelPlayer>(p);
    // Without a camera state the opening line is left out, but the report still goes on.
    if (CameraState* state = p->cameraState.TryGet()) {
      state->Warp();
      out << "camera: follows the player from " << Vec(cam->GetTransform().Position()) << ", distance "
          << Fixed(state->Distance()) << " (aspect " << Fixed(CameraState::AspectRatio()) << ")\n";
    }
  }
  ModelPlayer* p = g_script.player.TryGet();
  if (p == nullptr) return;
  const double t = PlayerRouteSeconds();
  if (route::PastCounterWalk(PlayerLeg())) {
    // The first frame past the counter walk fixes the end time. If that is 20.0, later frames
    // report as usual until the first one at or after 20.3, which prints the last line and sets
    // done.
    if (g_script.routeDone < 0) g_script.routeDone = t;
    if (t >= g_script.routeDone + kSettle) {
      Report(out, t);
      out << "camera: done\n";
      g_script.done = true;
      return;
    }
  }

  // Uses the centre and size given to the collider in BuildCameraLevel, but works from the
  // player's position, not from the area itself. The edge counts as inside and height is ignored.
  // g_script.inZone keeps the last answer, so a line comes out at a crossing and not on every
  // frame.
  const engine::Vector3 at = p->GetTransform().Position();
  const float half = route::kZoomSize * 0.5f;
  const bool inZone = std::abs(at.z - route::kZoomZ) <= half && std::abs(at.x - route::kZoomX) <= half;
  if (inZone != g_script.inZone) {
    g_script.inZone = inZone;
    out << "camera: the player " << (inZone ? "enters" : "leaves") << " the zoom area CloseUp (zoom "
        << route::kZoom << ") at " << Vec(at) << "\n";
  }
  if (t >= g_script.nextReport) {
    Report(out, t);
    // Stepping from the old mark keeps the marks at 0, 0.5, 1.0 and so on at any frame rate. After
    // a stall there is one line per frame until the mark has passed t: with the mark at 1.0 and t
    // at 1.7, this frame leaves it at 1.5 and the next frame reports again.
    g_script.nextReport += 0.5;
  }
}

}  // namespace brio::app
