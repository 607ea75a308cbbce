#pragma once
// The JSON date-time text the serializer writes: ISO 8601 with seven
// fractional digits, "Z" for UTC or the local offset ("+02:00"), e.g.
// "2026-12-26T17:05:09.1234567Z". Parsing accepts fewer fractional digits and
// either zone form and gives UTC seconds since 1970; anything else is none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zephyr::Sdk::Foundation {

// utcSeconds: since 1970-01-01 UTC. offsetSeconds: the local offset to write;
// none writes UTC with "Z".
std::string ToJsonDateTime(double utcSeconds, std::optional<std::int64_t> offsetSeconds = std::nullopt);
std::optional<double> ParseJsonDateTime(std::string_view text);

}  // namespace Zephyr::Sdk::Foundation
