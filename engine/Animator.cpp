/*
 * Runs every enabled animator of a world once per Motion stage: the current state of each layer
 * moves its clock on, the animation events passed on the way are sent to handlers on the same
 * object, and then the IK handlers are called. The controller is the shared description, while
 * each animator holds its own parameter values and layer clocks, copied from it on first use by
 * EnsureInit. Parameters are stored and recorded but pick no state here; a layer changes state
 * through Play, CrossFade or a new controller. Calls that name something unknown log a warning and
 * change nothing.
 */
#include "engine/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/WorldLocal.h"

namespace engine {
namespace {

// One per world, reached through WorldLocal. The list holds plain pointers, so it relies on
// OnEnable adding and OnDisable removing each animator.
struct AnimatorSystem {
  explicit AnimatorSystem(World& w) {
    w.AddStageHook(Stage::Motion, [this] { Step(); });
  }
  std::vector<Animator*> animators;
  // The copy each step walks, kept (with its capacity) between steps; a step
  // inside a step would find it taken and make its own.
  std::vector<Animator*> pass;

  // Walks a copy, but looks each animator up in the live list before touching it. One that an
  // earlier handler disabled is therefore skipped without its pointer being followed, and one
  // enabled during the step waits for the next.
  void Step() {
    const float dt = Time::DeltaTime();
    // IK and event handlers are game code and may disable or add animators.
    std::vector<Animator*> snapshot;
    snapshot.swap(pass);
    snapshot.assign(animators.begin(), animators.end());
    for (Animator* a : snapshot)
      if (std::find(animators.begin(), animators.end(), a) != animators.end()) a->Advance(dt);
    snapshot.clear();
    pass.swap(snapshot);
  }
};

const char* KindName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}

// Polls once per frame, first on the frame after the call. The result is false when the animator
// is gone or another state has taken over the layer, and true once one full length has played.
// Looping states end too, since their time is not wrapped: length 2 with 2.1 seconds elapsed gives
// 1.05.
Task<bool> WaitForStateEnd(Ref<Animator> animator, int hash, int layer) {
  for (;;) {
    auto next = NextFrame();
    co_await next;
    Animator* a = animator.TryGet();
    if (a == nullptr) co_return false;
    const AnimatorStateInfo info = a->CurrentState(layer);
    if (info.shortNameHash != hash) co_return false;
    if (info.normalizedTime >= 1.f) co_return true;
  }
}

}  // namespace

