/*
 * Declares the pieces that put decorative NPCs into the venue and take them out again.
 * SetVisualNpcSpawnSettingsByRating chooses the limits, ServiceVisualNpc decides when and which
 * request runs, and a request creates one or two ModelVisualNpc and gives each a behaviour state.
 * Places are shared through their cells: a container offers unlocked, empty ones, and a state
 * occupies the cell on entry and frees it on exit. Ownership runs from the NPC to its machine to
 * the states, which is why states hold a plain pointer to their NPC, while places and companions
 * are held through engine::Ref and tested before use.
 */
#pragma once
// Decorative NPCs: the spawner service, its requests, the places they use and
// the NPC with its behaviour states. An NPC's machine holds DestroyNpcState
// and one behaviour; transitions are off, the behaviour switches itself.
//
// Decided behaviour:
//  - Nothing spawns while no settings are selected, nor without an unlocked
//    spawn point (a request that finds none creates no NPC).
//  - A behaviour that finds no free place on entry ends at once (DestroyNpcState).
//  - A dialogue whose companion is gone counts the companion as arrived.
//  - The NPCs draw from their own generator, not the engine's shared stream.
//  - Without the happiness service the cap reads happiness as 1.
//  - A destination equal to the one held (a place at the initial (0, 0, 0))
//    is still given to the agent.

#include <memory>
#include <optional>
#include <vector>

#include "core/fsm/StateMachine.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"
#include "core/utils/GuidAsset.h"
#include "engine/Animator.h"
#include "engine/Asset.h"
#include "engine/Math.h"
#include "engine/Navigation.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/units/SplinePoints.h"
#include "world/units/UnitCell.h"

namespace Customers::Npc {

// Declared early because the template lists and requests below refer to NPCs before the class is
// defined.
class ModelVisualNpc;

// One set of limits for the spawner. _maxCount is the cap at full happiness and the maximum shown
// in the customer counter; _minCount is the floor that remains when happiness is low. _randomDelay
// is the range of seconds between two attempts.
struct SpawnNpcSettings {
  int _maxCount = 8;
  int _minCount = 1;
  engine::Vector2 _randomDelay{4.f, 8.f};
  int MaxCount() const { return _maxCount; }
  int MinCount() const { return _minCount; }
  engine::Vector2 DelayFork() const { return _randomDelay; }
  friend bool operator==(const SpawnNpcSettings&, const SpawnNpcSettings&) = default;
};

// The NPCs draw from a generator of their own (one per world): decoration
// never shifts the draws of the venue's working systems.
engine::SystemRandom& NpcRandom();
// In [range.x, range.y], both ends included.
float RandomIn(const engine::Vector2& range);
// In [0, count); 0 for 0.
int RandomIndex(int count);

// A set of NPC templates to copy from. The templates themselves are not put to use; CreateNpc
// instantiates the owner of the one picked.
class VisualNpcPrefabs : public Core::Utils::GuidAsset {
  BRIO_ASSET(VisualNpcPrefabs)

 public:
  std::vector<engine::Ref<ModelVisualNpc>> _modelVisualNpcs;
  const std::vector<engine::Ref<ModelVisualNpc>>& VisualNpcs() const { return _modelVisualNpcs; }
  ModelVisualNpc* GetRandomNpc() const;
};

// A kind of spawn the service can choose. A subclass states how many NPCs it brings, whether a
// place is free, and how to create them.
class VisualNpcSpawnRequest : public Core::Utils::GuidAsset {
 public:
  // Must match what SpawnBehaviour creates: the service adds it to the current count to keep
  // within the cap.
  virtual int NpcCount() const = 0;
  virtual bool CanSpawn() const = 0;
  virtual void SpawnBehaviour() = 0;
  // Tests the place again, so a direct call does not spawn without one. The cap is not tested
  // here; that is the service's part in CanPerformRequest.
  void Spawn() {
    if (CanSpawn()) SpawnBehaviour();
  }

