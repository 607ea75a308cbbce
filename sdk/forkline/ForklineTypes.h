#pragma once
// The experiment client's records: the live-ops wire shapes, the processed
// response (also the format of the cache and of the shipped default file), the
// segmentation and the event predicates of the refresh relay.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/core/foundation/Exceptions.h"

namespace Zephyr::Sdk::Forkline {

using Json = nlohmann::ordered_json;

// A JSON text whose shape is not the one expected.
class JsonPayloadException : public Foundation::SdkException {
 public:
  using SdkException::SdkException;
  std::string_view TypeName() const override { return "JsonSerializationException"; }
};

// Caps on what the client reads from outside (live-ops replies, the cache, the
// shipped response). Anything beyond them is refused whole, as damaged input.
struct ForklineReadLimits {
  // Containers nested deeper than this (the document itself is depth 1).
  int MaxDepth = 64;
  // Decoded text longer than this.
  std::size_t MaxBytes = std::size_t{4} << 20;
  // Members of the configuration's parameter object.
  std::size_t MaxParameters = 20000;
};

// "*" in either part matches anything; comparison is ordinal.
class AnalyticsEventPredicate {
 public:
  AnalyticsEventPredicate() = default;
  AnalyticsEventPredicate(std::string eventName, std::string categoryName = "*")
      : _eventName(std::move(eventName)), _categoryName(std::move(categoryName)) {}
  const std::string& EventName() const { return _eventName; }
  const std::string& CategoryName() const { return _categoryName; }
  bool Match(std::string_view eventName, std::string_view categoryName) const {
    return (_eventName == "*" || _eventName == eventName) && (_categoryName == "*" || _categoryName == categoryName);
  }
  friend bool operator==(const AnalyticsEventPredicate&, const AnalyticsEventPredicate&) = default;

 private:
  std::string _eventName = "*";
  std::string _categoryName = "*";
};

struct SegmentationInfo {
  std::vector<std::string> VariantIds;
  std::vector<std::string> SegmentNames;
  std::string SegmentBitArray;
  std::vector<AnalyticsEventPredicate> SegmentationEventPredicates;
  friend bool operator==(const SegmentationInfo&, const SegmentationInfo&) = default;
};

// What a consumer of the parameters works out from them ahead, on the worker
// that read them (see ForklineClient::SetParameterPreparer), so that the main
// thread only applies it.
class PreparedParameters {
 public:
  virtual ~PreparedParameters() = default;
};

// The service's current configuration: hash and parameters (a JSON object).
struct ForklineConfig {
  std::string Hash;
  std::shared_ptr<const Json> Parameters = std::make_shared<const Json>(Json::object());
  std::shared_ptr<const PreparedParameters> Prepared;  // made from Parameters, or none
};

struct ForklineResponseData {
  std::vector<std::string> VariantIds;
  std::vector<std::string> SegmentNames;
  std::string SegmentBitArray;
  std::vector<AnalyticsEventPredicate> SegmentationEventPredicates;
  std::string ConfigHash;
  std::shared_ptr<const Json> Config;  // none: no parameters
  std::shared_ptr<const PreparedParameters> PreparedConfig;  // made from Config; never cached

  Json ToJson() const;
  // JsonPayloadException for a tree of another shape, or with more parameters
  // than `maxParameters`.
  static ForklineResponseData FromJson(Json json, std::size_t maxParameters = ForklineReadLimits{}.MaxParameters);
  // The cache and shipped-file text; JsonPayloadException (with a message that
  // never quotes the text) for anything beyond the limits or of another shape.
  static ForklineResponseData Parse(std::string_view text, const ForklineReadLimits& limits = {});
};

struct ForklineEnvironment {
  std::optional<std::string> Name;
};

struct DebugOptions {
  bool ForceConfigRefresh = false;
  bool ShowUserAttributesWarnings = false;
};

// Request and response of "/api/v2/config".
struct PostConfigRequestBody {
  std::string UserAgent, AppVersion, SdkVersion, TokenId, DebugParameter;
  std::optional<std::string> ConfigHash;
  std::string UserId;
  Json Attributes = Json::object();
  std::optional<std::string> EnvironmentName;
  Json ToJson() const;
};

struct SegmentationConfig {
  std::vector<std::string> segment_names;
  std::string segment_bit_array;
  std::vector<std::string> segmentation_event_names;
};

struct LiveOpsConfiguration {
  std::vector<std::string> variant_ids;
  std::optional<SegmentationConfig> segmentation;
  std::string config_hash;
  std::optional<Json> conf;
};

struct LiveOpsConfigResponse {
  std::vector<std::string> warnings;
  std::optional<LiveOpsConfiguration> config;
  static LiveOpsConfigResponse FromJson(Json json, std::size_t maxParameters = ForklineReadLimits{}.MaxParameters);
  // As ForklineResponseData::Parse, for a reply body.
  static LiveOpsConfigResponse Parse(std::string_view text, const ForklineReadLimits& limits = {});
};

struct LiveOpsErrorResponse {
  int status = 0;
  std::string message;
  // None when the body has other members or other types.
  static std::optional<LiveOpsErrorResponse> TryParse(std::string_view text);
};

// "a:b" gives (category a, event b), "b" gives (event b, category "*"); more
// parts, or an empty part, give nothing.
std::optional<AnalyticsEventPredicate> ParseSegmentationEventName(std::string_view text);

std::string Base64Encode(std::string_view bytes);
// Base64 of {"force_config_refresh":..,"show_validation_details":..}.
std::string DebugParameterOf(const DebugOptions& options);

}  // namespace Zephyr::Sdk::Forkline
