/*
 * Converts between JSON text and the experiment records, and builds the small encoded values a
 * request carries. Incoming text passes a reader bounded in depth and size, then a FromJson that
 * checks the shape member by member and throws on a mismatch. Missing or null members mostly
 * become empty values, while a wrong type refuses the whole document. Error bodies and event names
 * are handled more softly: what does not fit gives no value instead of an exception.
 */
#include "sdk/forkline/ForklineTypes.h"

#include "engine/JsonLimits.h"

namespace Zephyr::Sdk::Forkline {

namespace {

// Counts direct members only; values nested inside a parameter are not counted. Exactly
// maxParameters is accepted, so with 20000 the first refusal is at 20001.
void CheckParameterCount(const Json& parameters, std::size_t maxParameters) {
  if (parameters.size() > maxParameters)
    throw JsonPayloadException("The configuration has more than " + std::to_string(maxParameters) + " parameters.");
}

// Text that is no JSON at all (beside JSON beyond the limits, a payload error).
class JsonReaderException : public Foundation::SdkException {
 public:
  using SdkException::SdkException;
  // Not derived from JsonPayloadException, so handlers for that type do not catch it and callers
  // can tell broken JSON from JSON that was refused.
  std::string_view TypeName() const override { return "JsonReaderException"; }
};

// The bounded reader; its refusal never quotes the text.
Json ReadBounded(std::string_view text, const ForklineReadLimits& limits) {
  engine::JsonLimits bounds;
  bounds.maxDepth = limits.MaxDepth;
  bounds.maxBytes = limits.MaxBytes;
  auto read = engine::ReadJson<Json>(text, bounds);
  if (read) return std::move(*read);
  // rfind with position 0 is a starts-with test. The choice of exception rests on the reader's
  // exact wording: if those error texts change, syntax errors turn into payload errors.
  if (read.error.rfind("JSON syntax error", 0) == 0 || read.error == "JSON could not be read")
    throw JsonReaderException(read.error + ".");
  throw JsonPayloadException("The text is refused: " + read.error + ".");
}

// Absent and null both mean an empty list. One element of another type refuses the whole list, so
// a caller does not get a silently shortened one.
std::vector<std::string> Strings(const Json& parent, const char* key) {
  std::vector<std::string> out;
  const auto it = parent.find(key);
  if (it == parent.end() || it->is_null()) return out;
  if (!it->is_array()) throw JsonPayloadException(std::string("'") + key + "' is not an array of strings.");
  for (const auto& v : *it) {
    if (!v.is_string()) throw JsonPayloadException(std::string("'") + key + "' is not an array of strings.");
    out.push_back(v.get<std::string>());
  }
  return out;
}

std::string Text(const Json& parent, const char* key) {
  const auto it = parent.find(key);
  if (it == parent.end() || it->is_null()) return {};
  if (!it->is_string()) throw JsonPayloadException(std::string("'") + key + "' is not a string.");
  return it->get<std::string>();
}

Json StringArray(const std::vector<std::string>& v) {
  // Starting from an explicit array makes an empty vector come out as [] and not as null.
  Json a = Json::array();
  for (const auto& s : v) a.push_back(s);
  return a;
}

}  // namespace

// The keys must match those FromJson looks up, because a cached response is read back through it.
// PreparedConfig is left out and has to be made again from Config after loading.
Json ForklineResponseData::ToJson() const {
  Json j = Json::object();
  j["VariantIds"] = StringArray(VariantIds);
  j["SegmentNames"] = StringArray(SegmentNames);
  j["SegmentBitArray"] = SegmentBitArray;
  Json predicates = Json::array();
  for (const auto& p : SegmentationEventPredicates)
    predicates.push_back(Json{{"eventName", p.EventName()}, {"categoryName", p.CategoryName()}});
  j["SegmentationEventPredicates"] = std::move(predicates);
  j["ConfigHash"] = ConfigHash;
  j["Config"] = Config ? *Config : Json(nullptr);
  return j;
}

// The tree is taken by value so that the parameter object can be moved out of it below without a
// copy.
ForklineResponseData ForklineResponseData::FromJson(Json json, std::size_t maxParameters) {
  if (!json.is_object()) throw JsonPayloadException("The response data is not a JSON object.");
  ForklineResponseData d;
  d.VariantIds = Strings(json, "VariantIds");
  d.SegmentNames = Strings(json, "SegmentNames");
  d.SegmentBitArray = Text(json, "SegmentBitArray");
  if (const auto it = json.find("SegmentationEventPredicates"); it != json.end() && !it->is_null()) {
    if (!it->is_array()) throw JsonPayloadException("'SegmentationEventPredicates' is not an array.");
    for (const auto& p : *it) {
      if (!p.is_object()) throw JsonPayloadException("A segmentation event predicate is not an object.");
      // An absent part becomes the wildcard, while a null part goes through Text and becomes an
      // empty string, which Match compares literally.
      std::string event = p.contains("eventName") ? Text(p, "eventName") : "*";
      std::string category = p.contains("categoryName") ? Text(p, "categoryName") : "*";
      d.SegmentationEventPredicates.emplace_back(std::move(event), std::move(category));
    }
  }
  d.ConfigHash = Text(json, "ConfigHash");
  if (const auto it = json.find("Config"); it != json.end() && !it->is_null()) {
    if (!it->is_object()) throw JsonPayloadException("'Config' is not a JSON object.");
    // Counted before the move, while the members are still in the source tree. Afterwards the tree
    // is shared as const, so every holder of the pointer reads the same unchanging parameters.
    CheckParameterCount(*it, maxParameters);
    d.Config = std::make_shared<const Json>(std::move(*it));
  }
  return d;
}

ForklineResponseData ForklineResponseData::Parse(std::string_view text, const ForklineReadLimits& limits) {
  return FromJson(ReadBounded(text, limits), limits.MaxParameters);
}

Json PostConfigRequestBody::ToJson() const {
  Json j = Json::object();
  j["ua"] = UserAgent;
  j["av"] = AppVersion;
  j["sv"] = SdkVersion;
  j["ti"] = TokenId;
  j["dbg"] = DebugParameter;
  // A missing hash is sent as an explicit null, so the member is present in each request; the
  // environment name below works the same way.
  j["ch"] = ConfigHash ? Json(*ConfigHash) : Json(nullptr);
  j["di"] = UserId;
  // Attributes of any other JSON type are replaced by an empty object, so the member keeps one
  // type on the wire.
  j["attrs"] = Attributes.is_object() ? Attributes : Json::object();
  j["env"] = EnvironmentName ? Json(*EnvironmentName) : Json(nullptr);
  return j;
}

LiveOpsConfigResponse LiveOpsConfigResponse::FromJson(Json json, std::size_t maxParameters) {
  if (!json.is_object()) throw JsonPayloadException("The live-ops response is not a JSON object.");
  LiveOpsConfigResponse r;
  r.warnings = Strings(json, "warnings");
  const auto c = json.find("config");
  // A reply without a configuration is valid: the result carries the warnings and leaves config
  // unset.
  if (c == json.end() || c->is_null()) return r;
  if (!c->is_object()) throw JsonPayloadException("'config' is not a JSON object.");
  LiveOpsConfiguration conf;
  conf.variant_ids = Strings(*c, "variant_ids");
  // Left unset when absent or null, which keeps "no segmentation sent" apart from a segmentation
  // whose lists are empty.
  if (const auto s = c->find("segmentation"); s != c->end() && !s->is_null()) {
    if (!s->is_object()) throw JsonPayloadException("'segmentation' is not a JSON object.");
    SegmentationConfig seg;
    seg.segment_names = Strings(*s, "segment_names");
    seg.segment_bit_array = Text(*s, "segment_bit_array");
    seg.segmentation_event_names = Strings(*s, "segmentation_event_names");
    conf.segmentation = std::move(seg);
  }
  conf.config_hash = Text(*c, "config_hash");
  if (const auto p = c->find("conf"); p != c->end() && !p->is_null()) {
    if (!p->is_object()) throw JsonPayloadException("'conf' is not a JSON object.");
    CheckParameterCount(*p, maxParameters);
    conf.conf = std::move(*p);
  }
  r.config = std::move(conf);
  return r;
}

LiveOpsConfigResponse LiveOpsConfigResponse::Parse(std::string_view text, const ForklineReadLimits& limits) {
  return FromJson(ReadBounded(text, limits), limits.MaxParameters);
}

std::optional<LiveOpsErrorResponse> LiveOpsErrorResponse::TryParse(std::string_view text) {
  // Two members at most: anything deep or long is no error body of ours.
  engine::JsonLimits bounds;
  bounds.maxDepth = 2;
  bounds.maxBytes = std::size_t{64} << 10;
  auto read = engine::ReadJson<Json>(text, bounds);
  if (!read || !read->is_object()) return std::nullopt;
  const Json& j = *read;
  LiveOpsErrorResponse e;
  // Strict about extras but not about gaps: one unknown member or wrong type rejects the body,
  // while {} is accepted with status 0 and an empty message.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "status" && it->is_number_integer()) {
      e.status = it->get<int>();
    } else if (it.key() == "message" && (it->is_string() || it->is_null())) {
      e.message = it->is_string() ? it->get<std::string>() : std::string();
    } else {
      return std::nullopt;
    }
  }
  return e;
}

