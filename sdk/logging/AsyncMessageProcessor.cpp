/*
 * Callers append to a buffer under _bufferLock, and one worker swaps the whole buffer out and
 * pushes it with the lock released, so a slow output does not hold up Add. Stop first lets the
 * worker finish, then flushes what is left on its own thread. After that the processor cannot be
 * started again.
 */
#include "sdk/logging/AsyncMessageProcessor.h"

#include "engine/Console.h"
#include "sdk/core/foundation/ReflectionUtility.h"

namespace Zephyr::Sdk::Logging {

AsyncMessageProcessor::AsyncMessageProcessor(std::shared_ptr<LogOutputList> outputs, ILogger* logger)
    : _logOutputs(outputs ? std::move(outputs) : std::make_shared<LogOutputList>()), _logger(logger) {}

AsyncMessageProcessor::~AsyncMessageProcessor() { Stop(); }

bool AsyncMessageProcessor::Add(LogMessage&& message) {
  bool wake;
  {
    std::lock_guard lock(_bufferLock);
    // Refused as soon as Stop has begun, before the move, so the caller still holds the intact
    // message.
    if (_stopping || _stopped) return false;
    _buffer.push_back(std::move(message));
    // Once is enough: a worker that is busy flushing finds the buffer full when it comes back.
    wake = _buffer.size() == kWakeAbove + 1;
  }
  // The eleventh waiting message gives the signal; smaller batches wait for the worker's timeout.
  if (wake) _wake.notify_one();
  return true;
}

void AsyncMessageProcessor::StartProcessing() {
  std::lock_guard lock(_bufferLock);
  if (_processingTask.joinable() || _stopped) return;
  _processingTask = std::thread([this] { ProcessOnWorkerThread(); });
}

void AsyncMessageProcessor::Stop() {
  {
    std::lock_guard lock(_bufferLock);
    if (_stopped) return;
    _stopping = true;
  }
  _wake.notify_all();
  // Joined without the lock, because the worker needs it to take its last batch.
  if (_processingTask.joinable()) _processingTask.join();
  std::vector<LogMessage> rest;
  {
    std::lock_guard lock(_bufferLock);
    rest.swap(_buffer);  // what came before the worker started, if it never did
    _stopped = true;
  }
  if (!rest.empty()) Flush(rest);
}

void AsyncMessageProcessor::ProcessOnWorkerThread() {
  std::vector<LogMessage> batch;  // reused for every batch
  for (;;) {
    {
      std::unique_lock lock(_bufferLock);
      while (_buffer.empty() && !_stopping) _wake.wait_for(lock, kProcessingInterval);
      // Stopping alone does not end the loop: a filled buffer is still flushed first.
      if (_buffer.empty() && _stopping) return;
      batch.swap(_buffer);
    }
    Flush(batch);
    batch.clear();
  }
}

void AsyncMessageProcessor::Flush(std::vector<LogMessage>& batch) {
  auto outputs = _logOutputs->Snapshot();
  for (std::size_t i = outputs->size(); i-- > 0;) {
    const auto& output = (*outputs)[i];
    const ILogOutput& target = *output;
    // Caught per output, so the others still get the batch; an exception leaving the thread's
    // function would terminate the program.
    try {
      output->Push(batch);
    } catch (const LogOutputUnusableException&) {
      _logOutputs->Remove(output.get());
      if (_logger)
        _logger->LogError("Log output of type " + Foundation::ReflectionUtility::FullNameOf(typeid(target)) +
                              " threw a LogOutputUnusableException, removing it from log output list.",
                          std::current_exception());
    } catch (const std::exception& e) {
      engine::Console::LogException(e);
    } catch (...) {
      engine::Console::LogUnknownException();
    }
  }
}

}  // namespace Zephyr::Sdk::Logging
