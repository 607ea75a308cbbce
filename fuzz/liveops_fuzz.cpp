// Fuzzes the live-ops readers: the input is a response body, read both as an
// error body and, within the bounded reader's limits, as a config response that
// the client then processes. What is processed is written in the cache's form
// and read back, which must give the same record.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/Console.h"
#include "engine/JsonLimits.h"
#include "sdk/forkline/ForklineClient.h"
#include "sdk/forkline/ForklineTypes.h"

using namespace Zephyr::Sdk::Forkline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    engine::Console::SetCapacity(64);
    return true;
  }();
  (void)ready;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)LiveOpsErrorResponse::TryParse(text);

  auto parsed = engine::ReadJson<Json>(text);
  if (parsed) {
    try {
      const LiveOpsConfigResponse response = LiveOpsConfigResponse::FromJson(*parsed);
      if (auto processed = ForklineClient::Process(response, nullptr)) {
        const ForklineResponseData again = ForklineResponseData::FromJson(processed->ToJson());
        if (again.ConfigHash != processed->ConfigHash || again.VariantIds != processed->VariantIds ||
            again.SegmentationEventPredicates != processed->SegmentationEventPredicates)
          __builtin_trap();
      }
    } catch (const std::exception&) {
      // refused as the client does: a payload of another shape
    }
  }
  engine::Console::Clear();
  return 0;
}
