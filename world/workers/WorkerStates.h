#pragma once
// The hired worker's states. A worker cycles Step -> Collect -> Step ->
// Deliver -> Step ...; every switch makes a new state object, so claims,
// offsets, targets and LastAction never carry over. GetTarget is called once
// a frame by the worker and may switch the state; the replaced state lives on
// until the end of the frame, so its call finishes safely.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/fsm/FSM.h"
#include "engine/Instance.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "world/stacking/StackableDefinition.h"
#include "world/workers/BatchWorkerSource.h"
#include "world/workers/IWorkerTarget.h"

namespace World::Workers {

class ModelStackWorker;

namespace detail {
// Hands the blocks of retired states to the next ones of the same type, so
// that workers switching states allocate nothing once warmed up. Main thread
// only; the blocks hold nothing of a world.
template <class T>
struct StateAllocator {
  using value_type = T;
  StateAllocator() = default;
  template <class U>
  StateAllocator(const StateAllocator<U>&) {}  // NOLINT: rebinding

  T* allocate(std::size_t n) {
    auto& free = Free();
    if (n == 1 && !free.empty()) {
      void* p = free.back();
      free.pop_back();
      return static_cast<T*>(p);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) {
    if (n == 1) Free().push_back(p);
    else ::operator delete(p);
  }
  template <class U>
  bool operator==(const StateAllocator<U>&) const {
    return true;
  }

 private:
  // Never destroyed: a block may come back after static destruction began.
  static std::vector<void*>& Free() {
    static auto* free = new std::vector<void*>();
    return *free;
  }
};

// Whether a kind is wanted (an enabled target takes it and has room), worked
// out once per kind, and the sources with goods (newest registered first,
// claimed or not, with their kind), listed by the first choice that scans
// them all. Choosing changes no target and no pile, so during one spawner pass
// every worker shares the answers: the pass installs its cache with a
// WantedPass; outside one, each choice works them out afresh. A source
// enabled or disabled meanwhile makes the next choice scan them all again;
// claims, amounts and kinds are read again at each choice.
//
// The spawners' passes of one frame share one cache (SharedWanted): a pass
// keeps the answers of an earlier one of the same frame unless a source's pile
// got goods, a target's pile gained or lost room, or a target came or went
// since (WorkerVersions.h). A pile's kind is read again each frame.
//
// Of the listed sources, the open ones (free, with a wanted kind) are worked
// out again whenever a source is claimed or let go; a choice looks only at
// them, so while every wanted source is taken, choosing costs next to nothing.
struct WantedKinds {
  struct Listed {
    BatchWorkerSource* source;
    World::Stacking::StackableDefinition* kind;
  };
  struct Key {
    std::int64_t frame = -1;
    std::uint64_t piles = 0;
    std::uint64_t targets = 0;
    std::size_t targetCount = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Taking {
    IWorkerTarget* target;
    World::Stacking::StackableDefinition* kind;
  };
  std::vector<std::pair<World::Stacking::StackableDefinition*, bool>> kinds;
  std::vector<Taking> targets;    // the enabled targets, newest first, with their kinds
  std::uint64_t targetsRead = 0;  // g_targetsVersion of `targets`; 0: not read
  std::vector<Listed> sources;
  std::uint64_t listed = 0;  // BatchWorkerSource::SetVersion() of `sources`; 0: none listed
  std::vector<Listed> open;  // of `sources`, in their order
  std::uint64_t opened = 0;  // g_claimsVersion of `open`; 0: not worked out
  Key key;                   // what the answers were worked out under
  engine::InstanceId keeper;  // the spawner whose pass worked them out; they die with it
};
// The cache the spawners' passes share; it lives with the world.
WantedKinds& SharedWanted();

class WantedPass {
 public:
  // A pass working its answers out afresh.
  explicit WantedPass(WantedKinds& cache);
  // A pass run by `by` that keeps the answers of an earlier one while they hold.
  WantedPass(WantedKinds& cache, engine::InstanceId by);
  ~WantedPass();
  WantedPass(const WantedPass&) = delete;
  WantedPass& operator=(const WantedPass&) = delete;
  // The cache of the pass running now; none outside a pass.
  static WantedKinds* Current();

 private:
  WantedKinds* previous_;
};

}  // namespace detail

class SWorkerAbstract;
// A new state of type T (each switch makes a fresh one).
template <class T>
std::shared_ptr<SWorkerAbstract> NewState() {
  return std::allocate_shared<T>(detail::StateAllocator<T>());
}

class SWorkerAbstract : public Core::Fsm::AState<ModelStackWorker, SWorkerAbstract> {
 public:
  // Where the worker walks this frame; by default where it stands.
  virtual engine::Vector3 GetTarget();
};

// Goes on at once: to Collect with an empty stack, else to Deliver.
class SWorkerStep : public SWorkerAbstract {
 public:
  void Enter() override;
};

// Claims the fullest wanted source it may load from and stands at its pop
// point until the stack is full or the source runs dry; idles one unit from
// the chill point meanwhile.
class SWorkerCollect : public SWorkerAbstract {
 public:
  static Core::DependencyManagement::EntitySet<BatchWorkerSource>& Sources() { return BatchWorkerSource::Set(); }
  static Core::DependencyManagement::EntitySet<IWorkerTarget>& Targets();

  engine::Vector3 ChillOffset{0.f, 0.f, 0.f};

  // The claimed source; none while it has none (or it no longer lives).
  BatchWorkerSource* Source() const { return _current.TryGet(); }
  // Releases the source claimed before and claims this one (none: claims nothing).
  void SetSource(BatchWorkerSource* source);

  void Enter() override;
  void Exit() override;
  engine::Vector3 GetTarget() override;

 private:
  // `capacity`: the stack's, as the caller read it this frame.
  BatchWorkerSource* Choose(int capacity);

  engine::Ref<BatchWorkerSource> _current;
};

// Walks to a random target that wants what the stack carries; without one
// for patienceSeconds (at once when it never had one), to the recycle point.
class SWorkerDeliver : public SWorkerAbstract {
 public:
  static Core::DependencyManagement::EntitySet<IWorkerTarget>& Set();

  // The chosen target; none while it has none (or it no longer lives).
  IWorkerTarget* Current() const { return current_.TryGet(); }
  // Game time of the last frame with a target.
  float LastAction = 0.f;

  engine::Vector3 GetTarget() override;

 private:
  engine::Ref<IWorkerTarget> current_;
};

}  // namespace World::Workers
