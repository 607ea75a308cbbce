#include "app/CameraDemo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "app/Content.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "world/camera/CameraState.h"
#include "world/camera/ComponentCameraZoomArea.h"
#include "world/camera/ServiceCamera.h"
#include "world/player/CommandJoystick.h"
#include "world/player/ServiceJoystick.h"

namespace brio::app {
namespace {

using World::Camera::CameraState;
using World::Camera::ComponentCameraZoomArea;
using World::Camera::ServiceCamera;
using World::Player::CommandJoystick;
using World::Player::JoystickState;
using World::Player::ServiceJoystick;

constexpr float kWalkerX = -40.f;  // clear of the other demos' areas
constexpr float kZoneZ = 10.f;
constexpr float kZoneSize = 8.f;

// Walks on the ground where the stick points, while the joystick is its to hear.
class StickWalker : public engine::Component {
  BRIO_COMPONENT(StickWalker, engine::Component)

 public:
  float speed = 6.f;
  BRIO_FIELDS(speed)

  CommandJoystick last;

 protected:
  void OnEnable() override {
    if (auto* j = ServiceJoystick::Container().Resolve(true)) j->Register(Listener());
  }
  void OnDisable() override {
    if (auto* j = ServiceJoystick::Container().Resolve(true)) j->Release(Listener());
  }
  void OnUpdate() override {
    if (last.state != JoystickState::Move) return;
    const engine::Vector2 v = last.value * (speed * engine::Time::DeltaTime());
    GetTransform().SetPosition(GetTransform().Position() + engine::Vector3(v.x, 0.f, v.y));
  }

 private:
  void OnJoystick(const CommandJoystick& c) { last = c; }
  World::Player::JoystickListener Listener() { return Core::MVVM::MakeListener<&StickWalker::OnJoystick>(this); }
};

struct Script {
  engine::Ref<StickWalker> walker;
  double start = 0;
  int step = 0;
  double nextReport = 0;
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

void Report(std::ostream& out, double t) {
  StickWalker* w = g_script.walker.TryGet();
  ServiceCamera* cam = ServiceCamera::Container().Resolve(true);
  if (w == nullptr || cam == nullptr) return;
  const CameraState* follow = cam->CurrentState();
  out << "camera: t=" << Fixed(static_cast<float>(t)) << " s, joystick " << StateName(w->last.state) << " ("
      << Fixed(w->last.value.x) << ", " << Fixed(w->last.value.y) << "), walker " << Vec(w->GetTransform().Position())
      << ", camera " << Vec(cam->GetTransform().Position());
  if (follow != nullptr) out << ", zoom " << Fixed(follow->Zoom) << ", distance " << Fixed(follow->Distance());
  out << "\n";
}

}  // namespace

bool CameraDemoDone() { return g_script.done; }

void BuildCameraLevel() {
  auto* camObject = engine::CreateObject("Main Camera");
  camObject->SetTag("MainCamera");
  camObject->AddComponent<engine::Camera>();
  camObject->AddComponent<ServiceCamera>();

  // The joystick surface: a full-screen element; base and knob in pixels from the bottom left.
  auto* hud = engine::CreateObject("JoystickCanvas");
  hud->AddComponent<engine::RectTransform>();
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
  surface->AddComponent<engine::RectTransform>([](engine::RectTransform& r) {
    r.SetSizeDelta({static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())});
  });
  surface->AddComponent<engine::Image>([](engine::Image& i) { i.SetColor({1, 1, 1, 0}); });
  surface->AddComponent<ServiceJoystick>([&](ServiceJoystick& j) {
    j.anchor = anchor;
    j.stick = stick;
  });

  auto* walker = engine::CreateObject("StickWalker");
  walker->Tf().SetPosition({kWalkerX, 0.f, 0.f});
  walker->AddComponent<StickWalker>();
  auto* follow = engine::CreateObject("FollowState", walker);
  follow->Tf().SetForward({0.f, -1.f, 1.f});
  follow->AddComponent<CameraState>([](CameraState& s) { s.distance = 16.f; });

  auto* zone = engine::CreateObject("CloseUp");
  zone->Tf().SetPosition({kWalkerX, 0.f, kZoneZ});
  zone->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({kZoneSize, 4.f, kZoneSize}); });
  zone->AddComponent<ComponentCameraZoomArea>([](ComponentCameraZoomArea& a) { a.zoom = 0.6f; });
}

void ObserveCamera(std::ostream& out) {
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr || !sm->Ready.Value() || g_script.done) return;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  if (!g_script.walker) {
    auto* w = engine::FindObjectOfType<StickWalker>(false);
    if (w == nullptr) return;
    g_script = {};
    g_script.walker = engine::Ref<StickWalker>(w);
    g_script.start = now;
    if (auto* state = w->Owner().GetComponentInChildren<CameraState>(false)) {
      state->Warp();
      out << "camera: follows the walker from " << Vec(ServiceCamera::Container().Resolve()->GetTransform().Position())
          << ", distance " << Fixed(state->Distance()) << " (aspect " << Fixed(CameraState::AspectRatio()) << ")\n";
    }
  }
  StickWalker* w = g_script.walker.TryGet();
  if (w == nullptr) return;
  const double t = now - g_script.start;

  // Forward from the press, then forward and right, a release, then a drag back.
  const engine::Vector2 press(540, 400), back(700, 700);
  if (g_script.step == 0 && t >= 0.2) {
    engine::Input::PointerDown(press);
    out << "camera: finger down on the joystick at (540, 400)\n";
    ++g_script.step;
  } else if (g_script.step == 1 && t < 1.7) {
    engine::Input::PointerMove(press + engine::Vector2(0.f, static_cast<float>(std::min(150.0, (t - 0.2) * 600.0))));
  } else if (g_script.step == 1) {
    engine::Input::PointerMove(press + engine::Vector2(60.f, 150.f));
    ++g_script.step;
  } else if (g_script.step == 2 && t >= 2.7) {
    engine::Input::PointerUp(press + engine::Vector2(60.f, 150.f));
    out << "camera: finger lifted\n";
    ++g_script.step;
  } else if (g_script.step == 3 && t >= 3.0) {
    engine::Input::PointerDown(back);
    engine::Input::PointerMove(back + engine::Vector2(0.f, -80.f));
    out << "camera: drag back from (700, 700) to (700, 620)\n";
    ++g_script.step;
  } else if (g_script.step == 4 && t >= 4.2) {
    engine::Input::PointerUp(back + engine::Vector2(0.f, -80.f));
    ++g_script.step;
  } else if (g_script.step == 5 && t >= 5.0) {
    Report(out, t);
    out << "camera: done\n";
    g_script.done = true;
    return;
  }

  const engine::Vector3 p = w->GetTransform().Position();
  const bool inZone = std::abs(p.z - kZoneZ) <= kZoneSize * 0.5f && std::abs(p.x - kWalkerX) <= kZoneSize * 0.5f;
  if (inZone != g_script.inZone) {
    g_script.inZone = inZone;
    out << "camera: the walker " << (inZone ? "enters" : "leaves") << " the zoom area CloseUp (zoom 0.6) at "
        << Vec(p) << "\n";
  }
  if (t >= g_script.nextReport) {
    Report(out, t);
    g_script.nextReport += 0.5;
  }
}

}  // namespace brio::app