 protected:
  // A copy of a random template of `prefabs` at a random unlocked spawn point;
  // none without either.
  static ModelVisualNpc* CreateNpc(const VisualNpcPrefabs* prefabs);
};

class ProgressionSpawnPoint : public engine::Component {
  BRIO_COMPONENT(ProgressionSpawnPoint, engine::Component)

 public:
  engine::Ref<Core::Progression::ProgressionNode> _node;
  BRIO_FIELDS(_node)
  Core::Progression::ProgressionNode* Node() const { return _node.TryGet(); }
  // A point without a node counts as locked, so it has to be linked to one before NPCs can come in
  // there.
  bool IsUnlocked() const {
    const auto* n = _node.TryGet();
    return n != nullptr && n->IsUnlocked.Value();
  }
};

class VisualNpcSpawnPoints : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(VisualNpcSpawnPoints, Core::MVVM::AViewModel)

 public:
  std::vector<engine::Ref<ProgressionSpawnPoint>> _spawnPoints;
  BRIO_FIELDS(_spawnPoints)

  static Core::DependencyManagement::SingleContainer<VisualNpcSpawnPoints>& Container();
  // Scratch list for GetRandomSpawnPoint, empty between calls.
  static std::vector<ProgressionSpawnPoint*>& Temp();
  // None when no point is unlocked.
  ProgressionSpawnPoint* GetRandomSpawnPoint() const;
  ProgressionSpawnPoint* GetClosestSpawnPoint(const engine::Vector3& position) const;

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
};

// Places that take one NPC while unlocked and empty.
template <class TClass, class TComponent>
class VisualNpcCellsContainer : public Core::MVVM::AViewModel {
 public:
  using BrioSelf = VisualNpcCellsContainer;
  using BrioBase = Core::MVVM::AViewModel;
  // Only the space reserved at first; a level with more than 16 free places makes the list grow.
  static constexpr int TempCapacity = 16;

  std::vector<engine::Ref<TComponent>> _components;
  BRIO_FIELDS(_components)

  static Core::DependencyManagement::SingleContainer<TClass>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<TClass>();
  }
  // Emptiness is asked of the main cell only. A place with further cells has to bring them in
  // through its unlock condition, as DialogueNpcPoint does.
  static bool IsTarget(TComponent& place) { return place.IsUnlocked() && place.Cell().IsEmpty(); }
  // Counts the free places without choosing one. This lets CanSpawn ask the question without using
  // up a random draw.
  bool HasEmpty(int requiredCount) const {
    int free = 0;
    for (const auto& r : _components)
      if (auto* p = r.TryGet(); p != nullptr && IsTarget(*p)) ++free;
    return free >= requiredCount;
  }
  // Picks among the free places but reserves nothing. The place counts as empty until a state
  // occupies its cell, so two calls before that may return the same one.
  TComponent* Get() const {
    auto& temp = Temp();
    for (const auto& r : _components)
      if (auto* p = r.TryGet(); p != nullptr && IsTarget(*p)) temp.push_back(p);
    TComponent* pick = temp.empty() ? nullptr : temp[static_cast<std::size_t>(RandomIndex(static_cast<int>(temp.size())))];
    temp.clear();
    return pick;
  }
  bool TryGet(TComponent*& place) const {
    place = Get();
    return place != nullptr;
  }

 protected:
  // The cast is valid only if TClass is the very class that derives from this template, as with
  // the four containers below.
  void OnCreate() override { Container().Attach(static_cast<TClass*>(this)); }
  void OnDestroy() override { Container().Detach(static_cast<TClass*>(this)); }

 private:
  // Each kind of container has its own list per thread, so picking a chair never touches the list
  // used for idle points.
  static std::vector<TComponent*>& Temp() {
    static thread_local std::vector<TComponent*> temp = [] {
      std::vector<TComponent*> v;
      v.reserve(TempCapacity);
      return v;
    }();
    return temp;
  }
};

// A place for two: the first NPC takes the main cell, the second the additional one.
class DialogueNpcPoint : public World::Units::UnitCellContainer {
  BRIO_COMPONENT(DialogueNpcPoint, World::Units::UnitCellContainer)

