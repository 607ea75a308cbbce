// Fuzzes the segmentation event names: each input line is a name as a
// response lists it; the first line is also an event "category:name" that the
// parsed predicates are matched against. The same names then go through the
// client's processing of a response.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Console.h"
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
  std::vector<std::string> names;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    names.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  const std::string& event = names.front();
  const std::size_t colon = event.find(':');
  const std::string_view category = colon == std::string::npos ? std::string_view() : std::string_view(event).substr(0, colon);
  const std::string_view eventName = colon == std::string::npos ? std::string_view(event) : std::string_view(event).substr(colon + 1);

  std::size_t parsed = 0;
  for (const auto& name : names) {
    if (auto p = ParseSegmentationEventName(name)) {
      ++parsed;
      (void)p->Match(eventName, category);
      if (p->EventName().empty() || p->CategoryName().empty()) __builtin_trap();
    }
  }

  LiveOpsConfigResponse response;
  response.config.emplace();
  response.config->segmentation.emplace();
  response.config->segmentation->segmentation_event_names = names;
  auto processed = ForklineClient::Process(response, nullptr);
  if (!processed || processed->SegmentationEventPredicates.size() != parsed) __builtin_trap();
  engine::Console::Clear();
  return 0;
}
