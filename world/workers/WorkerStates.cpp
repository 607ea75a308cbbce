/*
 * Answers, once a frame, where a worker walks next, and switches it between loading and unloading
 * on the way. SWorkerStep only branches on the stack's weight; SWorkerCollect claims a source
 * through Choose and leaves once the stack is full or the source has run dry; SWorkerDeliver looks
 * for a target until the weight is gone. Choose takes its lists from the cache of the running
 * WantedPass, or from the worker's own scratch when no pass runs. Version counters decide whether
 * those lists are kept or rebuilt, so a change to sources, targets or claims has to move its
 * counter.
 */
#include "world/workers/WorkerStates.h"

#include <cmath>
#include <limits>

#include "core/utils/Helper.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/WorldLocal.h"
#include "world/workers/ModelStackWorker.h"
#include "world/workers/WorkerTargets.h"

namespace World::Workers {

using Core::Utils::Helper;
using engine::Vector3;
using World::Stacking::ModelStack;
using World::Stacking::ModelStackable;
using World::Stacking::ModelStackableBatch;
using World::Stacking::StackableDefinition;

namespace {

// Kinds match by the definition's address, and items that no longer live are skipped. Without the
// null test, an item whose definition is gone would match a null kind.
bool Holds(const ModelStack& stack, const StackableDefinition* kind) {
  if (kind == nullptr) return false;
  for (const auto& ref : stack.Stack()) {
    const ModelStackable* item = ref.TryGet();
    if (item != nullptr && item->Definition.TryGet() == kind) return true;
  }
  return false;
}

detail::WantedKinds* g_pass = nullptr;  // main thread only

}  // namespace

namespace detail {
WantedKinds& SharedWanted() { return engine::WorldLocal<WantedKinds>::Get(); }

// Zeroed counters make the next choice read targets and sources again. The default key has frame
// -1, so a later keyed pass over the same cache does not take these answers for its own.
WantedPass::WantedPass(WantedKinds& cache) : previous_(g_pass) {
  cache.kinds.clear();
  cache.targetsRead = 0;
  cache.listed = 0;
  cache.opened = 0;
  cache.key = {};
  cache.keeper = {};
  g_pass = &cache;
}

// Earlier answers stay only if the frame, both versions and the target count match and the spawner
// that stored them still lives. A second pass in frame 120 with nothing changed skips the reset;
// one in frame 121 starts over.
WantedPass::WantedPass(WantedKinds& cache, engine::InstanceId by) : previous_(g_pass) {
  const WantedKinds::Key now{engine::Time::FrameCount(), g_pilesVersion, g_targetsVersion,
                             static_cast<std::size_t>(WorkerTargets().Count())};
  if (!(cache.key == now) || !engine::detail::IsAlive(cache.keeper)) {
    cache.kinds.clear();
    cache.targetsRead = 0;
    cache.listed = 0;
    cache.opened = 0;
    cache.key = now;
    cache.keeper = by;
  }
  g_pass = &cache;
}
// Passes may nest: each puts back the cache installed before it, so they must end in the reverse
// order of their start.
WantedPass::~WantedPass() { g_pass = previous_; }
WantedKinds* WantedPass::Current() { return g_pass; }
}  // namespace detail

Vector3 SWorkerAbstract::GetTarget() { return Subject().Tf().Position(); }

// --- SWorkerStep ---------------------------------------------------------------------

void SWorkerStep::Enter() {
  // A missing stack counts as empty and leads to Collect, whose GetTarget then keeps the worker
  // where it stands.
  ModelStack* stack = Subject().Stack();
  if (stack == nullptr || stack->TotalWeight() <= 0.f) ChangeState(NewState<SWorkerCollect>());
  else ChangeState(NewState<SWorkerDeliver>());
}

// --- SWorkerCollect ------------------------------------------------------------------

Core::DependencyManagement::EntitySet<IWorkerTarget>& SWorkerCollect::Targets() { return WorkerTargets(); }

// The old claim is let go before the new one is taken, so passing the source already held leaves
// it locked, not released.
void SWorkerCollect::SetSource(BatchWorkerSource* source) {
  if (BatchWorkerSource* old = _current.TryGet()) old->Release();
  _current = source != nullptr ? engine::Ref<BatchWorkerSource>(source) : engine::Ref<BatchWorkerSource>();
  if (source != nullptr) source->Lock(&Subject());
}

// Drops the height of a random point and scales the rest to length 1: (0.3, 0.8, 0.4) has ground
// length 0.5 and gives (0.6, 0, 0.8). A point almost straight above or below the centre gives no
// offset, which avoids dividing by nearly zero.
void SWorkerCollect::Enter() {
  Vector3 d = engine::Random::InsideUnitSphere();
  d.y = 0.f;
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  ChillOffset = length > 0.00001f ? d / length : Vector3(0.f, 0.f, 0.f);
}

void SWorkerCollect::Exit() {
  if (_current) SetSource(nullptr);
}

Vector3 SWorkerCollect::GetTarget() {
  ModelStackWorker& worker = Subject();
  // Read only where returned: an idle worker walks to the chill point.
  auto here = [&worker] { return worker.Tf().Position(); };
  ModelStack* stack = worker.Stack();
  if (stack == nullptr) return here();

  BatchWorkerSource* source = Source();  // a destroyed source reads as none
  ModelStackableBatch* pile = source != nullptr ? source->Batch() : nullptr;
  const int capacity = stack->Capacity();
  const bool full = stack->TotalWeight() >= static_cast<float>(capacity);
  const bool dry = source == nullptr || pile == nullptr || pile->Amount.Value() <= 0;
  // A worker with goods leaves as soon as its source is missing or has nothing left, even half
  // loaded; one without goods stays to look for a source. Fullness goes by weight, not by item
  // count.
  if (full || (stack->Count() > 0 && dry)) {
    ChangeState(NewState<SWorkerStep>());
    return here();
  }

  // A source that was switched off is released here, and the same call goes on to choose another.
  if (source != nullptr && !source->IsActiveAndEnabled()) {
    SetSource(nullptr);
    source = nullptr;
  }
  if (source != nullptr && (source->Batch() == nullptr || source->Batch()->IsEmpty.Value())) {
    const Vector3 point = source->CollectPoint();  // Exit releases it
    ChangeState(NewState<SWorkerStep>());
    return point;
  }
  if (source == nullptr) source = Choose(capacity);
  if (source != nullptr) return source->CollectPoint();
  const engine::Transform* chill = worker.ChillPoint();
  return chill != nullptr ? chill->Position() + ChillOffset : here();
}

// Narrows the sources in stages: listed ones have goods, open ones are also unclaimed and of a
// wanted kind, and the last loop keeps what this worker may load. With none left it returns null
// and claims nothing. The stack is dereferenced unchecked, so the caller must have ruled out a
// missing one.
BatchWorkerSource* SWorkerCollect::Choose(int capacityUnits) {
  ModelStackWorker& worker = Subject();
  auto& scratch = worker.Choices();
  scratch.sources.clear();
  detail::WantedKinds* pass = detail::WantedPass::Current();
  detail::WantedKinds& shared = pass != nullptr ? *pass : scratch.fresh;
  if (pass == nullptr) {
    shared.kinds.clear();
    shared.targetsRead = 0;
    shared.listed = 0;
  }

  // Whether an enabled target takes the kind and has room, worked out once per kind.
  // Each target's kind is read once for all the kinds asked about.
  auto& known = shared.kinds;
  // A no is stored as well as a yes, so an unwanted kind costs one search of the targets while the
  // cache holds.
  auto wanted = [&](StackableDefinition* kind) {
    for (const auto& [k, w] : known)
      if (k == kind) return w;
    auto& taking = shared.targets;
    const auto& targets = Targets().Items();
    // The set changed since (a target left during the pass): read it again.
    if (shared.targetsRead != detail::g_targetsVersion || taking.size() != targets.size()) {
      taking.clear();
      for (auto it = targets.rbegin(); it != targets.rend(); ++it) taking.push_back({*it, (*it)->RequiredStackable()});
      shared.targetsRead = detail::g_targetsVersion;
    }
    bool w = false;
    for (auto it = taking.begin(); it != taking.end() && !w; ++it)
      w = it->kind == kind && it->target->FreeSlots() > 0;
    known.emplace_back(kind, w);
    return w;
  };

  if (shared.listed == 0 || shared.listed != BatchWorkerSource::SetVersion()) {
    shared.sources.clear();
    shared.opened = 0;
    const auto& all = Sources().Items();
    // Newest registered first.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      ModelStackableBatch* pile = (*it)->Batch();
      if (pile == nullptr || pile->Amount.Value() <= 0) continue;
      if (StackableDefinition* kind = pile->definition.TryGet()) shared.sources.push_back({*it, kind});
    }
    // Outside a pass nothing is kept for the next choice.
    shared.listed = pass != nullptr ? BatchWorkerSource::SetVersion() : 0;
  }
  // A claim moves g_claimsVersion, so the next worker in the pass rebuilds this list without the
  // source just taken.
  if (shared.opened != detail::g_claimsVersion) {
    shared.open.clear();
    for (const detail::WantedKinds::Listed& entry : shared.sources)
      if (entry.source->CurrentWorker() == nullptr && wanted(entry.kind)) shared.open.push_back(entry);
    shared.opened = detail::g_claimsVersion;
  }
  if (shared.open.empty()) return nullptr;

