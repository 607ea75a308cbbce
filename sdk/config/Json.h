#pragma once
// The JSON document model of the configuration: member order is kept as
// written. Deep equality and the merge of a patch into a config are defined here
// once, because the library's own operators differ from what patches need
// (its object equality depends on member order, its merges drop nulls).

#include <nlohmann/json.hpp>

namespace Zephyr::Sdk::Configuration {

using Json = nlohmann::ordered_json;

// Same JSON type and same content, recursively; objects compare by member name
// whatever their order. Integers and fractional numbers are different types (1 is not 1.0).
bool DeepEquals(const Json& a, const Json& b);

// Merges `content` into `target` (both objects): a member absent from the target
// is added; two objects merge recursively; an array replaces the target's
// elements; anything else, null included, replaces the target's value. Names
// compare case-sensitively; members the content does not name stay.
void MergeInto(Json& target, const Json& content);

// The member of an object by exact name, or none.
const Json* FindMember(const Json& object, std::string_view name);
Json* FindMember(Json& object, std::string_view name);

}  // namespace Zephyr::Sdk::Configuration
