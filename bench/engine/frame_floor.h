#pragma once
// The floor of the dispatch benchmark: a polymorphic type whose override is
// defined in another translation unit, so the loop's calls stay real calls.

namespace brio::bench {

struct FloorBase {
  virtual ~FloorBase();
  virtual void Update() = 0;
};

struct FloorTicker : FloorBase {
  int ticks = 0;
  void Update() override;
};

}  // namespace brio::bench
