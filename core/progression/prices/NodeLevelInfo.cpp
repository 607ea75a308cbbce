/*
 * Turns the price lines of a level into the entries to charge, the two labels and the progress
 * ratio. Each of these methods walks the lines anew and reads the amounts at that moment, so a
 * changed remote value counts from the next call. The two labels share the line format of
 * AppendLine and the trimming of Finish. Validate must run first on a level in the older form: the
 * others read price alone and take such a level as having none.
 */
#include "core/progression/prices/NodeLevelInfo.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "core/utils/SiNumber.h"
#include "engine/Console.h"

namespace Core::Progression::Prices {
namespace {

using World::Looting::LootableDefinition;

const LootableDefinition& CurrencyOf(const PriceEntry& line) {
  const LootableDefinition* c = line.currency.TryGet();
  if (c == nullptr) throw std::invalid_argument("Value cannot be null. (Parameter 'currency')");
  return *c;
}

// The amount is cut to the int range before the cast: 3000000000 is shown as 2147483647 instead of
// wrapping to a negative number.
void AppendLine(std::string& label, std::int64_t amount, const LootableDefinition& currency) {
  const auto shown = static_cast<int>(std::min<std::int64_t>(amount, std::numeric_limits<int>::max()));
  label += Core::Utils::SiNumber::ToSiNumber(shown);
  label += "<sprite name=";
  label += currency.iconLabel;
  label += ">\n";
}

// Cuts the newline that AppendLine leaves after the last line. A label without any line is empty
// here, which is how both callers get FREE.
std::string Finish(const std::string& label) {
  constexpr const char* kSpace = " \t\n\r\f\v";
  const auto first = label.find_first_not_of(kSpace);
  if (first == std::string::npos) return "FREE";
  const auto last = label.find_last_not_of(kSpace);
  return label.substr(first, last - first + 1);
}

}  // namespace

std::vector<World::Looting::LootEntry> NodeLevelInfo::ComposePrice() const {
  std::vector<World::Looting::LootEntry> entries;
  if (!price) return entries;
  entries.reserve(price->size());
  for (const PriceEntry& line : *price) {
    const LootableDefinition& currency = CurrencyOf(line);
    // Read once, so that the test, the warning and the entry use the same number.
    int amount = line.amount.Value();
    if (amount < 0) {
      engine::Console::LogWarning("Price amount " + std::to_string(amount) + " under the key \"" + line.amount.key +
                                  "\" (" + currency.Name() + ") is negative; 0 is charged.");
      amount = 0;
    }
    entries.emplace_back(line.currency, amount);
  }
  return entries;
}

std::string NodeLevelInfo::BuildUpgradeLabel() const {
  if (!price) return "";
  std::string label;
  for (const PriceEntry& line : *price) {
    const int amount = line.amount.Value();
    // The currency is looked up only for a line that is shown; a line of amount 0 is skipped
    // before that.
    if (amount > 0) AppendLine(label, amount, CurrencyOf(line));
  }
  return Finish(label);
}

std::string NodeLevelInfo::BuildEstimateLabel(World::Looting::LootAccount& account) const {
  if (!price) return "";
  std::string label;
  for (const PriceEntry& line : *price) {
    const LootableDefinition& currency = CurrencyOf(line);
    // Widened before the subtraction, so a large amount less a negative balance does not overflow
    // int. With an amount of 1500 and a balance of 400, 1100 is due.
    const std::int64_t due =
        static_cast<std::int64_t>(line.amount.Value()) - account.GetBalance(&currency).Value();
    if (due > 0) AppendLine(label, due, currency);
  }
  return Finish(label);
}

float NodeLevelInfo::CalculateProgress(World::Looting::LootAccount& account) const {
  if (!price) return 1.f;
  std::int64_t paid = 0, total = 0;
  for (const PriceEntry& line : *price) {
    paid += account.GetBalance(&CurrencyOf(line)).Value();
    total += std::max(line.amount.Value(), 0);  // as charged
  }
  // Also keeps the division below from a zero divisor. Amounts of 100 and 300 with balances of 50
  // and 150 give 200 / 400 = 0.5.
  if (total <= 0) return 1.f;
  return static_cast<float>(paid) / static_cast<float>(total);
}

// The converted lines replace whatever price held. Clearing cost at the end makes a second call
// return at once and leave price alone.
void NodeLevelInfo::Validate() {
  if (cost.empty()) return;
  std::vector<PriceEntry> converted;
  converted.reserve(cost.size());
  for (const World::Looting::LootEntry& e : cost) converted.emplace_back(e.type, e.amount);
  price = std::move(converted);
  cost.clear();
}

}  // namespace Core::Progression::Prices
