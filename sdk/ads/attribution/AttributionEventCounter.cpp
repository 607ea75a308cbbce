/*
 * Keeps five integer counts and sends an attribution event when one of them reaches a listed
 * milestone. The counts sit in per-world state, filled from one separated string on first access,
 * and each change writes the whole string back. Initialize starts the session timer and works out
 * the retention days; IncrementValue moves a count by one and SetValue raises it to a new high,
 * and both go through SendMilestone and Save. AttributionEvents stands apart: it sends plain
 * events and touches no count.
 */
#include "sdk/ads/attribution/AttributionEventCounter.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "engine/Cancel.h"
#include "engine/Prefs.h"
#include "engine/Task.h"
#include "engine/WorldLocal.h"
#include "sdk/core/facades/ZephyrKit.h"

namespace ZephyrGames::ZephyrKit {

using C = AttributionEventCounter;

// The first number is the slot in the stored string. Renumbering the kinds would give existing
// players the count of another kind.
const C::EventType C::Retention{0, false, "retention", "Retention_D{0}", {1, 3, 7, 14}};
const C::EventType C::RvWatched{1, true, "rv_watched", "RV_watched_{0}", {2, 5, 10, 20, 30, 40, 50, 60, 70}};
const C::EventType C::IsWatched{
    2, true, "is_watched", "IS_watched_{0}", {1, 2, 3, 5, 10, 15, 20, 25, 30, 40, 50, 60, 70, 80}};
const C::EventType C::SessionTime{3, false, "session_time", "Session_time_{0}", {5, 10, 20, 30}};
const C::EventType C::LevelAchieved{4, true, "level_achieved", "Level_achieved_{0}",
                                    {5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 130, 160, 190, 250, 300, 400, 500,
                                     600, 700}};

const std::array<const C::EventType*, 5>& C::AllEventTypes() {
  static const std::array<const EventType*, 5> all{&Retention, &RvWatched, &IsWatched, &SessionTime, &LevelAchieved};
  return all;
}

namespace {

std::chrono::sys_days LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0. The result is a calendar day, so an install at
  // 23:59 reaches day 1 a minute later.
  return std::chrono::sys_days{std::chrono::year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
}

struct CounterState {
  explicit CounterState(engine::World&) {
    const std::string data = engine::Prefs::GetString(C::DATA_STORAGE_KEY);
    std::size_t start = 0;
    // A short string leaves the other counts at 0 and extra fields are ignored: "3|5" loads as 3,
    // 5, 0, 0, 0.
    for (std::size_t i = 0; i < counts.size() && start <= data.size(); ++i) {
      // The last field has no separator after it; the clamp turns "not found" into the end of the
      // text, and start then passes the end and stops the loop.
      const std::size_t end = std::min(data.find(C::DATA_STORAGE_SEPARATOR, start), data.size());
      if (data.empty()) break;
      counts[i] = C::ParseCount(std::string_view(data).substr(start, end - start));
      start = end + 1;
    }
  }
  // Ends the session timer together with the world, since the timer holds a token from this
  // source.
  ~CounterState() { stop.Cancel(); }
  std::array<int, 5> counts{};
  C::DateSource today = LocalToday;
  bool initialized = false;
  engine::CancelSource stop;
};

CounterState& State() { return engine::WorldLocal<CounterState>::Get(); }

void SendMilestone(const C::EventType& kind, int value) {
  for (int v : kind.PossibleValues) {
    // Only an exact match sends: a retention of 3 gives "Retention_D3", a retention of 4 nothing.
    if (v != value) continue;
    std::string name(kind.FormatString);
    name.replace(name.find("{0}"), 3, std::to_string(value));
    ZephyrKit::BridgeAnalytics().TrackAttributionEvent(name);
    return;
  }
}

// The world's autosave takes the store to disk.
void Save() {
  const auto& counts = State().counts;
  std::string data;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) data += C::DATA_STORAGE_SEPARATOR;
    data += std::to_string(counts[i]);
  }
  engine::Prefs::SetString(C::DATA_STORAGE_KEY, data);
}

