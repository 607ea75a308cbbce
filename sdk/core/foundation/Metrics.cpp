/*
 * Keeps one no-op factory and one no-op recorder for the process, built on first use and never
 * deleted, so both stay usable during static destruction.
 */
#include "sdk/core/foundation/Metrics.h"

namespace Zephyr::Sdk::Metrics {

const std::shared_ptr<NoMetricRecorder>& NoMetricsRecorderFactory::Shared() {
  static const std::shared_ptr<NoMetricRecorder>* recorder =
      new std::shared_ptr<NoMetricRecorder>(std::make_shared<NoMetricRecorder>());
  return *recorder;
}

IMetricRecorderFactory& IMetricRecorderFactory::Default() {
  static NoMetricsRecorderFactory* factory = new NoMetricsRecorderFactory();
  return *factory;
}

}  // namespace Zephyr::Sdk::Metrics