 public:
  engine::Ref<World::Units::UnitCell> _secondUnitCell;
  BRIO_FIELDS(_secondUnitCell)
  World::Units::UnitCell* SecondCell() const { return _secondUnitCell.TryGet(); }
  // False without a second cell or while it is taken, so a half-occupied point does not qualify.
  bool IsUnlockedAdditive() override {
    const auto* second = SecondCell();
    return second != nullptr && second->IsEmpty();
  }
};

// Has two positions: the chair's own transform is where the NPC walks to, and _npcSittingPoint is
// the pose its body takes while seated.
class VisualNpcChairPoint : public World::Units::UnitCellContainer {
  BRIO_COMPONENT(VisualNpcChairPoint, World::Units::UnitCellContainer)

 public:
  engine::Ref<engine::Transform> _npcSittingPoint;
  BRIO_FIELDS(_npcSittingPoint)
  engine::Transform* NpcSittingPoint() const { return _npcSittingPoint.TryGet(); }
};

// Adds nothing to its base; the separate type gives idle points a container of their own, apart
// from the other places.
class VisualNpcIdlePoint : public World::Units::UnitCellContainer {
  BRIO_COMPONENT(VisualNpcIdlePoint, World::Units::UnitCellContainer)
};

// The base aliases below name these classes as template arguments before they are defined. The
// aliases are also needed because a comma between template arguments would split the argument of
// BRIO_COMPONENT in two.
class DialogueNpcPoints;
class FollowSplineNpcSplines;
class VisualNpcChairPoints;
class VisualNpcIdlePoints;
using DialogueNpcPointsBase = VisualNpcCellsContainer<DialogueNpcPoints, DialogueNpcPoint>;
using FollowSplineNpcSplinesBase = VisualNpcCellsContainer<FollowSplineNpcSplines, World::Units::UnitSplineContainer>;
using VisualNpcChairPointsBase = VisualNpcCellsContainer<VisualNpcChairPoints, VisualNpcChairPoint>;
using VisualNpcIdlePointsBase = VisualNpcCellsContainer<VisualNpcIdlePoints, VisualNpcIdlePoint>;

class DialogueNpcPoints : public DialogueNpcPointsBase {
  BRIO_COMPONENT(DialogueNpcPoints, DialogueNpcPointsBase)
};
class FollowSplineNpcSplines : public FollowSplineNpcSplinesBase {
  BRIO_COMPONENT(FollowSplineNpcSplines, FollowSplineNpcSplinesBase)
};
class VisualNpcChairPoints : public VisualNpcChairPointsBase {
  BRIO_COMPONENT(VisualNpcChairPoints, VisualNpcChairPointsBase)
};
class VisualNpcIdlePoints : public VisualNpcIdlePointsBase {
  BRIO_COMPONENT(VisualNpcIdlePoints, VisualNpcIdlePointsBase)
};

// The visible body and its local pose at Init.
struct VisualNpcView {
  // Stays empty, with the zero and identity pose below, for an NPC that has no _viewTransform.
  engine::Ref<engine::Transform> Transform;
  engine::Vector3 DefaultLocalPosition{0, 0, 0};
  engine::Quaternion DefaultLocalRotation{1, 0, 0, 0};
};

// Translates the NPC's state into animator parameters. Movement is refreshed each frame by Update,
// while talking and sitting are switched by the behaviours. Without an animator the calls do
// nothing, so states need not ask.
class VisualNpcAnimator {
 public:
  static int MovementId();
  static int IsSittingId();
  static int IsTalkingId();

  VisualNpcAnimator(ModelVisualNpc* npc, engine::Animator* animator) : _visualNpc(npc), _animator(animator) {}
  void Update();
  void EnterDialogueAnimation() { SetBool(IsTalkingId(), true); }
  void ExitDialogueAnimation() { SetBool(IsTalkingId(), false); }
  void EnterSittingAnimation() { SetBool(IsSittingId(), true); }
  void ExitSittingAnimation() { SetBool(IsSittingId(), false); }

