// The date-time texts read back from preferences and records: the game's
// reader (with and without quotes) and the SDK's.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/utils/JsonDateTime.h"
#include "sdk/core/foundation/DateTimeText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256) return 0;  // the stored texts are short; longer input only repeats the same paths
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto parsed = Core::Utils::ParseIsoDateTime(text, 3600)) {
    (void)Core::Utils::FormatIsoDateTime(parsed->utcTicks, parsed->offsetSeconds);
  }
  if (auto value = Core::Utils::FromJsonDateTime(text, -7200)) (void)Core::Utils::ToJsonDateTime(*value);
  if (auto seconds = Zephyr::Sdk::Foundation::ParseJsonDateTime(text))
    (void)Zephyr::Sdk::Foundation::ToJsonDateTime(*seconds);
  return 0;
}
