#pragma once
// An object a third-party SDK hands out and another reads, opaque to the game.
// Tests compare tokens by identity (the same pointer) and read their ids.

#include <memory>
#include <string>

namespace platform {

struct NativeToken {
  std::string kind;  // "response", "error", ...
  int id = 0;
};
using NativeTokenPtr = std::shared_ptr<const NativeToken>;

}  // namespace platform