std::optional<AnalyticsEventPredicate> ParseSegmentationEventName(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    if (text.empty()) return std::nullopt;
    return AnalyticsEventPredicate(std::string(text), "*");
  }
  // A second colon makes the name ambiguous, so "a:b:c" gives nothing.
  if (text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
  const auto category = text.substr(0, colon), event = text.substr(colon + 1);
  if (category.empty() || event.empty()) return std::nullopt;
  // The text has the category first, the constructor takes the event first. "shop:buy" splits at
  // index 4 into category "shop" and event "buy", which are passed in swapped order.
  return AnalyticsEventPredicate(std::string(event), std::string(category));
}

std::string Base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three bytes, four characters each: 5 bytes give (5 + 2) / 3 * 4 =
  // 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size, since size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from being sign-extended into the other bits. "Man" packs
    // to 0x4D616E, whose 6-bit groups 19, 22, 5 and 46 give "TWFu".
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left. "M" packs to 0x4D0000 and gives groups 19 and 16, so "TQ=="; "Ma"
  // fills a third group and gives "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string DebugParameterOf(const DebugOptions& options) {
  // Json is the ordered variant, so members keep this insertion order and equal options give the
  // same encoded text.
  Json j = Json::object();
  j["force_config_refresh"] = options.ForceConfigRefresh;
  j["show_validation_details"] = options.ShowUserAttributesWarnings;
  return Base64Encode(j.dump());
}

}  // namespace Zephyr::Sdk::Forkline
