/*
 * Appends each attribution call to a list held per world, in call order, and gives that list back
 * for reading. The sink object has no state of its own, so any instance, Shared included, writes
 * to the same record.
 */
#include "sdk/core/facades/AttributionTracking.h"

#include "engine/WorldLocal.h"

namespace ZephyrGames::ZephyrKit {

namespace {
struct AttributionRecord {
  explicit AttributionRecord(engine::World&) {}
  std::vector<AttributionEventRecord> events;
};
}  // namespace

void AttributionSink::TrackAttributionEvent(const std::string& eventName,
                                            const std::optional<AttributionParameters>& parameters) {
  engine::WorldLocal<AttributionRecord>::Get().events.push_back({eventName, std::nullopt, parameters});
}

void AttributionSink::TrackAttributionEventWithPartnerParameters(const std::string& eventName,
                                                                 const AttributionParameters& partnerParameters,
                                                                 const std::optional<AttributionParameters>& parameters) {
  // The record's fields run name, partner parameters, parameters; both parameter sets have the
  // same type, so swapping them would still compile.
  engine::WorldLocal<AttributionRecord>::Get().events.push_back({eventName, partnerParameters, parameters});
}

const std::vector<AttributionEventRecord>& AttributionSink::Recorded() {
  // A live reference, not a copy: later calls grow it and ClearRecorded empties it.
  return engine::WorldLocal<AttributionRecord>::Get().events;
}

void AttributionSink::ClearRecorded() { engine::WorldLocal<AttributionRecord>::Get().events.clear(); }

AttributionSink& AttributionSink::Shared() {
  static AttributionSink sink;  // stateless: the record is per world
  return sink;
}

}  // namespace ZephyrGames::ZephyrKit
