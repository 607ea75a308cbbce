#pragma once
// Remote patches of the configuration catalog: patch sources deliver a patch
// (a GUID and operations on config ids); the applier orders the answers by
// their sources' priority and applies every operation to the catalog's JSON in
// place, so that the higher priority, applied later, wins. A failing operation
// is reported and skipped.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Task.h"
#include "sdk/config/Converters.h"
#include "sdk/config/Json.h"
#include "sdk/config/Serialization.h"
#include "sdk/core/foundation/Guid.h"

namespace Zephyr::Sdk::Configuration {

class IPatchOperation {
 public:
  virtual ~IPatchOperation() = default;
  virtual const std::string& TargetConfigId() const = 0;
  // `config` is none when the catalog's value under the id is not an object.
  // True when the operation changed the object.
  virtual bool ApplyTo(Json* config) const = 0;
};

class Patch {
 public:
  Patch() = default;
  Patch(Foundation::Guid guid, std::vector<std::shared_ptr<const IPatchOperation>> operations)
      : guid_(guid), operations_(std::move(operations)) {}
  Foundation::Guid Guid() const { return guid_; }
  const std::vector<std::shared_ptr<const IPatchOperation>>& Operations() const { return operations_; }

 private:
  Foundation::Guid guid_;
  std::vector<std::shared_ptr<const IPatchOperation>> operations_;
};

// Plug-in point: every registered class implementing it is created once at Config::Initialize.
class IPatchSource {
 public:
  virtual ~IPatchSource() = default;
  virtual int DefaultPatchPriority() const = 0;
  // Changes whenever the content of the patch changes.
  virtual Foundation::Guid PatchGuid() const = 0;
  virtual void Initialize() = 0;
  virtual engine::Task<Patch> ReadPatchAsync() = 0;
  virtual void Deinitialize() = 0;
};

// Where in a config a value goes: names ("a.b"), indexes ("[2]") and keys ("[\"k\"]").
class PropertyPath {
 public:
  struct Part {
    enum class Kind { Name, Index, Key };
    Kind kind = Kind::Name;
    std::string name;      // Name
    std::int64_t index = 0;  // Index
    Json key;              // Key: a text, or another value
  };
  static Part Name(std::string name) { return Part{Part::Kind::Name, std::move(name), 0, {}}; }
  static Part Index(std::int64_t index) { return Part{Part::Kind::Index, {}, index, {}}; }
  static Part Key(Json key) { return Part{Part::Kind::Key, {}, 0, std::move(key)}; }

  PropertyPath() = default;
  explicit PropertyPath(std::vector<Part> parts);
  // Throws ArgumentException for a text that is not a path (an empty name, say).
  static PropertyPath Parse(std::string_view text);

  bool IsEmpty() const { return parts_.empty(); }
  const std::vector<Part>& Parts() const { return parts_; }
  std::string ToString() const;

 private:
  std::vector<Part> parts_;
};

// Writes a value into a config at a property path by the merge rules (see MergeInto).
class MergePatchOperation final : public IPatchOperation {
 public:
  MergePatchOperation(std::string targetConfigId, PropertyPath propertyPath, Json newValue)
      : targetConfigId_(std::move(targetConfigId)), propertyPath_(std::move(propertyPath)), newValue_(std::move(newValue)) {}

  const std::string& TargetConfigId() const override { return targetConfigId_; }
  const PropertyPath& GetPropertyPath() const { return propertyPath_; }
  const Json& NewValue() const { return newValue_; }
  // Throws PatchOperationException, changing nothing, when the config would nest
  // deeper than MaxCatalogDepth levels (the path's names and the value together).
  bool ApplyTo(Json* config) const override;

  // The deepest a catalog may become by merges (the catalog object is level 1):
  // patches come from outside, and trees are copied and compared recursively.
  static inline int MaxCatalogDepth = 64;

 private:
  bool ObjectMerge(Json& config, const Json& content) const;
  std::string targetConfigId_;
  PropertyPath propertyPath_;
  Json newValue_;
};

// Config "sdk-config-patching": which sources take part and with what priority.
struct PatchingConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Configuration.PatchingConfig";
  bool UseAllPatchSources = true;
  // When UseAllPatchSources is false: a source's priority is its class's position here.
  std::vector<TypeReference> IncludedPatchSources;

  static void DescribeMembers(MemberList<PatchingConfig>& m) {
    m.Field("UseAllPatchSources", &PatchingConfig::UseAllPatchSources);
    m.Field("IncludedPatchSources", &PatchingConfig::IncludedPatchSources);
  }
};

// One answered patch with its source and the priority it was given.
class CompletePatchData {
 public:
  CompletePatchData(Patch patch, std::shared_ptr<IPatchSource> source, const PatchingConfig& patching);
  const Patch& GetPatch() const { return patch_; }
  const std::shared_ptr<IPatchSource>& PatchSource() const { return source_; }
  int Priority() const { return priority_; }
  Foundation::Guid Guid() const { return patch_.Guid(); }
  const std::vector<std::shared_ptr<const IPatchOperation>>& Operations() const { return patch_.Operations(); }
  std::string SourceName() const;  // the short class name of the source

 private:
  Patch patch_;
  std::shared_ptr<IPatchSource> source_;
  int priority_;
};

struct PatchingResult {
  Json* Catalog = nullptr;                     // the object that was patched
  std::vector<std::string> ModifiedConfigIds;  // in the order of their first change
};

class IPatchingReport {
 public:
  virtual ~IPatchingReport() = default;
  virtual void LogFailedOperation(const IPatchOperation* operation, const CompletePatchData* patch,
                                  const std::exception_ptr& exception) = 0;
};

// Writes each failure to the engine console as an error.
class PatchingReport final : public IPatchingReport {
 public:
  void LogFailedOperation(const IPatchOperation* operation, const CompletePatchData* patch,
                          const std::exception_ptr& exception) override;
};

class PatchApplier {
 public:
  static PatchingResult ApplyPatches(Json& catalog, const std::vector<CompletePatchData>& patches,
                                     IPatchingReport& report);
};

// Raised when a merge at a path fails; the cause is inside.
class PatchOperationException : public Foundation::SdkException {
 public:
  using SdkException::SdkException;
  std::string_view TypeName() const override { return "InvalidOperationException"; }
};

}  // namespace Zephyr::Sdk::Configuration
