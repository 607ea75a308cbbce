#pragma once
// Cancellation: a CancelSource cancels the CancelTokens it hands out. Thread-safe.
// An await given a token resumes (in the next per-frame stage) with
// OperationCancelledError once the token is cancelled; that error is never logged.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace engine {

class OperationCancelledError : public std::runtime_error {
 public:
  OperationCancelledError() : std::runtime_error("The operation was canceled.") {}
};

namespace detail {
struct CancelState {
  std::mutex mutex;
  std::condition_variable cv;
  bool cancelled = false;
  std::uint64_t nextId = 1;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;

  void Cancel();
};
}  // namespace detail

class CancelToken {
 public:
  using RegistrationId = std::uint64_t;

  CancelToken() = default;  // a token that is never cancelled
  explicit CancelToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}

  bool CanBeCancelled() const { return state_ != nullptr; }
  bool IsCancelled() const;
  void ThrowIfCancelled() const {
    if (IsCancelled()) throw OperationCancelledError();
  }
  // Runs fn once when cancelled: on the cancelling thread, or at once (here)
  // when already cancelled. Returns 0 when fn ran at once or can never run.
  RegistrationId Register(std::function<void()> fn) const;
  void Unregister(RegistrationId id) const;
  // Blocks the calling (worker) thread until cancelled or `seconds` of wall time
  // passed; true when cancelled. Never call it on the main thread.
  bool WaitFor(double seconds) const;

  // Cancelled when either is.
  static CancelToken Linked(const CancelToken& a, const CancelToken& b);

  const std::shared_ptr<detail::CancelState>& State() const { return state_; }
  friend bool operator==(const CancelToken& a, const CancelToken& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<detail::CancelState> state_;
};

class CancelSource {
 public:
  CancelSource() : state_(std::make_shared<detail::CancelState>()) {}
  CancelToken Token() const { return CancelToken(state_); }
  void Cancel() { state_->Cancel(); }
  bool IsCancelled() const { return Token().IsCancelled(); }

 private:
  std::shared_ptr<detail::CancelState> state_;
};

}  // namespace engine