 private:
  void SetBool(int id, bool v);
  // Not owned: the NPC owns this object, so the pointer lives long enough.
  ModelVisualNpc* _visualNpc;
  engine::Ref<engine::Animator> _animator;
};

using NpcMachine = Core::Fsm::StateMachine<ModelVisualNpc>;

// One NPC. After instantiation it is inert until Prepare builds its machine and Begin enters the
// behaviour; from then on Tick drives it. Behaviours steer it through Destination, Speed and
// IsStopped, and the listeners carry these to the agent, if there is one.
class ModelVisualNpc : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelVisualNpc, Core::MVVM::AViewModel)

 public:
  // How near counts as arrived. It applies to cells, to each point of a spline and to the way
  // back, so a larger value also cuts corners along a spline.
  float _distanceToReact = 0.5f;
  float _defaultSpeed = 3.f;
  engine::Ref<engine::Animator> _animator;
  engine::Ref<engine::Transform> _viewTransform;
  engine::Ref<engine::NavAgent> _navMeshAgent;
  BRIO_FIELDS(_distanceToReact, _defaultSpeed, _animator, _viewTransform, _navMeshAgent)

  Core::MVVM::ObservableData<engine::Vector3> Destination{engine::Vector3(0, 0, 0)};
  Core::MVVM::ObservableData<float> Speed{0.f};
  // While true the agent is held; SitOnAChairState sets it for the time on the chair.
  Core::MVVM::ObservableData<bool> IsStopped{false};

  ModelVisualNpc();

  float DistanceToReact() const { return _distanceToReact; }
  engine::Vector3 Velocity() const;
  float NormalizedMagnitude() const;
  float DistanceToDestination() const;
  // Measured against the last destination set, so it means something only after GoTo; before that
  // it compares with the initial (0, 0, 0). A distance of exactly _distanceToReact counts as
  // reached.
  bool IsDestinationReached() const { return DistanceToDestination() <= _distanceToReact; }
  NpcMachine* StateMachine() const { return _machine.get(); }
  VisualNpcAnimator* Animator() const { return _animatorDriver.get(); }
  const VisualNpcView& View() const { return _view; }
  bool Initialized() const { return _initialized; }
  // Destination = the point, told to the agent even when it equals the value
  // already held.
  void GoTo(const engine::Vector3& destination);

  // Sets the NPC up with a fresh machine [DestroyNpcState, T] without entering T.
  template <class T, class... A>
  T& Prepare(A&&... args);
  // Enters the prepared behaviour.
  template <class T>
  void Begin() { _machine->ChangeState<T>(); }
  // For behaviours that need nothing between construction and entry. A dialogue calls Prepare and
  // Begin separately, because its two states must know each other first.
  template <class T, class... A>
  T& Init(A&&... args) {
    T& state = Prepare<T>(std::forward<A>(args)...);
    Begin<T>();
    return state;
  }
  // The frame's work (machine, then "Movement"), also for benchmarks.
  void Tick();

 protected:
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  void FirstInit();
  void MakeMachine();
  void OnIsStopped(const bool& v);
  void OnDestination(const engine::Vector3& v);
  void OnSpeed(const float& v);

  // Set at the end of FirstInit. It keeps listeners and registration to a single time and tells
  // OnDestroy whether there is anything to undo.
  bool _initialized = false;
  // True until OnDestination has been called once; that first call is not passed to the agent.
  bool _suppressFirstDestinationListenerInvocation = true;
  // Replaced as a whole by each Prepare, so references to its states do not outlast the next one.
  std::unique_ptr<NpcMachine> _machine;
  std::unique_ptr<VisualNpcAnimator> _animatorDriver;
  VisualNpcView _view;
};

// The states' shared reach: the NPC and where it came in.
class NpcBehaviourState : public NpcMachine::State {
 public:
  explicit NpcBehaviourState(ModelVisualNpc* npc) : _npc(npc) {}
  ModelVisualNpc& Initializer() const { return *_npc; }

