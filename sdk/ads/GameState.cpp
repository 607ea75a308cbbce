/*
 * Supplies the clock and the session counts that the ad policies read. Spans are counted in 100 ns
 * ticks and cut to whole milliseconds for the engine's delays. The controller's analytics handler
 * feeds level completions into the state, and each recorded impression stores the level count and
 * clock time of that moment. The controller shares ownership of the state, so the handler holds it
 * weakly and is removed in the destructor.
 */
#include "sdk/ads/GameState.h"

#include <cmath>
#include <limits>

#include "engine/Time.h"
#include "sdk/core/facades/Analytics.h"

namespace Zephyr::Sdk::Ads {

namespace {

std::shared_ptr<Logging::ILogger> Log() { return Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.GameState"); }

// Drops fractions of a millisecond, so 15,000 ticks (1.5 ms) give 1. Negative spans give 0, and
// spans beyond the int range give its maximum, about 24.8 days.
int ClampedMilliseconds(TimeSpan span) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
  if (ms <= 0) return 0;
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

// The parameters are taken by value because the coroutine outlives the call that spawned it.
engine::Task<> RunSchedule(std::function<void()> callback, int intervalMs, engine::CancelToken token) {
  try {
    while (!token.IsCancelled()) {
      auto wait = engine::DelayMs(intervalMs, engine::TimeKind::Real, token);
      co_await wait;
      // The inner try keeps one failing call from ending the schedule. Cancellation during the
      // wait is thrown outside it and ends the loop quietly through the outer catch.
      try {
        callback();
      } catch (...) {
        Log()->LogError(std::current_exception());
      }
    }
  } catch (const engine::OperationCancelledError&) {
  }
}

}  // namespace

TimeSpan TimeSpanFromSeconds(double seconds) {
  if (std::isnan(seconds)) return TimeSpan{0};
  const double ticks = seconds * 1e7;
  // As a double the int64 maximum rounds up to 2^63, which no longer fits, so the tests include
  // equality. Without them llround could receive a value it cannot represent.
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  if (ticks >= kMax) return TimeSpan::max();
  if (ticks <= -kMax) return TimeSpan::min();
  return TimeSpan{static_cast<std::int64_t>(std::llround(ticks))};
}

double TotalSeconds(TimeSpan span) { return static_cast<double>(span.count()) / 1e7; }

// For -93,784.25 s the parts are 1 day, 2 h, 3 min, 4 s and 2,500,000 ticks, giving
// "-1:2:03:04.25". Hours are not padded, even after days.
std::string FormatTimeSpanG(TimeSpan span) {
  std::string out;
  // Unsigned, so that the smallest value has a magnitude too.
  std::uint64_t ticks = static_cast<std::uint64_t>(span.count());
  if (span.count() < 0) {
    out += '-';
    ticks = 0 - ticks;
  }
  constexpr std::uint64_t kPerSecond = 10000000;
  const std::uint64_t fraction = ticks % kPerSecond;
  std::uint64_t seconds = ticks / kPerSecond;
  const std::uint64_t days = seconds / 86400;
  seconds %= 86400;
  const std::uint64_t hours = seconds / 3600, minutes = seconds / 60 % 60, secs = seconds % 60;
  auto two = [](std::uint64_t v) {
    std::string s = v < 10 ? "0" : "";
    return s.append(std::to_string(v));
  };
  if (days > 0) out += std::to_string(days) + ":";
  out += std::to_string(hours) + ":" + two(minutes) + ":" + two(secs);
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Leading zeros restore the place value: 5 ms is 50,000 ticks, padded to "0050000" and trimmed
    // to "005". The trimming stops because a nonzero fraction has a nonzero digit.
    digits.insert(0, 7 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    out += "." + digits;
  }
  return out;
}

TimeSpan RuntimeGameClock::TimeSinceStartup() const {
  return TimeSpanFromSeconds(static_cast<double>(engine::Time::RealtimeSinceStartup()));
}

engine::Task<> RuntimeGameClock::Delay(TimeSpan span, engine::CancelToken token) {
  auto wait = engine::DelayMs(ClampedMilliseconds(span), engine::TimeKind::Real, token);
  co_await wait;
}

void RuntimeGameClock::ScheduleCallback(std::function<void()> callback, TimeSpan interval, engine::CancelToken token) {
  // An empty function would throw at every interval and fill the log.
  if (!callback) return;
  engine::Spawn(RunSchedule(std::move(callback), ClampedMilliseconds(interval), std::move(token)));
}

AdsGameState::AdsGameState(bool isFirstGameSession, std::shared_ptr<IGameClock> clock)
    : _isFirstGameSession(isFirstGameSession), _gameClock(std::move(clock)) {
  // GameClock() dereferences the pointer without a check, so it must not stay null.
  if (!_gameClock) _gameClock = std::make_shared<RuntimeGameClock>();
  // The source outlives the listener's removal in the destructor; the listener
  // holds the state, not this object.
  auto source = _gameQuitCancellationTokenSource;
  _quitListener = engine::Application::AddQuitListener([source]() mutable { source.Cancel(); });
}

AdsGameState::~AdsGameState() { engine::Application::RemoveListener(_quitListener); }

// When there was no impression, the caller's snapshot is left unchanged.
bool AdsGameState::TryGetLastImpressionGameSnapshot(AdType type, GameSessionSnapshot& snapshot) const {
  auto it = _lastImpressionSessionSnapshot.find(type);
  if (it == _lastImpressionSessionSnapshot.end()) return false;
  snapshot = it->second;
  return true;
}

int AdsGameState::GetAdImpressionCount(AdType type) const {
  auto it = _impressionCount.find(type);
  return it == _impressionCount.end() ? 0 : it->second;
}

void AdsGameState::RecordAdImpression(AdType type) {
  // Replaces the previous snapshot of this type: after 3 levels, at 120 s, it holds 3 and 120 s.
  // The count below starts from 0 on first use.
  _lastImpressionSessionSnapshot[type] = GameSessionSnapshot{_levelCompletedCount, _gameClock->TimeSinceStartup()};
  ++_impressionCount[type];
}

AdsGameStateController::AdsGameStateController(bool isFirstGameSession, std::shared_ptr<IGameClock> clock)
    : _gameState(std::make_shared<AdsGameState>(isFirstGameSession, std::move(clock))) {
  std::weak_ptr<AdsGameState> weak = _gameState;
  // Kept in a member because the destructor needs the same handler to remove it.
  _eventTracked = ZephyrGames::ZephyrKit::Handler<const ZephyrGames::ZephyrKit::AnalyticsEvent&>(
      [weak](const ZephyrGames::ZephyrKit::AnalyticsEvent& e) {
        // The pointer form gives null for other kinds of event instead of throwing.
        auto* progression = dynamic_cast<const ZephyrGames::ZephyrKit::ProgressionEvent*>(&e);
        if (progression == nullptr || progression->Name != "level_completed") return;
        if (auto state = weak.lock()) state->RecordLevelCompleted();
      });
  ZephyrGames::ZephyrKit::AnalyticsEventTracker::EventTracked().Add(_eventTracked);
}

AdsGameStateController::~AdsGameStateController() {
  ZephyrGames::ZephyrKit::AnalyticsEventTracker::EventTracked().Remove(_eventTracked);
}

}  // namespace Zephyr::Sdk::Ads
