#include "engine/Navigation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/WorldLocal.h"

namespace engine {
namespace {

struct WalkRect {
  float x0, z0, x1, z1;
};

// Counts changes of any world's walkable area (a new world's included): a
// destination clamped at one count is still right while it holds.
std::uint64_t g_areaChanges = 1;

struct NavSystem {
  explicit NavSystem(World& w) {
    ++g_areaChanges;
    w.AddStageHook(Stage::Motion, [this] { Step(); });
  }

  float floor = 0.f;
  std::vector<WalkRect> rects;  // empty: everything walkable
  std::vector<NavAgent*> agents;

  void Step() {
    const float dt = Time::DeltaTime();
    // Agents call no game code while they walk, so the list cannot change here.
    for (NavAgent* a : agents) a->Step(dt);
  }

  bool Walkable(float x, float z) const {
    if (rects.empty()) return true;
    for (const auto& r : rects)
      if (x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1) return true;
    return false;
  }

  Vector3 Clamp(const Vector3& p) const {
    if (Walkable(p.x, p.z)) return {p.x, floor, p.z};
    float best = std::numeric_limits<float>::infinity();
    Vector3 out{p.x, floor, p.z};
    for (const auto& r : rects) {
      const float x = std::clamp(p.x, r.x0, r.x1), z = std::clamp(p.z, r.z0, r.z1);
      const float d = (x - p.x) * (x - p.x) + (z - p.z) * (z - p.z);
      if (d < best) {
        best = d;
        out = {x, floor, z};
      }
    }
    return out;
  }
};

NavSystem& Nav() { return WorldLocal<NavSystem>::Get(); }

float Horizontal(const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// --- Navigation ---------------------------------------------------------------------------

float Navigation::FloorHeight() { return Nav().floor; }
void Navigation::SetFloorHeight(float y) {
  Nav().floor = y;
  ++g_areaChanges;
}

void Navigation::AddWalkableRect(const Vector2& a, const Vector2& b) {
  ++g_areaChanges;
  Nav().rects.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
}

void Navigation::ClearWalkableArea() {
  Nav().rects.clear();
  ++g_areaChanges;
}
bool Navigation::IsWalkable(const Vector3& p) { return Nav().Walkable(p.x, p.z); }
Vector3 Navigation::ClampToArea(const Vector3& p) { return Nav().Clamp(p); }

std::size_t Navigation::AgentCount() {
  auto* sys = WorldLocal<NavSystem>::Find();
  return sys != nullptr ? sys->agents.size() : 0;
}

// --- NavAgent -----------------------------------------------------------------------------

void NavAgent::OnEnable() {
  NavSystem& sys = Nav();
  sys.agents.push_back(this);
  Transform& t = GetTransform();
  if (t.MovesWatcher() == nullptr) {
    t.WatchMoves(&poseMoved_);
    watching_ = true;
  }
  const Vector3 p = t.Position();
  onArea_ = sys.Walkable(p.x, p.z);
  position_ = {p.x, sys.floor, p.z};
  hasPath_ = false;
  velocity_ = Vectors::Zero;
  if (onArea_) {
    WriteTransform();
  } else {
    lastWritten_ = p;
    PoseRead();
  }
}

void NavAgent::OnDisable() {
  if (auto* sys = WorldLocal<NavSystem>::Find()) std::erase(sys->agents, this);
  if (watching_) {
    GetTransform().WatchMoves(nullptr);
    watching_ = false;
  }
  poseMoved_ = true;
  onArea_ = false;
  hasPath_ = false;
  velocity_ = Vectors::Zero;
}

bool NavAgent::IsOnArea() const { return onArea_ && IsActiveAndEnabled(); }

void NavAgent::SyncFromTransform() {
  if (!poseMoved_) return;  // the pose reads as lastWritten_ still
  const Vector3 p = GetTransform().Position();
  if (p == lastWritten_) {
    PoseRead();
    return;
  }
  const NavSystem& sys = Nav();
  position_ = sys.Clamp(p);
  onArea_ = true;
  lastWritten_ = p;  // the transform keeps what was written until the agent walks
  PoseRead();
}

void NavAgent::WriteTransform() {
  Transform& t = GetTransform();
  t.SetPosition({position_.x, position_.y + baseOffset_, position_.z});
  lastWritten_ = t.Position();
  PoseRead();
}

bool NavAgent::SetDestination(const Vector3& target) {
  if (!IsActiveAndEnabled() || !onArea_) {
    Console::LogError("SetDestination needs an active, enabled agent on the walkable area: " + Owner().Path(),
                      this);
    return false;
  }
  SyncFromTransform();
  if (askedArea_ != g_areaChanges || std::memcmp(&target, &askedTarget_, sizeof target) != 0) {
    destination_ = Nav().Clamp(target);
    askedTarget_ = target;
    askedArea_ = g_areaChanges;
  }
  hasPath_ = true;
  return true;
}

void NavAgent::ResetPath() {
  hasPath_ = false;
  velocity_ = Vectors::Zero;
}

float NavAgent::RemainingDistance() const { return hasPath_ ? Horizontal(position_, destination_) : 0.f; }

void NavAgent::SetIsStopped(bool stopped) {
  stopped_ = stopped;
  if (stopped) velocity_ = Vectors::Zero;
}

bool NavAgent::Warp(const Vector3& p) {
  if (!IsActiveAndEnabled()) return false;
  NavSystem& sys = Nav();
  if (!sys.Walkable(p.x, p.z)) return false;
  position_ = {p.x, sys.floor, p.z};
  onArea_ = true;
  hasPath_ = false;
  velocity_ = Vectors::Zero;
  WriteTransform();
  return true;
}

void NavAgent::Move(const Vector3& offset) {
  if (!IsActiveAndEnabled() || !onArea_) {
    Console::LogError("Move needs an active, enabled agent on the walkable area: " + Owner().Path(), this);
    return;
  }
  SyncFromTransform();
  position_ = Nav().Clamp({position_.x + offset.x, position_.y, position_.z + offset.z});
  WriteTransform();
}

void NavAgent::Step(float dt) {
  SyncFromTransform();
  velocity_ = Vectors::Zero;
  if (!hasPath_ || stopped_ || !(dt > 0.f) || !(speed_ > 0.f)) return;
  const float h = Horizontal(position_, destination_);
  const float rest = stoppingDistance_ * 0.5f;
  if (h <= rest) return;
  const float step = speed_ * dt;
  const float left = h - step;
  Vector3 next;
  if (left <= rest) {
    // Land inside the stopping radius: on the point when it is zero or the
    // step overshoots, else where the step ends.
    if (stoppingDistance_ == 0.f || left <= 0.f) {
      next = destination_;
    } else {
      const Vector3 dir{(destination_.x - position_.x) / h, 0.f, (destination_.z - position_.z) / h};
      next = {destination_.x - dir.x * left, destination_.y, destination_.z - dir.z * left};
    }
  } else {
    const Vector3 dir{(destination_.x - position_.x) / h, 0.f, (destination_.z - position_.z) / h};
    next = {position_.x + dir.x * step, destination_.y, position_.z + dir.z * step};
  }
  next = Nav().Clamp(next);
  velocity_ = {(next.x - position_.x) / dt, 0.f, (next.z - position_.z) / dt};
  position_ = next;
  WriteTransform();
}

}  // namespace engine