 protected:
  // Occupies a place's cell with the NPC's transform when it has no unit.
  void Occupy(World::Units::UnitCell* cell);
  // Accepts null, because Exit also runs when Enter found no place.
  static void Free(World::Units::UnitCell* cell) {
    if (cell != nullptr) cell->Detach();
  }
  void Finish();  // to DestroyNpcState
  // The visible body, which states may pose apart from the NPC's own transform. Null if the NPC
  // has none, so each use tests it.
  engine::Transform* Body() const { return _npc->_viewTransform.TryGet(); }
  ModelVisualNpc* _npc;
  // Recorded on entry, when the NPC still stands at its spawn point; the behaviour ends after it
  // has walked back there.
  engine::Vector3 _startPosition{0, 0, 0};
};

// The common end of the behaviours. MakeMachine puts it into every machine, so Finish can rely on
// it being there.
class DestroyNpcState : public NpcMachine::State {
 public:
  void Enter() override;
};

// One half of a conversation; its partner runs the same state with a second cell. It receives
// times already drawn, unlike the sitting and staying states, because both halves must use the
// same duration.
class DialogueState : public NpcBehaviourState {
 public:
  static constexpr float LerpNpcViewPositionAndRotationSpeed = 10.f;
  // Passed through strictly in this order, one step at most per frame.
  enum class Part { FollowingPoint, AwaitingCompanion, Dialogue, GoingBack };

  DialogueState(ModelVisualNpc* npc, float dialogueDuration, float goBackDelay)
      : NpcBehaviourState(npc), _dialogueDuration(dialogueDuration), _goBackDelay(goBackDelay) {}
  // Call between Prepare and Begin. With a null cell the behaviour ends as soon as it is entered.
  void Init(DialogueState* companion, World::Units::UnitCell* cell);
  void Enter() override;
  void Run() override;
  void Exit() override;
  Part CurrentPart() const { return _currentPart; }
  float DialogueDuration() const { return _dialogueDuration; }
  float GoBackDelay() const { return _goBackDelay; }

 private:
  void TurnToCell(float dt);
  // Seconds. The two are added: the NPC leaves once it has talked for their sum.
  float _dialogueDuration, _goBackDelay;
  DialogueState* _companionState = nullptr;
  engine::Ref<ModelVisualNpc> _companion;  // read before the state: it may be gone
  engine::Ref<World::Units::UnitCell> _unitCell;
  Part _currentPart = Part::FollowingPoint;
  // Runs only during the Dialogue part, so walking and waiting for the companion do not shorten
  // the talk.
  float _elapsedTime = 0.f;
};

// Walks along a spline point by point, then returns to the start. The spline's cell stays taken
// until the end, so other NPCs are not given the same spline meanwhile.
class FollowSplineState : public NpcBehaviourState {
 public:
  using NpcBehaviourState::NpcBehaviourState;
  // Passed to SplinePoints as its division of the spline: more parts follow the curve more closely
  // but give the agent more orders.
  static constexpr int kParts = 16;
  void Enter() override;
  void Run() override;
  void Exit() override;
  // Null until Enter has found a spline.
  const World::Units::SplinePoints* Points() const { return _splinePoints ? &*_splinePoints : nullptr; }

 private:
  engine::Ref<World::Units::UnitSplineContainer> _unitSpline;
  // Empty means that no spline was found; Run then does nothing.
  std::optional<World::Units::SplinePoints> _splinePoints;
  bool _isRouteCompleted = false;
};

// Walks to a chair, waits briefly, sits for a while and returns. The agent only brings the NPC to
// the chair; the seat itself is reached by moving the visible body.
class SitOnAChairState : public NpcBehaviourState {
 public:
  static constexpr float LerpNpcViewPositionAndRotationSpeed = 10.f;
  enum class SittingState { FollowingSittingPoint, SittingDelay, Sitting, GoingBack };

