#pragma once
// Where processed log messages go. Outputs are plug-ins: every registered class
// implementing ILogOutput is created when the stream logger factory is made.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "sdk/core/foundation/Exceptions.h"
#include "sdk/logging/LogMessage.h"

namespace Zephyr::Sdk::Logging {

class ILogOutput {
 public:
  virtual ~ILogOutput() = default;
  virtual void Initialize() = 0;
  // Called on a worker thread, one batch at a time.
  virtual void Push(const std::vector<LogMessage>& messages) = 0;
};

// The output cannot work any more and must be removed.
class LogOutputUnusableException : public Foundation::SdkException {
 public:
  using SdkException::SdkException;
  std::string_view TypeName() const override { return "LogOutputUnusableException"; }
};

// One batch failed; the output stays.
class LogMessageProcessingException : public Foundation::SdkException {
 public:
  using SdkException::SdkException;
  std::string_view TypeName() const override { return "LogMessageProcessingException"; }
};

// A list of outputs shared between threads: readers take a snapshot, writers
// replace the whole list.
class LogOutputList {
 public:
  using List = std::vector<std::shared_ptr<ILogOutput>>;
  explicit LogOutputList(List outputs = {})
      : list_(std::make_shared<const List>(std::move(outputs))), size_(list_->size()) {}

  std::shared_ptr<const List> Snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
  }
  void Replace(List outputs) {
    auto fresh = std::make_shared<const List>(std::move(outputs));
    std::lock_guard lock(mutex_);
    list_ = std::move(fresh);
    size_.store(list_->size());
  }
  void Remove(const ILogOutput* output) {
    std::lock_guard lock(mutex_);
    List copy = *list_;
    std::erase_if(copy, [output](const auto& o) { return o.get() == output; });
    list_ = std::make_shared<const List>(std::move(copy));
    size_.store(list_->size());
  }
  // Read on every routed message: no lock.
  bool Empty() const { return size_.load(std::memory_order_relaxed) == 0; }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_;
  std::atomic<std::size_t> size_;
};

}  // namespace Zephyr::Sdk::Logging
