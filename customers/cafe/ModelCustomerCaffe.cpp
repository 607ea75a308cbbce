/*
 * Runs a cafe customer from spawn point back to pool through its states: checkout, waiting for a
 * seat, walking to it, eating and leaving. Each tick walks the agent towards the point the current
 * state's GetTarget returns, and that same call does the state's work and may change the state. A
 * queued customer whose tick changed nothing naps and leaves the awake list until a watch or the
 * cashbox wakes it. The awake list is kept per world and sorted by `_setSeq`; joining, leaving and
 * ticking all search by that number.
 */
#include "customers/cafe/ModelCustomerCaffe.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "customers/cafe/ModelCashboxCaffe.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/common/CustomerBody.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/WorldLocal.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace Customers::Cafe {

using engine::Vector3;
using World::Stacking::ModelStackable;

namespace {

float Distance3(const Vector3& a, const Vector3& b) { return glm::length(a - b); }

// The dot product is the cosine of half the angle between two rotations; above this limit they
// count as equal.
constexpr float kFacingDot = 1.f - 1e-7f;

// Comparing bits lets a NaN equal itself, so it does not count as a change on each tick, while 0
// and -0 differ.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

void OrderText(ModelCustomerCaffe& c) {
  // Short numbers fit the string's own buffer: no allocation per item.
  char buffer[16];
  // The longest int, -2147483648, takes 11 characters plus the terminator, so the text is never
  // cut.
  const int n = std::snprintf(buffer, sizeof buffer, "%d", c.OrderAmount);
  c.OrderLabel.SetValue(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
}

}  // namespace

Vector3 SCustomerCaffeAbstract::GetTarget() { return Subject().Tf().Position(); }

ModelCustomerCaffe::ModelCustomerCaffe() {
  BRIO_EXPOSE(Speed, Skin, CartAmount, BubbleVisible, OrderIcon, OrderLabel, OrderVisible, NoSeatVisible, ExitVisible,
              IsBlocking, IsSitting, Pick, StartHappiness, ApplyHappiness);
}

Core::DependencyManagement::EntitySet<ModelCustomerCaffe>& ModelCustomerCaffe::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelCustomerCaffe>();
}

// Needs a registered cashbox, as the result is dereferenced unchecked. OnDisable and TickUpdate,
// which may run without one, use Resolve(true) and test for null.
ModelCashboxCaffe& ModelCustomerCaffe::Cashbox() { return *ModelCashboxCaffe::Container().Resolve(); }

engine::NavAgent& ModelCustomerCaffe::Agent() { return Customers::Common::CachedAgent(*this, _agent); }

bool ModelCustomerCaffe::IsHolding() const { return Customers::Common::IsHolding(stack); }

// The customers that tick, in Set() order (ascending _setSeq).
struct ModelCustomerCaffe::Awake {
  std::vector<ModelCustomerCaffe*> list;
  // Starts at 1 because OnDisable sets `_setSeq` to 0 for a customer that is out of the set.
  std::uint64_t nextSeq = 1;
  static Awake& Get() { return engine::WorldLocal<Awake>::Get(); }
};

// Inserts by `_setSeq` rather than at the end, so a customer that napped returns to its old turn
// in the tick order.
void ModelCustomerCaffe::JoinAwake() {
  auto& list = Awake::Get().list;
  const auto at = std::upper_bound(list.begin(), list.end(), _setSeq,
                                   [](std::uint64_t seq, const ModelCustomerCaffe* c) { return seq < c->_setSeq; });
  list.insert(at, this);
}

void ModelCustomerCaffe::LeaveAwake() {
  auto& list = Awake::Get().list;
  const auto at = std::lower_bound(list.begin(), list.end(), _setSeq,
                                   [](const ModelCustomerCaffe* c, std::uint64_t seq) { return c->_setSeq < seq; });
  // The pointer test makes leaving do nothing for a customer that is not in the list.
  if (at != list.end() && *at == this) list.erase(at);
}