  SitOnAChairState(ModelVisualNpc* npc, engine::Vector2 delay, engine::Vector2 duration)
      : NpcBehaviourState(npc), _sittingRandomDelay(delay), _sittingRandomDuration(duration) {}
  void Enter() override;
  void Run() override;
  void Exit() override;
  SittingState Current() const { return _sittingState; }

 private:
  // The ranges from the request; Enter draws the actual times from them into the fields below.
  engine::Vector2 _sittingRandomDelay, _sittingRandomDuration;
  SittingState _sittingState = SittingState::FollowingSittingPoint;
  engine::Ref<VisualNpcChairPoint> _chair;
  // _elapsedTime serves both the delay and the sitting time, so it is reset between the two.
  float _sittingDelay = 0.f, _sittingDuration = 0.f, _elapsedTime = 0.f;
  bool _isRouteCompleted = false;
};

// The plainest behaviour: walk to an idle point, stand there for a drawn time, walk back. It does
// not pose the body.
class StayInPointNpcState : public NpcBehaviourState {
 public:
  enum class StayingState { FollowingPoint, Staying, GoingBack };
  StayInPointNpcState(ModelVisualNpc* npc, engine::Vector2 duration)
      : NpcBehaviourState(npc), _randomStayDuration(duration) {}
  void Enter() override;
  void Run() override;
  void Exit() override;
  StayingState Current() const { return _stayingState; }

 private:
  engine::Vector2 _randomStayDuration;
  engine::Ref<VisualNpcIdlePoint> _idlePoint;
  StayingState _stayingState = StayingState::FollowingPoint;
  float _stayDuration = 0.f, _elapsedTime = 0.f;
};

// FirstInit comes first, so the agent is listening and the NPC is counted before its behaviour
// exists. The NPC is passed as the first constructor argument, so T must take a ModelVisualNpc*
// before its own arguments. The machine owns the returned state.
template <class T, class... A>
T& ModelVisualNpc::Prepare(A&&... args) {
  if (!_initialized) FirstInit();
  MakeMachine();
  T& state = _machine->AddState<T>(this, std::forward<A>(args)...);
  return state;
}

// Brings two NPCs that meet at one DialogueNpcPoint.
class DialogueNpcSpawnRequest : public VisualNpcSpawnRequest {
  BRIO_ASSET(DialogueNpcSpawnRequest)

 public:
  // Each partner has its own list of templates. Both lists must yield one, otherwise neither NPC
  // stays.
  engine::Ref<VisualNpcPrefabs> _firstRandomNpc, _secondRandomNpc;
  engine::Vector2 _randomDialogueDuration{3.f, 6.f};
  // Drawn once for each partner, so that they do not turn away in the same instant.
  engine::Vector2 _goBackRandomDelay{0.2f, 0.5f};
  int NpcCount() const override { return 2; }
  bool CanSpawn() const override;
  void SpawnBehaviour() override;
  ModelVisualNpc* SpawnNpc(const VisualNpcPrefabs* prefabs) const { return CreateNpc(prefabs); }
  float GoBackRandomDelay() const { return RandomIn(_goBackRandomDelay); }
};

class FollowSplineNpcRequest : public VisualNpcSpawnRequest {
  BRIO_ASSET(FollowSplineNpcRequest)

 public:
  engine::Ref<VisualNpcPrefabs> _randomNpc;
  int NpcCount() const override { return 1; }
  bool CanSpawn() const override;
  void SpawnBehaviour() override;
};

// Brings one NPC that sits on a free chair. The first range is the pause in front of the chair,
// the second the time spent sitting, both in seconds.
class SitOnAChairNpcRequest : public VisualNpcSpawnRequest {
  BRIO_ASSET(SitOnAChairNpcRequest)

 public:
  engine::Ref<VisualNpcPrefabs> _randomNpc;
  engine::Vector2 _sittingRandomDelay{0.2f, 1.f};
  engine::Vector2 _sittingRandomDuration{2.f, 5.f};
  int NpcCount() const override { return 1; }
  bool CanSpawn() const override;
  void SpawnBehaviour() override;
};

