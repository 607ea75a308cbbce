#pragma once
// The ads part of the demo. With --dummy-ads the dummy providers are forced on
// the device (the provider selection patched on) and, once the SDK has started,
// the run preloads an interstitial and a rewarded video through their
// waterfalls, shows both and works their test screens (close; then grant a
// reward), printing the facade's events, the ad events tracked and the
// watched-ad counters. Without it the facade runs over the no-op providers and
// every load fails.

#include <iosfwd>

namespace brio::app {

// Before the SDK's classes are prepared: registers the dummy providers and the
// patch that forces them, or nothing (a run without them).
void ConfigureAdsDemo(bool dummyAds);
// After each frame: follows the facade once the SDK has started, and drives the shows.
void ObserveAds(std::ostream& out);
// The summary's line of ads loaded and shown.
void SummariseAds(std::ostream& out);

}  // namespace brio::app
