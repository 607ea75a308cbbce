#pragma once
// A state machine over one subject with exactly one current state object. It
// has no tick of its own: the owner calls its state family's operations on
// State(), and states switch with ChangeState.
//
//   class SWalk : public SCustomerAbstract { void Enter() override { ... ChangeState<SPay>(); } };
//   FSM<ModelCustomer, SCustomerAbstract> Fsm;   Fsm.Init(this, std::make_shared<SWalk>());
//
// A state replaced while one of its own calls is running stays alive until the
// end of the frame, so `this` in that call never dangles. A switch requested
// while a state is exiting is applied once the switch in progress completes
// (re-entering the exit would recurse without end).

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/fsm/Retire.h"
#include "engine/Errors.h"

namespace Core::Fsm {

template <class TSubject, class TState>
class FSM;

template <class TSubject, class TState>
class AState {
 public:
  using Machine = FSM<TSubject, TState>;

  AState() = default;
  AState(const AState&) = delete;
  AState& operator=(const AState&) = delete;
  virtual ~AState() = default;

  virtual void Enter() {}
  virtual void Exit() {}

  // The machine's subject.
  TSubject& Subject() const {
    if (_fsm == nullptr || _fsm->Subject == nullptr) throw engine::InvalidOperationError("FSM not initialized");
    return *_fsm->Subject;
  }
  Machine* GetMachine() const { return _fsm; }

  void ChangeState(std::shared_ptr<TState> next) {
    if (_fsm == nullptr) throw engine::InvalidOperationError("FSM not initialized");
    _fsm->SetState(std::move(next));
  }
  // A fresh T for every call: two visits never share fields.
  template <class T>
    requires std::is_base_of_v<TState, T>
  void ChangeState() {
    ChangeState(std::make_shared<T>());
  }

 private:
  friend class FSM<TSubject, TState>;
  Machine* _fsm = nullptr;  // the machine the state was entered in; kept after exit
};

template <class TSubject, class TState>
class FSM {
 public:
  TSubject* Subject = nullptr;

  FSM() = default;
  FSM(const FSM&) = delete;
  FSM& operator=(const FSM&) = delete;

  // Stores the subject and enters the initial state; no state is exited.
  void Init(TSubject* subject, std::shared_ptr<TState> initial) {
    Require(initial);
    Subject = subject;
    Retire(std::exchange(_state, nullptr));
    EnterState(std::move(initial));
  }

  bool IsInitialized() const { return _state != nullptr; }

  TState& State() const {
    if (!_state) throw engine::InvalidOperationError("FSM not initialized");
    return *_state;
  }

  // Exit of the current state, then the new one becomes current and enters.
  // When Exit throws, the current state stays.
  void SetState(std::shared_ptr<TState> next) {
    Require(next);
    if (exiting_ > 0) {
      pending_.push_back(std::move(next));
      return;
    }
    std::shared_ptr<TState> old = _state;
    if (old) {
      ++exiting_;
      try {
        old->Exit();
      } catch (...) {
        --exiting_;
        pending_.clear();
        throw;
      }
      --exiting_;
    }
    std::vector<std::shared_ptr<TState>> requested;
    requested.swap(pending_);
    if (_state == old) Retire(std::move(_state));
    EnterState(std::move(next));
    for (auto& r : requested) SetState(std::move(r));
  }

 private:
  static void Require(const std::shared_ptr<TState>& s) {
    if (!s) throw engine::InvalidOperationError("FSM: the state to enter is none");
  }
  static void Retire(std::shared_ptr<TState> s) {
    if (s) detail::KeepUntilFrameEnd(std::move(s));
  }
  void EnterState(std::shared_ptr<TState> s) {
    _state = s;
    static_cast<AState<TSubject, TState>&>(*s)._fsm = this;
    s->Enter();  // `s` keeps it alive even if Enter switches again
  }

  std::shared_ptr<TState> _state;
  int exiting_ = 0;
  std::vector<std::shared_ptr<TState>> pending_;
};

}  // namespace Core::Fsm
