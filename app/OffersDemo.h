#pragma once
// The offers of the demo level: a rewarded money offer spawner with a spawn
// point beside the counter, a booster offer zone at the shelf, the offer
// dialog, a start offer and the no-ads popup.
//
// The money offer spawns beside the counter; when the player stands there the
// dialog opens, and the run accepts it once the ad services' scripted rewarded
// video has played and the next one is ready (so that request keeps its video),
// through the mediation stand-in; then it prints the payout with the balance
// before and after. From the second run on a data folder the booster zone
// stands at the shelf: its booster has one free use, taken at once; later
// paid offers of the zone are dismissed. The start offer never comes on the
// first run of a data folder. After an interstitial closes the no-ads popup
// opens once; the shop's script may take the no-ads product through it.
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
// The no-ads popup is open, showing the no-ads product.
bool NoAdsPopupOpen();
// Presses the take button of the open no-ads popup, as a player would; false
// when it is not open.
bool TakeFromNoAdsPopup(std::ostream& out);

}  // namespace brio::app
