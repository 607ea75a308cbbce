/*
 * Runs the decorative NPCs from spawn to removal. ServiceVisualNpc::Tick waits out a random delay,
 * picks a request that fits under the cap and has a free place, and the request instantiates a
 * template and starts a behaviour on it. That state occupies a cell, steers the NPC by writing
 * Destination and IsStopped, which listeners pass to the navigation agent, and walks it back to
 * where it came in. It then switches to DestroyNpcState, and the NPC's OnDestroy takes it off the
 * service's list. The random choices and times here all draw from NpcRandom, so a changed order of
 * draws changes the whole later sequence.
 */
#include "customers/npc/VisualNpc.h"

#include <algorithm>
#include <cmath>

#include "core/fsm/Retire.h"
#include "core/utils/ComponentUtils.h"
#include "core/utils/Helper.h"
#include "core/utils/TransformExtensions.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/WorldLocal.h"

namespace Customers::Npc {

using Core::DependencyManagement::BrioLocator;
using Core::MVVM::MakeListener;
using Core::Utils::TransformExtensions;
using engine::Vector3;

engine::SystemRandom& NpcRandom() {
  struct Generator {
    engine::SystemRandom random{0x4e5043};  // a fixed seed: runs repeat
  };
  return engine::WorldLocal<Generator>::Get().random;
}

// Linear between the ends: (4, 8) with a draw of 0.25 gives 5. A range with equal ends still uses
// up one draw.
float RandomIn(const engine::Vector2& range) {
  const float t = static_cast<float>(NpcRandom().NextDouble());
  return range.x + (range.y - range.x) * t;
}

// A count of 0 or less uses no draw. The 0 returned then is no valid index into an empty list, so
// callers test for emptiness first.
int RandomIndex(int count) { return count > 0 ? NpcRandom().Next(count) : 0; }

namespace {
float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
}  // namespace

// --- templates and spawn points ---

ModelVisualNpc* VisualNpcPrefabs::GetRandomNpc() const {
  // The pick is made over all slots, so a slot whose reference is empty can be chosen and also
  // gives null.
  if (_modelVisualNpcs.empty()) return nullptr;
  return _modelVisualNpcs[static_cast<std::size_t>(RandomIndex(static_cast<int>(_modelVisualNpcs.size())))]
      .TryGet();
}

Core::DependencyManagement::SingleContainer<VisualNpcSpawnPoints>& VisualNpcSpawnPoints::Container() {
  return BrioLocator::Single<VisualNpcSpawnPoints>();
}

// One buffer per thread, kept between calls so that a pick normally allocates nothing. Whoever
// fills it must leave it empty, because GetRandomSpawnPoint appends without clearing first.
std::vector<ProgressionSpawnPoint*>& VisualNpcSpawnPoints::Temp() {
  static thread_local std::vector<ProgressionSpawnPoint*> temp = [] {
    std::vector<ProgressionSpawnPoint*> v;
    v.reserve(16);
    return v;
  }();
  return temp;
}

ProgressionSpawnPoint* VisualNpcSpawnPoints::GetRandomSpawnPoint() const {
  auto& temp = Temp();
  for (const auto& r : _spawnPoints)
    if (auto* p = r.TryGet(); p != nullptr && p->IsUnlocked()) temp.push_back(p);
  // The pick is read out before the buffer is cleared; the pointer refers to the spawn point, not
  // to the buffer, and stays usable.
  ProgressionSpawnPoint* pick =
      temp.empty() ? nullptr : temp[static_cast<std::size_t>(RandomIndex(static_cast<int>(temp.size())))];
  temp.clear();
  return pick;
}

// Hands over the whole list; no test for unlocked points is made here, unlike in
// GetRandomSpawnPoint.
ProgressionSpawnPoint* VisualNpcSpawnPoints::GetClosestSpawnPoint(const Vector3& position) const {
  return Core::Utils::ComponentUtils::GetClosest(_spawnPoints, position);
}

// Point and template are both settled before anything is instantiated, so a failure leaves no
// object behind. The copy is not yet registered with the service: that happens in the first
// Prepare.
ModelVisualNpc* VisualNpcSpawnRequest::CreateNpc(const VisualNpcPrefabs* prefabs) {
  auto* points = VisualNpcSpawnPoints::Container().Resolve(true);
  ProgressionSpawnPoint* point = points != nullptr ? points->GetRandomSpawnPoint() : nullptr;
  ModelVisualNpc* prefab = prefabs != nullptr ? prefabs->GetRandomNpc() : nullptr;
  if (point == nullptr || prefab == nullptr) return nullptr;
  const engine::Transform& at = point->GetTransform();
  engine::Object* copy = engine::Instantiate(&prefab->Owner(), at.Position(), at.Rotation());
  return copy != nullptr ? copy->GetComponent<ModelVisualNpc>() : nullptr;
}

// --- requests ---

bool DialogueNpcSpawnRequest::CanSpawn() const {
  const auto* points = DialogueNpcPoints::Container().Resolve(true);
  return points != nullptr && points->HasEmpty(1);
}

// Spawns a pair or nothing. The order matters: both NPCs are prepared, then each state learns of
// the other and of its cell, and only then are the behaviours entered, because Enter reads the
// cell set by Init.
void DialogueNpcSpawnRequest::SpawnBehaviour() {
  auto* spawnPoints = VisualNpcSpawnPoints::Container().Resolve(true);
  // This pick only tests that a point is unlocked and is then dropped. Each NPC draws its own
  // point in CreateNpc, so the two may come in at different places.
  if (spawnPoints == nullptr || spawnPoints->GetRandomSpawnPoint() == nullptr) return;  // both or none
  ModelVisualNpc* first = SpawnNpc(_firstRandomNpc.TryGet());
  ModelVisualNpc* second = SpawnNpc(_secondRandomNpc.TryGet());
  // One NPC can still be missing, for instance when its template list is empty. The other is
  // destroyed before Prepare, so it was never counted by the service.
  if (first == nullptr || second == nullptr) {
    if (first != nullptr) engine::World::Get().Destroy(&first->Owner());
    if (second != nullptr) engine::World::Get().Destroy(&second->Owner());
    return;
  }
  // Both share one duration, but each draws its own delay before leaving. A duration of 4 with
  // delays 0.2 and 0.5 sends them off after 4.2 and 4.5 seconds.
  const float duration = RandomIn(_randomDialogueDuration);
  // The container is used without a null test: Spawn has already run CanSpawn, which requires it.
  // Both cells come from this single point, so the partners end up together.
  DialogueNpcPoint* point = DialogueNpcPoints::Container().Resolve()->Get();
  auto& a = first->Prepare<DialogueState>(duration, GoBackRandomDelay());
  auto& b = second->Prepare<DialogueState>(duration, GoBackRandomDelay());
  a.Init(&b, point != nullptr ? &point->Cell() : nullptr);
  b.Init(&a, point != nullptr ? point->SecondCell() : nullptr);
  first->Begin<DialogueState>();
  second->Begin<DialogueState>();
}

bool FollowSplineNpcRequest::CanSpawn() const {
  const auto* c = FollowSplineNpcSplines::Container().Resolve(true);
  return c != nullptr && c->HasEmpty(1);
}
// CanSpawn only proved that a free spline exists. The state picks one itself in Enter, which runs
// within Init.
void FollowSplineNpcRequest::SpawnBehaviour() {
  if (ModelVisualNpc* npc = CreateNpc(_randomNpc.TryGet())) npc->Init<FollowSplineState>();
}

bool SitOnAChairNpcRequest::CanSpawn() const {
  const auto* c = VisualNpcChairPoints::Container().Resolve(true);
  return c != nullptr && c->HasEmpty(1);
}
// The ranges are passed on as they are; the state draws the actual delay and duration when it is
// entered.
void SitOnAChairNpcRequest::SpawnBehaviour() {
  if (ModelVisualNpc* npc = CreateNpc(_randomNpc.TryGet()))
    npc->Init<SitOnAChairState>(_sittingRandomDelay, _sittingRandomDuration);
}

bool StayInPointNpcSpawnRequest::CanSpawn() const {
  const auto* c = VisualNpcIdlePoints::Container().Resolve(true);
  return c != nullptr && c->HasEmpty(1);
}
void StayInPointNpcSpawnRequest::SpawnBehaviour() {
  if (ModelVisualNpc* npc = CreateNpc(_randomNpc.TryGet())) npc->Init<StayInPointNpcState>(_randomStayDuration);
}

// --- animator ---

int VisualNpcAnimator::MovementId() {
  static const int id = engine::Animator::StringToHash("Movement");
  return id;
}
int VisualNpcAnimator::IsSittingId() {
  static const int id = engine::Animator::StringToHash("IsSitting");
  return id;
}
int VisualNpcAnimator::IsTalkingId() {
  static const int id = engine::Animator::StringToHash("IsTalking");
  return id;
}
void VisualNpcAnimator::Update() {
  if (auto* a = _animator.TryGet()) a->SetFloat(MovementId(), _visualNpc->NormalizedMagnitude());
}
void VisualNpcAnimator::SetBool(int id, bool v) {
  if (auto* a = _animator.TryGet()) a->SetBool(id, v);
}

// --- the NPC ---

ModelVisualNpc::ModelVisualNpc() { BRIO_EXPOSE(Destination, Speed, IsStopped); }

// Without an agent the velocity is zero, which the animator shows as standing.
Vector3 ModelVisualNpc::Velocity() const {
  const auto* agent = _navMeshAgent.TryGet();
  return agent != nullptr ? agent->Velocity() : Vector3(0, 0, 0);
}
// A switch rather than a speed: 1 while moving, 0 while still. The small threshold keeps tiny
// leftover velocities from counting as walking.
float ModelVisualNpc::NormalizedMagnitude() const { return glm::length(Velocity()) > 0.00001f ? 1.f : 0.f; }
// Straight-line distance to the requested point, height included, not the length of the agent's
// remaining path.
float ModelVisualNpc::DistanceToDestination() const { return Distance(GetTransform().Position(), Destination.Value()); }

void ModelVisualNpc::GoTo(const Vector3& destination) {
  if (Destination.Value() == destination) {
    Destination.Touch();  // a place at the initial (0, 0, 0) is still walked to
  } else {
    Destination.SetValue(destination);
  }
}

// Runs once per NPC, from its first Prepare. Later calls to Prepare replace only the machine.
void ModelVisualNpc::FirstInit() {
  IsStopped.AddListener(MakeListener<&ModelVisualNpc::OnIsStopped>(this));
  Destination.AddListener(MakeListener<&ModelVisualNpc::OnDestination>(this));
  Speed.AddListener(MakeListener<&ModelVisualNpc::OnSpeed>(this));
  // Set after the listener is added, so that the default speed reaches the agent through OnSpeed.
  Speed.SetValue(_defaultSpeed);
  _animatorDriver = std::make_unique<VisualNpcAnimator>(this, _animator.TryGet());
  // Taken before a behaviour moves the body; the dialogue and sitting states blend back to this
  // pose on the way out.
  if (auto* body = _viewTransform.TryGet()) {
    _view = {engine::Ref<engine::Transform>(body), body->LocalPosition(), body->LocalRotation()};
  }
  // Raises the service's CurrentCount at once, which its Tick relies on to see whether a request
  // produced an NPC.
  if (auto* service = ServiceVisualNpc::Container().Resolve(true)) service->Register(this);
  _initialized = true;
}

void ModelVisualNpc::MakeMachine() {
  // The old machine is handed over rather than freed here, which matters when Prepare is called
  // from one of its own states. The shared_ptr<void> remembers the real type's deleter.
  if (_machine) Core::Fsm::detail::KeepUntilFrameEnd(std::shared_ptr<void>(std::move(_machine)));
  _machine = std::make_unique<NpcMachine>(this);
  _machine->AddState<DestroyNpcState>();
  _machine->SetTransitionsEnabled(false);
}

void ModelVisualNpc::Tick() {
  if (_machine) _machine->Run();
  if (_animatorDriver) _animatorDriver->Update();
}

// An NPC destroyed before its first Prepare, such as the survivor of a failed pair, has no
// listeners and no place in the service's list, hence the test.
void ModelVisualNpc::OnDestroy() {
  if (_initialized) {
    IsStopped.RemoveListener(MakeListener<&ModelVisualNpc::OnIsStopped>(this));
    Destination.RemoveListener(MakeListener<&ModelVisualNpc::OnDestination>(this));
    Speed.RemoveListener(MakeListener<&ModelVisualNpc::OnSpeed>(this));
    if (auto* service = ServiceVisualNpc::Container().Resolve(true)) service->Unregister(this);
  }
  AViewModel::OnDestroy();
}

void ModelVisualNpc::OnIsStopped(const bool& v) {
  if (auto* a = _navMeshAgent.TryGet()) a->SetIsStopped(v);
}
// The flag works once: the first call is swallowed whatever its value, and later ones go to the
// agent.
void ModelVisualNpc::OnDestination(const Vector3& v) {
  if (_suppressFirstDestinationListenerInvocation) {
    _suppressFirstDestinationListenerInvocation = false;
    return;
  }
  if (auto* a = _navMeshAgent.TryGet()) a->SetDestination(v);
}
void ModelVisualNpc::OnSpeed(const float& v) {
  if (auto* a = _navMeshAgent.TryGet()) a->SetSpeed(v);
}

// --- states ---

void NpcBehaviourState::Occupy(World::Units::UnitCell* cell) {
  if (cell != nullptr && cell->IsEmpty()) cell->Attach(_npc->GetTransform());
}
// Leaves the current behaviour, whose Exit frees its place, and enters the state that destroys the
// NPC. Callers return straight afterwards and must not go on with the behaviour.
void NpcBehaviourState::Finish() { Machine().template ChangeState<DestroyNpcState>(); }

void DestroyNpcState::Enter() { engine::World::Get().Destroy(&Subject().Owner()); }

// Must run before the behaviour is entered. The companion is kept as a reference to its NPC, so
// that its disappearance can be noticed.
void DialogueState::Init(DialogueState* companion, World::Units::UnitCell* cell) {
  _companionState = companion;
  _companion = companion != nullptr ? &companion->Initializer() : nullptr;
  _unitCell = cell;
}

void DialogueState::Enter() {
  _currentPart = Part::FollowingPoint;
  _startPosition = _npc->GetTransform().Position();
  auto* cell = _unitCell.TryGet();
  if (cell == nullptr) {
    Finish();
    return;
  }
  _npc->GoTo(cell->GetTransform().Position());
  Occupy(cell);
}

// Turns only the visible body; the NPC's own transform stays with the agent. The blend weight is
// dt * 10, so 0.2 for a frame of 0.02 seconds.
void DialogueState::TurnToCell(float dt) {
  auto* body = Body();
  auto* cell = _unitCell.TryGet();
  if (body != nullptr && cell != nullptr)
    TransformExtensions::LerpRotation(*body, cell->GetTransform().Rotation(), dt * LerpNpcViewPositionAndRotationSpeed);
}

void DialogueState::Run() {
  const float dt = engine::Time::DeltaTime();
  switch (_currentPart) {
    case Part::FollowingPoint:
      if (_npc->IsDestinationReached()) _currentPart = Part::AwaitingCompanion;
      break;
    case Part::AwaitingCompanion: {
      // Each partner waits for the other's arrival at its own cell, so neither starts talking to
      // an empty place. The test reads the companion's destination, which stays its cell until its
      // own dialogue is over.
      const ModelVisualNpc* other = _companion.TryGet();
      if (other == nullptr || other->IsDestinationReached()) {
        if (auto* a = _npc->Animator()) a->EnterDialogueAnimation();
        _currentPart = Part::Dialogue;
      }
      TurnToCell(dt);
      break;
    }
    case Part::Dialogue:
      _elapsedTime += dt;
      if (_elapsedTime >= _dialogueDuration + _goBackDelay) {
        _elapsedTime = 0.f;
        // The new destination is set before the part changes, so that the arrival test in
        // GoingBack measures the way back and not the cell already reached.
        _npc->GoTo(_startPosition);
        if (auto* a = _npc->Animator()) a->ExitDialogueAnimation();
        _currentPart = Part::GoingBack;
      }
      TurnToCell(dt);
      break;
    case Part::GoingBack:
      // Local rotation, because the NPC itself turns and walks during the blend.
      if (auto* body = Body())
        TransformExtensions::LerpLocalRotation(*body, _npc->View().DefaultLocalRotation,
                                               dt * LerpNpcViewPositionAndRotationSpeed);
      if (_npc->IsDestinationReached()) Finish();
      break;
  }
}

// The cell stays occupied during the walk back and is freed only here. Also runs when Enter found
// no cell; Free then gets null and does nothing.
void DialogueState::Exit() {
  _elapsedTime = 0.f;
  if (auto* a = _npc->Animator()) a->ExitDialogueAnimation();
  Free(_unitCell.TryGet());
}

// On success the spline's cell is taken for the whole walk and the NPC heads for the first sampled
// point. Without a free spline _splinePoints stays empty, which Run checks.
void FollowSplineState::Enter() {
  _startPosition = _npc->GetTransform().Position();
  auto* splines = FollowSplineNpcSplines::Container().Resolve(true);
  World::Units::UnitSplineContainer* place = splines != nullptr ? splines->Get() : nullptr;
  if (place == nullptr) {
    Finish();
    return;
  }
  _unitSpline = place;
  Occupy(&place->Cell());
  _splinePoints.emplace(place->Spline(), kParts);
  _splinePoints->Init();
  _npc->GoTo(_splinePoints->GetCurrentPoint());
}

void FollowSplineState::Run() {
  if (!_splinePoints) return;
  // At most one new order per frame: on reaching a point the NPC gets the next one. The last point
  // has to be reached as well before it turns back, since the test concerns the current point.
  if (!_isRouteCompleted) {
    if (!_npc->IsDestinationReached()) return;
    if (_splinePoints->IsLastPoint()) {
      _npc->GoTo(_startPosition);
      _isRouteCompleted = true;
    } else {
      _npc->GoTo(_splinePoints->SetNextPoint());
    }
    return;
  }
  if (Distance(_npc->GetTransform().Position(), _startPosition) <= _npc->DistanceToReact()) Finish();
}

void FollowSplineState::Exit() {
  if (auto* s = _unitSpline.TryGet()) Free(&s->Cell());
  _isRouteCompleted = false;
}

// The walk leads to the chair's own transform; the separate sitting pose is applied to the body
// only once the NPC sits.
void SitOnAChairState::Enter() {
  _startPosition = _npc->GetTransform().Position();
  auto* chairs = VisualNpcChairPoints::Container().Resolve(true);
  VisualNpcChairPoint* chair = chairs != nullptr ? chairs->Get() : nullptr;
  if (chair == nullptr) {
    Finish();
    return;
  }
  _chair = chair;
  Occupy(&chair->Cell());
  _sittingState = SittingState::FollowingSittingPoint;
  _sittingDelay = RandomIn(_sittingRandomDelay);
  _sittingDuration = RandomIn(_sittingRandomDuration);
  _npc->GoTo(chair->GetTransform().Position());
}

void SitOnAChairState::Run() {
  const float dt = engine::Time::DeltaTime();
  const float k = dt * LerpNpcViewPositionAndRotationSpeed;
  switch (_sittingState) {
    case SittingState::FollowingSittingPoint:
      if (_npc->IsDestinationReached()) _sittingState = SittingState::SittingDelay;
      break;
    case SittingState::SittingDelay:
      _elapsedTime += dt;
      if (_elapsedTime >= _sittingDelay) {
        if (auto* a = _npc->Animator()) a->EnterSittingAnimation();
        // Holds the agent while the body blends to the sitting pose, so that only the visible part
        // leaves the NPC's position.
        _npc->IsStopped.SetValue(true);
        _sittingState = SittingState::Sitting;
        _elapsedTime = 0.f;
      }
      break;
    case SittingState::Sitting: {
      auto* chair = _chair.TryGet();
      // A chair without a sitting point, or one that is gone, still lets the NPC sit out its time;
      // the body just stays where it is.
      const engine::Transform* pose = chair != nullptr ? chair->NpcSittingPoint() : nullptr;
      if (auto* body = Body(); body != nullptr && pose != nullptr) {
        TransformExtensions::LerpPosition(*body, pose->Position(), k);
        TransformExtensions::LerpRotation(*body, pose->Rotation(), k);
      }
      _elapsedTime += dt;
      if (_elapsedTime >= _sittingDuration) {
        if (auto* a = _npc->Animator()) a->ExitSittingAnimation();
        // The agent is released before the way back is ordered. The reverse order would give a
        // destination to an agent still stopped.
        _npc->IsStopped.SetValue(false);
        _npc->GoTo(_startPosition);
        _sittingState = SittingState::GoingBack;
      }
      break;
    }
    case SittingState::GoingBack:
      // Blends in local space, since the NPC carries the body along while it walks. NPCs without a
      // visible body skip this.
      if (auto* body = Body()) {
        TransformExtensions::LerpLocalPosition(*body, _npc->View().DefaultLocalPosition, k);
        TransformExtensions::LerpLocalRotation(*body, _npc->View().DefaultLocalRotation, k);
      }
      if (_npc->IsDestinationReached()) Finish();
      break;
  }
}

// Clears the sitting animation again in case the state is left before the NPC stood up by itself.
void SitOnAChairState::Exit() {
  if (auto* c = _chair.TryGet()) Free(&c->Cell());
  if (auto* a = _npc->Animator()) a->ExitSittingAnimation();
  _elapsedTime = 0.f;
}

// The stay is drawn once here, so its length is fixed before the walk starts; walking time does
// not count towards it.
void StayInPointNpcState::Enter() {
  _startPosition = _npc->GetTransform().Position();
  auto* points = VisualNpcIdlePoints::Container().Resolve(true);
  VisualNpcIdlePoint* point = points != nullptr ? points->Get() : nullptr;
  if (point == nullptr) {
    Finish();
    return;
  }
  _idlePoint = point;
  Occupy(&point->Cell());
  _stayingState = StayingState::FollowingPoint;
  _stayDuration = RandomIn(_randomStayDuration);
  _npc->GoTo(point->GetTransform().Position());
}

// The frame that notices the arrival only changes the phase; the stay is timed from the next one.
void StayInPointNpcState::Run() {
  switch (_stayingState) {
    case StayingState::FollowingPoint:
      if (_npc->IsDestinationReached()) _stayingState = StayingState::Staying;
      break;
    case StayingState::Staying:
      _elapsedTime += engine::Time::DeltaTime();
      if (_elapsedTime >= _stayDuration) {
        _npc->GoTo(_startPosition);
        _stayingState = StayingState::GoingBack;
        _elapsedTime = 0.f;
      }
      break;
    case StayingState::GoingBack:
      if (_npc->IsDestinationReached()) Finish();
      break;
  }
}

void StayInPointNpcState::Exit() {
  if (auto* p = _idlePoint.TryGet()) Free(&p->Cell());
  _elapsedTime = 0.f;
}

// --- the service ---

ServiceVisualNpc::ServiceVisualNpc() { BRIO_EXPOSE(CurrentCount); }

Core::DependencyManagement::SingleContainer<ServiceVisualNpc>& ServiceVisualNpc::Container() {
  return BrioLocator::Single<ServiceVisualNpc>();
}

void ServiceVisualNpc::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
  CurrentSettings.AddListener(MakeListener<&ServiceVisualNpc::OnSettings>(this));
}