// The multiplication wraps at 32 bits and the cast may give a negative number, so a hash's sign
// says nothing about whether the name exists.
int Animator::StringToHash(std::string_view name) {
  // FNV-1a: fixed, so hashes can be written into content and tests.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

bool AnimatorStateInfo::IsName(std::string_view name) const { return Animator::StringToHash(name) == shortNameHash; }

void Animator::OnEnable() {
  EnsureInit();
  WorldLocal<AnimatorSystem>::Get().animators.push_back(this);
}

void Animator::OnDisable() {
  // Find may give null, in which case there is no list to leave.
  if (auto* sys = WorldLocal<AnimatorSystem>::Find()) std::erase(sys->animators, this);
}

// Starts over even when given the same controller: parameters return to their defaults and layers
// to their default states. IK goals are kept.
void Animator::SetController(Ref<AnimatorController> c) {
  controller_ = c;
  initialised_ = false;
  EnsureInit();
}

// A missing controller also counts as initialised and leaves both lists empty, so a controller has
// to arrive through SetController to be picked up afterwards.
void Animator::EnsureInit() {
  if (initialised_) return;
  initialised_ = true;
  params_.clear();
  layers_.clear();
  const AnimatorController* c = controller_.TryGet();
  if (c == nullptr) return;
  for (const auto& p : c->parameters)
    params_.push_back({StringToHash(p.name), p.name, p.type, p.defaultFloat, p.defaultInt, p.defaultBool});
  for (const auto& spec : c->layers) {
    Layer l;
    // The first state is the fallback when the default name is empty or matches nothing; with
    // duplicate names the last match wins. A layer without states is still added, which keeps
    // layer indices equal to those in the controller.
    if (!spec.states.empty()) {
      l.state = 0;
      for (std::size_t i = 0; i < spec.states.size(); ++i)
        if (!spec.defaultState.empty() && spec.states[i].name == spec.defaultState) l.state = static_cast<int>(i);
    }
    layers_.push_back(l);
  }
}

const AnimatorLayerSpec* Animator::LayerSpec(std::size_t layer) const {
  const AnimatorController* c = controller_.TryGet();
  if (c == nullptr || layer >= c->layers.size()) return nullptr;
  return &c->layers[layer];
}

// Null covers a missing controller, an unknown layer and a layer without a current state, so
// callers need just this one check.
const AnimatorStateSpec* Animator::StateSpec(std::size_t layer) const {
  const AnimatorLayerSpec* spec = LayerSpec(layer);
  if (spec == nullptr || layer >= layers_.size()) return nullptr;
  const int s = layers_[layer].state;
  if (s < 0 || static_cast<std::size_t>(s) >= spec->states.size()) return nullptr;
  return &spec->states[static_cast<std::size_t>(s)];
}

// Hashes every name on each call and returns the first match, or -1.
int Animator::FindState(std::size_t layer, int hash) const {
  const AnimatorLayerSpec* spec = LayerSpec(layer);
  if (spec == nullptr) return -1;
  for (std::size_t i = 0; i < spec->states.size(); ++i)
    if (StringToHash(spec->states[i].name) == hash) return static_cast<int>(i);
  return -1;
}

bool Animator::ValidLayer(int layer) {
  // Must come before the range check, because layers_ is empty until initialisation has run.
  EnsureInit();
  if (layer >= 0 && static_cast<std::size_t>(layer) < layers_.size()) return true;
  Console::LogWarning("Animator layer " + std::to_string(layer) + " does not exist: " + Owner().Path(), this);
  return false;
}

// The first parameter with the hash decides: a wrong type ends the search with a warning instead
// of looking further. The pointer leads into params_ and is valid only until the next
// initialisation. Callers using a hash pass no name, and the message then shows the hash.
Animator::Param* Animator::FindParam(int hash, AnimatorParameterType type, std::string_view nameForMessage) {
  EnsureInit();
  auto label = [&] {
    std::string s;
    if (nameForMessage.empty()) {
      s.append("with hash ").append(std::to_string(hash));
    } else {
      s.append("\"").append(nameForMessage).append("\"");
    }
    return s;
  };
  for (auto& p : params_) {
    if (p.hash != hash) continue;
    if (p.type != type) {
      Console::LogWarning("Animator parameter " + label() + " is a " + KindName(p.type) + ", not a " +
                              KindName(type) + ": " + Owner().Path(),
                          this);
      return nullptr;
    }
    return &p;
  }
  Console::LogWarning("Animator parameter " + label() + " does not exist: " + Owner().Path(), this);
  return nullptr;
}

// --- parameters -------------------------------------------------------------------------------

void Animator::SetFloat(std::string_view name, float v) {
  if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Float, name)) {
    p->f = v;
    Record(p->hash, p->type, v);
  }
}
void Animator::SetFloat(int hash, float v) {
  if (Param* p = FindParam(hash, AnimatorParameterType::Float, {})) {
    p->f = v;
    Record(hash, p->type, v);
  }
}
float Animator::GetFloat(std::string_view name) {
  Param* p = FindParam(StringToHash(name), AnimatorParameterType::Float, name);
  return p != nullptr ? p->f : 0.f;
}
float Animator::GetFloat(int hash) {
  Param* p = FindParam(hash, AnimatorParameterType::Float, {});
  return p != nullptr ? p->f : 0.f;
}

// The record holds floats, so integers beyond 16777216 may be rounded there; the stored parameter
// stays exact.
void Animator::SetInteger(std::string_view name, int v) {
  if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Int, name)) {
    p->i = v;
    Record(p->hash, p->type, static_cast<float>(v));
  }
}
void Animator::SetInteger(int hash, int v) {
  if (Param* p = FindParam(hash, AnimatorParameterType::Int, {})) {
    p->i = v;
    Record(hash, p->type, static_cast<float>(v));
  }
}
int Animator::GetInteger(std::string_view name) {
  Param* p = FindParam(StringToHash(name), AnimatorParameterType::Int, name);
  return p != nullptr ? p->i : 0;
}
int Animator::GetInteger(int hash) {
  Param* p = FindParam(hash, AnimatorParameterType::Int, {});
  return p != nullptr ? p->i : 0;
}

void Animator::SetBool(std::string_view name, bool v) {
  if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Bool, name)) {
    p->b = v;
    Record(p->hash, p->type, v ? 1.f : 0.f);
  }
}
void Animator::SetBool(int hash, bool v) {
  if (Param* p = FindParam(hash, AnimatorParameterType::Bool, {})) {
    p->b = v;
    Record(hash, p->type, v ? 1.f : 0.f);
  }
}
bool Animator::GetBool(std::string_view name) {
  Param* p = FindParam(StringToHash(name), AnimatorParameterType::Bool, name);
  return p != nullptr && p->b;
}
bool Animator::GetBool(int hash) {
  Param* p = FindParam(hash, AnimatorParameterType::Bool, {});
  return p != nullptr && p->b;
}

