#pragma once
// The small in-memory game state the ad policies are asked against: time since
// start-up, levels completed this session, and per ad format the number of
// impressions and the moment of the last one. Nothing here is saved. Main
// thread only: the ad layer records impressions from its main-thread handling
// of the provider's event, never on the provider's thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Cancel.h"
#include "engine/Task.h"
#include "sdk/core/facades/AdRecords.h"
#include "sdk/core/facades/AnalyticsEvent.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Ads {

// Ticks of 100 ns.
using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

TimeSpan TimeSpanFromSeconds(double seconds);
double TotalSeconds(TimeSpan span);
// The short general form "[-][d:]h:mm:ss[.FFFFFFF]": 300 s is "0:05:00", 90.5 s "0:01:30.5".
std::string FormatTimeSpanG(TimeSpan span);

struct GameSessionSnapshot {
  int LevelsCompleted = 0;
  TimeSpan TimeSinceGameLaunch{0};
  friend bool operator==(const GameSessionSnapshot&, const GameSessionSnapshot&) = default;
};

class IGameClock {
 public:
  virtual ~IGameClock() = default;
  virtual TimeSpan TimeSinceStartup() const = 0;
  // Whole milliseconds; resumes on the main thread.
  virtual engine::Task<> Delay(TimeSpan span, engine::CancelToken token) = 0;
  // Until the token is cancelled: wait `interval`, then call. The first call comes
  // one interval after scheduling; each wait starts when the previous call has
  // returned, and a long frame gives one call, not a burst of missed ones.
  virtual void ScheduleCallback(std::function<void()> callback, TimeSpan interval, engine::CancelToken token) = 0;
};

// Over the engine's real-time clock and delays.
class RuntimeGameClock final : public IGameClock {
 public:
  TimeSpan TimeSinceStartup() const override;
  engine::Task<> Delay(TimeSpan span, engine::CancelToken token) override;
  // A callback that throws is logged and the schedule goes on.
  void ScheduleCallback(std::function<void()> callback, TimeSpan interval, engine::CancelToken token) override;
};

class IGameState {
 public:
  virtual ~IGameState() = default;
  virtual bool IsFirstGameSession() const = 0;
  virtual IGameClock& GameClock() const = 0;
  virtual int LevelCompletedCount() const = 0;
  virtual bool TryGetLastImpressionGameSnapshot(AdType type, GameSessionSnapshot& snapshot) const = 0;
  // 0 when none.
  virtual int GetAdImpressionCount(AdType type) const = 0;
};

class AdsGameState final : public IGameState {
 public:
  AdsGameState(bool isFirstGameSession, std::shared_ptr<IGameClock> clock);
  ~AdsGameState() override;
  AdsGameState(const AdsGameState&) = delete;
  AdsGameState& operator=(const AdsGameState&) = delete;

  bool IsFirstGameSession() const override { return _isFirstGameSession; }
  IGameClock& GameClock() const override { return *_gameClock; }
  std::shared_ptr<IGameClock> GameClockPtr() const { return _gameClock; }
  int LevelCompletedCount() const override { return _levelCompletedCount; }
  bool TryGetLastImpressionGameSnapshot(AdType type, GameSessionSnapshot& snapshot) const override;
  int GetAdImpressionCount(AdType type) const override;
  // Cancelled when the application quits.
  engine::CancelToken GameQuitCancellationToken() const { return _gameQuitCancellationTokenSource.Token(); }

  void RecordLevelCompleted() { ++_levelCompletedCount; }
  void RecordAdImpression(AdType type);

 private:
  bool _isFirstGameSession;
  std::shared_ptr<IGameClock> _gameClock;
  int _levelCompletedCount = 0;
  std::map<AdType, int> _impressionCount;
  std::map<AdType, GameSessionSnapshot> _lastImpressionSessionSnapshot;
  engine::CancelSource _gameQuitCancellationTokenSource;
  engine::Application::ListenerId _quitListener = 0;
};

// Owns the game state: counts the tracked level completions and the full-screen
// impressions the ad layer reports (from its main-thread handling of each
// provider's AdShown; banner impressions are not recorded).
class AdsGameStateController {
 public:
  // isFirstGameSession is the SDK core's onboarding flag, read once by the caller.
  explicit AdsGameStateController(bool isFirstGameSession,
                                  std::shared_ptr<IGameClock> clock = std::make_shared<RuntimeGameClock>());
  ~AdsGameStateController();
  AdsGameStateController(const AdsGameStateController&) = delete;
  AdsGameStateController& operator=(const AdsGameStateController&) = delete;

  AdsGameState& GameState() { return *_gameState; }
  std::shared_ptr<AdsGameState> GameStatePtr() const { return _gameState; }

  void OnRewardedAdShown() { _gameState->RecordAdImpression(AdType::RewardedVideo); }
  void OnInterstitialAdShown() { _gameState->RecordAdImpression(AdType::Interstitial); }

 private:
  std::shared_ptr<AdsGameState> _gameState;
  ZephyrGames::ZephyrKit::Handler<const ZephyrGames::ZephyrKit::AnalyticsEvent&> _eventTracked;
};

}  // namespace Zephyr::Sdk::Ads
