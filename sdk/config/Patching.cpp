/*
 * Applies patches from several sources to a catalog, a JSON object with one config per id.
 * PatchApplier orders the patches by the priority that CompletePatchData worked out, finds or
 * creates each target config and hands it to the operation. MergePatchOperation wraps its value in
 * the objects named by its PropertyPath and merges the result into the config. A failing operation
 * goes to the report and the remaining ones still run.
 */
#include "sdk/config/Patching.h"

#include <algorithm>
#include <unordered_set>

#include "engine/Console.h"
#include "engine/JsonLimits.h"
#include "engine/TypeName.h"
#include "sdk/core/foundation/Format.h"

namespace Zephyr::Sdk::Configuration {

using Foundation::ArgumentException;
using Foundation::Format;
using Foundation::ReflectionUtility;

namespace {
// A path in a message: paths come from patch sources, so a long one is cut short.
std::string Shown(std::string_view path) {
  constexpr std::size_t kMaxShown = 200;
  return path.size() > kMaxShown ? std::string(path.substr(0, kMaxShown)) + "..." : std::string(path);
}
}  // namespace

PropertyPath::PropertyPath(std::vector<Part> parts) : parts_(std::move(parts)) {
  for (const auto& p : parts_)
    if (p.kind == Part::Kind::Name && p.name.empty()) throw ArgumentException("A property path cannot hold an empty name.");
}

// Reads names separated by points, and indexes or quoted keys in brackets: a.b[2]["x.y"] gives
// Name a, Name b, Index 2, Key x.y. Empty text gives the empty path, which ApplyTo takes as the
// whole config.
PropertyPath PropertyPath::Parse(std::string_view text) {
  std::vector<Part> parts;
  if (text.empty()) return PropertyPath();
  std::size_t i = 0;
  // True at the start and after a point. A bracket part clears it, so "a[0]b" fails while "a[0].b"
  // parses.
  bool expectName = true;
  auto fail = [&] { throw ArgumentException(Format("Invalid property path '{0}'.", Shown(text))); };
  while (i < text.size()) {
    if (text[i] == '[') {
      std::size_t close;
      if (i + 1 < text.size() && text[i + 1] == '"') {
        std::string key;
        std::size_t j = i + 2;
        for (; j < text.size() && text[j] != '"'; ++j) {
          // A backslash takes the next character as it stands, which lets a key contain a quote.
          if (text[j] == '\\' && j + 1 < text.size()) ++j;
          key += text[j];
        }
        if (j >= text.size() || j + 1 >= text.size() || text[j + 1] != ']') fail();
        parts.push_back(Key(key));
        close = j + 1;
      } else {
        close = text.find(']', i);
        if (close == std::string_view::npos || close == i + 1) fail();
        std::int64_t index = 0;
        for (std::size_t j = i + 1; j < close; ++j) {
          // The limit is tested before the next digit is added, so index is at most 2^53 going
          // into the multiplication and the result, about 9.0e16, stays well inside int64.
          if (text[j] < '0' || text[j] > '9' || index > (std::int64_t{1} << 53)) fail();
          index = index * 10 + (text[j] - '0');
        }
        parts.push_back(Index(index));
      }
      i = close + 1;
      expectName = false;
      if (i < text.size() && text[i] == '.') {
        ++i;
        expectName = true;
        if (i == text.size()) fail();
      }
      continue;
    }
    if (!expectName) fail();
    std::size_t end = text.find_first_of(".[", i);
    if (end == std::string_view::npos) end = text.size();
    // An empty name, as in "a..b" or a leading point, ends where it starts.
    if (end == i) fail();
    parts.push_back(Name(std::string(text.substr(i, end - i))));
    i = end;
    expectName = false;
    if (i < text.size() && text[i] == '.') {
      ++i;
      expectName = true;
      if (i == text.size()) fail();
    }
  }
  return PropertyPath(std::move(parts));
}

std::string PropertyPath::ToString() const {
  std::string out;
  for (const auto& p : parts_) {
    switch (p.kind) {
      case Part::Kind::Name:
        // A point is needed only before a name that follows another part: Name a, Index 2, Name b
        // gives a[2].b.
        if (!out.empty()) out += '.';
        out += p.name;
        break;
      case Part::Kind::Index:
        out += '[';
        out += std::to_string(p.index);
        out += ']';
        break;
      case Part::Kind::Key:
        out += "[\"";
        out += p.key.is_string() ? p.key.get<std::string>() : p.key.dump();
        out += "\"]";
        break;
    }
  }
  return out;
}

bool MergePatchOperation::ObjectMerge(Json& config, const Json& content) const {
  if (DeepEquals(config, content)) return false;
  MergeInto(config, content);
  return true;  // even when the content was already a part of the config
}

// Looks for the value already at the path, rejects path parts that a merge cannot express, then
// wraps the value and merges it. The config is not touched before that last step.
bool MergePatchOperation::ApplyTo(Json* config) const {
  if (config == nullptr) throw Foundation::ArgumentNullException("config");
  // The catalog, the config object, then one level per name of the path and the value's own.
  const std::size_t depth = 1 + propertyPath_.Parts().size() + static_cast<std::size_t>(engine::JsonDepth(newValue_));
  // Checked before the comparison and the merge, because both recurse with the nesting. A path of
  // three names and a value of depth 2 count as 1 + 3 + 2 = 6.
  if (depth > static_cast<std::size_t>(std::max(MaxCatalogDepth, 2)))
    throw PatchOperationException("Failed to apply merge operation.\nConfigId: '" + targetConfigId_ +
                                  "'\nThe patch nests deeper than " + std::to_string(MaxCatalogDepth) + " levels.");
  if (propertyPath_.IsEmpty()) {
    if (!newValue_.is_object())
      throw JsonSerializationException(Format("Cannot convert a JSON {0} to a JSON object.", newValue_.type_name()));
    return ObjectMerge(*config, newValue_);
  }
  try {
    // This walk only reads. A missing member, an index out of range or a part that does not fit
    // its container ends it with null, meaning there is no current value to compare.
    const Json* current = config;
    for (const auto& part : propertyPath_.Parts()) {
      if (current == nullptr) break;
      if (current->is_object() && part.kind == PropertyPath::Part::Kind::Name) {
        current = FindMember(*current, part.name);
      } else if (current->is_array() && part.kind == PropertyPath::Part::Kind::Index) {
        current = part.index >= 0 && static_cast<std::size_t>(part.index) < current->size()
                      ? &(*current)[static_cast<std::size_t>(part.index)]
                      : nullptr;
      } else {
        current = nullptr;
      }
    }
    // This comes before the check for unsupported parts, so a path with an index returns false
    // instead of throwing when the element already equals the new value.
    if (current != nullptr && DeepEquals(*current, newValue_)) return false;
    for (const auto& part : propertyPath_.Parts()) {
      if (part.kind == PropertyPath::Part::Kind::Index) throw ArgumentException("Path contains index which is not supported.");
      if (part.kind == PropertyPath::Part::Kind::Key && !part.key.is_string())
        throw ArgumentException("Path contains non-string key which is not supported.");
    }
    Json content = newValue_;
    const auto& parts = propertyPath_.Parts();
    // Wrapping runs from the last part to the first: path a.b with value 5 becomes {"b": 5}, then
    // {"a": {"b": 5}}. Merging that keeps the other members of a, or creates a when it is absent.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      Json wrapped = Json::object();
      wrapped[it->kind == PropertyPath::Part::Kind::Name ? it->name : it->key.get<std::string>()] = std::move(content);
      content = std::move(wrapped);
    }
    return ObjectMerge(*config, content);
  } catch (...) {
    throw PatchOperationException("Failed to apply merge operation.\nConfigId: '" + targetConfigId_ + "'" +
                                      Format("\nPath: '{0}'", Shown(propertyPath_.ToString())),
                                  std::current_exception());
  }
}

