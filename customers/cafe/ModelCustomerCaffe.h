#pragma once
// ModelCustomerCaffe: a cafe customer, pooled per template and ticked by the
// spawner. Its visit: Checkout (in the queue, handed its order, pays) ->
// WaitSeat (head of the queue until a clean free seat exists) -> WalkToSeat
// -> Eat (one item per timeToEat) -> Exit (back to its spawn point and into
// the pool). Each state's GetTarget does the state's work once a frame and
// returns the point to walk to.
//
// Decided behaviour: Init resets IsBlocking, and Unload clears the tower (an
// item still flying to it goes back to its pool).

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <string>

#include "core/fsm/FSM.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "customers/cafe/CafeInterfaces.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/common/CustomerBody.h"
#include "customers/common/ModelCustomerStack.h"
#include "customers/happiness/HappinessTypes.h"
#include "engine/Math.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "world/units/IQueueable.h"

namespace Customers::Cafe {

class ModelCashboxCaffe;
class ModelCustomerCaffe;
class ModelSeatCaffe;

class SCustomerCaffeAbstract : public Core::Fsm::AState<ModelCustomerCaffe, SCustomerCaffeAbstract> {
 public:
  // Does the state's work for this frame; the point to walk to.
  virtual engine::Vector3 GetTarget();
  virtual const char* Name() const = 0;
};

class ModelCustomerCaffe : public Core::MVVM::AViewModel,
                           public World::Units::IQueueable,
                           public ICustomerCaffe,
                           public Customers::Happiness::IHappinessCustomer {
  BRIO_COMPONENT(ModelCustomerCaffe, Core::MVVM::AViewModel)

 public:

  int skinAmount = 5;
  engine::Ref<Customers::Common::ModelCustomerStack> stack;
  BRIO_FIELDS(skinAmount, stack)

  engine::Ref<engine::Transform> SpawnPoint;
  int OrderAmount = 0;
  int CheckSum = 0;
  // Reads as a float; a write wakes the napping customer (members behind read it).
  class Offset {
   public:
    explicit Offset(ModelCustomerCaffe& owner) : _owner(&owner) {}
    Offset(const Offset&) = delete;
    Offset& operator=(const Offset&) = delete;
    operator float() const { return _value; }
    Offset& operator=(float value) {
      _value = value;
      _owner->Wake();
      return *this;
    }

   private:
    float _value = 0.f;
    ModelCustomerCaffe* _owner;
  };
  Offset QueueOffset{*this};
  Core::Fsm::FSM<ModelCustomerCaffe, SCustomerCaffeAbstract> Fsm;

  Core::MVVM::ObservableData<float> Speed{0.f};
  Core::MVVM::ObservableData<int> Skin{0};
  Core::MVVM::ObservableData<int> CartAmount{0};
  Core::MVVM::ObservableData<bool> BubbleVisible{false};
  Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> OrderIcon{engine::Ref<engine::Sprite>()};
  Core::MVVM::ObservableData<std::string> OrderLabel{std::string()};
  Core::MVVM::ObservableData<bool> OrderVisible{false};
  Core::MVVM::ObservableData<bool> NoSeatVisible{false};
  Core::MVVM::ObservableData<bool> ExitVisible{false};
  Core::MVVM::ObservableData<bool> IsBlocking{false};
  Core::MVVM::ObservableData<bool> IsSitting{false};
  Core::MVVM::ObservableCommand<> Pick;

  ModelCustomerCaffe();

  static Core::DependencyManagement::EntitySet<ModelCustomerCaffe>& Set();

  engine::Transform& Tf() const override { return BrioBehaviour::Tf(); }
  // Kept once found: the per-frame path never searches.
  engine::NavAgent& Agent() override;
  // The registered cafe cashbox; throws when there is none.
  static ModelCashboxCaffe& Cashbox();
  bool IsHolding() const;
  const ModelCustomerCaffe* Template() const { return _template; }

  void Init(const ModelCustomerCaffe* prototype, const engine::Transform& spawnPoint, int amount);
  // A queue member behind the head whose tick changed nothing naps: it leaves
  // the ticking customers until something its tick reads may have moved. The
  // cashbox wakes it (the one ahead moved, the queue or its spline changed, the
  // cashbox goes); so do its own writes and watches: its pose (own or above),
  // its agent switched off or on, its state, order, offset or blocking set.
  void TickUpdate();
  // One tick of every customer not napping, newest first, as a walk of Set()
  // would: one that joins during the walk is not visited, one woken during it
  // is when its place is still ahead.
  static void TickAwake();
  bool Asleep() const { return _nap.on; }
  void AddToCart(World::Stacking::ModelStackable* item);
  void Unload();

  // The customer's own state objects, each reset as it is entered: a visit
  // makes no state, and no two visits share fields.
  template <class T, class... A>
  std::shared_ptr<SCustomerCaffeAbstract> NextState(A&&... args);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class ModelCashboxCaffe;
  struct Awake;

  void Wake() {
    if (!_nap.on) return;
    _nap.on = false;
    if (_setSeq != 0) JoinAwake();
  }
  void Nap();
  void JoinAwake();
  void LeaveAwake();
  static void WakeOnMove(void* self) { static_cast<ModelCustomerCaffe*>(self)->Wake(); }
  static void WakeOnAgent(void* self, bool) { static_cast<ModelCustomerCaffe*>(self)->Wake(); }
  void WakeOnBlocking(const bool&) { Wake(); }

  struct NapState {
    bool on = false;
  };
  NapState _nap;
  // Place in Set() (a later join, a larger number); 0 while not a member.
  std::uint64_t _setSeq = 0;
  // The agent whose switching off or on wakes the customer.
  engine::Ref<engine::NavAgent> _watchedAgent;
  const ModelCustomerCaffe* _template = nullptr;
  engine::Ref<engine::NavAgent> _agent;
  int _queueIndex = -1;  // kept by the cashbox
  // The rotation facing the queue's look direction, made again only when the
  // direction changes (a standing customer's never does).
  Customers::Common::LookRotationCache _look;
  friend class SCustomerCaffeCheckout;
  std::shared_ptr<SCustomerCaffeAbstract> _states[5];
};

class SCustomerCaffeCheckout : public SCustomerCaffeAbstract {
 public:
  float Progress = 0.f;
  const char* Name() const override { return "Checkout"; }
  void Enter() override;
  void Exit() override;
  engine::Vector3 GetTarget() override;
};

class SCustomerCaffeWaitSeat : public SCustomerCaffeAbstract {
 public:
  static Core::DependencyManagement::EntitySet<ModelSeatCaffe>& Seats();
  const char* Name() const override { return "WaitSeat"; }
  void Enter() override;
  void Exit() override;
  engine::Vector3 GetTarget() override;
};

class SCustomerCaffeWalkToSeat : public SCustomerCaffeAbstract {
 public:
  engine::Ref<ModelSeatCaffe> Seat;
  SCustomerCaffeWalkToSeat() = default;
  explicit SCustomerCaffeWalkToSeat(ModelSeatCaffe* seat) : Seat(seat) {}
  const char* Name() const override { return "WalkToSeat"; }
  engine::Vector3 GetTarget() override;
};

class SCustomerCaffeEat : public SCustomerCaffeAbstract {
 public:
  engine::Ref<ModelSeatCaffe> Seat;
  float EatTime = 0.f;
  SCustomerCaffeEat() = default;
  explicit SCustomerCaffeEat(ModelSeatCaffe* seat);
  const char* Name() const override { return "Eat"; }
  engine::Vector3 GetTarget() override;

