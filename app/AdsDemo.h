#pragma once
// The ads part of the demo: the facade as the game sees it. By default the
// SDK picks the mediation providers over the mediation SDK's stand-in
// (app/MediationDemo scripts it); with --dummy-ads the dummy providers are
// forced on the device instead (the provider selection patched on). Once the
// SDK has started their waterfalls preload an interstitial and a rewarded
// video, and the game's ad services (app/AdServicesDemo) show them. The run
// prints the facade's events and, over the dummies, answers the test screen of
// every shown ad (close; grant a reward, which closes it); the summary has the
// ad events tracked and the watched-ad counters. Without any plug-in the facade
// runs over the no-op providers and every load fails.

#include <iosfwd>
#include <string>

namespace brio::app {

// Before the SDK's classes are prepared: registers the dummy providers and the
// patch that forces them, or nothing (a run without them).
void ConfigureAdsDemo(bool dummyAds);
// After each frame: follows the facade once the SDK has started, and answers the test screens.
void ObserveAds(std::ostream& out);
// The summary's lines: the ad events tracked, the watched-ad counters, ads loaded and shown,
// and over the mediation plug-in its own line.
void SummariseAds(std::ostream& out);
// The providers the facade runs over: "mediation providers", "dummy providers", ...
std::string AdProvidersInUse();

}  // namespace brio::app