// The source must not be null, as both branches dereference it. Without UseAllPatchSources, the
// position in IncludedPatchSources is the priority, so the third entry gets 2; a source not listed
// keeps -1.
CompletePatchData::CompletePatchData(Patch patch, std::shared_ptr<IPatchSource> source, const PatchingConfig& patching)
    : patch_(std::move(patch)), source_(std::move(source)), priority_(-1) {
  if (patching.UseAllPatchSources) {
    priority_ = source_->DefaultPatchPriority();
    return;
  }
  const Foundation::TypeInfo* exact = ReflectionUtility::GetTypeOf(*source_);
  // The null check on exact keeps a source without a registered type from matching an empty entry.
  // The first match wins if a type is listed twice.
  for (std::size_t i = 0; i < patching.IncludedPatchSources.size(); ++i)
    if (exact != nullptr && patching.IncludedPatchSources[i].Type() == exact) {
      priority_ = static_cast<int>(i);
      return;
    }
}

std::string CompletePatchData::SourceName() const {
  if (!source_) return {};
  if (const auto* t = ReflectionUtility::GetTypeOf(*source_)) return t->Name();
  const IPatchSource& source = *source_;
  return engine::ShortTypeName(typeid(source));
}

// Both pointers may be null: ApplyPatches passes on an empty operation slot, and name and id then
// stay blank.
void PatchingReport::LogFailedOperation(const IPatchOperation* operation, const CompletePatchData* patch,
                                        const std::exception_ptr& exception) {
  std::string name, id;
  if (operation != nullptr) {
    const auto* t = ReflectionUtility::GetTypeOf(*operation);
    const IPatchOperation& op = *operation;
    name = t ? t->Name() : engine::ShortTypeName(typeid(op));
    id = operation->TargetConfigId();
  }
  engine::Console::LogError("Failed to apply patch operation '" + name + "'\nConfig Id: " + id +
                            "\nSource: " + (patch ? patch->SourceName() : std::string()) + "\n" +
                            Foundation::ExceptionFullText(exception));
}

