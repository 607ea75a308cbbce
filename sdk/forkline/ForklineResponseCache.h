#pragma once
// The last processed experiment response, as "remote-config-cache.json" in the
// SDK's "forkline" folder of the persistent data folder. One lock shared by
// every cache serialises reads and writes across threads; a save writes a
// temporary file and renames it over the old one, so a failed save leaves the
// previous cache as it was. Failures are logged, never thrown. Both readers
// take the client's read limits: a file beyond them is refused as damaged
// before it is read whole.

#include <optional>
#include <string_view>

#include "sdk/forkline/ForklineTypes.h"

namespace Zephyr::Sdk::Forkline {

class ForklineResponseCache {
 public:
  static constexpr std::string_view kRelativePath = "forkline/remote-config-cache.json";
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Forkline.ForklineResponseCache";

  void Save(const ForklineResponseData& data) const;
  // None when there is no file or it cannot be read.
  std::optional<ForklineResponseData> Load(const ForklineReadLimits& limits = {}) const;
};

// The response shipped with the build: "Forkline/default-response-data.json" in
// the read-only data folder. None when missing; a damaged file is logged.
std::optional<ForklineResponseData> LoadDefaultResponse(const ForklineReadLimits& limits = {});

}  // namespace Zephyr::Sdk::Forkline