// Ticks from the newest customer to the oldest. With 1, 3 and 5 awake and nextSeq at 6, the order
// is 5, 3, 1. If the tick of 5 wakes 4, that one comes next; if the tick of 3 wakes 4, it waits
// for the next call. A customer enabled during the pass gets 6 or more and waits too. The bound
// falls with each step, so the loop ends.
void ModelCustomerCaffe::TickAwake() {
  const auto& list = Awake::Get().list;
  // Each step finds the next older member again: ticks join, leave and wake
  // members anywhere in the list.
  std::uint64_t bound = Awake::Get().nextSeq;
  for (;;) {
    const auto at = std::lower_bound(list.begin(), list.end(), bound,
                                     [](const ModelCustomerCaffe* c, std::uint64_t seq) { return c->_setSeq < seq; });
    if (at == list.begin()) return;
    ModelCustomerCaffe* c = *(at - 1);
    // Read before the tick, which may disable this customer and so zero its `_setSeq`.
    bound = c->_setSeq;
    c->TickUpdate();
  }
}

void ModelCustomerCaffe::OnCreate() {
  // These two watches last as long as the component, not one visit, so reuse from the pool does
  // not register them again.
  Tf().AddMoveWatch(&ModelCustomerCaffe::WakeOnMove, this);
  IsBlocking.AddListener(Core::MVVM::MakeListener<&ModelCustomerCaffe::WakeOnBlocking>(this));
}

void ModelCustomerCaffe::OnDestroy() {
  Tf().RemoveMoveWatch(&ModelCustomerCaffe::WakeOnMove, this);
  // This watch exists only if the customer has napped at least once, since Nap adds it.
  if (auto* agent = _watchedAgent.TryGet()) agent->RemoveActivityWatch(&ModelCustomerCaffe::WakeOnAgent, this);
  _watchedAgent = engine::Ref<engine::NavAgent>();
}

void ModelCustomerCaffe::OnEnable() {
  // Must precede JoinAwake, which sorts by it. A fresh number on each enabling makes a reused
  // customer the newest again.
  _setSeq = Awake::Get().nextSeq++;
  Set().Add(this);
  _nap.on = false;
  JoinAwake();
}

void ModelCustomerCaffe::OnDisable() {
  Set().Remove(this);
  // A napping customer has already left the list. The search needs `_setSeq`, so this has to run
  // before it is zeroed.
  if (!_nap.on) LeaveAwake();
  _nap.on = false;
  _setSeq = 0;
  // Never left in a queue as a dangling entry (a level ending mid-visit).
  if (auto* box = ModelCashboxCaffe::Container().Resolve(true)) box->Dequeue(*this);
}

void ModelCustomerCaffe::Init(const ModelCustomerCaffe* prototype, const engine::Transform& spawnPoint, int amount) {
  Wake();
  _template = prototype;
  SpawnPoint = engine::Ref<engine::Transform>(const_cast<engine::Transform*>(&spawnPoint));
  OrderAmount = amount;
  // A pooled customer still carries the values of its last visit, so the visible state is set anew
  // from here on.
  BubbleVisible.SetValue(true);
  OrderVisible.SetValue(true);
  NoSeatVisible.SetValue(false);
  ExitVisible.SetValue(false);
  IsBlocking.SetValue(false);
  IsSitting.SetValue(false);
  Skin.SetValue(engine::Random::Range(0, skinAmount));
  CartAmount.SetValue(0);
  ModelCashboxCaffe& box = Cashbox();
  const auto* goods = box.batch.TryGet();
  const auto* kind = goods != nullptr ? goods->definition.TryGet() : nullptr;
  OrderIcon.SetValue(kind != nullptr ? kind->icon : engine::Ref<engine::Sprite>());
  OrderText(*this);
  // AddToCart builds this sum up item by item and checkout pays it in one go, so each visit has to
  // begin at zero.
  CheckSum = 0;
  Agent().Warp(spawnPoint.Position());
  Tf().SetRotation(spawnPoint.Rotation());
  // Comes after the order, position and sum are set, because entering checkout puts the customer
  // in the queue, where it can be placed and served.
  Fsm.Init(this, NextState<SCustomerCaffeCheckout>());
  StartHappiness.Emit();
}

void ModelCustomerCaffe::Nap() {
  engine::NavAgent& agent = Agent();
  // The watch follows the agent: if Agent() now gives another one, the old registration is removed
  // first, so only the current agent can wake this customer.
  if (_watchedAgent.TryGet() != &agent) {
    if (auto* old = _watchedAgent.TryGet()) old->RemoveActivityWatch(&ModelCustomerCaffe::WakeOnAgent, this);
    agent.AddActivityWatch(&ModelCustomerCaffe::WakeOnAgent, this);
    _watchedAgent = engine::Ref<engine::NavAgent>(&agent);
  }
  _nap.on = true;
  LeaveAwake();
}

