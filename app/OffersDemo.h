#pragma once
// The offers of the demo level: a rewarded money offer spawner with a spawn
// point beside the counter, a booster offer zone at the shelf, the offer
// dialog, a start offer and the no-ads popup.
//
// From the second run on a data folder (a first run's analytics and ad events
// stay those of the other demos): the money offer spawns beside the counter;
// when the player stands there the dialog opens and the run accepts it once a
// rewarded video is ready (through the mediation stand-in), then prints the
// payout with the balance before and after. The zone's booster has one free
// use, taken at once; later paid offers of the zone are dismissed. The start
// offer never comes on the first run of a data folder either. After an
// interstitial closes (./run --seconds 300 shows some) the no-ads popup opens
// once.
//
// The store offers and the popup need the shop service: the demo uses the
// registered one, or brings a small one of its own when the run has none.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// Before the scenes: definitions, templates, products and nodes.
void CreateOffersContent(engine::World& world, std::ostream& out);
// Inside each level scene's builder: spawner, points, zone and dialog.
void BuildOffersLevel();
// After each frame.
void ObserveOffers(std::ostream& out);
// At the end.
void SummariseOffers(std::ostream& out);

}  // namespace brio::app
