/*
 * Draws the random numbers behind customer arrivals and orders: a spawn cooldown counted down
 * frame by frame, and an order size picked from a table by seat count. Reset arms the timer and
 * IsWaiting runs it down. Roll returns at least 1 whatever the table holds.
 */
#include "customers/common/Goods.h"

#include <algorithm>
#include <string>

#include "engine/Console.h"
#include "engine/Random.h"
#include "engine/Time.h"

namespace Customers::Common {

bool CustomerSpawnTimer::IsWaiting() {
  Timer -= engine::Time::DeltaTime();
  return Timer > 0.f;
}

void CustomerSpawnTimer::Reset() {
  // Built at the first Reset, so later changes to noiseScrolling have no effect on this timer.
  if (!_noise) _noise.emplace(noiseScrolling);
  const float r = engine::Random::Range(0.f, noiseSpread);
  // Squaring favours short waits: with a spread of 10, a draw of 5 adds 25 times the noise, not
  // 50.
  Timer = minCooldown + r * r * _noise->Get();
}

int OrderAmountRows::Roll(const std::vector<engine::Vector2Int>& amountData, int seatCount, std::string_view owner,
                          const engine::Instance* context) {
  if (amountData.empty()) {
    if (_warnedRows.empty()) engine::Console::LogError(std::string(owner) + " has no amountData rows", context);
    _warnedRows.assign(1, true);
    return 1;
  }
  // With three rows, 5 seats use row 2 and a negative count uses row 0.
  const auto row = static_cast<std::size_t>(std::clamp(seatCount, 0, static_cast<int>(amountData.size()) - 1));
  const engine::Vector2Int r = amountData[row];
  const int amount = r.y > r.x ? engine::Random::Range(r.x, r.y) : r.x;
  if (amount >= 1) return amount;
  if (_warnedRows.size() < amountData.size()) _warnedRows.resize(amountData.size(), false);
  if (!_warnedRows[row])
    engine::Console::LogWarning(std::string(owner) + ": amountData row " + std::to_string(row) +
                                    " orders fewer than 1 dish; raised to 1",
                                context);
  _warnedRows[row] = true;
  return 1;
}

}  // namespace Customers::Common
