/*
 * Holds the setters that announce style changes and the table that pairs banner positions with
 * their names.
 */
#include "sdk/ads/BannerStyle.h"

#include <array>

namespace Zephyr::Sdk::Ads {

void BannerStyle::SetPosition(BannerPosition position) {
  if (position == position_) return;
  // Stored before the event, so a subscriber that reads the style already sees the new value.
  position_ = position;
  PropertyChanged.Invoke("Position");
}

void BannerStyle::SetBackgroundColor(engine::Color color) {
  // Channel by channel: NaN never equals itself, so a NaN channel always announces.
  if (color.r == color_.r && color.g == color_.g && color.b == color_.b && color.a == color_.a) return;
  color_ = color;
  PropertyChanged.Invoke("BackgroundColor");
}

}  // namespace Zephyr::Sdk::Ads

namespace Zephyr::Sdk::Configuration {
// The static table outlives each returned span. A new BannerPosition value needs an entry here.
std::span<const std::pair<std::string_view, Ads::BannerPosition>> EnumNames<Ads::BannerPosition>::Values() {
  static constexpr std::array<std::pair<std::string_view, Ads::BannerPosition>, 2> kValues = {
      {{"Top", Ads::BannerPosition::Top}, {"Bottom", Ads::BannerPosition::Bottom}}};
  return kValues;
}
}  // namespace Zephyr::Sdk::Configuration
