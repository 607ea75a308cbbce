#pragma once
// The ads of the demo through the mediation plug-in over the stand-in of the
// mediation SDK: the stand-in is scripted (fills after a short delay, one
// no-fill, one late fill) and the SDK's ad layer picks the mediation
// providers; the game's ad services (app/AdServicesDemo) show the ads. Prints
// the calls the stand-in received, per format, and the providers' loads.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// The plug-in in the class registry and the stand-ins' scripts.
void CreateMediationContent(engine::World& world, std::ostream& out);
// After each frame: new stand-in calls and the providers' loads.
void ObserveMediation(std::ostream& out);
// At the end: ads loaded, shown and failed, and the revenue reported.
void SummariseMediation(std::ostream& out);

}  // namespace brio::app