  ModelStack& stack = *worker.Stack();
  const float capacity = static_cast<float>(capacityUnits);
  const bool carries = stack.Count() > 0;
  // `kind` lives (read through a handle this frame): a match by address is a match.
  auto loadsKind = [&worker](const StackableDefinition* kind) {
    for (const auto& v : worker.loadVariants)
      if (v.RawUnchecked() == kind && v.Alive()) return true;
    return false;
  };

  int fewest = std::numeric_limits<int>::max();
  float highest = -std::numeric_limits<float>::infinity();
  // Only the fullest, then the most important, stay. A pile's kind changed since
  // it was listed must be loaded and wanted too.
  for (const detail::WantedKinds::Listed& entry : shared.open) {
    BatchWorkerSource* s = entry.source;
    if (!loadsKind(entry.kind) || s->CurrentWorker() != nullptr) continue;
    ModelStackableBatch* pile = s->Batch();
    if (pile == nullptr || pile->Amount.Value() <= 0) continue;
    StackableDefinition* kind = pile->definition.TryGet();
    if (kind == nullptr) continue;
    // An unchanged kind has already passed loadsKind and wanted, so both are repeated only for a
    // changed one.
    const bool sorted = kind == entry.kind;
    if ((!sorted && !loadsKind(kind)) || kind->weight > capacity) continue;
    if (carries && !Holds(stack, kind)) continue;
    if (!sorted && !wanted(kind)) continue;
    const int free = pile->FreeSlots();
    // Free slots decide first, priority second. Given (free 4, priority 1), (2, 0), (2, 5), (2,
    // 5), the second replaces the first, the third replaces the second, and the fourth joins the
    // third.
    if (free > fewest || (free == fewest && s->priority < highest)) continue;
    if (free < fewest || s->priority > highest) scratch.sources.clear();
    fewest = free;
    highest = s->priority;
    scratch.sources.push_back(s);
  }
  if (scratch.sources.empty()) return nullptr;

