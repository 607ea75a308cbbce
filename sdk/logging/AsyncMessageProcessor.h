#pragma once
// Buffers messages and hands them to its outputs in batches on a worker thread
// of its own: at the latest about 100 ms after a message was added, or at once
// when more than 10 wait. Stop flushes what is buffered and joins the worker.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sdk/core/foundation/Logger.h"
#include "sdk/logging/LogOutput.h"

namespace Zephyr::Sdk::Logging {

class AsyncMessageProcessor {
 public:
  // None: an empty list of its own. `logger` reports removed outputs and must outlive the processor.
  AsyncMessageProcessor(std::shared_ptr<LogOutputList> outputs, ILogger* logger);
  ~AsyncMessageProcessor();
  AsyncMessageProcessor(const AsyncMessageProcessor&) = delete;

  // From any thread. False once the processor has stopped: the message is left with the caller.
  bool Add(LogMessage&& message);
  void StartProcessing();
  void Stop();

  LogOutputList& LogOutputs() { return *_logOutputs; }
  bool HasOutputs() const { return !_logOutputs->Empty(); }

  static constexpr auto kProcessingInterval = std::chrono::milliseconds(100);
  static constexpr std::size_t kWakeAbove = 10;

 private:
  void ProcessOnWorkerThread();
  void Flush(std::vector<LogMessage>& batch);

  std::shared_ptr<LogOutputList> _logOutputs;
  ILogger* _logger;
  std::mutex _bufferLock;
  std::condition_variable _wake;
  std::vector<LogMessage> _buffer;
  bool _stopping = false;
  bool _stopped = false;
  std::thread _processingTask;
};

}  // namespace Zephyr::Sdk::Logging
