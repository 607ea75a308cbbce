/*
 * Callers get a recorder from the factory, then pass it values with optional labels. The
 * convenience overloads of both interfaces are non-virtual and funnel into one virtual form, so an
 * implementation overrides just the span version. The no-op factory hands the same stateless
 * recorder to each caller, whatever the name, unit or labels.
 */
#pragma once
// The metrics interface of the SDK. Only the no-op implementation exists: every
// recorder ignores what it is given.

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zephyr::Sdk::Metrics {

class IMetricLabel {
 public:
  virtual ~IMetricLabel() = default;
  virtual const std::string& Name() const = 0;
};

// A name with at most one value: the constructor used decides whether the string or the boolean is
// set, and the one-argument form leaves both empty.
class MetricLabel final : public IMetricLabel {
 public:
  explicit MetricLabel(std::string name) : name_(std::move(name)) {}
  MetricLabel(std::string name, std::string value) : name_(std::move(name)), stringValue_(std::move(value)) {}
  MetricLabel(std::string name, bool value) : name_(std::move(name)), boolValue_(value) {}

  const std::string& Name() const override { return name_; }
  const std::optional<std::string>& StringValue() const { return stringValue_; }
  const std::optional<bool>& BoolValue() const { return boolValue_; }

 private:
  std::string name_;
  std::optional<std::string> stringValue_;
  std::optional<bool> boolValue_;
};

class IMetricRecorder {
 public:
  virtual ~IMetricRecorder() = default;
  // The typed empty span selects the virtual overload, so a call without labels and one with an
  // empty list look the same to a recorder.
  void Record(double value) { Record(value, std::span<const MetricLabel>{}); }
  virtual void Record(double value, std::span<const MetricLabel> labels) = 0;
  // The span only views the caller's vector, so a recorder that keeps labels beyond the call has
  // to copy them.
  void Record(double value, const std::vector<MetricLabel>& labels) { Record(value, std::span<const MetricLabel>(labels)); }
};

class IMetricRecorderFactory {
 public:
  virtual ~IMetricRecorderFactory() = default;
  virtual std::shared_ptr<IMetricRecorder> CreateCounter(const std::string& name, const std::string& unit,
                                                         std::span<const MetricLabel> labels) = 0;
  // Passes an empty unit on to the virtual overload.
  std::shared_ptr<IMetricRecorder> CreateGauge(const std::string& name, std::span<const MetricLabel> labels) {
    return CreateGauge(name, std::string(), labels);
  }
  virtual std::shared_ptr<IMetricRecorder> CreateGauge(const std::string& name, const std::string& unit,
                                                       std::span<const MetricLabel> labels) = 0;

  // The process's factory: a NoMetricsRecorderFactory.
  static IMetricRecorderFactory& Default();
};

class NoMetricRecorder final : public IMetricRecorder {
 public:
  using IMetricRecorder::Record;
  // Overriding one overload hides the inherited ones, hence the using-declaration that keeps the
  // shorter calls available on this class.
  void Record(double, std::span<const MetricLabel>) override {}
};

class NoMetricsRecorderFactory final : public IMetricRecorderFactory {
 public:
  using IMetricRecorderFactory::CreateGauge;
  std::shared_ptr<IMetricRecorder> CreateCounter(const std::string&, const std::string&,
                                                 std::span<const MetricLabel>) override {
    return Shared();
  }
  std::shared_ptr<IMetricRecorder> CreateGauge(const std::string&, const std::string&,
                                               std::span<const MetricLabel>) override {
    return Shared();
  }
  static const std::shared_ptr<NoMetricRecorder>& Shared();
};

}  // namespace Zephyr::Sdk::Metrics
