/*
 * Puts a venue rating service in the demo level and reports its value. CreateRatingContent makes
 * the node, BuildRatingLevel hands it to a new service, and the other two functions read that
 * service through g_run, doing nothing when it is gone.
 */
#include "app/RatingDemo.h"

#include <ostream>
#include <string>

#include "app/Content.h"
#include "core/progression/ProgressionNode.h"
#include "customers/happiness/rating/ServiceRestaurantRating.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace brio::app {
namespace {

using Customers::Happiness::Rating::ServiceRestaurantRating;

struct Run {
  engine::Ref<ServiceRestaurantRating> rating;
  int lastValue = -1;
  std::string lastCounter;
  int printed = 0;
};
Run g_run;
// A plain pointer, unlike the Ref above; SummariseRating reads it only after the rating has been
// found.
Core::Progression::ProgressionNode* g_node = nullptr;

}  // namespace

void CreateRatingContent(engine::World& world, std::ostream& /*out*/) {
  g_run = {};
  g_node = world.CreateAsset<Core::Progression::ProgressionNode>("VenueRating", [](Core::Progression::ProgressionNode& n) {
    n.guid = "0e2a4c6f8b0d2e4a6c8f0b2d4e6a8c0e";
    n.initialStep = 0;
  });
}

void BuildRatingLevel() {
  g_run = {};
  g_run.rating = &engine::CreateObject("VenueRating")->AddComponent<ServiceRestaurantRating>([](ServiceRestaurantRating& r) {
    r.nodeRating = g_node;
    r.ratingEnabled.dvrKey = "rating_enabled";
    r.ratingEnabled.fallbackValue = true;
  });
}

void ObserveRating(std::ostream& out) {
  auto* r = g_run.rating.TryGet();
  if (r == nullptr) return;
  // Prints a changed value only when it equals the freshly calculated rating, at most three times
  // per build. If the value steps 1, 2, 3 while the calculation gives 3, only 3 is printed.
  if (r->RatingValue.Value() != g_run.lastValue && r->RatingValue.Value() == ServiceRestaurantRating::CalculateRating() &&
      g_run.printed < 3) {
    ++g_run.printed;
    out << Stamp() << "rating: " << r->LabelRatingCounter.Value() << " (divided " << r->LabelRatingCounterDivided.Value()
        << ") over " << ServiceRestaurantRating::Skinnables().Count() << " skinnable machines; customers "
        << r->CustomerCounter.Value() << "\n";
  }
  // Stored even when nothing was printed, so each call compares with the previous one.
  g_run.lastValue = r->RatingValue.Value();
}

void SummariseRating(std::ostream& out) {
  auto* r = g_run.rating.TryGet();
  if (r == nullptr) return;
  out << "rating: " << r->LabelRatingCounter.Value() << ", best " << (g_node ? g_node->Progress.Value() : 0)
      << ", shown " << (r->Visible.Value() ? "yes" : "no") << "; customer counter " << r->CustomerCounter.Value()
      << "\n";
}

}  // namespace brio::app