class StayInPointNpcSpawnRequest : public VisualNpcSpawnRequest {
  BRIO_ASSET(StayInPointNpcSpawnRequest)

 public:
  engine::Ref<VisualNpcPrefabs> _randomNpc;
  engine::Vector2 _randomStayDuration{2.f, 5.f};
  int NpcCount() const override { return 1; }
  bool CanSpawn() const override;
  void SpawnBehaviour() override;
};

// Owns the spawn timer and the list of live NPCs, but not the NPCs themselves. Tick does the
// spawning; the NPCs report their own coming and going through Register and Unregister.
class ServiceVisualNpc : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ServiceVisualNpc, Core::MVVM::AViewModel)

 public:
  // Gates all spawning: without a node, or while it is locked, Tick returns before the timer
  // moves.
  engine::Ref<Core::Progression::ProgressionNode> _node;
  std::vector<engine::Ref<VisualNpcSpawnRequest>> _requests;
  BRIO_FIELDS(_node, _requests)

  Core::MVVM::ObservableData<int> CurrentCount{0};
  // No value means that nothing spawns and both maxima are 0. A new selection restarts the wait.
  Core::MVVM::ObservableData<std::optional<SpawnNpcSettings>> CurrentSettings{std::nullopt};

  ServiceVisualNpc();
  static Core::DependencyManagement::SingleContainer<ServiceVisualNpc>& Container();

  void Register(ModelVisualNpc* npc);
  void Unregister(ModelVisualNpc* npc);
  // The cap in force now, which follows happiness. If it drops below the current count no NPC is
  // removed; new requests are just refused until enough have left.
  int GetMaxNpcCount() const;
  int MaxCount() const { return GetMaxNpcCount(); }
  int MaxCountForView() const { return CurrentSettings.Value() ? CurrentSettings.Value()->_maxCount : 0; }
  bool CanPerformRequest(const VisualNpcSpawnRequest& request) const;
  bool TryGetRandomAvailableRequest(VisualNpcSpawnRequest*& request) const;
  int Spawned() const { return _spawned; }
  // The NPCs alive now, in the order they came.
  const std::vector<ModelVisualNpc*>& AllNpcs() const { return _allNpcList; }
  void Tick();

  // Seconds waited so far and the wait drawn for this round; both are renewed together by
  // RestartTimer.
  float _elapsedTime = 0.f, _randomDelay = 0.f;

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnUpdate() override { Tick(); }

 private:
  void OnSettings(const std::optional<SpawnNpcSettings>& settings);
  void RestartTimer();
  // Plain pointers that do not own. They stay valid because each registered NPC unregisters itself
  // in OnDestroy.
  std::vector<ModelVisualNpc*> _allNpcList;
  int _spawned = 0;
};

// Connects the rating to the spawner: whenever the node's progress reports a level, the matching
// row becomes the service's settings.
class SetVisualNpcSpawnSettingsByRating : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(SetVisualNpcSpawnSettingsByRating, Core::MVVM::BrioBehaviour)

 public:
  struct Level {
    // Rows with 0 or less never match a level and can only serve as the fallback when they stand
    // first.
    int _rating = 0;
    SpawnNpcSettings _spawnSettings;
    int Rating() const { return _rating; }
    const SpawnNpcSettings& SpawnSettings() const { return _spawnSettings; }
  };
  engine::Ref<Core::Progression::ProgressionNode> _ratingNode;
  // Need not be sorted, but the first row is special: it applies to levels below all the others.
  std::vector<Level> _levels;
  BRIO_FIELDS(_ratingNode, _levels)

  // The row for a rating level; none without rows.
  const Level* Select(int level) const;

 protected:
  // Does nothing without the service. That one attaches itself already in OnCreate, so it can be
  // found by the time this runs.
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnRating(const int& level);
  engine::Ref<Core::Progression::ProgressionNode> _listened;
};

}  // namespace Customers::Npc
