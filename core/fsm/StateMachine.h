#pragma once
// A machine over one subject holding one state object per added state type,
// with guarded transitions.
//
//   StateMachine<Npc> m(this);
//   m.AddState<Walk>(); m.AddState<Talk>();
//   m.AddTransition<Walk, Talk>([this] { return NearPlayer(); });
//   m.AddAnyTransition<Walk>([this] { return Lost(); });
//   m.ChangeState<Walk>();
//   m.Run();  // each frame: the first transition that holds, then the current state's Run
//
// Switching to the type that is already current does nothing. A switch
// requested while a state is exiting is applied after the switch in progress.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/Errors.h"
#include "engine/TypeName.h"

namespace Core::Fsm {

namespace detail {
// A machine destroyed while one of its states runs (a state may end its own
// subject) leaves its states here; the outermost Run on the thread frees them.
inline thread_local int runDepth = 0;
inline thread_local std::vector<std::shared_ptr<void>> orphanedStates;

struct RunScope {
  RunScope() { ++runDepth; }
  ~RunScope() {
    if (--runDepth == 0 && !orphanedStates.empty()) {
      std::vector<std::shared_ptr<void>> freed;
      freed.swap(orphanedStates);
    }
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};
}  // namespace detail

template <class TSubject>
class StateMachine {
 public:
  class State {
   public:
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    virtual ~State() = default;

    virtual void Enter() {}
    virtual void Run() {}
    virtual void Exit() {}

   protected:
    TSubject& Subject() const { return machine_->GetSubject(); }
    StateMachine& Machine() const { return *machine_; }

   private:
    friend class StateMachine;
    StateMachine* machine_ = nullptr;
  };

  explicit StateMachine(TSubject* subject = nullptr) : subject_(subject) {}
  StateMachine(const StateMachine&) = delete;
  StateMachine& operator=(const StateMachine&) = delete;
  ~StateMachine() {
    if (detail::runDepth == 0) return;
    for (Slot& slot : states_) detail::orphanedStates.push_back(std::move(slot.state));
  }

  TSubject& GetSubject() const {
    if (subject_ == nullptr) throw engine::InvalidOperationError("StateMachine has no subject");
    return *subject_;
  }
  void SetSubject(TSubject* subject) { subject_ = subject; }

  // One object per type; adding a type twice is a programming error.
  template <class T, class... Args>
    requires std::is_base_of_v<State, T>
  T& AddState(Args&&... args) {
    if (Find(typeid(T)) != kNone)
      throw engine::InvalidOperationError("State " + std::string(engine::TypeName<T>()) + " already added");
    auto state = std::make_shared<T>(std::forward<Args>(args)...);
    state->machine_ = this;
    T& ref = *state;
    states_.push_back(Slot{typeid(T), std::move(state)});
    return ref;
  }

  template <class T>
  T* GetState() const {
    const std::size_t i = Find(typeid(T));
    return i != kNone ? static_cast<T*>(states_[i].state.get()) : nullptr;
  }

  template <class T>
  void ChangeState() {
    const std::size_t i = Find(typeid(T));
    if (i == kNone) throw engine::InvalidOperationError("You didn't add the <" + std::string(engine::TypeName<T>()) + "> state!");
    Switch(i);
  }

  template <class TFrom, class TTo>
  void AddTransition(std::function<bool()> condition) {
    transitions_.push_back(Transition{typeid(TFrom), typeid(TTo), std::move(condition), false});
  }
  template <class TTo>
  void AddAnyTransition(std::function<bool()> condition) {
    anyTransitions_.push_back(Transition{typeid(void), typeid(TTo), std::move(condition), true});
  }

  bool TransitionsEnabled() const { return transitionsEnabled_; }
  void SetTransitionsEnabled(bool enabled) { transitionsEnabled_ = enabled; }

  // The first transition whose condition holds (from any state first, then
  // from the current one) is applied, then the current state runs.
  void Run() {
    if (transitionsEnabled_) {
      // By index: a condition may add transitions.
      std::optional<std::type_index> to;
      for (std::size_t i = 0; !to && i < anyTransitions_.size(); ++i)
        if (Holds(anyTransitions_[i])) to = anyTransitions_[i].to;
      for (std::size_t i = 0; !to && current_ != kNone && i < transitions_.size(); ++i)
        if (transitions_[i].from == states_[current_].type && Holds(transitions_[i])) to = transitions_[i].to;
      if (to) {
        const std::size_t target = Find(*to);
        if (target == kNone) throw engine::InvalidOperationError("Transition to a state that was not added");
        Switch(target);
      }
    }
    if (current_ != kNone) {
      // No reference count per frame: the scope keeps the state alive if the
      // machine goes while it runs.
      State* state = states_[current_].state.get();
      detail::RunScope scope;
      state->Run();
    }
  }

  State* CurrentState() const { return current_ != kNone ? states_[current_].state.get() : nullptr; }
  template <class T>
  bool IsIn() const {
    return current_ != kNone && states_[current_].type == typeid(T);
  }

 private:
  struct Slot {
    std::type_index type;
    std::shared_ptr<State> state;
  };
  struct Transition {
    std::type_index from;
    std::type_index to;
    std::function<bool()> condition;
    bool any;
  };

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t Find(std::type_index type) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
      if (states_[i].type == type) return i;
    return kNone;
  }
  static bool Holds(const Transition& t) { return t.condition && t.condition(); }

  void Switch(std::size_t target) {
    if (exiting_ > 0) {
      pending_.push_back(target);
      return;
    }
    if (target == current_) return;
    if (current_ != kNone) {
      std::shared_ptr<State> old = states_[current_].state;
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
    std::vector<std::size_t> requested;
    requested.swap(pending_);
    current_ = target;
    std::shared_ptr<State> pin = states_[target].state;
    pin->Enter();
    for (std::size_t r : requested) Switch(r);
  }

  TSubject* subject_ = nullptr;
  std::vector<Slot> states_;  // indices are stable: states are never removed
  std::vector<Transition> transitions_;
  std::vector<Transition> anyTransitions_;
  std::size_t current_ = kNone;
  bool transitionsEnabled_ = true;
  int exiting_ = 0;
  std::vector<std::size_t> pending_;
};

}  // namespace Core::Fsm
