#pragma once
// The player's current experiment segmentation, kept by Tessera::Config. After
// one experiment response IdentifiersChanged fires twice: once with the new
// hash, once with the new segments.

#include <optional>
#include <string>
#include <vector>

#include "sdk/core/foundation/Event.h"

namespace ZephyrGames::ZephyrKit {

class SegmentationIdentifiers {
 public:
  std::optional<std::string> PlayerSegmentsId;  // the segment bit array
  std::optional<std::string> ConfigHash;
  std::vector<std::string> SegmentationNames;
  Zephyr::Sdk::Foundation::Event<> IdentifiersChanged;
};

}  // namespace ZephyrGames::ZephyrKit
