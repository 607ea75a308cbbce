// Fuzzes the remote configuration payload: the input is the remote variable's
// text. A payload that is read is written in its JSON form and read again,
// which must give the same maps.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/remote/RemoteConfigPayload.h"

using Core::RemoteConfig::RemoteConfigFormatError;
using Core::RemoteConfig::RemoteConfigPayload;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto payload = RemoteConfigPayload::Parse(text);
    if (!payload) return 0;
    const auto again = RemoteConfigPayload::Parse(payload->ToJson().dump());
    if (!again || again->Integers != payload->Integers || again->Floats != payload->Floats ||
        again->Booleans != payload->Booleans || again->Strings != payload->Strings)
      __builtin_trap();
  } catch (const RemoteConfigFormatError&) {
    // refused as the service does: logged, the authored values kept
  }
  return 0;
}