// Triggers share the bool field. Advance does not consume them, so one stays set until
// ResetTrigger or a re-initialisation.
void Animator::SetTrigger(std::string_view name) {
  if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Trigger, name)) {
    p->b = true;
    Record(p->hash, p->type, 1.f);
  }
}
void Animator::SetTrigger(int hash) {
  if (Param* p = FindParam(hash, AnimatorParameterType::Trigger, {})) {
    p->b = true;
    Record(hash, p->type, 1.f);
  }
}
void Animator::ResetTrigger(std::string_view name) {
  if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Trigger, name)) {
    p->b = false;
    Record(p->hash, p->type, 0.f);
  }
}
void Animator::ResetTrigger(int hash) {
  if (Param* p = FindParam(hash, AnimatorParameterType::Trigger, {})) {
    p->b = false;
    Record(hash, p->type, 0.f);
  }
}
bool Animator::IsTriggerSet(std::string_view name) {
  Param* p = FindParam(StringToHash(name), AnimatorParameterType::Trigger, name);
  return p != nullptr && p->b;
}

// Ignores the type and logs nothing, so a true result does not promise that a setter of a
// particular type will accept the name.
bool Animator::HasParameter(std::string_view name) {
  EnsureInit();
  const int h = StringToHash(name);
  return std::any_of(params_.begin(), params_.end(), [h](const Param& p) { return p.hash == h; });
}

// --- states ---------------------------------------------------------------------------------

int Animator::LayerCount() {
  EnsureInit();
  return static_cast<int>(layers_.size());
}

// Playing the state that is already current restarts it. An unknown layer or state leaves the
// current one running.
void Animator::Play(int stateHash, int layer, float normalizedTime) {
  if (!ValidLayer(layer)) return;
  const auto l = static_cast<std::size_t>(layer);
  const int s = FindState(l, stateHash);
  if (s < 0) {
    Console::LogWarning("Animator state with hash " + std::to_string(stateHash) + " does not exist on layer " +
                            std::to_string(layer) + ": " + Owner().Path(),
                        this);
    return;
  }
  Layer& L = layers_[l];
  L.state = s;
  // Cannot be null here, since FindState has just found this index in the same controller.
  const AnimatorStateSpec& spec = *StateSpec(l);
  // Turns a fraction into seconds: 0.25 of a state of length 2 starts at 0.5. A negative length
  // counts as zero.
  L.elapsed = normalizedTime * std::max(spec.length, 0.f);
  // Lets an event lying exactly on the start time fire in the next step.
  L.fresh = true;
  AppendBounded(stateChanges_, {layer, stateHash, false, 0.f, Time::FrameCountSafe()});
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  Play(StringToHash(stateName), layer, normalizedTime);
}

// Switches at once through Play, from the beginning of the state. The fade is only a value on the
// recorded change; no blend is computed here.
void Animator::CrossFade(int stateHash, float normalizedFade, int layer) {
  const std::size_t before = stateChanges_.size();
  Play(stateHash, layer, 0.f);
  if (stateChanges_.size() > before) {
    stateChanges_.back().crossFade = true;
    stateChanges_.back().fade = normalizedFade;
  }
}

// Unlike Play, gives a default result without a warning for a bad layer. Normalized time keeps
// growing past 1, so 2.5 in a looping state is halfway through its third turn.
AnimatorStateInfo Animator::CurrentState(int layer) {
  EnsureInit();
  AnimatorStateInfo info;
  if (layer < 0) return info;
  const auto l = static_cast<std::size_t>(layer);
  const AnimatorStateSpec* spec = StateSpec(l);
  if (spec == nullptr) return info;
  const Layer& L = layers_[l];
  info.shortNameHash = StringToHash(spec->name);
  info.length = spec->length;
  info.loop = spec->loop;
  if (spec->length > 0.f) {
    info.normalizedTime = L.elapsed / spec->length;
  } else {
    // Without a length there is nothing to divide by: the state reads 0 right after Play and 1
    // once a step has passed.
    info.normalizedTime = L.elapsed > 0.f || !L.fresh ? 1.f : 0.f;
  }
  return info;
}

// Moves the clock without firing the events jumped over. Clearing fresh also keeps an event
// exactly at the new time from firing in the next step, which differs from Play.
void Animator::SetNormalizedTime(float normalizedTime, int layer) {
  if (!ValidLayer(layer)) return;
  const auto l = static_cast<std::size_t>(layer);
  const AnimatorStateSpec* spec = StateSpec(l);
  if (spec == nullptr) return;
  layers_[l].elapsed = normalizedTime * std::max(spec->length, 0.f);
  layers_[l].fresh = false;
}

// Not a coroutine itself, so the state switches during the call. If the layer lacks the state, the
// wait ends with false on the next frame because the hash cannot match.
Task<bool> Animator::PlayAndWait(int stateHash, int layer) {
  Play(stateHash, layer);
  return WaitForStateEnd(Ref<Animator>(this), stateHash, layer);
}