void ServiceVisualNpc::OnDestroy() {
  CurrentSettings.RemoveListener(MakeListener<&ServiceVisualNpc::OnSettings>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

// Registering the same NPC twice counts it once, because CurrentCount is taken from the list's
// size rather than incremented.
void ServiceVisualNpc::Register(ModelVisualNpc* npc) {
  if (std::find(_allNpcList.begin(), _allNpcList.end(), npc) == _allNpcList.end()) _allNpcList.push_back(npc);
  CurrentCount.SetValue(static_cast<int>(_allNpcList.size()));
}

void ServiceVisualNpc::Unregister(ModelVisualNpc* npc) {
  std::erase(_allNpcList, npc);
  CurrentCount.SetValue(static_cast<int>(_allNpcList.size()));
}

// Cleared settings leave the timer alone: Tick stops by itself without settings, and the next
// selection starts a fresh wait.
void ServiceVisualNpc::OnSettings(const std::optional<SpawnNpcSettings>& settings) {
  if (settings) RestartTimer();
}

void ServiceVisualNpc::RestartTimer() {
  _elapsedTime = 0.f;
  const auto& s = CurrentSettings.Value();
  _randomDelay = s ? RandomIn(s->_randomDelay) : 0.f;
}

// Happiness scales the maximum, rounded up and held between the two counts. With the default 8 and
// 1, happiness 0.3 gives ceil(2.4) = 3, 0 gives 1 and anything above 1 gives 8. The minimum is
// applied last, so it wins if it exceeds the maximum.
int ServiceVisualNpc::GetMaxNpcCount() const {
  const auto& s = CurrentSettings.Value();
  if (!s) return 0;
  const auto* happiness = Customers::Happiness::ServiceCustomersHappiness::Container().Resolve(true);
  const float h = happiness != nullptr ? happiness->GlobalHappiness.Value() : 1.f;
  const int scaled = static_cast<int>(std::ceil(h * static_cast<float>(s->_maxCount)));
  return std::max(std::min(scaled, s->_maxCount), s->_minCount);
}

// The whole request must fit: at 7 NPCs under a cap of 8 a dialogue of two is refused while a
// single NPC passes. The cap is tested first and spares the scan of places when it is full.
bool ServiceVisualNpc::CanPerformRequest(const VisualNpcSpawnRequest& request) const {
  return CurrentCount.Value() + request.NpcCount() <= GetMaxNpcCount() && request.CanSpawn();
}

// Requests that can run now have equal chances. On failure the output is set to null, not left as
// it was.
bool ServiceVisualNpc::TryGetRandomAvailableRequest(VisualNpcSpawnRequest*& request) const {
  std::vector<VisualNpcSpawnRequest*> candidates;
  for (const auto& r : _requests)
    if (auto* q = r.TryGet(); q != nullptr && CanPerformRequest(*q)) candidates.push_back(q);
  request = candidates.empty() ? nullptr : candidates[static_cast<std::size_t>(RandomIndex(static_cast<int>(candidates.size())))];
  return request != nullptr;
}

void ServiceVisualNpc::Tick() {
  const auto* node = _node.TryGet();
  // The wait does not advance while the node is locked or no settings are selected.
  if (node == nullptr || !node->IsUnlocked.Value() || !CurrentSettings.Value()) return;
  _elapsedTime += engine::Time::DeltaTime();
  if (_elapsedTime < _randomDelay) return;
  // Restarted before the request is chosen, so an attempt that finds nothing waits a full new
  // delay instead of trying again each frame.
  RestartTimer();
  VisualNpcSpawnRequest* request = nullptr;
  if (!TryGetRandomAvailableRequest(request)) return;
  const int before = CurrentCount.Value();
  request->Spawn();
  // Counts successful requests, not NPCs: a dialogue raises CurrentCount by 2 but this by 1.
  if (CurrentCount.Value() > before) ++_spawned;
}

// --- settings by rating ---

const SetVisualNpcSpawnSettingsByRating::Level* SetVisualNpcSpawnSettingsByRating::Select(int level) const {
  if (_levels.empty()) return nullptr;
  const Level* best = nullptr;
  for (const Level& l : _levels)
    if (l._rating > 0 && l._rating <= level && (best == nullptr || l._rating > best->_rating)) best = &l;
  return best != nullptr ? best : &_levels.front();
}

void SetVisualNpcSpawnSettingsByRating::OnStart() {
  if (ServiceVisualNpc::Container().Resolve(true) == nullptr) return;
  if (auto* n = _ratingNode.TryGet()) {
    // Remembers the node actually listened to, so OnDestroy unsubscribes from that one even if
    // _ratingNode has been changed since. It stays empty when no listener was added.
    _listened = n;
    n->Progress.AddListener(MakeListener<&SetVisualNpcSpawnSettingsByRating::OnRating>(this));
  }
}

void SetVisualNpcSpawnSettingsByRating::OnDestroy() {
  if (auto* n = _listened.TryGet()) n->Progress.RemoveListener(MakeListener<&SetVisualNpcSpawnSettingsByRating::OnRating>(this));
}

// Writing the settings is the whole effect; the service reacts through OnSettings and begins a new
// wait.
void SetVisualNpcSpawnSettingsByRating::OnRating(const int& level) {
  auto* service = ServiceVisualNpc::Container().Resolve(true);
  const Level* row = Select(level);
  if (service == nullptr || row == nullptr) return;
  service->CurrentSettings.SetValue(row->_spawnSettings);
}

}  // namespace Customers::Npc