 private:
  SeatMeal _meal;
};

class SCustomerCaffeExit : public SCustomerCaffeAbstract {
 public:
  const char* Name() const override { return "Exit"; }
  void Enter() override;
  engine::Vector3 GetTarget() override;
};

namespace detail {
template <class T>
constexpr int StateSlot();
template <>
constexpr int StateSlot<SCustomerCaffeCheckout>() { return 0; }
template <>
constexpr int StateSlot<SCustomerCaffeWaitSeat>() { return 1; }
template <>
constexpr int StateSlot<SCustomerCaffeWalkToSeat>() { return 2; }
template <>
constexpr int StateSlot<SCustomerCaffeEat>() { return 3; }
template <>
constexpr int StateSlot<SCustomerCaffeExit>() { return 4; }
}  // namespace detail

template <class T, class... A>
std::shared_ptr<SCustomerCaffeAbstract> ModelCustomerCaffe::NextState(A&&... args) {
  auto& slot = _states[detail::StateSlot<T>()];
  // A state still running a call of its own (it is being replaced from inside
  // that call) is never reset under it: a fresh one is made instead.
  if (!slot || slot.use_count() > 1) {
    slot = std::make_shared<T>(std::forward<A>(args)...);
  } else {
    T* state = static_cast<T*>(slot.get());
    state->~T();
    ::new (static_cast<void*>(state)) T(std::forward<A>(args)...);
  }
  return slot;
}

}  // namespace Customers::Cafe