// --- IK -------------------------------------------------------------------------------------

void Animator::SetIKPosition(IKGoal goal, const Vector3& p) { ik_[static_cast<int>(goal)].position = p; }
void Animator::SetIKRotation(IKGoal goal, const Quaternion& q) { ik_[static_cast<int>(goal)].rotation = q; }
void Animator::SetIKPositionWeight(IKGoal goal, float w) {
  ik_[static_cast<int>(goal)].positionWeight = std::clamp(w, 0.f, 1.f);
}
void Animator::SetIKRotationWeight(IKGoal goal, float w) {
  ik_[static_cast<int>(goal)].rotationWeight = std::clamp(w, 0.f, 1.f);
}

// --- advance ------------------------------------------------------------------------------------

void Animator::FireEvents(const AnimatorStateSpec& state, float from, float to, bool includeFrom) {
  // Events fire for times after `from` up to and including `to`, so one on the border of two steps
  // fires once; `from` itself counts only on the first step after a start. A span running
  // backwards, as with negative speed, fires nothing.
  if (state.events.empty() || !(to >= from)) return;
  Object& owner = Owner();
  for (const auto& ev : state.events) {
    // Every turn of the state whose event time lies in the advanced span.
    std::vector<float> hits;
    if (state.loop) {
      // Tries the event in each turn the span touches. From 0.9 to 2.1 with an event at 0.5, the
      // candidates are 0.5, 1.5 and 2.5, and only 1.5 lies inside.
      for (float k = std::floor(from); k <= std::floor(to); k += 1.f) {
        const float t = k + ev.normalizedTime;
        if ((t > from || (includeFrom && t == from)) && t <= to) hits.push_back(t);
      }
    } else {
      const float t = ev.normalizedTime;
      if ((t > from || (includeFrom && t == from)) && t <= to) hits.push_back(t);
    }
    for (std::size_t n = 0; n < hits.size(); ++n) {
      AppendBounded(events_, ev.function);
      bool heard = false;
      // Fetched anew for each hit, so components changed by an earlier handler are taken into
      // account.
      for (IAnimationEventHandler* h : owner.GetComponents<IAnimationEventHandler>()) {
        auto* c = dynamic_cast<Component*>(h);
        if (c == nullptr || !c->IsActiveAndEnabled() || c->IsPendingDestroy()) continue;
        try {
          if (h->OnAnimationEvent(ev.function)) heard = true;
        } catch (const std::exception& e) {
          // A handler that throws did receive the event, so the warning about a missing receiver
          // is held back. The remaining handlers still get their turn.
          heard = true;
          Console::LogException(e, c);
        }
      }
      if (!heard)
        Console::LogWarning("Animation event \"" + ev.function + "\" has no receiver: " + owner.Path(), this);
    }
  }
}

// Finishes the clocks and events of all layers before any IK, so IK handlers see the states that
// event handlers may have switched to.
void Animator::Advance(float dt) {
  EnsureInit();
  const float step = dt * speed_;
  for (std::size_t l = 0; l < layers_.size(); ++l) {
    const AnimatorStateSpec* spec = StateSpec(l);
    if (spec == nullptr) continue;
    Layer& L = layers_[l];
    const float len = spec->length;
    // A state without length spans 0 to 1 in its first step, which fires all its events from 0 to
    // 1 at once. Later steps span 1 to 1 and fire none.
    const float from = len > 0.f ? L.elapsed / len : (L.fresh ? 0.f : 1.f);
    const bool includeFrom = L.fresh;
    // The clock and the fresh flag are written before the events go out; otherwise a Play made by
    // a handler would be overwritten here.
    L.elapsed += step;
    L.fresh = false;
    const float to = len > 0.f ? L.elapsed / len : 1.f;
    // The state's description lives in the controller, so a handler switching states leaves it valid.
    FireEvents(*spec, from, to, includeFrom);
  }
  // An event handler may have disabled this animator, and it then gets no IK in this step.
  if (!IsActiveAndEnabled()) return;
  for (std::size_t l = 0; l < layers_.size(); ++l) {
    const AnimatorLayerSpec* spec = LayerSpec(l);
    if (spec == nullptr || !spec->ikPass) continue;
    // Counts once per layer with an IK pass, even if no handler is present.
    ++ikPasses_;
    for (IAnimatorIKHandler* h : Owner().GetComponents<IAnimatorIKHandler>()) {
      auto* c = dynamic_cast<Component*>(h);
      if (c == nullptr || !c->IsActiveAndEnabled() || c->IsPendingDestroy()) continue;
      try {
        h->OnAnimatorIK(static_cast<int>(l));
      } catch (const std::exception& e) {
        Console::LogException(e, c);
      }
    }
  }
}

}  // namespace engine
