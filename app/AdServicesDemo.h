#pragma once
// The ad services and the analytics provider in the demo. The interstitial
// countdown, the rewarded-video service, the banner and the high-value
// preloader are one global template (made before the SDK starts, so the banner
// hears its start), beside the game's analytics provider; each level scene has
// a level tracker. The activator node starts at level 1, so the countdown runs
// from the first frame; the banner's delays are local (10 s, then 5 s in later
// runs). The run prints the countdown as it starts, comes due and is shown or
// refused, a scripted rewarded request and its callback, the banner, and in the
// summary the provider's SDK calls by kind.

#include <iosfwd>
#include <vector>

namespace engine {
class World;
class Object;
}  // namespace engine

namespace brio::app {

// Before the scenes: the nodes and the global templates to spawn.
std::vector<engine::Object*> CreateAdServicesContent(engine::World& world, std::ostream& out);
// Inside each level scene's builder: the level tracker.
void BuildAdServicesLevel();
// After each frame.
void ObserveAdServices(std::ostream& out);
// True once the scripted rewarded request has had its callback: the videos
// after it (the world offers') no longer take the one it waits for.
bool AdServicesRewardedDone();
// At the end.
void SummariseAdServices(std::ostream& out);

}  // namespace brio::app
