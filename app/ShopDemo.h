#pragma once
// The shop in the demo: a catalogue of a money product (a fixed entry of the
// shop's own Gold), the no-ads product, an endless booster (kept across runs
// by its infinite node) and a bundle of the last two, and the shop service as
// a global template. Each level scene holds the grants, a Gold balance label
// and the coin burst. The run's script takes the money product (the coins fly
// to the label; the balance before and after is printed) and the endless
// booster once the level has been ready a few seconds. The no-ads product is
// taken from the no-ads popup that the first interstitial's close opens, in
// the run's last tenth (the default run's first interstitial comes before it,
// and a long run's later ones too); a later run that has seen no interstitial
// takes it once the banner has shown. Its effect is printed: the interstitial
// countdown stops and the banner is hidden.

#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class World;
class Object;
}  // namespace engine

namespace brio::app {

struct RunReport;

// Before the scenes: currency, booster, products, catalogue; returns the
// global templates to spawn (the shop service).
std::vector<engine::Object*> CreateShopContent(engine::World& world, std::ostream& out);
// Inside each level scene's builder: the grants, the Gold label, the coin burst.
void BuildShopLevel();
// Takes the product with this guid through the shop service, as a shop card
// would; false when there is no shop or no such product.
bool PurchaseFromDemo(const std::string& guid);
// After each frame: the script and what the grants did.
void ObserveShop(const RunReport& report, std::ostream& out);
// At the end: "shop purchase granted: ..." and the catalogue's ownership.
void SummariseShop(std::ostream& out);

}  // namespace brio::app
