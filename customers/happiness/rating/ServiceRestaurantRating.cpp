/*
 * Computes the venue's rating once a frame and publishes it through observable values. Tick sums
 * the skinnables' scores, gives that sum straight to the progression node, and lets RatingRaw
 * glide towards it; RatingValue is its whole part. A change of RatingValue runs OnRatingValue,
 * which derives the labels and the divided and normalized values, so these depend on the listener
 * that OnEnable adds. The customer counter takes a separate path through CustomerCounterUtil,
 * which reads the venue spawners afresh on each call and keeps no state.
 */
#include "customers/happiness/rating/ServiceRestaurantRating.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/services/locator/BrioLocator.h"
#include "customers/cafe/ServiceCustomerCaffeSpawner.h"
#include "customers/drive/ServiceCustomerDriveSpawner.h"
#include "customers/eatery/ServiceCustomerEaterySpawner.h"
#include "customers/foodconveyor/ModelCustomerFoodConveyor.h"
#include "customers/npc/VisualNpc.h"
#include "customers/restaurant/ModelSeatRestaurant.h"
#include "customers/store/ServiceCustomerStoreSpawner.h"
#include "customers/vending/Vending.h"
#include "engine/Time.h"

namespace Customers::Happiness::Rating {

using Core::MVVM::MakeListener;

namespace {
// Sixteen bytes hold the longest int, "-2147483648", with its terminator, so the text is not cut.
std::string IntText(int v) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%d", v);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// A venue spawner that is present adds its live customers and its shown maximum.
template <class Spawner>
void AddVenue(CustomerCounterUtil::Counts& c) {
  if (const Spawner* s = Spawner::Container().Resolve(true)) {
    c.current += s->CurrentCustomers();
    c.max += s->MaxCustomersForView();
  }
}
}  // namespace

CustomerCounterUtil::Counts CustomerCounterUtil::Count() {
  Counts c;
  AddVenue<Customers::Cafe::ServiceCustomerCaffeSpawner>(c);
  AddVenue<Customers::Eatery::ServiceCustomerEaterySpawner>(c);
  AddVenue<Customers::Restaurant::ServiceCustomerRestaurantSpawner>(c);
  AddVenue<Customers::Store::ServiceCustomerStoreSpawner>(c);
  AddVenue<Customers::FoodConveyor::ServiceCustomerFoodConveyorSpawner>(c);
  AddVenue<Modules::Customers::Vending::ServiceCustomerVendingSpawner>(c);
  AddVenue<Modules::Customers::VendingAlt::ServiceCustomerVendingAltSpawner>(c);
  // Vehicles count as the lane's customers, up to its length.
  if (auto* drive = Modules::Customers::Drive::ServiceCustomerDriveSpawner::Container().Resolve(true)) {
    c.current += drive->Customers().Count();
    c.max += drive->queueLength;
  }
  if (auto* courier = Runtime::Modules::Customers::Courier::ServiceCustomerCourierSpawner::Container().Resolve(true)) {
    c.current += courier->Customers().Count();
    c.max += courier->queueLength;
  }
  // MaxCountForView is the _maxCount of the current settings, not the cap scaled by happiness, so
  // the shown maximum does not move with happiness. Without settings it is 0.
  if (auto* npc = Customers::Npc::ServiceVisualNpc::Container().Resolve(true)) {
    c.current += npc->CurrentCount.Value();
    c.max += npc->MaxCountForView();
  }
  return c;
}

std::string CustomerCounterUtil::BuildCounterString() { return CounterText(Count()); }

std::string CustomerCounterUtil::CounterText(const Counts& c) { return IntText(c.current) + " / " + IntText(c.max); }

ServiceRestaurantRating::ServiceRestaurantRating() {
  BRIO_EXPOSE(Visible, RatingRaw, RatingValue, RatingValueDivided, RatingValueNormalized, LabelRatingCounter,
              LabelRatingCounterDivided, CustomerCounter);
}

Core::DependencyManagement::SingleContainer<ServiceRestaurantRating>& ServiceRestaurantRating::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ServiceRestaurantRating>();
}

void ServiceRestaurantRating::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}
void ServiceRestaurantRating::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}
// Removal in OnDisable must name the same method and object as the addition here, or the listener
// would stay registered.
void ServiceRestaurantRating::OnEnable() {
  RatingValue.AddListener(MakeListener<&ServiceRestaurantRating::OnRatingValue>(this));
}
void ServiceRestaurantRating::OnDisable() {
  RatingValue.RemoveListener(MakeListener<&ServiceRestaurantRating::OnRatingValue>(this));
}

int ServiceRestaurantRating::CalculateRating() {
  int sum = 0;
  for (const Modules::Skins::ISkinnable* s : Skinnables().Items()) sum += s->RatingScore();
  return sum;
}

// The shortest form of a float needs far fewer than 32 characters, so the result's error code is
// not checked. to_chars writes no terminator; the string's end comes from r.ptr.
std::string ServiceRestaurantRating::FloatText(float v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

void ServiceRestaurantRating::OnUpdate() { Tick(engine::Time::DeltaTime()); }

void ServiceRestaurantRating::Tick(float deltaTime) {
  Visible.SetValue(ratingEnabled.Value());
  const int target = CalculateRating();
  // The node gets the full sum at once; only the displayed rating is smoothed, so progression does
  // not wait for the animation.
  if (auto* node = nodeRating.TryGet()) node->SetProgress(target, false);
  const float t = static_cast<float>(target);
  float raw = RatingRaw.Value();
  // The clamp keeps the proportional move from overshooting on a frame longer than a second. With
  // raw 0, target 100 and deltaTime 0.1, this line gives 10 and the next one 11.
  raw += (t - raw) * std::clamp(deltaTime, 0.f, 1.f);
  // The extra step of 1 per call does not depend on deltaTime. It makes the value arrive instead
  // of creeping ever closer, and the snap within 1 prevents swinging around the target.
  raw = std::fabs(t - raw) <= 1.f ? t : raw + (t > raw ? 1.f : -1.f);
  RatingRaw.SetValue(raw);
  RatingValue.SetValue(static_cast<int>(std::floor(raw)));
  // Comparing the numbers first avoids building a string each frame. Since _counted starts at -1 /
  // -1, even a first count of 0 / 0 is published.
  if (const auto counts = CustomerCounterUtil::Count(); !(counts == _counted)) {
    _counted = counts;
    CustomerCounter.SetValue(CustomerCounterUtil::CounterText(counts));
  }
}

void ServiceRestaurantRating::OnRatingValue(const int& value) {
  LabelRatingCounter.SetValue(IntText(value));
  const float divided = divider != 0.f ? static_cast<float>(value) / divider : 0.f;
  RatingValueDivided.SetValue(divided);
  LabelRatingCounterDivided.SetValue(FloatText(divided));
  RatingValueNormalized.SetValue(maxRating != 0 ? static_cast<float>(value) / static_cast<float>(maxRating) : 0.f);
}

}  // namespace Customers::Happiness::Rating