PatchingResult PatchApplier::ApplyPatches(Json& catalog, const std::vector<CompletePatchData>& patches,
                                          IPatchingReport& report) {
  std::vector<const CompletePatchData*> ordered;
  for (const auto& p : patches) ordered.push_back(&p);
  // Ascending order applies the highest priority last, so its values win: 2, -1, 0 run as -1, 0,
  // 2. The stable sort keeps the given order among equals, and sorting pointers leaves the
  // caller's vector alone.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const CompletePatchData* a, const CompletePatchData* b) { return a->Priority() < b->Priority(); });
  PatchingResult result;
  // The result points at the caller's catalog, which must outlive it.
  result.Catalog = &catalog;
  std::unordered_set<std::string> seen;
  for (const CompletePatchData* answer : ordered) {
    for (const auto& operation : answer->Operations()) {
      try {
        if (!operation) throw Foundation::ArgumentNullException("operation");
        const std::string& id = operation->TargetConfigId();
        Json* target = FindMember(catalog, id);
        if (target == nullptr) {
          // An unknown id gets an empty config, which stays in the catalog even if the operation
          // then fails.
          catalog[id] = Json::object();
          target = FindMember(catalog, id);
        } else if (!target->is_object()) {
          // MergePatchOperation throws on a null target, so an entry that is not an object stays
          // as it is and the failure is reported.
          target = nullptr;
        }
        // insert runs only after ApplyTo returned true, so each id is listed once, in the order of
        // first change.
        if (operation->ApplyTo(target) && seen.insert(id).second) result.ModifiedConfigIds.push_back(id);
      } catch (...) {
        report.LogFailedOperation(operation.get(), answer, std::current_exception());
      }
    }
  }
  return result;
}

}  // namespace Zephyr::Sdk::Configuration