  BatchWorkerSource* chosen = nullptr;
  // The remaining sources tie on both counts, so a 0.5 chance picks between the nearest and a
  // random one.
  if (Helper::Chance(0.5f)) {
    const Vector3 at = worker.Tf().Position();
    float best = 0.f;
    for (BatchWorkerSource* s : scratch.sources) {
      const float d = Helper::SqrDistance(s->Tf().Position(), at);
      if (chosen == nullptr || d < best) {
        chosen = s;
        best = d;
      }
    }
  } else {
    chosen = Helper::GetRandomItem(scratch.sources);
  }
  SetSource(chosen);
  stack.Allowed = chosen->Batch()->definition;
  return chosen;
}

// --- SWorkerDeliver ------------------------------------------------------------------

Core::DependencyManagement::EntitySet<IWorkerTarget>& SWorkerDeliver::Set() { return WorkerTargets(); }

Vector3 SWorkerDeliver::GetTarget() {
  ModelStackWorker& worker = Subject();
  const Vector3 here = worker.Tf().Position();
  ModelStack* stack = worker.Stack();
  if (stack == nullptr || stack->TotalWeight() <= 0.f) {
    ChangeState(NewState<SWorkerStep>());
    return here;
  }

  IWorkerTarget* target = Current();
  // The target of earlier frames is kept while it still qualifies, so the worker does not draw a
  // new one each frame.
  if (target != nullptr && (!target->IsEnabled() || target->IsFull() || !Holds(*stack, target->RequiredStackable())))
    target = nullptr;
  if (target == nullptr) {
    auto& choices = worker.Choices().targets;
    choices.clear();
    const auto& targets = Set().Items();
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
      if (!(*it)->IsFull() && Holds(*stack, (*it)->RequiredStackable())) choices.push_back(*it);
    target = Helper::GetRandomItem(choices);
    current_ = target != nullptr ? engine::Ref<IWorkerTarget>(target) : engine::Ref<IWorkerTarget>();
  }

  const float now = engine::Time::GameTime();
  if (target != nullptr) {
    LastAction = now;
    return target->UnstackPoint();
  }
  // With LastAction 100 and a patience of 3, the worker waits where it stands through 103 and then
  // heads for the recycle point, still looking for a target each frame.
  if (now > LastAction + worker.patienceSeconds) {
    const engine::Transform* bin = worker.RecyclePoint();
    return bin != nullptr ? bin->Position() : here;
  }
  return here;
}

}  // namespace World::Workers
