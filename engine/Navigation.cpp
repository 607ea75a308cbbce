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
// Counts changes of any world's walkable area (a new world's included): a
// destination clamped at one count is still right while it holds.
std::uint64_t g_areaChanges = 1;
}  // namespace

namespace detail {

struct WalkRect {
  float x0, z0, x1, z1;
};

// One enabled agent, side by side with the others so that the motion stage
// passes over resting ones without visiting them.
struct AgentEntry {
  NavAgent* agent;
  // Raised by the agent's transform when its pose may have moved (the agent
  // watching it), else always up.
  bool moved = true;
  // Its last step found nothing to do for reasons of its own (no path,
  // stopped, no speed, arrived), and it has not changed since: until its pose
  // moves, a step would do nothing again.
  bool resting = false;
};

struct NavSystem {
  explicit NavSystem(World& w) {
    ++g_areaChanges;
    w.AddStageHook(Stage::Motion, [this] { Step(); });
  }

  float floor = 0.f;
  std::vector<WalkRect> rects;  // empty: everything walkable
  std::vector<AgentEntry> agents;  // enable order

  // The entries from `from` on have moved in memory: their agents learn where
  // they are, and the watching ones' transforms raise the flags there.
  void Rewatch(std::size_t from) {
    for (std::size_t i = from; i < agents.size(); ++i) {
      NavAgent* a = agents[i].agent;
      a->entry_ = i;
      if (a->watching_) a->GetTransform().WatchMoves(&agents[i].moved);
    }
  }

  void Step() {
    const float dt = Time::DeltaTime();
    // Agents call no game code while they walk, so the list cannot change here.
    for (AgentEntry& e : agents)
      if (!e.resting || e.moved) e.agent->Step(dt);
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

}  // namespace detail
namespace {
using detail::AgentEntry;
using detail::NavSystem;

NavSystem& Nav() { return WorldLocal<NavSystem>::Get(); }
// The agent's system while it is enabled, without the world lookup.
NavSystem& NavOf(NavSystem* known) { return known != nullptr ? *known : Nav(); }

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
  const AgentEntry* before = sys.agents.data();
  sys.agents.push_back({this});
  entry_ = sys.agents.size() - 1;
  system_ = &sys;
  Transform& t = GetTransform();
  if (t.MovesWatcher() == nullptr) {
    t.WatchMoves(&sys.agents.back().moved);
    watching_ = true;
  }
  if (sys.agents.data() != before) sys.Rewatch(0);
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
  if (watching_) {
    GetTransform().WatchMoves(nullptr);
    watching_ = false;
  }
  if (Entry() != nullptr) {
    system_->agents.erase(system_->agents.begin() + static_cast<std::ptrdiff_t>(entry_));
    system_->Rewatch(entry_);
  }
  entry_ = kNoEntry;
  system_ = nullptr;
  onArea_ = false;
  hasPath_ = false;
  velocity_ = Vectors::Zero;
}

bool NavAgent::IsOnArea() const { return onArea_ && IsActiveAndEnabled(); }

// This agent's entry, while it is enabled.
AgentEntry* NavAgent::Entry() const {
  NavSystem* sys = system_;
  if (sys == nullptr || entry_ >= sys->agents.size() || sys->agents[entry_].agent != this) return nullptr;
  return &sys->agents[entry_];
}

bool NavAgent::PoseMoved() const {
  const AgentEntry* e = Entry();
  return e == nullptr || e->moved;
}

void NavAgent::PoseRead() {
  if (AgentEntry* e = Entry()) e->moved = !(watching_ && lastWritten_ == lastWritten_);
}

void NavAgent::Wake() {
  if (AgentEntry* e = Entry()) e->resting = false;
}

void NavAgent::SyncFromTransform() {
  if (!PoseMoved()) return;  // the pose reads as lastWritten_ still
  const Vector3 p = GetTransform().Position();
  if (p == lastWritten_) {
    PoseRead();
    return;
  }
  Wake();
  const NavSystem& sys = NavOf(system_);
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
    destination_ = NavOf(system_).Clamp(target);
    askedTarget_ = target;
    askedArea_ = g_areaChanges;
    Wake();
  }
  if (!hasPath_) Wake();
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
  Wake();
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
  Wake();
  WriteTransform();
  return true;
}

void NavAgent::Move(const Vector3& offset) {
  if (!IsActiveAndEnabled() || !onArea_) {
    Console::LogError("Move needs an active, enabled agent on the walkable area: " + Owner().Path(), this);
    return;
  }
  SyncFromTransform();
  position_ = NavOf(system_).Clamp({position_.x + offset.x, position_.y, position_.z + offset.z});
  Wake();
  WriteTransform();
}

void NavAgent::Step(float dt) {
  SyncFromTransform();
  velocity_ = Vectors::Zero;
  // Resting: nothing below would run until the agent or its pose changes.
  auto settle = [this] {
    if (AgentEntry* e = Entry()) e->resting = true;
  };
  if (!hasPath_ || stopped_ || !(speed_ > 0.f)) return settle();
  if (!(dt > 0.f)) return;
  const float h = Horizontal(position_, destination_);
  const float rest = stoppingDistance_ * 0.5f;
  if (h <= rest) return settle();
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
  next = NavOf(system_).Clamp(next);
  velocity_ = {(next.x - position_.x) / dt, 0.f, (next.z - position_.z) / dt};
  position_ = next;
  WriteTransform();
}

}  // namespace engine
