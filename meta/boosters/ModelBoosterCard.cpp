#include "meta/boosters/ModelBoosterCard.h"

#include <cmath>

#include "engine/Time.h"

namespace Modules::Boosters::UICard {

namespace {

void WriteMinutesSeconds(float seconds, std::string& out) {
  long long whole = 0;
  // Anything from an hour up only matters modulo the hour; the guard keeps the
  // conversion defined for huge values and NaN.
  if (seconds > 0.f) whole = seconds < 1e15f ? static_cast<long long>(std::floor(seconds)) : 0;
  const int inHour = static_cast<int>(whole % 3600);
  const int m = inHour / 60;
  const int s = inHour % 60;
  out.resize(5);
  out[0] = static_cast<char>('0' + m / 10);
  out[1] = static_cast<char>('0' + m % 10);
  out[2] = ':';
  out[3] = static_cast<char>('0' + s / 10);
  out[4] = static_cast<char>('0' + s % 10);
}

}  // namespace

std::string ModelBoosterCard::MinutesSeconds(float seconds) {
  std::string out;
  WriteMinutesSeconds(seconds, out);
  return out;
}

void ModelBoosterCard::OnCreate() {
  AViewModel::OnCreate();
  if (const auto* b = booster.TryGet()) {
    Icon.SetValue(b->icon);
    Title.SetValue(b->title);
  }
}

void ModelBoosterCard::Tick() {
  const auto* b = booster.TryGet();
  const bool active = b != nullptr && b->Active();
  BoosterActive.SetValue(active);
  if (!active) return;
  // A timed launch of the sentinel never ends either; no duration is built from it.
  if (b->IsInfinite() || b->EndTime() >= Core::BoosterDefinition::kForever) {
    if (BoosterEstimate.Value() != kInfinite) BoosterEstimate.SetValue(kInfinite);
    BoosterPercent.SetValue(1.f);
    return;
  }
  const float remaining = b->EndTime() - engine::Time::GameTime();
  WriteMinutesSeconds(remaining, text_);
  if (BoosterEstimate.Value() != text_) BoosterEstimate.SetValue(text_);
  const float total = b->TotalSeconds();
  BoosterPercent.SetValue(total > 0.f ? remaining / total : 1.f);
}

}  // namespace Modules::Boosters::UICard
