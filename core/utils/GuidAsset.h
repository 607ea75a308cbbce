#pragma once
// Base of authored assets that carry a stable guid; per-asset state is stored
// under keys made from it ("node_" + guid).

#include <string>

#include "engine/Asset.h"

namespace Core::Utils {

class GuidAsset : public engine::Asset {
 public:
  std::string guid;

 protected:
  GuidAsset() = default;
};

}  // namespace Core::Utils
