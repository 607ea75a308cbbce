/*
 * Defines the banner style as a read-only view, a writable interface and a concrete class that
 * stores the values. Setters go through PropertyChanged, which lets the banner controller pass a
 * change on to a loaded banner, while copying and config access write the fields silently.
 */
#pragma once
// The banner's style: where it sits and its background colour. BannerStyle
// announces a change (the property name, "Position" or "BackgroundColor") only
// when the value really changes; colours are compared channel by channel.

#include <span>
#include <string_view>
#include <utility>

#include "engine/Math.h"
#include "sdk/config/Serialization.h"
#include "sdk/core/foundation/Event.h"

namespace Zephyr::Sdk::Ads {

enum class BannerPosition { Top = 0, Bottom = 1 };

class IReadOnlyBannerStyle {
 public:
  virtual ~IReadOnlyBannerStyle() = default;
  virtual BannerPosition Position() const = 0;
  virtual engine::Color BackgroundColor() const = 0;
};

// Virtual inheritance keeps a single read-only base, even if a class reaches it by more than one
// path.
class IBannerStyle : public virtual IReadOnlyBannerStyle {
 public:
  virtual void SetPosition(BannerPosition position) = 0;
  virtual void SetBackgroundColor(engine::Color color) = 0;
};

class BannerStyle final : public IBannerStyle {
 public:
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.BannerStyle";

  BannerStyle() = default;
  BannerStyle(BannerPosition position, engine::Color color) : position_(position), color_(color) {}
  explicit BannerStyle(const IReadOnlyBannerStyle& other)
      : position_(other.Position()), color_(other.BackgroundColor()) {}
  // Copies carry the values, never the subscribers.
  BannerStyle(const BannerStyle& other) : position_(other.position_), color_(other.color_) {}
  // Keeps this object's own subscribers and does not notify them, even if the values differ.
  BannerStyle& operator=(const BannerStyle& other) {
    position_ = other.position_;
    color_ = other.color_;
    return *this;
  }

  BannerPosition Position() const override { return position_; }
  engine::Color BackgroundColor() const override { return color_; }
  void SetPosition(BannerPosition position) override;
  void SetBackgroundColor(engine::Color color) override;

  Foundation::Event<std::string_view> PropertyChanged;

  // The accessors write the fields directly instead of calling the setters, so filling a style
  // from config raises no PropertyChanged.
  static void DescribeMembers(Configuration::MemberList<BannerStyle>& m) {
    m.Property<BannerPosition>(
        "Position", [](const BannerStyle& s) { return s.position_; },
        [](BannerStyle& s, BannerPosition p) { s.position_ = p; });
    m.Property<engine::Color>(
        "BackgroundColor", [](const BannerStyle& s) { return s.color_; },
        [](BannerStyle& s, engine::Color c) { s.color_ = c; });
  }

 private:
  BannerPosition position_ = BannerPosition::Bottom;
  // All channels, alpha included, start at zero, so the default background is fully transparent.
  engine::Color color_{0, 0, 0, 0};
};

}  // namespace Zephyr::Sdk::Ads

namespace Zephyr::Sdk::Configuration {
// Must be declared before code that uses the enum's names, so that the specialisation is chosen
// over the general template.
template <>
struct EnumNames<Ads::BannerPosition> {
  static std::span<const std::pair<std::string_view, Ads::BannerPosition>> Values();
};
}  // namespace Zephyr::Sdk::Configuration
