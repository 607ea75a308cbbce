/*
 * Builds local date-times from counts of seconds and converts them to and from quoted JSON text.
 * Both factories end in UTC ticks plus an offset, so arithmetic works on the instant while the
 * offset only changes how it reads.
 */
#include "core/utils/JsonDateTime.h"

#include "engine/Time.h"

namespace Core::Utils {

LocalDateTime LocalDateTime::Now() {
  return FromUtcSeconds(engine::WallClock::UtcNowSeconds(), engine::WallClock::LocalOffsetSeconds());
}

LocalDateTime LocalDateTime::FromUtcSeconds(double utcSeconds, std::int64_t offsetSeconds) {
  return {Zephyr::Sdk::Foundation::TicksFromSeconds(utcSeconds), offsetSeconds};
}

LocalDateTime LocalDateTime::FromLocalSeconds(double localSeconds, std::int64_t offsetSeconds) {
  // The offset comes off first: a local 7200 at offset 3600 is the instant 3600 UTC.
  return FromUtcSeconds(localSeconds - static_cast<double>(offsetSeconds), offsetSeconds);
}

LocalDateTime LocalDateTime::AddSeconds(double seconds) const {
  namespace F = Zephyr::Sdk::Foundation;
  return {F::SaturatingAdd(ticks_, F::TicksFromSeconds(seconds)), offset_};
}

std::string ToJsonDateTime(const LocalDateTime& value) {
  const std::string text = FormatIsoDateTime(value.UtcTicks(), value.OffsetSeconds());
  std::string out;
  out.reserve(text.size() + 2);
  out.append(1, '"').append(text).append(1, '"');
  return out;
}

std::optional<LocalDateTime> FromJsonDateTime(std::string_view json, std::int64_t currentOffset) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!json.empty() && blank(json.front())) json.remove_prefix(1);
  while (!json.empty() && blank(json.back())) json.remove_suffix(1);
  // The size test keeps a lone quote from serving as both ends and `size() - 2` from wrapping.
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
  const auto parsed = ParseIsoDateTime(json.substr(1, json.size() - 2), currentOffset);
  if (!parsed) return std::nullopt;
  // Only the instant survives from the text: 14:05+01:00 read with a current offset of 0 shows
  // 13:05.
  return LocalDateTime(parsed->utcTicks, currentOffset);
}

}  // namespace Core::Utils
