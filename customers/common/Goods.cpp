#include "customers/common/Goods.h"

#include "engine/Random.h"
#include "engine/Time.h"

namespace Customers::Common {

bool CustomerSpawnTimer::IsWaiting() {
  Timer -= engine::Time::DeltaTime();
  return Timer > 0.f;
}

void CustomerSpawnTimer::Reset() {
  if (!_noise) _noise.emplace(noiseScrolling);
  const float r = engine::Random::Range(0.f, noiseSpread);
  Timer = minCooldown + r * r * _noise->Get();
}

}  // namespace Customers::Common
