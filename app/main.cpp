#include <cstdio>
#include "engine/World.h"
int main() {
  engine::World world;
  world.Frames(60);
  std::printf("frames: %lld\n", static_cast<long long>(world.GetClock().frame));
}
