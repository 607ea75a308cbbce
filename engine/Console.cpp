/*
 * Collects log entries in one queue, oldest first, that threads share under a mutex. The logging
 * helpers all go through Write, which fills in the entry, optionally echoes it to stderr, and
 * drops the oldest one when the limit is passed. Readers hand out copies or move the entries out,
 * so their results stay valid while logging goes on.
 */
#include "engine/Console.h"

#include <cstdio>
#include <deque>

#include "engine/Instance.h"
#include "engine/Time.h"

namespace engine {
namespace {

struct ConsoleState {
  std::mutex mutex;
  std::deque<LogEntry> entries;
  bool echo = false;
  LogType echoMin = LogType::Log;
  std::size_t capacity = 100000;
};

ConsoleState& State() {
  static ConsoleState* s = new ConsoleState();  // outlives every static user
  return *s;
}

}  // namespace

std::string_view ToString(LogType type) {
  switch (type) {
    case LogType::Log: return "Log";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

void Console::Write(LogType type, std::string_view message, const Instance* context) {
  LogEntry e;
  e.type = type;
  e.text = std::string(message);
  if (context != nullptr) {
    // Id and name are captured now instead of keeping the pointer, so the entry can outlive the
    // instance.
    e.context = context->Id().Packed();
    e.contextName = context->DebugName();
  }
  e.thread = std::this_thread::get_id();
  e.frame = Time::FrameCountSafe();
  auto& s = State();
  // Taken only after DebugName has run: an override that logged while the lock was held would
  // deadlock.
  std::lock_guard lock(s.mutex);
  // The enum's numeric order serves as severity, so reordering LogType changes what is echoed.
  if (s.echo && static_cast<int>(type) >= static_cast<int>(s.echoMin)) {
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(ToString(type).size()), ToString(type).data(),
                 static_cast<int>(e.text.size()), e.text.data());
  }
  s.entries.push_back(std::move(e));
  // Capacity 0 means no limit. With 3, the fourth entry pushes out the first.
  if (s.capacity != 0 && s.entries.size() > s.capacity) s.entries.pop_front();
}

void Console::Log(std::string_view m, const Instance* c) { Write(LogType::Log, m, c); }
void Console::LogWarning(std::string_view m, const Instance* c) { Write(LogType::Warning, m, c); }
void Console::LogError(std::string_view m, const Instance* c) { Write(LogType::Error, m, c); }
void Console::LogException(const std::exception& ex, const Instance* c) { Write(LogType::Exception, ex.what(), c); }
void Console::LogUnknownException(const Instance* c) { Write(LogType::Exception, "unknown exception", c); }

std::vector<LogEntry> Console::Entries() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return {s.entries.begin(), s.entries.end()};
}

std::vector<LogEntry> Console::Take() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Moving and clearing under one lock means an entry written meanwhile is neither lost nor
  // returned twice.
  std::vector<LogEntry> out(std::make_move_iterator(s.entries.begin()), std::make_move_iterator(s.entries.end()));
  s.entries.clear();
  return out;
}

void Console::Clear() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.entries.clear();
}

std::size_t Console::Count(LogType type) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::size_t n = 0;
  for (auto& e : s.entries) n += e.type == type ? 1 : 0;
  return n;
}

bool Console::Contains(LogType type, std::string_view text) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  for (auto& e : s.entries)
    if (e.type == type && e.text == text) return true;
  return false;
}

bool Console::ContainsSubstring(LogType type, std::string_view part) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // An empty part matches any entry of the type, since find then succeeds at position 0.
  for (auto& e : s.entries)
    if (e.type == type && e.text.find(part) != std::string::npos) return true;
  return false;
}

std::vector<std::string> Console::Texts(LogType type) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> out;
  for (auto& e : s.entries)
    if (e.type == type) out.push_back(e.text);
  return out;
}

void Console::SetEcho(bool on, LogType min) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Both change under one lock, so Write never pairs the new switch with the old threshold.
  s.echo = on;
  s.echoMin = min;
}

void Console::SetCapacity(std::size_t max) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Nothing is dropped here; the limit is looked at on the next Write.
  s.capacity = max;
}

}  // namespace engine