void ModelCustomerCaffe::TickUpdate() {
  if (_nap.on) return;
  engine::NavAgent& agent = Agent();
  engine::Transform& tf = Tf();
  // Only a queue member behind the head, ordering, may find its tick changed nothing.
  const SCustomerCaffeAbstract* state = Fsm.IsInitialized() ? &Fsm.State() : nullptr;
  // Snapshot of what a tick can alter. After WalkOnAgent a difference in any of these keeps the
  // customer awake, and so does a velocity that is not zero.
  const std::uint32_t pose = tf.WorldVersion();
  const float offset = QueueOffset;
  const float speed = Speed.Value();
  const bool hadPath = agent.HasPath();
  const Vector3 destination = agent.Destination();
  const Vector3 floor = agent.FloorPosition();
  Customers::Common::WalkOnAgent(agent, tf, Speed, [this] { return Fsm.State().GetTarget(); });
  // A customer whose order is complete must keep ticking, because checkout adds each frame's time
  // to Progress and a nap would stop its payment.
  if (state == nullptr || state != _states[0].get() || &Fsm.State() != state || OrderAmount <= 0 || !hadPath) return;
  ModelCashboxCaffe* box = ModelCashboxCaffe::Container().Resolve(true);
  // Index 0 never naps: the head has to keep checking for a cashier and for goods in the pile. An
  // index of -1 is not in the queue at all.
  if (box == nullptr || box->IndexOf(*this) <= 0 || !SameBits(QueueOffset, offset) || tf.WorldVersion() != pose ||
      !SameBits(Speed.Value(), speed) || !agent.IsOnArea() || !agent.HasPath() || agent.Destination() != destination ||
      agent.FloorPosition() != floor || agent.Velocity() != Vector3(0.f))
    return;
  // The pose read above armed the move watch.
  Nap();
}

void ModelCustomerCaffe::AddToCart(ModelStackable* item) {
  Customers::Common::PutInTower(stack, item);
  --OrderAmount;
  // Other kinds of goods still count towards the order and the cart but add nothing to the sum to
  // pay.
  if (const auto* goods = dynamic_cast<const World::Stacking::ModelStackableUpgradeable*>(item))
    CheckSum += goods->Cost();
  CartAmount.SetValue(CartAmount.Value() + 1);
  OrderText(*this);
  OrderVisible.SetValue(OrderAmount > 0);
  Wake();
  Pick.Emit();
}

void ModelCustomerCaffe::Unload() {
  // Emptied before going back to the pool, so that the next visit does not begin with this one's
  // goods.
  if (auto* s = stack.TryGet()) s->Clear();
  Customers::Common::ReturnToPool(*this, _template);
}

// --- states -----------------------------------------------------------------

void SCustomerCaffeCheckout::Enter() { ModelCustomerCaffe::Cashbox().Enqueue(Subject()); }

void SCustomerCaffeCheckout::Exit() { Subject().ApplyHappiness.Emit(); }

// Updates the place in line first, whatever the order, since the customer behind derives its
// offset from this one. Then a completed order works towards payment, while an open one turns the
// customer to face its spot and takes at most one item per tick.
Vector3 SCustomerCaffeCheckout::GetTarget() {
  ModelCustomerCaffe& c = Subject();
  ModelCashboxCaffe& box = ModelCustomerCaffe::Cashbox();
  const float dt = engine::Time::DeltaTime();
  const Customers::Common::QueueMemberValues place = box.GetQueueMemberValues(c, dt);
  if (c.OrderAmount <= 0) {
    // Runs also while nobody serves: a head already past the cooldown pays
    // as soon as a cashier returns.
    Progress += dt;
    if (box.RunService(Progress)) {
      box.Pay(c.Tf(), c.CheckSum);
      // Paying does not free the place in line. The customer stays queued until
      // SCustomerCaffeWaitSeat finds a seat, so with no seat free a paid head holds up everyone
      // behind it.
      ChangeState(Subject().NextState<SCustomerCaffeWaitSeat>());
    }
    return place.position;
  }
  const float distance = Distance3(c.Tf().Position(), place.position);
  // Turning starts only within one unit of the place. The frame time is the blend fraction, so a
  // 0.02 s frame closes 2% of the remaining angle and the turn slows as it nears the end.
  if (distance < 1.f) {
    const engine::Quaternion look = c._look.For(place.look, place.up);
    const engine::Quaternion now = c.Tf().Rotation();
    // Already facing it (to float precision): the blend would change nothing.
    if (std::abs(glm::dot(now, look)) < kFacingDot)
      c.Tf().SetRotation(engine::Rotations::SlerpUnclamped(now, look, dt));
  }
  // Goods go to the head alone, once it stands at its place with a cashier present. An order of 3
  // therefore takes at least three ticks.
  if (box.CanService(c) && distance <= c.Agent().StoppingDistance()) {
    auto* goods = box.batch.TryGet();
    if (goods != nullptr && goods->Amount.Value() >= 1) {
      if (ModelStackable* item = goods->Pop()) c.AddToCart(item);
    }
  }
  return place.position;
}

