#pragma once
// The engine's console: every message, warning, error and contained exception
// lands here. Tests read it back; the headless run echoes it to stderr.

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

class Instance;

enum class LogType { Log, Warning, Error, Exception };

std::string_view ToString(LogType type);

struct LogEntry {
  LogType type = LogType::Log;
  std::string text;
  std::uint64_t context = 0;  // packed id of the instance the message is about, 0 for none
  std::string contextName;    // name of that instance when it was logged
  std::thread::id thread;
  std::int64_t frame = 0;
};

class Console {
 public:
  static void Log(std::string_view message, const Instance* context = nullptr);
  static void LogWarning(std::string_view message, const Instance* context = nullptr);
  static void LogError(std::string_view message, const Instance* context = nullptr);
  // Text of the entry is `e.what()`.
  static void LogException(const std::exception& e, const Instance* context = nullptr);
  // For catch (...) of something that is not a std::exception.
  static void LogUnknownException(const Instance* context = nullptr);

  static void Write(LogType type, std::string_view message, const Instance* context = nullptr);

  // Capture, for tests and the headless run.
  static std::vector<LogEntry> Entries();
  static std::vector<LogEntry> Take();  // returns and clears
  static void Clear();
  static std::size_t Count(LogType type);
  static bool Contains(LogType type, std::string_view text);          // exact text
  static bool ContainsSubstring(LogType type, std::string_view part);  // text contains part
  static std::vector<std::string> Texts(LogType type);

  // Echo of each entry to stderr at or above `min` (off by default).
  static void SetEcho(bool on, LogType min = LogType::Log);
  // Upper bound on kept entries (oldest dropped first); 0 keeps everything.
  static void SetCapacity(std::size_t max);
};

}  // namespace engine