engine::Task<> RunSessionTimer(engine::CancelToken stop) {
  int minutes = 0;
  for (;;) {
    auto wait = engine::Delay(60.0, engine::TimeKind::Real, stop);
    co_await wait;
    // The minutes start from 0 in each run, and SetValue ignores those not above the stored
    // record. With 12 stored, minutes 1 to 12 change nothing and minute 20 sends
    // "Session_time_20".
    C::SetValue(C::SessionTime, ++minutes);
  }
}

}  // namespace

int C::ParseCount(std::string_view text) {
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars would take a minus sign itself, so without this test "--5" would pass as a number.
  if (text.empty() || text.front() == '+' || text.front() == '-') return 0;
  // Wider than int because the sign is applied last: the digits of -2147483648 do not fit an int
  // until they are negated.
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

std::optional<std::chrono::sys_days> C::ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t at, std::size_t len, int& out) {
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + len, out);
    // from_chars accepts a leading minus and stops early at a bad character; the digit and end
    // tests turn away a year of "-123" and a month of "1x".
    return error == std::errc() && end == text.data() + at + len && std::isdigit(static_cast<unsigned char>(text[at]));
  };
  int y = 0, m = 0, d = 0;
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                         std::chrono::day{static_cast<unsigned>(d)}};
  // Without this check 2023-02-30 would roll over to 2 March in the conversion below.
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date};
}

std::string C::FormatDate(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

void C::IncrementValue(const EventType& kind) {
  // Thrown before the state is touched, so a refused call changes and sends nothing.
  if (!kind.CanBeIncremented) throw std::invalid_argument("Event type cannot be incremented.");
  int& count = State().counts[kind.Index];
  ++count;
  SendMilestone(kind, count);
  Save();
}

void C::SetValue(const EventType& kind, int value) {
  int& count = State().counts[kind.Index];
  // Also covers a clock set back: a smaller or negative retention leaves the record as it was.
  if (value <= count) return;
  // The old count marks where to begin: a retention going from 0 to 8 sends days 1, 3 and 7, while
  // one going from 3 to 8 sends only day 7.
  const int old = count;
  count = value;
  // Only the kind's own values can match; walking them keeps a huge jump cheap.
  for (int v : kind.PossibleValues)
    if (v > old && v <= value) SendMilestone(kind, v);
  Save();
}

void C::Initialize() {
  auto& state = State();
  if (state.initialized) return;
  state.initialized = true;
  engine::Spawn(RunSessionTimer(state.stop.Token()));
  const auto today = state.today();
  auto install = ParseDate(engine::Prefs::GetString(INSTALL_DATE_STORAGE_KEY));
  // A missing or unreadable date counts as an install today; the retention is then 0, which sends
  // nothing.
  if (!install) {
    install = today;
    engine::Prefs::SetString(INSTALL_DATE_STORAGE_KEY, FormatDate(today));
  }
  // Installed on 1 March and started on 8 March gives 7.
  SetValue(Retention, static_cast<int>((today - *install).count()));
}

int C::GetValue(const EventType& kind) { return State().counts[kind.Index]; }

// An empty function brings back the local date, so Initialize can call the source without a check.
void C::SetDateSource(DateSource source) { State().today = source ? std::move(source) : DateSource(LocalToday); }

void AttributionEvents::TrackRewardedWatched() { ZephyrKit::BridgeAnalytics().TrackAttributionEvent("rv_watched"); }

void AttributionEvents::TrackInterstitialWatched() {
  ZephyrKit::BridgeAnalytics().TrackAttributionEvent("is_watched");
}

void AttributionEvents::TrackLevelCompleted(int levelId) {
  ZephyrKit::BridgeAnalytics().TrackAttributionEvent("level_completed",
                                                     AttributionParameters{{"level_id", std::to_string(levelId)}});
}

}  // namespace ZephyrGames::ZephyrKit