Core::DependencyManagement::EntitySet<ModelSeatCaffe>& SCustomerCaffeWaitSeat::Seats() { return ModelSeatCaffe::Set(); }

// Hidden until a search fails, so a customer that finds a seat on its first try shows no bubble.
void SCustomerCaffeWaitSeat::Enter() { Subject().BubbleVisible.SetValue(false); }

void SCustomerCaffeWaitSeat::Exit() { Subject().BubbleVisible.SetValue(false); }

Vector3 SCustomerCaffeWaitSeat::GetTarget() {
  ModelCustomerCaffe& c = Subject();
  const Vector3 here = c.Tf().Position();
  ModelSeatCaffe* free = nullptr;
  // Takes the first unlocked seat in set order, not the nearest one.
  for (ModelSeatCaffe* seat : Seats()) {
    if (!seat->Locked()) {
      free = seat;
      break;
    }
  }
  if (free != nullptr) {
    ModelCustomerCaffe::Cashbox().Dequeue(c);
    // Locked within the same tick, so the next customer to search in this pass already sees the
    // seat as taken.
    free->Lock(c);
    ChangeState(c.NextState<SCustomerCaffeWalkToSeat>(free));
    return here;
  }
  c.BubbleVisible.SetValue(true);
  c.OrderVisible.SetValue(false);
  c.NoSeatVisible.SetValue(true);
  c.ExitVisible.SetValue(false);
  return here;
}

Vector3 SCustomerCaffeWalkToSeat::GetTarget() {
  ModelCustomerCaffe& c = Subject();
  ModelSeatCaffe* seat = Seat.TryGet();
  if (seat == nullptr) {
    ChangeState(Subject().NextState<SCustomerCaffeExit>());  // the seat went away: nothing to sit on
    return c.Tf().Position();
  }
  const Vector3 anchor = seat->Anchor().Position();
  // The agent halts at its stopping distance and may never reach the anchor exactly, so arrival is
  // judged by that radius.
  if (Core::Utils::Helper::WithinRadius(c.Tf().Position(), anchor, c.Agent().StoppingDistance()))
    ChangeState(c.NextState<SCustomerCaffeEat>(seat));
  return anchor;
}

// The duration is read once, when the meal begins; without a seat it is 0.
SCustomerCaffeEat::SCustomerCaffeEat(ModelSeatCaffe* seat) : Seat(seat), EatTime(seat != nullptr ? seat->timeToEat : 0.f) {}

Vector3 SCustomerCaffeEat::GetTarget() {
  ModelCustomerCaffe& c = Subject();
  // EatAtSeat reports the end of the meal through this flag, and only then does the customer head
  // for the exit.
  bool over = false;
  const Vector3 at = EatAtSeat(Seat.TryGet(), EatTime, _meal, c.Tf(), c.IsSitting, c.stack.TryGet(), over);
  if (over) ChangeState(Subject().NextState<SCustomerCaffeExit>());
  return at;
}

void SCustomerCaffeExit::Enter() {
  ModelCustomerCaffe& c = Subject();
  c.BubbleVisible.SetValue(true);
  c.OrderVisible.SetValue(false);
  c.NoSeatVisible.SetValue(false);
  c.ExitVisible.SetValue(true);
}

Vector3 SCustomerCaffeExit::GetTarget() {
  ModelCustomerCaffe& c = Subject();
  const engine::Transform* point = c.SpawnPoint.TryGet();
  if (point == nullptr) {
    c.Unload();  // its way out is gone
    return c.Tf().Position();
  }
  const Vector3 target = point->Position();
  // Arrival is judged as at the seat, by the stopping distance; it ends the visit and returns the
  // customer to the pool.
  if (Core::Utils::Helper::WithinRadius(c.Tf().Position(), target, c.Agent().StoppingDistance())) c.Unload();
  return target;
}

}  // namespace Customers::Cafe
