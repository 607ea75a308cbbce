#pragma once
// The shop window of the demo level: a common tab "Shop" with a card for each
// product of the catalogue that is not a bundle and the daily gift card, and a
// per-level tab "Level deals" (added by the level scene) with the bundles'
// cards and an exchange card (Coins for the current venue's money); the shop
// button with its two indicators. Once the level has been ready a second, the
// run's script clicks the shop button, prints the tabs and cards, switches to
// the level's tab, prints again and closes the window; it opens it once more
// after the shop demo's purchases, whose cards then show what is owned. The
// products are those of the shop demo's catalogue (app/ShopDemo.h).
//
// It also writes the run's closing "Demo summary": one line each for what the
// other demos report (upgrade bought, level-up, travel on the map, quest
// completed, interstitial and rewarded video shown through the game's ad
// services (over the mediation stand-in unless --dummy-ads),
// shop purchase granted), gathered from the lines the run printed.

#include <iosfwd>
#include <string>

namespace engine {
class World;
}

namespace brio::app {

// At boot, after the shop's own content: the tabs, card and button templates.
void CreateShopWindowContent(engine::World& world, std::ostream& out);
// Inside a level's build function.
void BuildShopWindowLevel();
// Takes the product with this guid the way a player does: opens the window,
// chooses the card's tab, clicks the card, closes the window if the grant left
// it open. False (nothing done) when no shown card of it can be clicked.
bool TakeThroughShopCard(const std::string& guid);
// After each frame: runs the script once per run and prints what it shows.
void ObserveShopWindow(std::ostream& out);
// At the end: what the window did.
void SummariseShopWindow(std::ostream& out);
// The very last block of the run; `questLine` is the quest demo's line (empty: none yet).
void SummariseDemoRun(std::ostream& out, const std::string& questLine);

}  // namespace brio::app
