#pragma once
// The sellable goods kind (GoodsDefinition), a cashier level's service time
// (CashboxLevel) and the spawn cooldown of the venue spawners
// (CustomerSpawnTimer), and the order size drawn from a spawner's rows
// (OrderAmountRows).

#include <optional>
#include <string_view>
#include <vector>

#include "engine/Math.h"

#include "core/utils/PerlinSequence.h"
#include "world/stacking/StackableDefinition.h"

namespace Customers::Common {

class GoodsDefinition : public World::Stacking::StackableDefinition {
  BRIO_ASSET(GoodsDefinition)

 public:
  // Owed for one item of this kind once a customer has eaten it.
  int tips = 0;
};

struct CashboxLevel {
  float cooldown = 1.f;
  friend bool operator==(const CashboxLevel&, const CashboxLevel&) = default;
};

// A cooldown between minCooldown and minCooldown + noiseSpread², shaped by a
// smooth noise. A new timer waits for nothing.
struct CustomerSpawnTimer {
  float minCooldown = 0.f;
  float noiseScrolling = 1.f;
  float noiseSpread = 10.f;
  float Timer = 0.f;

  // Counts the frame's game time down; true while time is left. Call it only
  // on frames where a spawn could happen, so the cooldown pauses otherwise.
  bool IsWaiting();
  void Reset();

  friend bool operator==(const CustomerSpawnTimer& a, const CustomerSpawnTimer& b) {
    return a.minCooldown == b.minCooldown && a.noiseScrolling == b.noiseScrolling && a.noiseSpread == b.noiseSpread;
  }

 private:
  std::optional<Core::Utils::PerlinSequence> _noise;
};

// An order size drawn from the row of `amountData` picked by the seat count
// (clamped to the last row): a random int in [x, y], or x when y <= x. No rows
// gives 1 (logged once as a content error); a draw below 1 is raised to 1 and
// warned about once per row.
class OrderAmountRows {
 public:
  int Roll(const std::vector<engine::Vector2Int>& amountData, int seatCount, std::string_view owner,
           const engine::Instance* context);

 private:
  std::vector<bool> _warnedRows;
};

}  // namespace Customers::Common
